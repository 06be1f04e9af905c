/*
 * Answers requests about the plug-in's private DEVMODE section by moving whole sections between
 * printer data, a dependent file, a cache and the caller's buffers. A stored default is read into
 * the cache, printer data first and the file second; after that, size and default requests are
 * answered from the cache. BuildDefault makes a section from the feature defaults, then fills the
 * cache and tries to write both stores. Convert carries an input section's data over by version,
 * and Merge runs Convert first, then renews the header and, under the Unidrv core, settles the
 * paper fields. Helper objects are made on first need and kept by the handler.
 */
#include "framework/settings/devmode_handler.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <list>
#include <vector>

#include "compat/fileapi.h"
#include "compat/spooler.h"
#include "compat/windows.h"
#include "framework/model/description_cache.h"
#include "framework/model/device_description_plugin.h"
#include "framework/model/device_model_mgr.h"
#include "framework/platform/spooler_info.h"
#include "framework/settings/apply_defaults.h"
#include "framework/settings/dm_lite_access.h"

namespace Kppf {

namespace {

// Selects the store whose data size, plus the header, gives the section size while no default is
// stored.
constexpr char kDevmodeStoreKind[] = "OEMDM_MUST";
// Offset of the two flag bytes (initialFlag, letterLocaleFlag).
constexpr DWORD kFlagsOffset = 24;
// Offset just past dmYResolution, and past dmPaperWidth: the DEVMODE must
// reach that far for the fields to be read.
constexpr DWORD kDevmodeThroughYResolution = 98;
constexpr DWORD kDevmodeThroughPaperFields = 84;
// dmFields is a DWORD at offset 72, so 76 is the smallest dmSize that holds it whole.
constexpr DWORD kDevmodeThroughFields = 76;
// Sizes within this many tenths of a millimetre of a form are that form.
constexpr int32_t kFormTolerance = 10;
// Versions of sections below these carry no usable copies or layout.
constexpr DWORD kFirstVersionWithFlags = 0x10000000;
// Consulted when an input differs from the output in version or size: below this its data is taken
// from offset 12, from here on from offset 24.
constexpr DWORD kFirstVersionWithCopies = 0x60000000;
// The version assumed for an input without matching copies.
constexpr DWORD kVersionWithoutCopies = 0x50000000;
// Looked for backwards from the end of the output section, to find where the data of a same-size
// input without copies must stop.
constexpr BYTE kSectionTailMark = 0xA5;

// Both fields are WORDs, so the sum is at most 131,070 and cannot wrap a DWORD. Null counts as 0
// bytes.
DWORD DevmodeBytes(const DEVMODEW* devmode) {
  return devmode != nullptr ? static_cast<DWORD>(devmode->dmSize) + devmode->dmDriverExtra : 0;
}

// The section is accepted as a stored default: at least one byte of data,
// a compatible version, and a size field that the bytes read cover.
bool AcceptStoredDefault(const BYTE* bytes, DWORD read) {
  if (!IsUsableStoredDefault(bytes, read)) return false;
  const auto* h = reinterpret_cast<const PluginDevmodeHeader*>(bytes);
  // With 34 bytes read, size fields from 29 to 34 pass. 28 would be a header without data; 35
  // would make later copies of `size` bytes take in a byte that was not read.
  return h->size > kPluginDevmodeHeaderSize && h->size <= read;
}

// Runs `open`ed printer calls on a handle opened by the printer's name with
// full access; false when the name cannot be had or the open is refused.
template <class Use>
bool WithAdminHandle(HANDLE printer, Use use) {
  if (printer == nullptr) return false;
  CPrinterInfoBuffer info(printer, 4);
  if (!info.Refresh()) return false;
  const auto* record = info.As<PRINTER_INFO_4W>();
  if (record == nullptr || record->pPrinterName == nullptr) return false;
  // OpenPrinterW takes a non-const string, so the name is copied into a buffer of its own.
  std::u16string name = reinterpret_cast<const char16_t*>(record->pPrinterName);
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE admin = nullptr;
  if (!OpenPrinterW(reinterpret_cast<LPWSTR>(name.data()), &admin, &defaults) || admin == nullptr) return false;
  const bool ok = use(admin);
  ClosePrinter(admin);
  return ok;
}

// Empty without a printer; both the file reader and the file writer take an empty path as "no file
// store" and return false.
std::u16string StoredDefaultFile(HANDLE printer) {
  return printer != nullptr ? GetDependentFileByExtension(printer, kStoredDefaultFileExtension) : std::u16string();
}

// Read anew on each call, so a merge follows the core kind that is set at that moment.
bool IsUnidrvCore() { return PostScriptCoreFlag.load() == kCoreUnidrv; }

}  // namespace

// For dmSize 220, dmDriverExtra 50 and a section at offset 236 the result is 270 - 236 = 34. The
// section's own size field is not looked at here; callers compare it with the result.
DWORD SectionBytesInside(const DEVMODEW* devmode, const void* section) {
  if (devmode == nullptr || section == nullptr) return 0;
  const auto* start = reinterpret_cast<const BYTE*>(devmode);
  const auto* at = static_cast<const BYTE*>(section);
  const DWORD total = DevmodeBytes(devmode);
  if (at < start || at >= start + total) return 0;
  return static_cast<DWORD>(start + total - at);
}

// The cache has the largest section size from the start and is zeroed, so an accepted default is
// copied in without another allocation.
CDevmodeHandler::CDevmodeHandler(HANDLE printer, int32_t pluginKind)
    : m_printer(printer), m_cache(new BYTE[kMaxPluginSectionSize]()), m_pluginKind(pluginKind) {
  m_dmeConfig.reset(LoadDmeConfigForPrinter(printer));
}

// Defined here because the header only declares CDMLiteAccess and CApplyDefaults, and unique_ptr
// needs the complete types to delete them.
CDevmodeHandler::~CDevmodeHandler() = default;

// The pointer leads into m_cache itself: a later read or build changes the bytes behind it.
const PluginDevmodeHeader* CDevmodeHandler::GetCachedSection() const {
  return m_cacheValid ? reinterpret_cast<const PluginDevmodeHeader*>(m_cache.get()) : nullptr;
}

// A failed fetch is not remembered: the pointer stays null and the next call tries again. Callers
// therefore test for null each time.
CDeviceDescription_PlugIn* CDevmodeHandler::GetDescription() {
  if (m_description == nullptr && m_printer != nullptr) {
    try {
      m_description = CDXDSingleton::Instance().GetDescription(m_printer);
    } catch (const std::exception&) {
      m_description = nullptr;
    }
  }
  return m_description;
}

// Only success is remembered; after a failure the next call initialises again.
bool CDevmodeHandler::PrepareDevmodeStore() {
  if (m_storeReady) return true;
  CDeviceDescription_PlugIn* description = GetDescription();
  if (description == nullptr) return false;
  m_storeReady = m_store.Initialize(description, m_printer, kDevmodeStoreKind, nullptr, nullptr, false);
  return m_storeReady;
}

// `coreHelper` counts only on the call that creates the object. Later calls exchange the DEVMODE
// and section pointers and do not load again.
CDMLiteAccess* CDevmodeHandler::PrepareLiteAccess(DEVMODEW* devmode, PluginDevmodeHeader* section,
                                                  IPrintCoreHelper* coreHelper) {
  if (m_liteAccess) {
    m_liteAccess->SetDevmode(devmode, section);
    return m_liteAccess.get();
  }
  CDeviceDescription_PlugIn* description = GetDescription();
  if (description == nullptr) return nullptr;
  m_liteAccess = std::make_unique<CDMLiteAccess>(m_printer, description, devmode, section, coreHelper);
  m_liteAccess->Load();
  return m_liteAccess.get();
}

// ---- stored default ---------------------------------------------------------

bool CDevmodeHandler::ReadPrinterDataDefault() {
  if (m_printer == nullptr) return false;
  // Read into a buffer of its own, so that a missing or refused default leaves the cache as it
  // was.
  std::vector<BYTE> bytes(kMaxPluginSectionSize);
  DWORD type = 0, read = 0;
  const DWORD status = GetPrinterDataExW(m_printer, reinterpret_cast<LPCWSTR>(kStoredDefaultKey),
                                         reinterpret_cast<LPCWSTR>(kStoredDefaultReadName), &type, bytes.data(),
                                         kMaxPluginSectionSize, &read);
  if (status != ERROR_SUCCESS || read > kMaxPluginSectionSize || !AcceptStoredDefault(bytes.data(), read)) return false;
  std::memcpy(m_cache.get(), bytes.data(), read);
  m_cacheValid = true;
  return true;
}

bool CDevmodeHandler::ReadFileDefault() {
  const std::u16string path = StoredDefaultFile(m_printer);
  if (path.empty()) return false;
  HANDLE file = CreateFileW(reinterpret_cast<LPCWSTR>(path.c_str()), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // The file may be longer than its section: what counts is that the bytes read cover the size
  // field, and later copies stop at that size.
  std::vector<BYTE> bytes(kMaxPluginSectionSize);
  DWORD read = 0;
  const BOOL ok = ReadFile(file, bytes.data(), kMaxPluginSectionSize, &read, nullptr);
  CloseHandle(file);
  if (!ok || read > kMaxPluginSectionSize || !AcceptStoredDefault(bytes.data(), read)) return false;
  std::memcpy(m_cache.get(), bytes.data(), read);
  m_cacheValid = true;
  return true;
}

bool CDevmodeHandler::WritePrinterDataDefault(const PluginDevmodeHeader* section) {
  if (section == nullptr) return false;
  // The length written is the section's own size field, so the caller must pass a section with
  // that many bytes behind the pointer.
  const DWORD size = section->size;
  return WithAdminHandle(m_printer, [&](HANDLE admin) {
    return SetPrinterDataExW(admin, reinterpret_cast<LPCWSTR>(kStoredDefaultKey),
                             reinterpret_cast<LPCWSTR>(kStoredDefaultWriteName), REG_BINARY,
                             reinterpret_cast<LPBYTE>(const_cast<PluginDevmodeHeader*>(section)),
                             size) == ERROR_SUCCESS;
  });
}

bool CDevmodeHandler::WriteFileDefault(const PluginDevmodeHeader* section) {
  if (section == nullptr) return false;
  const std::u16string path = StoredDefaultFile(m_printer);
  if (path.empty()) return false;
  // Only an existing file is rewritten, and its write time is kept, so the
  // description cache that hashes the driver's files stays current.
  HANDLE file = CreateFileW(reinterpret_cast<LPCWSTR>(path.c_str()), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  FILETIME lastWrite{};
  const bool haveTime = GetFileTime(file, nullptr, nullptr, &lastWrite) != FALSE;
  DWORD written = 0;
  const DWORD size = section->size;
  bool ok = WriteFile(file, section, size, &written, nullptr) != FALSE && written == size;
  // Cuts off what a longer earlier section left behind: 34 bytes written over a 40-byte file leave
  // a 34-byte file. Skipped after a failed write.
  if (ok) SetEndOfFile(file);
  // Comes after the write and the cut, since either could move the write time again.
  if (haveTime) SetFileTime(file, nullptr, nullptr, &lastWrite);
  CloseHandle(file);
  return ok;
}

bool CDevmodeHandler::CanAdministerPrinter() {
  // Opening the printer is itself the test, so the callback has nothing to do.
  return WithAdminHandle(m_printer, [](HANDLE) { return true; });
}

bool CDevmodeHandler::InitializeStoredDefault() {
  if (ReadPrinterDataDefault()) return true;
  if (!ReadFileDefault()) return false;
  // ReadFileDefault has just made the cache valid, so the section is not null here. If the write
  // is refused the result is false, yet the cached default goes on answering requests.
  return WritePrinterDataDefault(GetCachedSection());
}

// ---- the four requests --------------------------------------------------------

DWORD CDevmodeHandler::GetPrivateDevmodeSize() {
  // The order of the terms is the order of the sources. Whichever one is true, the cache is valid,
  // so the pointer can be used. A stored 40-byte section thus gives 40 even where the model itself
  // needs 34.
  if (m_cacheValid || ReadPrinterDataDefault() || ReadFileDefault()) return GetCachedSection()->size;
  PrepareDevmodeStore();
  // For a model with 6 data bytes this is 6 + 28 = 34.
  return m_store.GetDataSize() + kPluginDevmodeHeaderSize;
}

HRESULT CDevmodeHandler::GetStoredDefault(const OEMDMPARAM* params, bool checkLocale) {
  if (params == nullptr) return E_FAIL;
  if (!m_cacheValid && !ReadPrinterDataDefault() && !ReadFileDefault()) return E_FAIL;
  const PluginDevmodeHeader* source = GetCachedSection();
  // The printer is opened last, and only when a fresh default of the other locale is found.
  // Without full access a rebuilt default could not be written to printer data, so the stored one
  // stays in use.
  if (checkLocale && source->initialFlag != 0 && IsLetterLocale() != source->letterLocaleFlag &&
      CanAdministerPrinter()) {
    return E_FAIL;
  }
  if (params->pOEMDMOut == nullptr) return E_FAIL;
  if (params->cbBufSize < source->size) return E_OUTOFMEMORY;
  std::memcpy(params->pOEMDMOut, source, source->size);
  return S_OK;
}

// Options are set through a whole DEVMODE, so the new section is placed behind a copy of the
// input, filled there and then cut out again. The caller's input DEVMODE is not written.
HRESULT CDevmodeHandler::BuildDefault(const OEMDMPARAM* params, IDeviceModelMgr* manager) {
  if (params == nullptr) return E_FAIL;
  const DWORD size = GetPrivateDevmodeSize();
  if (params->cbBufSize < size) return E_OUTOFMEMORY;
  if (params->pOEMDMOut == nullptr || size < kPluginDevmodeHeaderSize || size > kMaxPluginSectionSize) return E_FAIL;
  auto* out = static_cast<PluginDevmodeHeader*>(params->pOEMDMOut);
  // From here on the output buffer is changed even if the call fails later. Bytes behind the
  // header keep what the caller had there, and the copy into the scratch buffer carries them
  // along.
  WriteNewPluginHeader(out, size);

  const DEVMODEW* in = params->pPublicDMIn;
  if (in == nullptr) return E_FAIL;
  const DWORD privateEnd = DevmodeBytes(in);
  // dmDriverExtra is a WORD: a section that does not fit beside the core
  // driver's part cannot be placed.
  if (static_cast<DWORD>(in->dmDriverExtra) + size > 0xFFFF) return E_FAIL;
  std::vector<BYTE> scratch(privateEnd + size);
  std::memcpy(scratch.data(), in, privateEnd);
  std::memcpy(scratch.data() + privateEnd, out, size);
  auto* scratchDevmode = reinterpret_cast<DEVMODEW*>(scratch.data());
  // Without the larger value the appended section would lie past the DEVMODE's stated end. A core
  // part of 16 bytes and a section of 34 give 50.
  scratchDevmode->dmDriverExtra = static_cast<WORD>(in->dmDriverExtra + size);

  bool filled = false;
  const char** features = nullptr;
  DWORD count = 0;
  PrepareDevmodeStore();
  if (manager != nullptr && manager->EnumFeaturesA(&features, &count) == S_OK && (features != nullptr || count == 0)) {
    // An empty feature list counts as filled too: the section is then the new header and the bytes
    // the buffer held.
    filled = true;
    CDeviceDescription_PlugIn* description = GetDescription();
    for (DWORD i = 0; i < count; ++i) {
      const char* feature = features[i];
      if (feature == nullptr) continue;
      DWORD type = 0, length = 0;
      const void* data = nullptr;
      // Finds byte-array features: a type such as BYTE(4) splits into several pieces with BYTE in
      // front, while a plain BYTE is one piece and goes on to get its default.
      if (description != nullptr &&
          manager->GetFeatureAttributeA(feature, "*DataType:", &type, &data, &length) == S_OK && data != nullptr &&
          type == kADT_ASCII) {
        // The attribute's length bounds the text, so it need not end in a zero byte.
        const char* text = static_cast<const char*>(data);
        std::list<std::string> pieces;
        description->SplitList(std::string(text, strnlen(text, length)).c_str(), pieces);
        if (pieces.size() >= 2 && pieces.front() == "BYTE") continue;  // byte arrays keep their bytes
      }
      // Cleared so that the pointer from the "*DataType:" query cannot pass for an answer to the
      // next one.
      data = nullptr;
      if (manager->GetFeatureAttributeA(feature, "DefaultOption", &type, &data, &length) != S_OK ||
          data == nullptr || type != kADT_ASCII) {
        continue;
      }
      const char* text = static_cast<const char*>(data);
      const std::string option(text, strnlen(text, length));
      manager->SetOptionToDevmode(scratchDevmode, static_cast<DWORD>(scratch.size()), feature, option.c_str());
    }
  }
  if (!filled) return E_FAIL;

  // Only the section is taken back; whatever the manager changed in the rest of the scratch
  // DEVMODE is dropped.
  std::memcpy(out, scratch.data() + privateEnd, size);
  // Filled before the stores are tried, so the new default serves this handler even where neither
  // store can be written.
  std::memcpy(m_cache.get(), out, size);
  m_cacheValid = true;
  WritePrinterDataDefault(out);
  WriteFileDefault(out);
  return S_OK;
}

HRESULT CDevmodeHandler::Convert(const OEMDMPARAM* params) {
  if (params == nullptr || params->pOEMDMOut == nullptr || params->cbBufSize < kPluginDevmodeHeaderSize) {
    return E_FAIL;
  }
  auto* outBytes = static_cast<BYTE*>(params->pOEMDMOut);
  auto* out = reinterpret_cast<PluginDevmodeHeader*>(outBytes);
  // The output buffer bounds every write and the tail-mark search.
  // The header is packed and may sit at any byte: its size is copied out
  // before it is compared, never bound by reference.
  const DWORD outSize = std::min(DWORD{out->size}, params->cbBufSize);

  const auto* inBytes = static_cast<const BYTE*>(params->pOEMDMIn);
  const auto* in = reinterpret_cast<const PluginDevmodeHeader*>(inBytes);
  const DWORD available = SectionBytesInside(params->pPublicDMIn, inBytes);
  // The signature is read only once a whole header is known to lie inside the input DEVMODE; the
  // order of the terms matters.
  bool ours = in != nullptr && available >= kPluginDevmodeHeaderSize && in->signature == out->signature;
  const bool copiesPresent = ours && in->signatureCopy == in->signature;
  // The size copy is checked only where copies are present, because in an older layout those bytes
  // hold something else.
  if (ours && (in->size > available || (copiesPresent && in->sizeCopy > available))) ours = false;

  if (ours) {
    // An input without copies gets an assumed version above the flags limit, so it goes to the
    // data branch.
    const DWORD v = copiesPresent ? in->versionCopy : kVersionWithoutCopies;
    if (v < kFirstVersionWithFlags) {
      outBytes[kFlagsOffset] = inBytes[kFlagsOffset];
      outBytes[kFlagsOffset + 1] = inBytes[kFlagsOffset + 1];
    } else {
      const BYTE* source = nullptr;
      int64_t length = 0;
      if (in->version == out->version && in->size == out->size) {
        if (copiesPresent) {
          // The copy starts at the flag bytes, so flags and data travel together while the
          // output's first 24 bytes stay its own.
          source = inBytes + 24;
          length = static_cast<int64_t>(in->sizeCopy) - 24;
        } else {
          // An older layout without copies: its data sits 12 bytes earlier
          // and ends at the output's last tail mark.
          int64_t p = -1;
          // With the last mark at offset 40, 40 - 24 = 16 bytes are taken: input offsets 12 to 27
          // go to output offsets 24 to 39, and the mark stays.
          for (int64_t i = static_cast<int64_t>(outSize) - 1; i >= 1; --i) {
            if (outBytes[i] == kSectionTailMark) {
              p = i;
              break;
            }
          }
          source = inBytes + 12;
          length = (p >= 0 ? p : static_cast<int64_t>(outSize)) - 24;
        }
      } else if (in->version < kFirstVersionWithCopies) {
        // A 36-byte input gives 24 bytes from offset 12, which just fill a 48-byte output. At 37
        // bytes the test below fails and nothing is copied.
        source = inBytes + 12;
        length = static_cast<int64_t>(in->size) - 12;
      } else {
        source = inBytes + 24;
        length = static_cast<int64_t>(in->size) - 24;
      }
      // The source must lie inside the input section's bytes as well.
      const int64_t sourceEnd = (source - inBytes) + length;
      // All or nothing: a length that does not fit leaves the output's data unchanged. The
      // arithmetic is signed and 64 bits wide, so a size field below the header's bytes shows up
      // as a negative length.
      if (length >= 0 && static_cast<int64_t>(outSize) >= length + 24 && sourceEnd <= available) {
        // memmove, because the input and output sections may overlap.
        std::memmove(outBytes + 24, source, static_cast<size_t>(length));
      }
    }
  } else {
    // Only the header is renewed; the output keeps the data behind it.
    WriteNewPluginHeader(out, GetPrivateDevmodeSize());
  }

  DEVMODEW* publicOut = params->pPublicDMOut;
  // Reaching dmYResolution covers dmPrintQuality too, which lies before it. Quality -4 with
  // resolution 600 becomes 600; with resolution 0 it stays -4.
  if (publicOut != nullptr && publicOut->dmSize >= kDevmodeThroughYResolution && publicOut->dmPrintQuality < 0 &&
      publicOut->dmYResolution > 0) {
    publicOut->dmPrintQuality = publicOut->dmYResolution;
  }
  return S_OK;
}

HRESULT CDevmodeHandler::Merge(const OEMDMPARAM* params) {
  // Convert has to run first: it compares the input with the version and size in the output's
  // header, which the next step rewrites.
  if (params == nullptr || Convert(params) != S_OK) return E_FAIL;
  RewritePluginHeader(static_cast<PluginDevmodeHeader*>(params->pOEMDMOut), GetPrivateDevmodeSize());
  if (!IsUnidrvCore()) return S_OK;
  MergePaperSize(params);
  DEVMODEW* publicOut = params->pPublicDMOut;
  if (publicOut != nullptr && publicOut->dmSize >= kDevmodeThroughFields) publicOut->dmFields &= ~DWORD{DM_NUP};
  return S_OK;
}

bool CDevmodeHandler::GetFormSides(DWORD paper, int32_t& shortSide, int32_t& longSide) {
  if (m_printer == nullptr || paper == 0) return false;
  DWORD needed = 0, returned = 0;
  // The first call only asks for the buffer size; 0 means there are no forms to look up.
  EnumFormsW(m_printer, 1, nullptr, 0, &needed, &returned);
  if (needed == 0) return false;
  std::vector<BYTE> buffer(needed);
  if (!EnumFormsW(m_printer, 1, buffer.data(), needed, &needed, &returned)) return false;
  // `paper` counts from 1, so with nine forms 9 is the last one accepted. The second term keeps
  // the record copied below inside the buffer.
  if (returned < paper || static_cast<uint64_t>(returned) * sizeof(FORM_INFO_1W) > buffer.size()) return false;
  FORM_INFO_1W form;
  std::memcpy(&form, buffer.data() + static_cast<size_t>(paper - 1) * sizeof(FORM_INFO_1W), sizeof form);
  // Form sizes are in thousandths of a millimetre: 210000 becomes 2100 tenths.
  const int32_t width = form.Size.cx / 100;
  const int32_t height = form.Size.cy / 100;
  shortSide = std::min(width, height);
  longSide = std::max(width, height);
  return true;
}

void CDevmodeHandler::MergePaperSize(const OEMDMPARAM* params) {
  DEVMODEW* in = params->pPublicDMIn;
  DEVMODEW* out = params->pPublicDMOut;
  if (m_printer == nullptr || in == nullptr || out == nullptr || in->dmSize < kDevmodeThroughPaperFields ||
      out->dmSize < kDevmodeThroughPaperFields || params->pOEMDMIn == nullptr) {
    return;
  }
  // The input section is read only where it lies inside its DEVMODE and is
  // this plug-in's; otherwise the access object sees no section.
  auto* inSection = static_cast<PluginDevmodeHeader*>(params->pOEMDMIn);
  const DWORD available = SectionBytesInside(in, inSection);
  if (available < kPluginDevmodeHeaderSize || inSection->signature != kPluginDevmodeSignature ||
      inSection->size > available) {
    inSection = nullptr;
  }
  // The switch is read from the input section, not from the output that Convert has just filled.
  CDMLiteAccess* access = PrepareLiteAccess(in, inSection, nullptr);
  std::string handling;
  const bool changeInfo =
      access != nullptr && access->GetValue("ChangePaperInfoHandling", handling) == S_OK && handling == "On";
  const bool inHasPaper = (in->dmFields & DM_PAPERSIZE) != 0 && in->dmPaperSize != 0;
  int32_t shortSide = 0, longSide = 0;

  if (changeInfo && inHasPaper) {
    out->dmPaperSize = in->dmPaperSize;
    out->dmFields |= DM_PAPERSIZE;
    // A custom size has no form to look up, so both sides must come from the input; if either is 0
    // the output keeps its own size.
    if (in->dmPaperSize == DMPAPER_USER) {
      if (in->dmPaperWidth != 0 && in->dmPaperLength != 0) {
        out->dmPaperWidth = in->dmPaperWidth;
        out->dmPaperLength = in->dmPaperLength;
        out->dmFields |= DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
      }
    } else if (GetFormSides(static_cast<WORD>(in->dmPaperSize), shortSide, longSide)) {
      // The shorter side becomes the width whatever the orientation. If the lookup fails, just the
      // paper number has been taken over.
      out->dmPaperWidth = static_cast<SHORT>(shortSide);
      out->dmPaperLength = static_cast<SHORT>(longSide);
      out->dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
    }
  } else if ((out->dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH)) == (DM_PAPERWIDTH | DM_PAPERLENGTH) &&
             (out->dmFields & DM_PAPERSIZE) == 0) {
    const auto near = [](int32_t a, int32_t b) { return a - b <= kFormTolerance && b - a <= kFormTolerance; };
    const int32_t w = out->dmPaperWidth, l = out->dmPaperLength;
    // Against a form of 2100 x 2970, an output of 2980 x 2090 misses upright but matches turned,
    // each side being 10 off. At 2111 the width is 11 off and the size becomes a custom one.
    if (inHasPaper && GetFormSides(static_cast<WORD>(in->dmPaperSize), shortSide, longSide) &&
        ((near(w, shortSide) && near(l, longSide)) || (near(w, longSide) && near(l, shortSide)))) {
      out->dmFields |= DM_PAPERSIZE;
      out->dmPaperSize = in->dmPaperSize;
      out->dmPaperWidth = static_cast<SHORT>(shortSide);
      out->dmPaperLength = static_cast<SHORT>(longSide);
      // A numbered form is described by its paper number alone, so the size bits go while the size
      // values stay filled in.
      if (in->dmPaperSize != DMPAPER_USER) out->dmFields &= ~DWORD{DM_PAPERLENGTH | DM_PAPERWIDTH};
    } else {
      out->dmFields |= DM_PAPERSIZE;
      out->dmPaperSize = DMPAPER_USER;
    }
  }

  // A custom size of 2970 x 2100 becomes 2100 x 2970 with the orientation flipped. An orientation
  // other than portrait, 0 included, turns into portrait.
  if (m_pluginKind == kPluginKindRender && out->dmPaperSize == DMPAPER_USER &&
      out->dmPaperLength < out->dmPaperWidth) {
    std::swap(out->dmPaperLength, out->dmPaperWidth);
    out->dmOrientation = out->dmOrientation == DMORIENT_PORTRAIT ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  }
}

HRESULT CDevmodeHandler::ApplyDevmodeEmulation(const OEMDMPARAM* params) {
  // The qualifier is needed: inside the class the plain name would find this method and hide the
  // free function.
  return Kppf::ApplyDevmodeEmulation(m_dmeConfig.get(), params, GetDescription());
}

CApplyDefaults& CDevmodeHandler::GetApplyDefaults() {
  if (!m_applyDefaults) m_applyDefaults = std::make_unique<CApplyDefaults>(m_printer, nullptr);
  // Set on each call, since an earlier fetch of the description may have failed and a later one
  // succeeded.
  m_applyDefaults->SetDescription(GetDescription());
  return *m_applyDefaults;
}

void CDevmodeHandler::ApplyPublicDevmode(DEVMODEW* devmode, PluginDevmodeHeader* section,
                                         IPrintCoreHelper* coreHelper) {
  GetApplyDefaults().ApplyPublicDevmode(devmode, section, coreHelper);
}

bool CDevmodeHandler::ApplyCustomizedSettings(DEVMODEW* devmode, PluginDevmodeHeader* section,
                                              IPrintCoreHelper* coreHelper) {
  return GetApplyDefaults().ApplyCustomizedSettings(devmode, section, coreHelper);
}

bool CDevmodeHandler::ApplyCustomizedPrinterDefaults(IDeviceModelMgr* manager) {
  return GetApplyDefaults().ApplyCustomizedPrinterDefaults(manager);
}

}  // namespace Kppf
