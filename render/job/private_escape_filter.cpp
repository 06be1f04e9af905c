/*
 * Answers the driver's private escape calls and reads the job-information file at the start of a
 * document. Dispatch finds the COemPdev behind the surface and passes the call to one handler per
 * code; the handlers share state through that object. Job data takes one of two ways: after
 * EscOpenJobDataFile has opened a file, the next EscJobData block is written to it and the file is
 * closed, otherwise the block goes to the job data receiver. CJobDataFileWriter feeds the same
 * receiver from a file in the temporary folder, which it wipes from memory and deletes after
 * reading.
 */
#include "render/job/private_escape_filter.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "compat/print_oem.h"
#include "compat/spooler.h"
#include "compat/windows.h"
#include "framework/ddm/device_model_mgr_ddm.h"
#include "framework/platform/job_info_file_name.h"
#include "framework/platform/kp_file.h"
#include "framework/platform/spooler_info.h"
#include "framework/platform/temp_folder.h"
#include "render/entry/render_pdev.h"
#include "render/job/job_data_receiver.h"

namespace render {
namespace {

// The codes that a support query confirms. The closing 0 ends the loop in IsListed, so a new code
// must go before it. kEscPostScriptWatermark has a case in Dispatch but is left out here, in line
// with its handler, which declines.
constexpr ULONG kListed[] = {kEscSetJobInfo, kEscJobData, kEscQueryRenderState, kEscEnableJobData,
                             kEscOpenJobDataFile, 0};
constexpr ULONG kDeclined = 0;
// Also the largest ULONG, so a handler that returns a length must not let it reach this value.
constexpr ULONG kFailed = 0xFFFFFFFF;

// Where the core driver's own part keeps its length in the driver-extra
// area, and the least driver-extra size that holds that word.
constexpr DWORD kUnidrvPartLengthAt = 8;
constexpr DWORD kUnidrvPartLeastExtra = 11;
constexpr DWORD kPsPartLengthAt = 114;
constexpr DWORD kPsPartLeastExtra = 117;

// A job-information file larger than this is not read.
constexpr DWORD kMostJobDataFileSize = 16u << 20;

// Copies the bytes because escape buffers come as untyped pointers with no promise of alignment.
DWORD ReadDword(const void* p) {
  DWORD v = 0;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// A base name a file may be created under in the temporary folder: no
// separator, drive, "..", and not empty.
bool IsPlainFileName(const std::u16string& name) {
  // Two dots are refused anywhere in the name, so "a..b" fails as well as "..".
  if (name.empty() || name == u"." || name.find(u"..") != std::u16string::npos) return false;
  // Refusing the colon rules out "C:name" and also the "name:stream" form of NTFS.
  return name.find_first_of(u"\\/:") == std::u16string::npos;
}

// QUERYESCSUPPORT reads a DWORD code.
constexpr ULONG kQueryInputSize = sizeof(DWORD);

}  // namespace

// Without a surface or its device handle the call is declined before anything is read through
// them. `owner` is not tested here; the handlers that use it check it for null themselves. An
// unknown code gets 0, the answer for an unsupported escape.
ULONG CPrivateEscapeFilter::Dispatch(SURFOBJ* surface, ULONG code, ULONG inputSize, PVOID input, ULONG outputSize,
                                     PVOID output) {
  if (!surface || !surface->dhpdev) return kDeclined;
  COemPdev* owner = OemPdevOfSurface(surface);
  switch (code) {
    case QUERYESCSUPPORT:
      return QuerySupport(inputSize, input);
    case kEscSetJobInfo:
      return EscSetJobInfo(owner, inputSize, input);
    case kEscJobData:
      return EscJobData(surface, owner, inputSize, input, outputSize, output);
    case kEscQueryRenderState:
      return EscQueryRenderState(surface, owner, inputSize, input, outputSize, output);
    case kEscEnableJobData:
      return EscEnableJobData(owner, inputSize, input);
    case kEscOpenJobDataFile:
      return EscOpenJobDataFile(owner, inputSize, input);
    case kEscPostScriptWatermark:
      return EscPostScriptWatermark();
    default:
      return kDeclined;
  }
}

ULONG CPrivateEscapeFilter::QuerySupport(ULONG inputSize, const void* input) {
  if (!input || inputSize < kQueryInputSize) return kDeclined;
  return IsListed(ReadDword(input)) ? 1 : kDeclined;
}

// Accepts the call without looking at its input.
ULONG CPrivateEscapeFilter::EscSetJobInfo(COemPdev*, ULONG, const void*) { return 1; }

// Handles one block of job data. With DocEventJob at 1 and a file open, the block is stored
// instead of parsed. Otherwise the receiver must consume the block exactly, and a snapshot it
// holds ready is then replayed through ForwardJobDataEscape. With neither file nor receiver the
// block is accepted and dropped.
ULONG CPrivateEscapeFilter::EscJobData(SURFOBJ* surface, COemPdev* owner, ULONG inputSize, const void* input,
                                       ULONG outputSize, void* output) {
  if (!owner) return kFailed;
  if (owner->DocEventJob == 1 && owner->JobDataFile) {
    // A null input with a nonzero size counts as 0 bytes written and fails below. An empty block
    // passes and just closes the file.
    const DWORD written = input && inputSize ? owner->JobDataFile->Write(input, inputSize) : 0;
    if (written < inputSize || (!input && inputSize)) return kFailed;
    owner->JobDataFile->Close();
    delete owner->JobDataFile;
    // Cleared so that the next block goes to the receiver and not to a deleted file.
    owner->JobDataFile = nullptr;
    return 1;
  }
  CJobDataReceiver* receiver = owner->JobDataReceiver;
  if (!receiver) return 1;
  const int32_t parsed = receiver->Parse(owner->Model, inputSize, input, surface);
  // The sign is tested before the cast, since a result of -1 would otherwise turn into 0xFFFFFFFF
  // and could equal a size.
  if (parsed < 0 || static_cast<ULONG>(parsed) != inputSize) return kFailed;
  if (receiver->ReplayPending()) {
    // Applied once: a later block does not bring the stale snapshot back.
    const ULONG replayed = ForwardJobDataEscape(surface, static_cast<ULONG>(receiver->replayCode),
                                                receiver->replayLength, receiver->replayData, outputSize, output);
    // Cleared before the result is examined, so a failed replay is not tried again either.
    receiver->ClearReplay();
    if (replayed == kFailed) return kFailed;
  }
  return 1;
}

// The first DWORD of an 8-byte input selects the value. The two state queries need an output of
// exactly 8 bytes. The variable-length ones return the full length whether or not they copied, so
// a caller can ask with no output first and then come back with a buffer of that size.
ULONG CPrivateEscapeFilter::EscQueryRenderState(SURFOBJ* surface, COemPdev* owner, ULONG inputSize,
                                                const void* input, ULONG outputSize, void* output) {
  if (!owner || !input || inputSize != 8) return kFailed;
  switch (ReadDword(input)) {
    case kRenderStateJobDataEnabled: {
      if (!output || outputSize != 8) return kFailed;
      // JobDataState becomes 1 in EscEnableJobData, and the answer for it is 2, not 1.
      const DWORD value = owner->JobDataState == 1 ? 2 : 0;
      std::memcpy(output, &value, sizeof value);
      return 8;
    }
    case kRenderStateDocumentStarted: {
      if (!output || outputSize != 8) return kFailed;
      const DWORD value = owner->JobDataState == 2 || owner->JobDataState == 3 ? 1 : 0;
      std::memcpy(output, &value, sizeof value);
      return 8;
    }
    case kRenderStateFeatureOptions: {
      if (!owner->JobDataReceiver) return kFailed;
      const Kppf::CJobInfoTable::DataBuffer& pairs = owner->JobDataReceiver->WorkBuffer(2);
      // Copied whole or not at all; a short output still learns the length needed.
      if (output && outputSize >= pairs.length && pairs.data) std::memcpy(output, pairs.data.get(), pairs.length);
      return pairs.length;
    }
    case kRenderStateUnidrvDevmode:
    case kRenderStatePsDevmode: {
      const bool unidrv = ReadDword(input) == kRenderStateUnidrvDevmode;
      // Dispatch has already made sure that dhpdev is not null.
      const auto* devobj = reinterpret_cast<const DEVOBJ*>(surface->dhpdev);
      const auto* publicDm = reinterpret_cast<const BYTE*>(devobj->pPublicDM);
      if (!publicDm) return kFailed;
      const DEVMODEW* dm = devobj->pPublicDM;
      const DWORD extra = dm->dmDriverExtra;
      // The core driver's own part: its length word inside the driver-extra
      // area, and never longer than that area.
      DWORD corePart = 0;
      const DWORD at = unidrv ? kUnidrvPartLengthAt : kPsPartLengthAt;
      if (extra >= (unidrv ? kUnidrvPartLeastExtra : kPsPartLeastExtra)) {
        WORD word = 0;
        std::memcpy(&word, publicDm + dm->dmSize + at, sizeof word);
        // A length word larger than the area is cut to it: with 200 bytes of driver-extra data, a
        // word of 300 counts as 200.
        corePart = std::min<DWORD>(word, extra);
      }
      // The plug-in section: the COemPdev's copy, else the DEVOBJ's; its
      // size is its first DWORD, bounded by the memory it lies in.
      const BYTE* section = owner->PrivateDevmode;
      DWORD sectionBound = owner->PrivateDevmodeSize;
      if (!section) {
        section = static_cast<const BYTE*>(devobj->pOEMDM);
        const BYTE* end = publicDm + dm->dmSize + extra;
        // The DEVOBJ's pointer comes without a size, so one is derived from the devmode block:
        // with dmSize 220 and 500 extra bytes, a section at offset 600 may span 120 bytes. A
        // section outside the block gets a bound of 0 and is left out.
        sectionBound = section && section >= publicDm && section < end ? static_cast<DWORD>(end - section) : 0;
      }
      DWORD sectionSize = 0;
      // The section's own size is believed only up to the bound; a claim of 400 with a bound of
      // 120 gives 120.
      if (section && sectionBound >= sizeof(DWORD)) sectionSize = std::min(ReadDword(section), sectionBound);
      // Summed in 64 bits so that a large section cannot wrap the total.
      const uint64_t total = uint64_t{dm->dmSize} + corePart + sectionSize;
      // Excludes 0xFFFFFFFF, which a caller would read as failure.
      if (total > 0xFFFFFFFEu) return kFailed;
      if (output && outputSize >= total) {
        BYTE* to = static_cast<BYTE*>(output);
        // The core part lies directly behind the public part, so one copy takes both. With parts
        // of 220, 64 and 100 bytes the section lands at offset 284 and the total is 384.
        std::memcpy(to, publicDm, dm->dmSize + corePart);
        if (sectionSize) std::memcpy(to + dm->dmSize + corePart, section, sectionSize);
      }
      return static_cast<ULONG>(total);
    }
    default:
      return kFailed;
  }
}

// Needs 8 bytes of input but looks at the first DWORD only, which must be 1; there is no value
// that switches job data off again.
ULONG CPrivateEscapeFilter::EscEnableJobData(COemPdev* owner, ULONG inputSize, const void* input) {
  if (!owner || !input || inputSize < 8) return kFailed;
  if (ReadDword(input) != 1) return kFailed;
  owner->JobDataState = 1;
  return 1;
}

// Opens the file that the next EscJobData block goes to. The answer is 1 on each path, so a caller
// cannot tell from it whether a file was opened; without one, EscJobData uses the receiver.
ULONG CPrivateEscapeFilter::EscOpenJobDataFile(COemPdev* owner, ULONG inputSize, const void* input) {
  if (!owner || owner->DocEventJob != 1 || inputSize == 0 || !input) return 1;
  // The name up to its NUL, inside the input.
  const size_t units = inputSize / sizeof(WCHAR);
  std::u16string name(units, u'\0');
  std::memcpy(name.data(), input, units * sizeof(WCHAR));
  // Without a NUL, find gives npos, the largest value, and the minimum keeps the full length.
  name.resize(std::min(name.find(u'\0'), name.size()));
  if (!IsPlainFileName(name)) return 1;
  std::u16string path;
  if (!Kppf::GetUserTempFolder(path)) return 1;
  // Joined with no separator added, so the folder must already end in one.
  path += name;
  // A file still open from an earlier call gets nothing more.
  delete owner->JobDataFile;
  // Reset at once, because the allocation or the creation below may fail and would leave a pointer
  // to the deleted object.
  owner->JobDataFile = nullptr;
  auto* file = new (std::nothrow) Kppf::CKpFile();
  if (!file) return 1;
  // The job information holds secrets: the file is for its owner alone.
  if (file->CreateOwnerOnly(reinterpret_cast<LPCWSTR>(path.c_str())))
    owner->JobDataFile = file;
  else
    delete file;
  return 1;
}

ULONG CPrivateEscapeFilter::EscPostScriptWatermark() { return kDeclined; }

bool CPrivateEscapeFilter::IsListed(ULONG code) {
  for (const ULONG* c = kListed; *c; ++c)
    if (*c == code) return true;
  return false;
}

// --- The job-information file --------------------------------------------

bool CJobDataFileWriter::WriteStartDocData(COemPdev* owner, HANDLE printer, DWORD jobId, SURFOBJ* surface) {
  if (!owner) return false;
  // The file is optional: looking for it leaves the last error as it was.
  const DWORD lastError = GetLastError();
  std::u16string path;
  const bool done =
      BuildJobInfoPath(printer, jobId, path) && ReadJobDataFile(owner->Model, owner->JobDataReceiver, path, surface) >= 0;
  SetLastError(lastError);
  return done;
}

bool CJobDataFileWriter::BuildJobInfoPath(HANDLE printer, DWORD jobId, std::u16string& path) {
  if (!printer) return false;
  // The level, 1, must match the JOB_INFO_1W that the buffer is read as below.
  Kppf::CJobInfoBuffer job(printer, jobId, 1);
  if (!job.Refresh() || !job.GetBuffer()) return false;
  Kppf::CJobInfoFileName fileName;
  std::u16string name;
  if (FAILED(fileName.SetJob(*job.As<JOB_INFO_1W>())) || FAILED(fileName.GetFileName(name))) return false;
  std::u16string folder;
  if (!Kppf::GetUserTempFolder(folder)) return false;
  path = folder + name;
  return true;
}

// Returns 0 when there is no such file, -1 on failure, and otherwise the file's size, which fits
// the signed result because of the 16 MB limit.
int32_t CJobDataFileWriter::ReadJobDataFile(Kppf::IDeviceModelMgr* model, CJobDataReceiverBase* receiver,
                                            const std::u16string& path, SURFOBJ* surface) {
  LPCWSTR wide = reinterpret_cast<LPCWSTR>(path.c_str());
  WIN32_FIND_DATAW found{};
  if (path.empty() || !Kppf::FileExists(wide, &found) || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return 0;
  Kppf::CKpFile file;
  if (!file.Open(wide, 0)) return -1;
  const DWORD size = file.GetSize();
  // An empty file still gets one byte, so that a null pointer can only mean too large or out of
  // memory.
  std::unique_ptr<BYTE[]> data(size <= kMostJobDataFileSize ? new (std::nothrow) BYTE[size ? size : 1] : nullptr);
  if (!data) {
    file.Close();
    return -1;
  }
  const DWORD read = size ? file.Read(data.get(), size) : 0;
  int32_t result = -1;
  // A short read or a missing receiver keeps the -1, but the wiping and deleting below still
  // happen.
  if (read == size && receiver) {
    const int32_t parsed = receiver->Parse(model, size, data.get(), surface);
    // A file that does not parse is not counted as read.
    if (parsed >= 0 && static_cast<DWORD>(parsed) == size) result = static_cast<int32_t>(size);
  }
  // The job information may carry passwords.
  volatile BYTE* wipe = data.get();
  for (DWORD i = 0; i < size; ++i) wipe[i] = 0;
  data.reset();
  // Closed before the delete, since Windows refuses or postpones deleting a file that is still
  // open.
  file.Close();
  DeleteFileW(wide);
  return result;
}

}  // namespace render
