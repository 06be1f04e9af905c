/*
 * Parses text rule tables into masks and values kept as strings, which Triple and MaskValue turn
 * into numbers on request. ReadTextTables goes through the file once, and a pointer to the current
 * table carries state from line to line, so a table or variant line must come before its rows or
 * changes. Malformed input ends in an exception, not in a partial result.
 */
#include "framework/testing/rule_table_text_helpers.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Kppf::testing {

std::vector<std::string> SplitWords(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::vector<int> RuleNumbers(const std::string& text) {
  std::vector<int> numbers;
  for (const std::string& word : SplitWords(text)) {
    const size_t dash = word.find('-');
    if (dash == std::string::npos) {
      numbers.push_back(std::stoi(word));
    } else {
      // Both ends count: "8-10" gives 8, 9, 10, while a reversed range gives nothing.
      for (int n = std::stoi(word.substr(0, dash)); n <= std::stoi(word.substr(dash + 1)); ++n) numbers.push_back(n);
    }
  }
  return numbers;
}

TextTables ReadTextTables(const std::string& file, size_t maskCount) {
  const char* source = std::getenv("KP_SOURCE_DIR");
  const std::string path = std::string(source ? source : ".") + "/framework/jobheader/testdata/" + file;
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  TextTables tables;
  std::vector<TextRule>* current = nullptr;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> words = SplitWords(line);
    if (words[0] == "table") {
      current = &tables[words.at(1)];
    } else if (words[0] == "variant") {
      // The base must stand earlier in the file, or at() throws. The rules are copied, so later
      // changes to the variant leave the base as it was.
      tables[words.at(1)] = tables.at(words.at(2));
      current = &tables[words.at(1)];
    } else if (words[0] == "|") {
      std::vector<std::string> cells;
      std::istringstream row(line);
      for (std::string cell; std::getline(row, cell, '|');) {
        const std::vector<std::string> parts = SplitWords(cell);
        if (!parts.empty()) cells.push_back(parts.at(0));
      }
      // A row needs its number, the masks and at least one value, and numbers must run from 1
      // without gaps. With maskCount 2, "| 1 | any | 3 | 5/6/7 |" gives masks any, 3 and value
      // 5/6/7.
      if (cells.size() < maskCount + 2 || std::stoul(cells[0]) != current->size() + 1) {
        throw std::runtime_error("bad row: " + line);
      }
      TextRule rule;
      rule.masks.assign(cells.begin() + 1, cells.begin() + 1 + static_cast<long>(maskCount));
      rule.values.assign(cells.begin() + 1 + static_cast<long>(maskCount), cells.end());
      current->push_back(rule);
    } else if (words[0] == "values" || words[0] == "masks") {
      const size_t eq = line.find('=');
      const std::string rows = line.substr(words[0].size(), eq - words[0].size());
      const std::vector<std::string> fields = SplitWords(line.substr(eq + 1));
      for (int n : RuleNumbers(rows)) {
        TextRule& rule = current->at(static_cast<size_t>(n - 1));
        if (words[0] == "masks") {
          if (fields.size() != maskCount) throw std::runtime_error("bad masks: " + line);
          rule.masks = fields;
        } else {
          // Fewer fields than values leave the remaining values as inherited; an extra field makes
          // at() throw.
          for (size_t i = 0; i < fields.size(); ++i) rule.values.at(i) = fields[i];
        }
      }
    } else {
      throw std::runtime_error("bad line: " + line);
    }
  }
  return tables;
}

std::vector<unsigned> Triple(const std::string& text) {
  std::vector<unsigned> out;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, '/');) out.push_back(static_cast<unsigned>(std::stoul(part)));
  // A single "5" becomes 5, 5, 5.
  if (out.size() == 1) out.assign(3, out[0]);
  if (out.size() != 3) throw std::runtime_error("bad value column: " + text);
  return out;
}

unsigned MaskValue(const std::string& text, unsigned any) {
  return text == "any" ? any : static_cast<unsigned>(std::stoul(text));
}

}  // namespace Kppf::testing
