/*
 * Each adapter class here answers for a few numeric ids. It lists them in GetIds, and its
 * accessors check the id again before doing anything else. The DEVMODE adapters take the id check
 * first, then ask PublicDevmode for a structure that reaches the end of the field, then read or
 * write it in place. The others ignore the DEVMODE or pass it on to the manager, which supplies
 * the printer, the global attributes and the options. A failing read leaves the caller's output as
 * it was.
 */
#include "framework/ddm/ddm_adpt_devmode_fields.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "compat/spooler.h"
#include "framework/ddm/ddm_adapter_registration.h"
#include "framework/ddm/device_model_mgr_ddm.h"
#include "framework/platform/spooler_info.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/plugin_devmode_section.h"

namespace Kppf {

namespace {

// Each id is handed out by one GetIds below and tested by that same class's accessors, so a new id
// has to be added in both places.
constexpr WORD kIdDriverVersion = 3;
constexpr WORD kIdFields = 6;
constexpr WORD kIdPaperLength = 9;
constexpr WORD kIdPaperWidth = 10;
// This id covers the same two fields that ids 20 and 21 expose one at a time.
constexpr WORD kIdPrintQualityPacked = 14;
constexpr WORD kIdFormName = 19;
constexpr WORD kIdPrintQuality = 20;
constexpr WORD kIdYResolution = 21;
constexpr WORD kIdStructVersion1 = 257;
constexpr WORD kIdDriverVersionCode = 258;
constexpr WORD kIdModelName = 259;
constexpr WORD kIdStructVersion3 = 1793;
constexpr WORD kIdModelId = 5137;
constexpr WORD kIdStructVersion2 = 8204;
constexpr WORD kIdNetworkAddress = 8209;
constexpr WORD kIdNetworkAddressV6 = 8213;

// The read and the write of the address must use the same option keyword, so both take it from
// here.
constexpr char kNetworkAddress[] = "NetworkAddress";
constexpr size_t kMaxDriverNameLength = 32;

// The public DEVMODE to work on: the call's, when it is large enough for the
// bytes up to `fieldEnd`; else, without one, the manager's of the current
// call; null when there is none.
DEVMODEW* PublicDevmode(CDeviceModelMgrDdm* manager, const DEVMODEW* devmode, DWORD devmodeSize, size_t fieldEnd) {
  // A DEVMODE that is passed but too short gives null rather than the manager's one, so a call
  // can't read or change a structure other than its own. The const_cast lets getters and setters
  // share this helper; the getters put the result straight back into a const pointer.
  if (devmode != nullptr) {
    return devmodeSize >= fieldEnd ? const_cast<DEVMODEW*>(devmode) : nullptr;
  }
  // The size argument plays no part on this path.
  return manager->GetPublicDevmode();
}

// Gives the number of bytes a DEVMODE needs for the field to be wholly inside it. For dmFields
// that is offset 72 plus 4 bytes, so 76. The sizeof operand is not evaluated, so no object is
// needed.
#define KP_FIELD_END(field) (offsetof(DEVMODEW, field) + sizeof(DEVMODEW::field))

}  // namespace

WORD PackDriverVersionCode(const char* versionText) {
  unsigned long parts[3] = {0, 0, 0};
  const char* p = versionText != nullptr ? versionText : "";
  for (int i = 0; i < 3 && *p != '\0'; ++i) {
    char* end = nullptr;
    parts[i] = std::strtoul(p, &end, 10);
    // The search for the next dot starts at the number itself, so characters between its digits
    // and the dot are skipped. Without a further dot the remaining parts stay 0.
    p = std::strchr(p, '.');
    if (p == nullptr) break;
    ++p;
  }
  // The masks keep a large number out of its neighbour's bits: a minor of 64 becomes 0 instead of
  // adding 1 to the major.
  return static_cast<WORD>(((parts[0] & 0xF) << 12) | ((parts[1] & 0x3F) << 6) | (parts[2] & 0x3F));
}

// ---- id 6 ---------------------------------------------------------------

void CDdmAdpt_DMFields::GetIds(std::vector<WORD>& ids) { ids.push_back(kIdFields); }

// The mask is returned bit for bit, so a set bit 31 makes the value negative; callers cast it back
// to unsigned to test bits.
HRESULT CDdmAdpt_DMFields::GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) {
  if (id != kIdFields || value == nullptr) return E_FAIL;
  const DEVMODEW* dm = PublicDevmode(m_manager, devmode, devmodeSize, KP_FIELD_END(dmFields));
  if (dm == nullptr) return E_FAIL;
  *value = static_cast<int32_t>(dm->dmFields);
  return S_OK;
}

HRESULT CDdmAdpt_DMFields::SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) {
  if (id != kIdFields) return E_FAIL;
  DEVMODEW* dm = PublicDevmode(m_manager, devmode, devmodeSize, KP_FIELD_END(dmFields));
  if (dm == nullptr) return E_FAIL;
  // The whole mask is replaced, not merged. To add one bit, a caller has to read the mask first
  // and write back the combination.
  dm->dmFields = static_cast<DWORD>(value);
  return S_OK;
}

// ---- ids 9 and 10 ---------------------------------------------------------

void CDdmAdpt_PaperWidthLength::GetIds(std::vector<WORD>& ids) {
  ids.push_back(kIdPaperLength);
  ids.push_back(kIdPaperWidth);
}

// The field is a signed SHORT, and the cast to WORD drops the sign before widening: a stored -2
// reads as 65534. Both ids need the DEVMODE to reach the end of dmPaperWidth, the later of the two
// fields, even when only the length is wanted.
HRESULT CDdmAdpt_PaperWidthLength::GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) {
  if ((id != kIdPaperLength && id != kIdPaperWidth) || value == nullptr) return E_FAIL;
  const DEVMODEW* dm = PublicDevmode(m_manager, devmode, devmodeSize, KP_FIELD_END(dmPaperWidth));
  if (dm == nullptr) return E_FAIL;
  const SHORT field = id == kIdPaperLength ? dm->dmPaperLength : dm->dmPaperWidth;
  *value = static_cast<WORD>(field);
  return S_OK;
}

HRESULT CDdmAdpt_PaperWidthLength::SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) {
  if (id != kIdPaperLength && id != kIdPaperWidth) return E_FAIL;
  DEVMODEW* dm = PublicDevmode(m_manager, devmode, devmodeSize, KP_FIELD_END(dmPaperWidth));
  if (dm == nullptr) return E_FAIL;
  // The upper half of the value is dropped without an error: 0x12342970 stores 0x2970, and
  // 0x0001FFFF stores -1, which reads back as 65535. The matching bit in dmFields is not touched
  // here.
  const SHORT low = static_cast<SHORT>(static_cast<WORD>(value & 0xFFFF));
  (id == kIdPaperLength ? dm->dmPaperLength : dm->dmPaperWidth) = low;
  return S_OK;
}

// ---- ids 20 and 21 --------------------------------------------------------

void CDdmAdpt_ResolutionPQYR::GetIds(std::vector<WORD>& ids) {
  ids.push_back(kIdPrintQuality);
  ids.push_back(kIdYResolution);
}

// Unlike the paper sizes, these fields widen with their sign, so a stored -4 reads as -4. Id 20
// also needs the DEVMODE to reach the end of dmYResolution, which lies behind dmPrintQuality.
HRESULT CDdmAdpt_ResolutionPQYR::GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) {
  if ((id != kIdPrintQuality && id != kIdYResolution) || value == nullptr) return E_FAIL;
  const DEVMODEW* dm = PublicDevmode(m_manager, devmode, devmodeSize, KP_FIELD_END(dmYResolution));
  if (dm == nullptr) return E_FAIL;
  *value = id == kIdPrintQuality ? dm->dmPrintQuality : dm->dmYResolution;
  return S_OK;
}

HRESULT CDdmAdpt_ResolutionPQYR::SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) {
  if (id != kIdPrintQuality && id != kIdYResolution) return E_FAIL;
  DEVMODEW* dm = PublicDevmode(m_manager, devmode, devmodeSize, KP_FIELD_END(dmYResolution));
  if (dm == nullptr) return E_FAIL;
  // Going through WORD keeps the bit pattern of the low half: 0x7FFF0258 stores 600, and -4 stores
  // -4.
  const SHORT low = static_cast<SHORT>(static_cast<WORD>(value & 0xFFFF));
  (id == kIdPrintQuality ? dm->dmPrintQuality : dm->dmYResolution) = low;
  return S_OK;
}

// ---- id 14 ----------------------------------------------------------------

void CDdmAdpt_PrintQuality::GetIds(std::vector<WORD>& ids) { ids.push_back(kIdPrintQualityPacked); }

// Joins the two fields by addition, not by OR, so a negative dmYResolution borrows from the upper
// half. 600 and 1200 give 39322800; -3 and -1 give -196609, whose upper half is -4.
HRESULT CDdmAdpt_PrintQuality::GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) {
  if (id != kIdPrintQualityPacked || value == nullptr) return E_FAIL;
  const DEVMODEW* dm = PublicDevmode(m_manager, devmode, devmodeSize, KP_FIELD_END(dmYResolution));
  if (dm == nullptr) return E_FAIL;
  // Unsigned arithmetic: -32768 x 65536 - 1 must wrap, not overflow.
  const uint32_t high = static_cast<uint32_t>(static_cast<int32_t>(dm->dmPrintQuality)) << 16;
  // Widening through int32_t first keeps the sign: -1 becomes 0xFFFFFFFF, and adding that
  // subtracts 1 modulo 2^32.
  const uint32_t low = static_cast<uint32_t>(static_cast<int32_t>(dm->dmYResolution));
  *value = static_cast<int32_t>(high + low);
  return S_OK;
}

HRESULT CDdmAdpt_PrintQuality::SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) {
  if (id != kIdPrintQualityPacked) return E_FAIL;
  DEVMODEW* dm = PublicDevmode(m_manager, devmode, devmodeSize, KP_FIELD_END(dmYResolution));
  if (dm == nullptr) return E_FAIL;
  // The low half is discarded. 600 * 65536 + 300 stores 600, and -2 * 65536 + 5 stores -2, because
  // the arithmetic shift rounds towards minus infinity.
  dm->dmPrintQuality = static_cast<SHORT>(value >> 16);
  return S_OK;
}

// ---- id 3 -----------------------------------------------------------------

void CDdmAdpt_DMDriverVersion::GetIds(std::vector<WORD>& ids) { ids.push_back(kIdDriverVersion); }

// The field is an unsigned WORD, so the result lies between 0 and 65535 and 0xFEDC does not turn
// negative.
HRESULT CDdmAdpt_DMDriverVersion::GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) {
  if (id != kIdDriverVersion || value == nullptr) return E_FAIL;
  const DEVMODEW* dm = PublicDevmode(m_manager, devmode, devmodeSize, KP_FIELD_END(dmDriverVersion));
  if (dm == nullptr) return E_FAIL;
  *value = dm->dmDriverVersion;
  return S_OK;
}

// Only the id is checked, so a write succeeds even where no DEVMODE exists and the read would
// fail. The other read-only setters below follow the same pattern.
HRESULT CDdmAdpt_DMDriverVersion::SetValue(DEVMODEW*, DWORD, WORD id, int32_t) {
  return id == kIdDriverVersion ? S_OK : E_FAIL;
}

// ---- id 19 ----------------------------------------------------------------

void CDdmAdpt_FormName::GetIds(std::vector<WORD>& ids) { ids.push_back(kIdFormName); }

HRESULT CDdmAdpt_FormName::GetString(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, std::u16string& text) {
  if (id != kIdFormName) return E_FAIL;
  const DEVMODEW* dm = PublicDevmode(m_manager, devmode, devmodeSize, KP_FIELD_END(dmFormName));
  if (dm == nullptr) return E_FAIL;
  // The bound is tested before the character, so a field filled to its last unit without a
  // terminator is not read past its end.
  size_t length = 0;
  while (length < CCHFORMNAME && dm->dmFormName[length] != 0) ++length;
  text.assign(dm->dmFormName, length);
  return S_OK;
}

HRESULT CDdmAdpt_FormName::SetString(DEVMODEW* devmode, DWORD devmodeSize, WORD id, const std::u16string& text) {
  if (id != kIdFormName) return E_FAIL;
  DEVMODEW* dm = PublicDevmode(m_manager, devmode, devmodeSize, KP_FIELD_END(dmFormName));
  // The length is checked before the field is cleared, so a refused text leaves the old name
  // whole. The limit of 31 keeps one unit for the terminator.
  if (dm == nullptr || text.size() > CCHFORMNAME - 1) return E_FAIL;
  // Clearing the field first supplies the terminator, since the copy below brings none, and
  // removes what is left of a longer earlier name.
  std::memset(dm->dmFormName, 0, sizeof(dm->dmFormName));
  std::memcpy(dm->dmFormName, text.data(), text.size() * sizeof(WCHAR));
  return S_OK;
}

// ---- ids 258, 257, 8204, 1793 -----------------------------------------------

void CDdmAdpt_DriverVersion::GetIds(std::vector<WORD>& ids) { ids.push_back(kIdDriverVersionCode); }

// The code comes from the plugin's version text and not from a DEVMODE, so this read works without
// one.
HRESULT CDdmAdpt_DriverVersion::GetValue(const DEVMODEW*, DWORD, WORD id, int32_t* value) {
  if (id != kIdDriverVersionCode || value == nullptr) return E_FAIL;
  *value = PackDriverVersionCode(kPluginVersionText);
  return S_OK;
}

HRESULT CDdmAdpt_DriverVersion::SetValue(DEVMODEW*, DWORD, WORD id, int32_t) {
  return id == kIdDriverVersionCode ? S_OK : E_FAIL;
}

void CDdmAdpt_DMStructVersion::GetIds(std::vector<WORD>& ids) {
  ids.push_back(kIdStructVersion1);
  ids.push_back(kIdStructVersion2);
  ids.push_back(kIdStructVersion3);
}

namespace {
// Read and write share this test, so that both accept exactly the ids listed in GetIds.
bool IsStructVersionId(WORD id) {
  return id == kIdStructVersion1 || id == kIdStructVersion2 || id == kIdStructVersion3;
}
}  // namespace

HRESULT CDdmAdpt_DMStructVersion::GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) {
  if (!IsStructVersionId(id) || value == nullptr) return E_FAIL;
  int32_t code = 0;
  // The code is fetched by a nested read of id 258, so these ids work only while the manager can
  // answer that one. Id 258 is not among the ids of this class, so the nested read does not come
  // back here.
  if (m_manager->GetValue(devmode, devmodeSize, kIdDriverVersionCode, &code) != S_OK) return E_FAIL;
  *value = code & 0xFFFF;
  return S_OK;
}

HRESULT CDdmAdpt_DMStructVersion::SetValue(DEVMODEW*, DWORD, WORD id, int32_t) {
  return IsStructVersionId(id) ? S_OK : E_FAIL;
}

// ---- id 259 ---------------------------------------------------------------

void CDdmAdpt_ModelName::GetIds(std::vector<WORD>& ids) { ids.push_back(kIdModelName); }

HRESULT CDdmAdpt_ModelName::GetString(const DEVMODEW*, DWORD, WORD id, std::u16string& text) {
  if (id != kIdModelName) return E_FAIL;
  // The record is fetched anew for each call, at level 2, the level that carries pDriverName.
  CPrinterInfoBuffer info(m_manager->GetPrinter(), 2);
  if (!info.Refresh()) return E_FAIL;
  const PRINTER_INFO_2W* record = info.As<PRINTER_INFO_2W>();
  if (record == nullptr || record->pDriverName == nullptr) return E_FAIL;
  const std::u16string name(record->pDriverName);
  // A name that is too long is refused, not cut, and the caller's text stays unchanged.
  if (name.size() > kMaxDriverNameLength) return E_FAIL;
  text = name;
  return S_OK;
}

HRESULT CDdmAdpt_ModelName::SetString(DEVMODEW*, DWORD, WORD id, const std::u16string&) {
  return id == kIdModelName ? S_OK : E_FAIL;
}

// ---- id 5137 --------------------------------------------------------------

void CDdmAdpt_ModelID::GetIds(std::vector<WORD>& ids) { ids.push_back(kIdModelId); }

// The attribute text is looked up and parsed again on each read: "0x7E3" gives 2019 and "1985"
// gives 1985. A description without the attribute makes the read fail.
HRESULT CDdmAdpt_ModelID::GetValue(const DEVMODEW*, DWORD, WORD id, int32_t* value) {
  if (id != kIdModelId || value == nullptr) return E_FAIL;
  std::string text;
  if (m_manager->GetGlobalAttribute("*ModelID:", text) != S_OK) return E_FAIL;
  *value = ParseIntAutoBase(text);
  return S_OK;
}

HRESULT CDdmAdpt_ModelID::SetValue(DEVMODEW*, DWORD, WORD id, int32_t) { return id == kIdModelId ? S_OK : E_FAIL; }

// ---- ids 8209 and 8213 ------------------------------------------------------

void CDdmAdpt_NetworkAddress::GetIds(std::vector<WORD>& ids) {
  ids.push_back(kIdNetworkAddress);
  ids.push_back(kIdNetworkAddressV6);
}

HRESULT CDdmAdpt_NetworkAddress::GetString(const DEVMODEW* devmode, DWORD devmodeSize, WORD id,
                                           std::u16string& text) {
  if (id != kIdNetworkAddress && id != kIdNetworkAddressV6) return E_FAIL;
  const char* option = nullptr;
  const HRESULT hr = m_manager->GetOptionFromDevmode(devmode, devmodeSize, kNetworkAddress, &option);
  // The manager's own result code is passed on here, where the other adapters turn a failure into
  // E_FAIL.
  if (hr != S_OK) return hr;
  if (option == nullptr) return E_FAIL;
  // The colon is the only test, so a host name such as "printer.example" counts as an address
  // without one and shows under 8209. The id that doesn't match still returns S_OK with an empty
  // text, which sets it apart from a failed read.
  const bool hasColon = std::strchr(option, ':') != nullptr;
  const bool shown = id == kIdNetworkAddressV6 ? hasColon : !hasColon;
  text = shown ? Utf8ToWide(option) : std::u16string();
  return S_OK;
}

HRESULT CDdmAdpt_NetworkAddress::SetString(DEVMODEW* devmode, DWORD devmodeSize, WORD id,
                                           const std::u16string& text) {
  if (id != kIdNetworkAddress && id != kIdNetworkAddressV6) return E_FAIL;
  // One of the two ids reads as empty for any stored address. If a caller reads both and writes
  // both back, this early return keeps the empty one from erasing the address: with "::1" stored,
  // 8209 reads "" and writing that changes nothing.
  if (text.empty()) return S_OK;
  const std::string utf8 = WideToUtf8(text);
  // The text is known to be non-empty here, so an empty result means that the conversion failed;
  // storing it would wipe the address.
  if (utf8.empty()) return E_FAIL;
  return m_manager->SetOptionToDevmode(devmode, devmodeSize, kNetworkAddress, utf8.c_str());
}


// ---- factories of the registration ------------------------------------------

std::unique_ptr<CDdmAdapter> CreateDdmAdpt_DMFields(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  // The factories share one signature and differ only in the class they build. The caller owns the
  // adapter returned. Adapters call through the manager pointer without a null check, so it must
  // be valid whenever they are used.
  return std::make_unique<CDdmAdpt_DMFields>(manager, kind, size);
}

std::unique_ptr<CDdmAdapter> CreateDdmAdpt_PaperWidthLength(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_PaperWidthLength>(manager, kind, size);
}

std::unique_ptr<CDdmAdapter> CreateDdmAdpt_ResolutionPQYR(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_ResolutionPQYR>(manager, kind, size);
}

std::unique_ptr<CDdmAdapter> CreateDdmAdpt_PrintQuality(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_PrintQuality>(manager, kind, size);
}

std::unique_ptr<CDdmAdapter> CreateDdmAdpt_DMDriverVersion(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_DMDriverVersion>(manager, kind, size);
}

std::unique_ptr<CDdmAdapter> CreateDdmAdpt_FormName(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_FormName>(manager, kind, size);
}

std::unique_ptr<CDdmAdapter> CreateDdmAdpt_DriverVersion(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_DriverVersion>(manager, kind, size);
}

std::unique_ptr<CDdmAdapter> CreateDdmAdpt_DMStructVersion(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_DMStructVersion>(manager, kind, size);
}

std::unique_ptr<CDdmAdapter> CreateDdmAdpt_ModelName(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_ModelName>(manager, kind, size);
}

std::unique_ptr<CDdmAdapter> CreateDdmAdpt_ModelID(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_ModelID>(manager, kind, size);
}

std::unique_ptr<CDdmAdapter> CreateDdmAdpt_NetworkAddress(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_NetworkAddress>(manager, kind, size);
}

}  // namespace Kppf
