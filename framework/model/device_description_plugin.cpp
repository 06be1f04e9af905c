/*
 * Supplies the defaults behind the description interface: record queries that find nothing, a list
 * splitter that works only on the text passed in, and plain storage for the source hash and the
 * base folder.
 */
#include "framework/model/device_description_plugin.h"

namespace Kppf {

int CDeviceDescription_PlugIn::EnumChildren(const DescriptionNodeRef*, const char*, std::list<DescriptionNodeRef>&) {
  return 0;
}

const char* CDeviceDescription_PlugIn::GetValueAt(DWORD) { return nullptr; }

const char* CDeviceDescription_PlugIn::GetNodeValue(const DescriptionNodeRef*) { return nullptr; }

namespace {

// Tabs and carriage returns are not blanks here and stay part of an item.
bool IsListBlank(char c) { return c == ' ' || c == '\n'; }
bool IsListDelimiter(char c) { return c == '(' || c == ',' || c == ')'; }

}  // namespace

bool CDeviceDescription_PlugIn::SplitList(const char* text, std::list<std::string>& out) {
  if (text == nullptr) return false;
  const std::string s(text);
  size_t pos = 0;
  while (true) {
    while (pos < s.size() && IsListBlank(s[pos])) ++pos;
    if (pos >= s.size()) break;
    // Blanks inside an item survive: "a b , c" gives "a b" and "c", because only the ends are
    // trimmed.
    size_t end = pos;
    while (end < s.size() && !IsListDelimiter(s[end])) ++end;
    size_t last = end;
    while (last > pos && IsListBlank(s[last - 1])) --last;
    // Two delimiters in a row (or a leading one) leave an empty item: skipped.
    if (last > pos) out.push_back(s.substr(pos, last - pos));
    if (end >= s.size()) break;
    pos = end + 1;
  }
  return true;
}

void CDeviceDescription_PlugIn::SetSourceHash(int hash) { m_sourceHash = hash; }

int CDeviceDescription_PlugIn::GetSourceHash() { return m_sourceHash; }

void CDeviceDescription_PlugIn::SetBaseDirectory(const std::u16string& path) {
  const size_t slash = path.rfind(u'\\');
  // A path without a backslash leaves the earlier folder in place; "C:\desc\a.txt" sets
  // "C:\desc\".
  if (slash == std::u16string::npos) return;
  m_baseDirectory = path.substr(0, slash + 1);
}

std::u16string CDeviceDescription_PlugIn::GetBaseDirectory() { return m_baseDirectory; }

}  // namespace Kppf
