/*
 * Finds, checks and stamps the plug-in's section inside a DEVMODE, whose layout is the public
 * part, then the core driver's private data, then the plug-in header. Locating it first checks the
 * lengths the DEVMODE states against the buffer, then skips the core's private length, and accepts
 * the section only if signature and size fit. The version helpers pack a dotted text into one
 * DWORD, which the header writers store and the compatibility checks compare.
 */
#include "framework/settings/plugin_devmode_section.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>

#include "compat/locale.h"
#include "compat/print_core.h"

namespace Kppf {

static_assert(std::endian::native == std::endian::little, "the section is read and written in place");

namespace {

// The DEVMODE's own fields up to and including dmDriverExtra.
constexpr size_t kDevmodeFixedPart = offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD);

// Copies the bytes because the position may not be aligned for a direct read.
WORD ReadWord(const BYTE* p) {
  WORD v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

DWORD ReadDword(const BYTE* p) {
  DWORD v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The DEVMODE's public size and its whole length, when the buffer holds both.
bool DevmodeExtent(const BYTE* buffer, size_t bufferSize, DWORD& publicSize, size_t& total) {
  // The length fields may be read only once the fixed part is known to be present. Their sum can
  // exceed 65535, hence the wider type.
  if (buffer == nullptr || bufferSize < kDevmodeFixedPart) return false;
  publicSize = ReadWord(buffer + offsetof(DEVMODEW, dmSize));
  total = static_cast<size_t>(publicSize) + ReadWord(buffer + offsetof(DEVMODEW, dmDriverExtra));
  return publicSize >= kDevmodeFixedPart && total <= bufferSize;
}

}  // namespace

// Returns the length as stored, without checking it against the buffer; the caller must do that.
// Zero means an unreadable DEVMODE, an unknown core or too little private data.
DWORD CoreDriverPrivateLength(const BYTE* buffer, size_t bufferSize, DWORD coreKind) {
  DWORD publicSize = 0;
  size_t total = 0;
  if (!DevmodeExtent(buffer, bufferSize, publicSize, total)) return 0;
  const size_t extra = total - publicSize;
  const BYTE* core = buffer + publicSize;
  if (coreKind == kCoreUnidrv && extra >= kUnidrvPrivateLengthMinExtra)
    return ReadWord(core + kUnidrvPrivateLengthOffset);
  if (coreKind == kCorePostScript && extra >= kPostScriptPrivateLengthMinExtra)
    return ReadWord(core + kPostScriptPrivateLengthOffset);
  return 0;
}

const PluginDevmodeHeader* LocatePluginSection(const BYTE* buffer, size_t bufferSize, DWORD coreKind,
                                               DWORD* available) {
  if (available) *available = 0;
  if (coreKind != kCoreUnidrv && coreKind != kCorePostScript) return nullptr;
  DWORD publicSize = 0;
  size_t total = 0;
  if (!DevmodeExtent(buffer, bufferSize, publicSize, total)) return nullptr;
  // With a public size of 220, 300 extra bytes and a core length of 100, the section starts at 320
  // and 200 bytes are available.
  const size_t start = static_cast<size_t>(publicSize) + CoreDriverPrivateLength(buffer, bufferSize, coreKind);
  // The first comparison must come first, or the unsigned subtraction would wrap.
  if (start > total || total - start < kPluginDevmodeHeaderSize) return nullptr;
  const BYTE* section = buffer + start;
  if (ReadDword(section + offsetof(PluginDevmodeHeader, signature)) != kPluginDevmodeSignature) return nullptr;
  if (ReadDword(section + offsetof(PluginDevmodeHeader, size)) > total - start) return nullptr;
  if (available) *available = static_cast<DWORD>(total - start);
  return reinterpret_cast<const PluginDevmodeHeader*>(section);
}

const PluginDevmodeHeader* LocatePluginSection(const DEVMODEW* devmode, DWORD coreKind, DWORD* available) {
  if (available) *available = 0;
  if (devmode == nullptr) return nullptr;
  // No buffer size is known here, so the caller must own as many bytes as the two fields claim.
  const size_t total = static_cast<size_t>(devmode->dmSize) + devmode->dmDriverExtra;
  return LocatePluginSection(reinterpret_cast<const BYTE*>(devmode), total, coreKind, available);
}

PluginDevmodeHeader* LocatePluginSection(DEVMODEW* devmode, DWORD coreKind, DWORD* available) {
  // The cast to const selects the const overload; without it the function would call itself.
  return const_cast<PluginDevmodeHeader*>(
      LocatePluginSection(static_cast<const DEVMODEW*>(devmode), coreKind, available));
}

DWORD PackPluginVersion(const char* text) {
  if (text == nullptr) return 0;
  // A field counts only when a dot follows it; so does every field before it.
  DWORD fields[4] = {0, 0, 0, 0};
  const char* p = text;
  for (DWORD& field : fields) {
    const char* dot = std::strchr(p, '.');
    if (dot == nullptr) break;
    field = static_cast<DWORD>(std::strtoul(std::string(p, dot).c_str(), nullptr, 10));
    p = dot + 1;
  }
  return (((fields[0] << 4) | (fields[1] & 0xF)) << 24) | ((fields[2] & 0xFF) << 16) | (fields[3] & 0xFFFF);
}

DWORD GetPluginVersion() {
  static const DWORD version = PackPluginVersion(kPluginVersionText);
  return version;
}

HRESULT AnswerPluginInfo(DWORD mode, void* buffer, DWORD size, DWORD* needed) {
  if (!needed || (mode != OEMGI_GETSIGNATURE && mode != OEMGI_GETVERSION && mode != OEMGI_GETPUBLISHERINFO &&
                  mode != OEMGI_GETREQUESTEDHELPERINTERFACES)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return E_FAIL;
  }
  *needed = sizeof(DWORD);
  // Callers can pass a null buffer to learn the size. This check precedes the mode switch, so
  // publisher info with a short buffer also reports insufficient space.
  if (size < sizeof(DWORD) || !buffer) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return E_FAIL;
  }
  DWORD answer = 0;
  switch (mode) {
    case OEMGI_GETSIGNATURE:
      answer = kPluginDevmodeSignature;
      break;
    case OEMGI_GETVERSION:
      answer = GetPluginVersion();
      break;
    case OEMGI_GETREQUESTEDHELPERINTERFACES:
      answer = 1;
      break;
    default:  // OEMGI_GETPUBLISHERINFO
      *needed = 0;
      SetLastError(ERROR_NOT_SUPPORTED);
      return E_FAIL;
  }
  std::memcpy(buffer, &answer, sizeof answer);
  return S_OK;
}

// Ignores the fourth field: 0x12030004 matches 0x12030009 but not 0x12040004.
bool IsCompatiblePluginVersion(DWORD a, DWORD b) { return (a >> 16) == (b >> 16); }

BYTE IsLetterLocale() {
  WCHAR text[2] = {0, 0};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IPAPERSIZE, text, 2) == 0) return 0;
  // The locale reports the paper as a number in text, where "1" is US Letter. A failed query
  // counts as not Letter.
  return text[0] == u'1' && text[1] == 0 ? 1 : 0;
}

bool IsUsableStoredDefault(const BYTE* bytes, size_t length) {
  if (bytes == nullptr || length < kPluginDevmodeHeaderSize + 1) return false;
  return IsCompatiblePluginVersion(ReadDword(bytes + offsetof(PluginDevmodeHeader, version)), GetPluginVersion());
}

// Stricter than the stored-default check: the whole version and the exact size must match.
bool IsCurrentPluginSection(const PluginDevmodeHeader* section, DWORD expectedSize) {
  return section != nullptr && section->signature == kPluginDevmodeSignature &&
         section->version == GetPluginVersion() && section->size == expectedSize;
}

// Leaves the two flags and the data after the header alone, so an existing section keeps them.
void RewritePluginHeader(PluginDevmodeHeader* section, DWORD size) {
  if (section == nullptr) return;
  section->size = section->sizeCopy = size;
  section->signature = section->signatureCopy = kPluginDevmodeSignature;
  section->version = section->versionCopy = GetPluginVersion();
}

void WriteNewPluginHeader(PluginDevmodeHeader* section, DWORD size) {
  if (section == nullptr) return;
  RewritePluginHeader(section, size);
  section->initialFlag = 1;
  section->letterLocaleFlag = IsLetterLocale();
}

}  // namespace Kppf
