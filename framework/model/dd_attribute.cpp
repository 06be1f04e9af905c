/*
 * Answers queries about one description node by passing them to the description, and turns
 * resource references among the values into strings. GetStrings collects the child values,
 * resolves each to a module list and a string id, and loads the string through the handler made in
 * Bind; GetStringsA converts its result. The description must outlive the view, which keeps only a
 * plain pointer to it.
 */
#include "framework/model/dd_attribute.h"

#include <cstring>

#include "framework/platform/text_conv.h"

namespace Kppf {

namespace {

constexpr char kResourcePrefix[] = "RESDLL.";

// The module list and string id of a resource reference, false when `value`
// is not one or names no option of RESDLL.
bool ResolveReference(CDeviceDescription_PlugIn& description, const char* value, std::u16string& dllList,
                      UINT& id) {
  // The prefix may stand anywhere in the value: "see RESDLL.Str.1000" gives option "Str" and id
  // 1000.
  const char* at = std::strstr(value, kResourcePrefix);
  if (at == nullptr) return false;
  // sizeof counts the terminating zero, so 8 - 1 = 7 characters are skipped.
  const char* option = at + sizeof kResourcePrefix - 1;
  const char* dot = std::strchr(option, '.');
  if (dot == nullptr) return false;
  uint32_t parsed = 0;
  if (!ParseUnsignedDecimal(dot + 1, parsed)) return false;
  DescriptionNodeRef feature, choice;
  if (description.FindChildByValue(nullptr, &feature, "*Feature:", "RESDLL") != S_OK) return false;
  const std::string optionName(option, dot);
  if (description.FindChildByValue(&feature, &choice, "*Option:", optionName.c_str()) != S_OK) return false;
  const char* names = nullptr;
  int length = 0;
  // An option without "*Name:" still counts as resolved, with an empty list; LoadString then
  // decides whether there is a string.
  dllList.clear();
  if (description.GetNthChildValue(&choice, &names, &length, "*Name:", 0) == S_OK && names) {
    dllList = Utf8ToWide(names);
  }
  id = parsed;
  return true;
}

}  // namespace

void CDDAttribute::Bind(CDeviceDescription_PlugIn* description, DescriptionNodeRef node) {
  m_description = description;
  m_node = node;
  // Dropped for a null description too, so the handler goes with m_description; GetStrings checks
  // only the description before it uses the handler.
  m_resources.reset();
  if (description) m_resources = std::make_unique<CResourceHandler>(description->GetBaseDirectory());
}

HRESULT CDDAttribute::GetSubAttribute(const char* key, CDDAttribute& out) {
  if (key == nullptr || m_description == nullptr) return E_FAIL;
  DescriptionNodeRef child;
  const HRESULT hr = m_description->FindNthChild(&m_node, &child, key, 0);
  if (hr == S_OK) out.Bind(m_description, child);
  return hr;
}

HRESULT CDDAttribute::GetValue(const char* key, std::string& out) {
  if (key == nullptr || m_description == nullptr) return E_FAIL;
  const char* text = nullptr;
  int length = 0;
  const HRESULT hr = m_description->GetNthChildValue(&m_node, &text, &length, key, 0);
  // A child found without text gives an empty string, while a failed search leaves the caller's
  // text alone.
  if (hr == S_OK) out = text ? text : "";
  return hr;
}

HRESULT CDDAttribute::GetStrings(const char* key, std::vector<std::u16string>& out) {
  if (key == nullptr || m_description == nullptr) return E_FAIL;
  const char** values = nullptr;
  int count = 0;
  const HRESULT hr = m_description->GetChildValueArray(&m_node, &values, &count, key, false);
  for (int i = 0; i < count; ++i) {
    std::u16string dllList;
    UINT id = 0;
    if (!ResolveReference(*m_description, values[i], dllList, id)) continue;
    std::u16string text;
    if (m_resources->LoadString(dllList, id, text)) out.push_back(std::move(text));
  }
  return hr;
}

HRESULT CDDAttribute::GetStringsA(const char* key, std::vector<std::string>& out) {
  // A list of its own, so that strings already in `out` are kept and only new ones are converted.
  std::vector<std::u16string> strings;
  const HRESULT hr = GetStrings(key, strings);
  for (const std::u16string& s : strings) out.push_back(WideToUtf8(s));
  return hr;
}

}  // namespace Kppf
