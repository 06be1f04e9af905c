// The plug-in's section of the private DEVMODE: a 28-byte header followed by
// the packed values of the features kept in the DEVMODE (feature_on_devmode.h).
// The section sits after the public DEVMODE (dmSize bytes) and after the core
// driver's own private part, whose length the core driver's header gives.
// The same bytes, unchanged, are the stored default section kept in printer
// data and in a file. All fields are little-endian.
//
// Every function that is handed a DEVMODE or a section reads only inside the
// buffer it was given: dmSize + dmDriverExtra bytes of a DEVMODE, or the
// explicit length of the bounded forms.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "compat/devmode.h"
#include "compat/win_types.h"

namespace Kppf {

// "KPPF" as one multi-character constant: bytes 46 50 50 4B in storage order.
constexpr DWORD kPluginDevmodeSignature = 0x4B505046;
constexpr DWORD kPluginDevmodeHeaderSize = 28;
// Largest section: the handler's cached copy and every read of a stored
// default use a buffer of this size.
constexpr DWORD kMaxPluginSectionSize = 65536;
// The plug-in's version text; GetPluginVersion packs it.
constexpr const char kPluginVersionText[] = "6.4.5.1";

// Core-driver kinds, as kept in PostScriptCoreFlag.
constexpr DWORD kCoreUnidrv = 0;
constexpr DWORD kCorePostScript = 1;

// Process-wide (one per deliverable): 1 when the core driver is the
// PostScript one, 0 for Unidrv. Written when the core driver publishes its
// helper interface and by the device-model manager's initialisation; callers
// of LocatePluginSection pass it as the core kind.
inline std::atomic<DWORD> PostScriptCoreFlag{kCoreUnidrv};

#pragma pack(push, 1)
struct PluginDevmodeHeader {
  DWORD size;           // whole section in bytes, header included
  DWORD signature;      // kPluginDevmodeSignature
  DWORD version;        // GetPluginVersion() when written by this release
  DWORD sizeCopy;       // the three copies equal the fields above when
  DWORD signatureCopy;  // written by this release
  DWORD versionCopy;
  BYTE initialFlag;       // 1: fresh defaults not yet applied to the public DEVMODE
  BYTE letterLocaleFlag;  // 1: the user's locale defaulted to Letter when made
  BYTE reserved[2];       // never written by the header writers
};
#pragma pack(pop)
static_assert(sizeof(PluginDevmodeHeader) == kPluginDevmodeHeaderSize);
static_assert(alignof(PluginDevmodeHeader) == 1, "the section may start at any byte of a DEVMODE");
static_assert(offsetof(PluginDevmodeHeader, signature) == 4);
static_assert(offsetof(PluginDevmodeHeader, version) == 8);
static_assert(offsetof(PluginDevmodeHeader, sizeCopy) == 12);
static_assert(offsetof(PluginDevmodeHeader, signatureCopy) == 16);
static_assert(offsetof(PluginDevmodeHeader, versionCopy) == 20);
static_assert(offsetof(PluginDevmodeHeader, initialFlag) == 24);
static_assert(offsetof(PluginDevmodeHeader, letterLocaleFlag) == 25);
static_assert(offsetof(PluginDevmodeHeader, reserved) == 26);

// Offsets inside the core driver's private part (which starts at dmSize) of
// the WORD that holds that part's length, and the least dmDriverExtra for
// which it is read; with less, the core part counts as empty.
constexpr DWORD kUnidrvPrivateLengthOffset = 8;
constexpr DWORD kUnidrvPrivateLengthMinExtra = 11;
constexpr DWORD kPostScriptPrivateLengthOffset = 114;
constexpr DWORD kPostScriptPrivateLengthMinExtra = 117;

// The length of the core driver's private part of a DEVMODE of `bufferSize`
// bytes: the WORD at its offset 8 (Unidrv, when dmDriverExtra is at least
// 11) or 114 (PostScript, at least 117), else 0. 0 as well for another core
// kind and for a buffer that does not hold the DEVMODE's size fields and,
// past them, dmSize + dmDriverExtra bytes.
DWORD CoreDriverPrivateLength(const BYTE* buffer, size_t bufferSize, DWORD coreKind);

// The section of this plug-in inside `devmode`, or null. The DEVMODE is
// dmSize + dmDriverExtra bytes long (dmSize at least 72, so that its own
// size fields are inside it). The section starts at dmSize plus the core
// part's length for `coreKind` (0 Unidrv, 1 PostScript) and is found when
// the DWORD at its offset 4 is the signature, its 28-byte header lies inside
// the DEVMODE and so do the `size` bytes it claims. Version and copies are
// not checked (zero copies are still found). Null for a null DEVMODE or
// another core kind. `available`, when given, receives the bytes from the
// section's start to the DEVMODE's end (0 when not found).
PluginDevmodeHeader* LocatePluginSection(DEVMODEW* devmode, DWORD coreKind, DWORD* available = nullptr);
const PluginDevmodeHeader* LocatePluginSection(const DEVMODEW* devmode, DWORD coreKind,
                                               DWORD* available = nullptr);
// The same for a DEVMODE of `bufferSize` bytes whose fields are not trusted:
// not found when the buffer is shorter than 72 bytes or than dmSize +
// dmDriverExtra. Nothing outside the buffer is read.
const PluginDevmodeHeader* LocatePluginSection(const BYTE* buffer, size_t bufferSize, DWORD coreKind,
                                               DWORD* available = nullptr);

// Packs a version text: the decimal numbers in front of the first, second,
// third and fourth dot are major, minor, build and fourth (a field without a
// dot after it, and every field after it, is 0), giving
// ((major << 4 | (minor & 0xF)) << 24) | ((build & 0xFF) << 16) | (fourth & 0xFFFF).
// "6.4.5.1" has no fourth dot: 0x64050000. Null gives 0.
DWORD PackPluginVersion(const char* text);
// PackPluginVersion(kPluginVersionText), 0x64050000; the same in both plug-ins.
DWORD GetPluginVersion();
// Both plug-ins' GetInfo: for OEMGI_GETSIGNATURE, OEMGI_GETVERSION and
// OEMGI_GETREQUESTEDHELPERINTERFACES one DWORD (kPluginDevmodeSignature,
// GetPluginVersion(), 1) into `buffer`, *needed = 4, S_OK; a buffer under 4
// bytes or none: *needed = 4, ERROR_INSUFFICIENT_BUFFER, E_FAIL; publisher
// information: *needed = 0, ERROR_NOT_SUPPORTED, E_FAIL; another mode or no
// `needed`: ERROR_INVALID_PARAMETER, E_FAIL.
HRESULT AnswerPluginInfo(DWORD mode, void* buffer, DWORD size, DWORD* needed);
// True when the high words (major, minor, build) agree; the low word is ignored.
bool IsCompatiblePluginVersion(DWORD a, DWORD b);

// 1 when GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IPAPERSIZE) into two
// UTF-16 units succeeds with the text "1" (Letter), else 0.
BYTE IsLetterLocale();

// The feature data of a section: it starts at offset 28.
inline BYTE* PluginFeatureData(PluginDevmodeHeader* section) {
  return section ? reinterpret_cast<BYTE*>(section) + kPluginDevmodeHeaderSize : nullptr;
}
inline const BYTE* PluginFeatureData(const PluginDevmodeHeader* section) {
  return section ? reinterpret_cast<const BYTE*>(section) + kPluginDevmodeHeaderSize : nullptr;
}

// A stored default section of `length` bytes read from printer data or its
// file is used when at least 29 bytes (header and one byte of data) were read
// and its version is compatible with GetPluginVersion(). Null: false.
bool IsUsableStoredDefault(const BYTE* bytes, size_t length);
// For readers that map the feature data directly: signature, exact version
// and a size equal to `expectedSize`. Null: false.
bool IsCurrentPluginSection(const PluginDevmodeHeader* section, DWORD expectedSize);

// Header of a new section of `size` bytes: size, signature and
// GetPluginVersion(), each with its copy, initialFlag 1 and letterLocaleFlag
// IsLetterLocale(). The reserved bytes are left as they are.
void WriteNewPluginHeader(PluginDevmodeHeader* section, DWORD size);
// Header rewritten by a merge: the six size, signature and version fields;
// both flags and the reserved bytes keep their values.
void RewritePluginHeader(PluginDevmodeHeader* section, DWORD size);

}  // namespace Kppf
