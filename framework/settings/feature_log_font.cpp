/*
 * Makes an unset watermark font look like a real one in both directions. Reads let CFeature_PlugIn
 * fetch the stored value and replace it if it is unset; writes replace an unset value before
 * passing it on. Both draw on one default, kept as raw LOGFONTW bytes and as hexadecimal text,
 * which BuildDefault makes on first use. The two forms must describe the same font, so they are
 * filled together and not changed afterwards.
 */
#include "framework/settings/feature_log_font.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "compat/print_core.h"
#include "framework/model/description_resources.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/feature_owner.h"

namespace Kppf {
namespace {

bool IsDefaultOption(const char* attribute) { return attribute && std::strcmp(attribute, "DefaultOption") == 0; }

}  // namespace

// ---- LogFont

namespace {

constexpr UINT kCharSetStringId = 21090;
constexpr UINT kFaceNameStringId = 50109;

// Empty, or nothing but "0" characters.
bool IsUnsetText(const char* text) {
  // A null text counts as unset. The length does not matter: "0" and 184 zeros are both unset,
  // while "00a0" is a value.
  if (!text) return true;
  for (; *text; ++text)
    if (*text != '0') return false;
  return true;
}

bool IsUnsetBytes(const BYTE* bytes, DWORD count) {
  // Null data is unset, and so is a count of 0, because all_of is true for an empty range.
  if (!bytes) return true;
  return std::all_of(bytes, bytes + count, [](BYTE b) { return b == 0; });
}

}  // namespace

CFeature_LogFont::CFeature_LogFont(IFeatureOwner* manager, CDeviceModelContainer* models, const char* name,
                                   DescriptionNodeRef node, bool needOptionUpdate)
    : CFeature_PlugIn(manager, models, name, node, needOptionUpdate),
      m_defaultLogFont(new BYTE[kLogFontSize]()),
      m_defaultText(new char[2 * kLogFontSize + 1]()) {
  // Without a manager or a description m_resources stays null, and BuildDefault then works with
  // empty strings.
  if (CDeviceDescription_PlugIn* description = manager ? manager->GetDeviceDescription() : nullptr)
    m_resources = std::make_unique<CResourceHandler>(description->GetBaseDirectory());
}

CFeature_LogFont::~CFeature_LogFont() = default;

// Strings are loaded only on the first call; a later change to the resources does not reach a
// default already built. Whatever hands out the default has to call this first, as the buffers
// hold only zeros until then.
void CFeature_LogFont::BuildDefault() {
  if (m_defaultBuilt) return;
  std::u16string charSet, faceName;
  CDeviceDescription_PlugIn* description = m_manager ? m_manager->GetDeviceDescription() : nullptr;
  if (m_resources && description) {
    LoadDefaultString(*m_resources, description, kCharSetStringId, charSet);
    LoadDefaultString(*m_resources, description, kFaceNameStringId, faceName);
  }
  LOGFONTW font{};
  font.lfHeight = 72;
  font.lfWeight = 400;
  // An empty character set string gives 0.
  font.lfCharSet = static_cast<BYTE>(LeadingUnsignedDecimal(charSet));
  font.lfQuality = 2;
  // At most 31 UTF-16 units are copied into the 32 of the field. The font starts zeroed, so the
  // last unit stays 0 and ends the name.
  const size_t length = std::min<size_t>(faceName.size(), LF_FACESIZE - 1);
  std::copy_n(faceName.begin(), length, font.lfFaceName);
  std::memcpy(m_defaultLogFont.get(), &font, kLogFontSize);
  const std::string hex = BytesToHex2(m_defaultLogFont.get(), kLogFontSize);
  std::memcpy(m_defaultText.get(), hex.c_str(), std::min<size_t>(hex.size(), 2 * kLogFontSize));
  m_defaultText[2 * kLogFontSize] = '\0';
  m_defaultBuilt = true;
}

const LOGFONTW& CFeature_LogFont::DefaultLogFont() {
  BuildDefault();
  return *reinterpret_cast<const LOGFONTW*>(m_defaultLogFont.get());
}

const char* CFeature_LogFont::DefaultText() {
  BuildDefault();
  return m_defaultText.get();
}

HRESULT CFeature_LogFont::ReadFeatureAttribute(const char* attribute, DWORD* type, const void** value, DWORD* size) {
  if (!IsDefaultOption(attribute)) return CFeature_PlugIn::ReadFeatureAttribute(attribute, type, value, size);
  BuildDefault();
  if (type) *type = kADT_BINARY;
  if (value) *value = m_defaultLogFont.get();
  if (size) *size = m_logFontSize;
  return S_OK;
}

HRESULT CFeature_LogFont::ReadBinaryValue(BYTE* buffer, DWORD* size) {
  // The capacity must be saved before the base call, which overwrites *size with the length of the
  // stored value.
  const DWORD capacity = size ? *size : 0;
  const HRESULT hr = CFeature_PlugIn::ReadBinaryValue(buffer, size);
  if (FAILED(hr) || !buffer || !size) return hr;
  if (!IsUnsetBytes(buffer, std::min(*size, capacity))) return hr;
  BuildDefault();
  // A buffer of 40 bytes gets the first 40 bytes of the default, and one of 100 gets 92.
  const DWORD count = std::min(capacity, m_logFontSize);
  std::memcpy(buffer, m_defaultLogFont.get(), count);
  *size = count;
  return hr;
}

HRESULT CFeature_LogFont::ReadOption(const char** option) {
  const HRESULT hr = CFeature_PlugIn::ReadOption(option);
  // The pointer handed out is the feature's own buffer, so it stays valid as long as the feature.
  if (!FAILED(hr) && option && IsUnsetText(*option)) *option = DefaultText();
  return hr;
}

HRESULT CFeature_LogFont::ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) {
  const HRESULT hr = CFeature_PlugIn::ReadOptionFromDevmode(devmode, size, option);
  if (!FAILED(hr) && option && IsUnsetText(*option)) *option = DefaultText();
  return hr;
}

HRESULT CFeature_LogFont::WriteOptions(DEVMODEW* devmode, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs,
                                       DWORD count, DWORD* written, DWORD* result) {
  // Only the first pair is examined; the others are passed on as they are.
  if (!pairs || count == 0 || !IsUnsetText(pairs[0].pszOption))
    return CFeature_PlugIn::WriteOptions(devmode, size, resolve, pairs, count, written, result);
  // The caller's array is const and stays untouched, so the replacement goes into a copy that
  // lives until the base call returns.
  std::vector<PRINT_FEATURE_OPTION> replaced(pairs, pairs + count);
  replaced[0].pszOption = DefaultText();
  return CFeature_PlugIn::WriteOptions(devmode, size, resolve, replaced.data(), count, written, result);
}

HRESULT CFeature_LogFont::WriteBinaryValue(const BYTE* data, DWORD size) {
  // The size limit comes first because the default has only 92 bytes to copy from: 93 zero bytes
  // are written as they came. Null data within the limit also writes the default.
  if (size <= m_logFontSize && IsUnsetBytes(data, size)) {
    BuildDefault();
    return CFeature_PlugIn::WriteBinaryValue(m_defaultLogFont.get(), size);
  }
  return CFeature_PlugIn::WriteBinaryValue(data, size);
}

HRESULT CFeature_LogFont::WriteOption(const char* option, DWORD* result) {
  return CFeature_PlugIn::WriteOption(IsUnsetText(option) ? DefaultText() : option, result);
}

}  // namespace Kppf
