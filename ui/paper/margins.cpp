/*
 * Copies the model's margin settings into a map keyed by entry number, and puts default margins
 * back into the model. The constructor does all the reading, so the getters only look up the map.
 * A reset goes the other way: it collects four defaults through ReadMarginDefaults and writes them
 * to the model, so a caller who wants to see the new values has to construct another CMargins.
 */
#include "ui/paper/margins.h"

#include <vector>

#include "framework/platform/data_mgr.h"
#include "framework/platform/text_conv.h"

namespace sheetui {

namespace {

constexpr char kOtherSizesPaper[] = "dummy";
constexpr char kDefaultOption[] = "DefaultOption";

// A margin variable's value; 0 when it cannot be read.
int32_t ReadMargin(Kppf::IDataMgr* dataMgr, const std::string& variable) {
  int32_t value = 0;
  if (!dataMgr || FAILED(dataMgr->GetCurrentOptionInt(variable, value))) return 0;
  return value;
}

// Each side is read by its own suffix into the field of the same name, so the order of the reads
// need not match the order of the fields.
MarginEntry ReadEntry(Kppf::IDataMgr* dataMgr, const std::string& prefix, std::string paper) {
  MarginEntry entry;
  entry.paperSize = std::move(paper);
  entry.left = ReadMargin(dataMgr, prefix + "_Left");
  entry.right = ReadMargin(dataMgr, prefix + "_Right");
  entry.top = ReadMargin(dataMgr, prefix + "_Top");
  entry.bottom = ReadMargin(dataMgr, prefix + "_Bottom");
  return entry;
}

}  // namespace

std::string CMargins::VariablePrefix(int32_t entry) {
  // 3 gives "MarginsEntry3", while 7 and 100 both give "Margins".
  if (entry > kLastPaperEntry) return "Margins";
  return "MarginsEntry" + Kppf::IntToString(entry);
}

CMargins::CMargins(Kppf::IDataMgr* dataMgr) : m_dataMgr(dataMgr) {
  for (int32_t n = kFirstEntry; n <= kLastPaperEntry; ++n) {
    const std::string prefix = VariablePrefix(n);
    std::string paper;
    if (!m_dataMgr || FAILED(m_dataMgr->GetCurrentOption(prefix + "_PaperSize", paper))) paper.clear();
    m_entries[n] = ReadEntry(m_dataMgr, prefix, std::move(paper));
  }
  // The paper size is a fixed text here; no "Margins_PaperSize" is read.
  m_entries[kOtherSizesEntry] = ReadEntry(m_dataMgr, VariablePrefix(kOtherSizesEntry), kOtherSizesPaper);
}

bool CMargins::GetMargins(int32_t entry, int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const {
  const auto found = m_entries.find(entry);
  if (found == m_entries.end()) return false;
  left = found->second.left;
  top = found->second.top;
  right = found->second.right;
  bottom = found->second.bottom;
  return true;
}

std::string CMargins::GetPaperSize(int32_t entry) const {
  const auto found = m_entries.find(entry);
  return found == m_entries.end() ? std::string() : found->second.paperSize;
}

bool ReadMarginDefaults(Kppf::IDataMgr* dataMgr, const std::string& prefix, const std::string& attribute,
                        std::string (&defaults)[4]) {
  if (!dataMgr) return false;
  std::string found[4];
  for (size_t i = 0; i < 4; ++i) {
    // Each variable's own default: a variable without one must not shift
    // the others' defaults onto the wrong sides.
    std::vector<std::string> values;
    if (FAILED(dataMgr->GetFeatureAttribute(prefix + kMarginSuffixes[i], attribute, values)) || values.empty())
      return false;
    found[i] = values.front();
  }
  // Copied only once all four are found, so a failure at the third leaves the caller's array as it
  // was.
  for (size_t i = 0; i < 4; ++i) defaults[i] = std::move(found[i]);
  return true;
}

bool CMargins::ResetToDefault(int32_t entry) {
  const std::string prefix = VariablePrefix(entry);
  std::string defaults[4];
  // A null data manager also ends here, which is why the loop below can use the pointer unchecked.
  if (!ReadMarginDefaults(m_dataMgr, prefix, kDefaultOption, defaults)) return false;
  bool written = true;
  for (size_t i = 0; i < 4; ++i) {
    // A failed write does not stop the others, so false can also mean that some sides were reset.
    if (FAILED(m_dataMgr->SetCurrentOption(prefix + kMarginSuffixes[i], defaults[i]))) written = false;
  }
  return written;
}

}  // namespace sheetui
