/*
 * Holds accounting settings as texts by name and carries them between memory and two printer-data
 * values. Save writes the mode first, then the list that BuildAccountInfo puts together, folding
 * the flag texts into one decimal sum and sealing readable passwords on the way. Load goes the
 * other way through ApplyAccountInfo, which writes straight into the held map and so merges with
 * what is there. Both directions walk the same two tables, so their rows decide what is stored and
 * in which order.
 */
#include "framework/settings/device_portal.h"

#include <string_view>
#include <vector>

#include "framework/platform/printer_data.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/preservation.h"

namespace Kppf {

namespace {

const PortalFlagEntry* FindFlag(std::u16string_view name) {
  for (const auto& e : kPortalFlagTable)
    if (name == e.name) return &e;
  return nullptr;
}

const PortalInfoEntry* FindInfoByName(std::u16string_view name) {
  for (const auto& e : kPortalInfoTable)
    if (name == e.name) return &e;
  return nullptr;
}

const PortalInfoEntry* FindInfoByKey(std::u16string_view key) {
  for (const auto& e : kPortalInfoTable)
    if (key == e.key) return &e;
  return nullptr;
}

// compare clamps the range to the text's length, so a text shorter than the prefix is simply
// unequal.
bool IsProtectedForm(const std::u16string& text) {
  const std::u16string prefix = Utf8ToWide(kProtectedTextPrefix);
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Leading optional sign and decimal digits; 0 when there are none. The sum
// only ever uses the five low bits, so an overlong number is cut, not an
// error.
DWORD ParseFlagSum(std::u16string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  uint64_t value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + static_cast<uint64_t>(text[i] - u'0');
    // Before each step value fits in 32 bits, so times ten plus nine cannot overflow 64. Cutting
    // modulo 2^32 leaves the low bits exact, because carries move only upward.
    if (value > 0xFFFFFFFFull) value &= 0xFFFFFFFFull;
  }
  DWORD v = static_cast<DWORD>(value);
  // A negative sum wraps as in two's complement: "-1" becomes 0xFFFFFFFF, which sets all five
  // flags.
  return negative ? static_cast<DWORD>(0u - v) : v;
}

}  // namespace

bool IsPortalName(const std::u16string& name) {
  return name == kPortalAccountModeName || FindFlag(name) != nullptr || FindInfoByName(name) != nullptr;
}

bool IsPortalPasswordName(const std::u16string& name) {
  const PortalInfoEntry* e = FindInfoByName(name);
  return e != nullptr && e->password;
}

bool CDevicePortal::GetValue(const std::u16string& name, std::u16string& text) {
  if (!IsPortalName(name)) return false;
  auto it = values_.find(name);
  if (it == values_.end()) return false;
  text = it->second;
  return true;
}

bool CDevicePortal::SetValue(const std::u16string& name, const std::u16string& text) {
  if (!IsPortalName(name)) return false;
  values_[name] = text;
  return true;
}

bool CDevicePortal::Save(HANDLE printer) {
  std::u16string mode;
  const DWORD accountMode = (GetValue(kPortalAccountModeName, mode) && mode == u"User") ? 1 : 0;
  if (!SetPrinterDataDword(printer, u"", kAccountModeValueName, accountMode)) return false;

  std::vector<std::u16string> list;
  // The list is complete before its write starts, so a password failure leaves the stored list as
  // it was, though the mode is already stored.
  if (!BuildAccountInfo(list)) return false;
  return SetPrinterDataMultiSz(printer, u"", kAccountInfoValueName, list);
}

bool CDevicePortal::BuildAccountInfo(std::vector<std::u16string>& out) const {
  DWORD flags = 0;
  for (const auto& e : kPortalFlagTable) {
    auto it = values_.find(e.name);
    // A name that is not held, or holds anything but the exact set text, adds no bit.
    if (it != values_.end() && it->second == e.setText) flags |= e.bit;
  }
  std::vector<std::u16string> list;
  list.push_back(u"Flags=" + Utf8ToWide(std::to_string(flags)));
  for (const auto& e : kPortalInfoTable) {
    auto it = values_.find(e.name);
    if (it == values_.end()) continue;
    // Works on a copy, so values_ keeps the text as it was given.
    std::u16string text = it->second;
    if (e.password && !text.empty() && !IsProtectedForm(text)) {
      const std::string sealed = ProtectSecureText(WideToUtf8(text), true);
      if (sealed.empty()) return false;  // never write a password readable
      text = Utf8ToWide(sealed);
    }
    list.push_back(std::u16string(e.key) + u"=" + text);
  }
  out = std::move(list);
  return true;
}

bool CDevicePortal::Load(HANDLE printer) {
  DWORD accountMode = 0;
  if (GetPrinterDataDword(printer, u"", kAccountModeValueName, accountMode))
    values_[kPortalAccountModeName] = accountMode == 1 ? u"User" : u"Administrator";

  std::vector<std::u16string> list;
  if (GetPrinterDataMultiSz(printer, u"", kAccountInfoValueName, list)) ApplyAccountInfo(list);
  return true;
}

// Names the list does not mention keep their earlier text, and of repeated entries the last one
// wins.
void CDevicePortal::ApplyAccountInfo(const std::vector<std::u16string>& list) {
  bool flagsSeen = false;
  DWORD flags = 0;
  for (const auto& entry : list) {
    const size_t eq = entry.find(u'=');
    if (eq == std::u16string::npos) continue;
    const std::u16string_view key(entry.data(), eq);
    const std::u16string text = entry.substr(eq + 1);
    if (key == u"Flags") {
      flagsSeen = true;
      flags = ParseFlagSum(text);
    } else if (const PortalInfoEntry* e = FindInfoByKey(key)) {
      values_[e->name] = text;
    }
  }
  if (flagsSeen)
    for (const auto& e : kPortalFlagTable) values_[e.name] = (flags & e.bit) ? e.setText : e.clearText;
}

}  // namespace Kppf
