// The application escape interface: its descriptor table, the image chunks
// of the application's JPEG bitmap, the colour mode, the layout and the
// application's overrides of the job settings.
#include <cstring>

#include "compat/memory.h"
#include "render/entry/ddm_settings.h"
#include "render/entry/model_queries.h"
#include "render/entry/render_pdev.h"
#include "render/job/job_attributes.h"
#include "render/job/job_controller.h"
#include "render/job/render_escape.h"
#include "render/pclxl/bitmap_blt.h"
#include "render/pclxl/graphics_state.h"
#include "render/pclxl/image_store.h"
#include "render/pclxl/output_channel.h"

namespace render {

namespace {

// Negative results of the handlers below. HandleAppEscape returns them as ULONG, so -4 goes out as
// 0xFFFFFFFC and the caller has to read it back as a signed LONG. Zero means nothing was done, and
// positive values are successes, among them image ids up to 0x4000.
constexpr LONG kFailed = -1;
constexpr LONG kUnknownCommand = -2;
constexpr LONG kUnknownValue = -3;
constexpr LONG kBadStructure = -4;
constexpr LONG kOutsideList = -5;
constexpr LONG kNotNow = -6;

constexpr DWORD kVersion20 = 0x02000000;
constexpr DWORD kVersion21 = 0x02010000;
constexpr DWORD kSrcCopy = 0xCC0020;

constexpr WORD kDdmDuplex = 16;
constexpr WORD kDdmImageOrder = 264;
constexpr WORD kDdmColourMode = 270;
constexpr WORD kDdmNupOrientation = 294;
constexpr WORD kDdmNup = 295;
constexpr WORD kDdmPoster = 296;
constexpr WORD kDdmLayout = 321;
constexpr WORD kDdmNoCopyCount = 1333;
constexpr WORD kDdmInterfaceOn = 1332;
constexpr WORD kDdm4103 = 4103;
constexpr WORD kDdm5202 = 5202;
constexpr DWORD kDuplexCapable = 0x1000;

// Order matters here. HandleDdmEscape takes the first row whose id and minimumVersion fit, so the
// 2.1 row of 0x1102 has to stand before its 2.0 row, or a 2.1 application would get the older
// values. Two ids, 0x1106 and 0x1107, share the escape 0x1077.
constexpr DdmEscapeDescriptor kDescriptors[] = {
    {0x1101, 0x1071, kVersion20, 0x7F8F, 0xFF00, 0xFF00}, {0x1102, 0x1072, kVersion21, 0x10, 0, 0},
    {0x1102, 0x1072, kVersion20, 0, 0, 0},                {0x1103, 0x1073, kVersion21, 0x1F, 0, 0},
    {0x1104, 0x1074, kVersion20, 0x31F, 0x8B, 0},         {0x1108, 0x1078, kVersion20, 1, 0, 0},
    {0x1105, 0x1075, kVersion20, 0, 0, 0},                {0x1106, 0x1077, kVersion20, 0, 0, 0},
    {0x1107, 0x1077, kVersion20, 0, 0, 0},                {0x1110, 0x1080, kVersion20, 1, 0, 0},
    {0x1111, 0x1081, kVersion20, 1, 0, 0},                {0x1112, 0x1082, kVersion20, 1, 0, 0},
    {0x1113, 0x1083, kVersion20, 1, 0, 0},                {0x1114, 0x1084, kVersion20, 1, 0, 0},
    {0x1115, 0x1085, kVersion20, 1, 0, 0},                {0x1116, 0x1086, kVersion20, 1, 0, 0},
};

WORD Le16(const BYTE* p) { return static_cast<WORD>(p[0] | p[1] << 8); }
// The copy through memcpy allows any alignment, which matters because the offsets come from the
// application. The bytes are taken in host order, little-endian on Windows.
DWORD Le32(const BYTE* p) {
  DWORD v = 0;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void Put16(BYTE* p, WORD v) { std::memcpy(p, &v, sizeof v); }
void Put32(BYTE* p, DWORD v) { std::memcpy(p, &v, sizeof v); }

// A failed lookup counts as a mismatch, so a feature the device does not have gives false.
bool OptionIs(COemPdev* owner, const char* feature, const char* option) {
  char text[64] = {};
  return GetFeatureOption(owner, feature, sizeof text, text) && std::strcmp(text, option) == 0;
}
// A feature is locked only when its flag can be read and says NotChange; a missing flag leaves it
// changeable.
bool NotChangeable(COemPdev* owner, const char* feature) {
  char text[64] = {};
  return GetFeatureKeyword(owner, feature, "*CustomizeFlag:", sizeof text, text) &&
         std::strcmp(text, "NotChange") == 0;
}

// The descriptor id of an application escape; 0 for none.
WORD DescriptorIdOf(ULONG code) {
  // The first row with this code wins, so 0x1077 gives 0x1106, not 0x1107. No row has the id 0,
  // which leaves 0 free to mean none.
  for (const DdmEscapeDescriptor& d : kDescriptors)
    if (d.escape == code) return d.id;
  return 0;
}

bool ValidNup(int32_t v) { return v == 1 || v == 2 || v == 4 || v == 8 || v == 9 || v == 16 || v == 32; }

// Clears the record of the image but writes nothing to the stream. imageSequence is kept on
// purpose, so the next image gets a new id and a late chunk of this one does not match it.
void EndImage(AppEscapeState& s) {
  s.imageId = 0;
  s.imageTotal = s.imageReceived = 0;
}

// The image a chunk belongs to: its id, or 0 when the chunk neither
// continues the image in progress nor starts a new one. *dropped is set
// when that gives up the image in progress (which the caller then ends).
WORD ReceiveImageChunk(AppEscapeState& s, DWORD total, DWORD offset, DWORD length, DWORD id, bool* dropped) {
  *dropped = false;
  if (s.imageId == 0) {
    // A new image starts with offset 0 and id 0, as the application has no id until this chunk is
    // answered.
    if (offset != 0 || id != 0) return 0;
    // Ids run from 1 to 0x4000 and then start at 1 again: 0x3FFF gives 0x4000, and 0x4000 gives 1.
    // The id 0 is skipped because it means that no image is in progress.
    s.imageSequence = s.imageSequence >= 0x4000 ? 1 : static_cast<WORD>(s.imageSequence + 1);
    s.imageId = s.imageSequence;
    s.imageTotal = total;
    s.imageReceived = 0;
  } else if (id != s.imageId || offset != s.imageReceived) {
    *dropped = true;
    // Chunks must follow each other without gap or overlap. With 21 bytes received, an offset of
    // 20 or 22 gives up the image even if the id is right.
    return 0;
  }
  // Kept aside because EndImage clears imageId on the last chunk, and the caller still needs the
  // id for its answer.
  const WORD image = s.imageId;
  // The sum needs 64 bits. With 21 bytes received and a length of 0xFFFFFFF0, a 32-bit sum would
  // wrap to 5 and pass the check against the total.
  const uint64_t received = uint64_t{s.imageReceived} + length;
  if (received > s.imageTotal) {
    *dropped = true;
    return 0;
  }
  s.imageReceived = static_cast<DWORD>(received);
  if (received == s.imageTotal) EndImage(s);
  return image;
}

// An image given up after some of its parts were written: the rest of
// its data is sent as zeros and the image ended, so the stream stays
// sound. An image of an earlier job is only forgotten.
int AbandonImage(RenderPdev* pdev) {
  AppEscapeState& s = pdev->JobState.AppEscape;
  RenderEscapeBlobs& blobs = pdev->JobResources.EscapeBlobs;
  int result = 0;
  // The stream is touched only if an image is open in it. Otherwise there is nothing to complete,
  // and clearing the state is enough.
  if (blobs.appImageOpen && s.imageId != 0) {
    static const BYTE kZeros[4096] = {};
    // The stream was promised imageTotal bytes when the image began, so the gap is filled before
    // the image is ended. With 31 bytes in all and 21 received, 10 zeros go out; 10,000 missing
    // bytes go out as 4096, 4096 and 1808. A failed write stops the loop.
    for (DWORD left = s.imageTotal - s.imageReceived; left > 0 && result == 0;) {
      const DWORD n = left < sizeof kZeros ? left : static_cast<DWORD>(sizeof kZeros);
      if (WriteStreamBytes(pdev->Output, n, kZeros) < 0) result = -1;
      left -= n;
    }
    // The end operator may follow only when the data is complete, and the rotation step comes
    // after it. An image with rotation 0 needs no such step.
    if (result == 0 && EmitByte(pdev, kOpEndImage) != 0) result = -1;
    if (result == 0 && blobs.appImageRotation != 0 && SetPageRotation(pdev, blobs.appImageRotation) != 0)
      result = -1;
  }
  // Cleared after a failure too, so a second call finds nothing open and writes nothing.
  blobs.appImageOpen = 0;
  EndImage(s);
  return result;
}

}  // namespace

// The entry for code outside this file that ends a page or a job. It has to run before the page is
// closed, since the image's remaining data and its end belong inside the page. Without a device
// there is nothing to close and the result is 0.
int CloseOpenAppImage(RenderPdev* pdev) { return pdev ? AbandonImage(pdev) : 0; }

namespace {

LONG AppImage(RenderPdev* pdev, ULONG inputSize, const BYTE* input) {
  // The fixed fields must be there in full before one of them is read.
  if (!input || inputSize < kAppImageFieldsBytes) return kFailed;
  // A block size of 0 means that the application gives none, and the input size alone is the
  // limit. The sizes 1 to 3 are refused.
  const DWORD blockSize = Le32(input + kAppImageBlockSizeAt);
  const DWORD headerOffset = Le32(input + kAppImageHeaderOffsetAt);
  if (blockSize >= 1 && blockSize <= 3) return kFailed;
  if (blockSize != 0 && headerOffset > blockSize) return kFailed;
  // The image header lies inside what the application gave, whatever it
  // says the block holds.
  const DWORD limit = blockSize != 0 && blockSize < inputSize ? blockSize : inputSize;
  // The first test keeps the subtraction from going below zero. Adding the header size to the
  // offset instead could wrap for an offset such as 0xFFFFFFF0.
  if (headerOffset > limit || limit - headerOffset < kDownloadedImageHeaderBytes) return kFailed;
  // Another raster operation is answered with 0 before the page is started or the image state is
  // touched, so the call leaves no trace.
  if (Le32(input + headerOffset + 28) != kSrcCopy) return 0;
  if (EnsurePageStarted(pdev) != 0) return kFailed;
  AppEscapeState& state = pdev->JobState.AppEscape;
  RenderEscapeBlobs& blobs = pdev->JobResources.EscapeBlobs;
  // This must come before the chunk is judged. Otherwise a part with the old id and the expected
  // offset would be taken as the continuation of an image that this job's stream never began.
  if (state.imageId != 0 && !blobs.appImageOpen) EndImage(state);  // begun in an earlier job
  const DWORD offset = Le32(input + kAppImageChunkOffsetAt);
  const DWORD length = Le32(input + kAppImageChunkLengthAt);
  // The total of the first chunk holds for the whole image, and a different total in a later chunk
  // is ignored. It is read here because ReceiveImageChunk clears imageTotal when the last chunk
  // arrives.
  const DWORD total = state.imageId != 0 ? state.imageTotal : Le32(input + kAppImageTotalAt);
  bool dropped = false;
  // This already counts the chunk as received, before anything is written. The failure path below
  // has to take that back.
  const WORD id = ReceiveImageChunk(state, Le32(input + kAppImageTotalAt), offset, length,
                                    Le32(input + kAppImageIdAt), &dropped);
  if (id == 0) {
    // A stray chunk with no image in progress gets the same -4, but then there is nothing to give
    // up.
    if (dropped) AbandonImage(pdev);
    return kBadStructure;
  }
  FlushImageStore(pdev, 0);
  // dataLength is the size of the whole image and partLength that of this chunk. continuation
  // carries the chunk's offset, so it is 0 for the first part.
  DownloadedBitmapHeader header{};
  header.imageHeaderOffset = headerOffset;
  header.dataLength = total;
  header.continuation = offset;
  header.partLength = length;
  header.rotation = static_cast<int16_t>(Le16(input + kAppImageRotationAt));
  header.clipBoxOffset = Le32(input + kAppImageClipBoxAt);
  const int written = EmitDownloadedBitmap(pdev, input, &header, blockSize, inputSize);
  if (written != 0) {
    // An image whose part could not be written takes no more parts.
    if (offset == 0) {
      blobs.appImageOpen = 0;
      EndImage(state);
    } else {
      // ReceiveImageChunk has counted this chunk and may even have ended the image, so the state
      // is set back to what it was before. If the last 10 of 31 bytes fail, imageReceived becomes
      // 21 again and AbandonImage fills in just those 10.
      state.imageId = id;
      state.imageTotal = total;
      state.imageReceived = offset;
      AbandonImage(pdev);
    }
    return written;
  }
  // Taken from the first chunk only, because AbandonImage needs the rotation with which the image
  // was begun, whatever later chunks say.
  if (offset == 0) blobs.appImageRotation = header.rotation;
  // imageId is 0 again after the last chunk, so an image that arrives whole is not left marked as
  // open.
  blobs.appImageOpen = state.imageId != 0 ? 1 : 0;
  JobPageFlags& job = pdev->JobPage;
  constexpr DWORD kOpen = kJobOpen | kJobOutputStarted | kJobPhysicalPageOpen;
  // All three state bits must be set. A page value that is already known is kept; only 0 is
  // replaced by 2.
  if ((job.jobState & kOpen) == kOpen && job.pageValue == 0) job.pageValue = 2;
  job.colourList.on = 0;
  // The last chunk is answered with the image's id as well, although the state has been cleared by
  // then.
  return id;
}

LONG AppColour(RenderPdev* pdev, ULONG inputSize, const BYTE* input) {
  if (!input || inputSize < 2) return kFailed;
  AppEscapeState& s = pdev->JobState.AppEscape;
  const WORD value = Le16(input);
  // 0x1201 and 0x1202 switch the override on and off, and 0x1203 to 0x1205 choose its mode.
  if (value < 0x1201 || value > 0x1205) return kUnknownValue;
  const bool started = (pdev->PdevFlags & kPdevDocumentStarted) != 0;
  switch (value) {
    case 0x1201:
      // The override can be switched only before the document starts. The mode can still be
      // changed afterwards, provided the override is on.
      if (started) return kNotNow;
      s.colourOverrideOn = 1;
      s.colourModeOverride = 0;
      return 1;
    case 0x1202:
      if (started) return kNotNow;
      s.colourOverrideOn = 0;
      return 1;
    default:
      if (!s.colourOverrideOn) return kNotNow;
      // 0x1203 gives 1 and 0x1204 gives 2. 0x1205 gives 0, the mode that 0x1201 also sets.
      s.colourModeOverride = value == 0x1203 ? 1 : value == 0x1204 ? 2 : 0;
      return 1;
  }
}

LONG AppLayout(RenderPdev* pdev, ULONG inputSize, const BYTE* input, ULONG outputSize, BYTE* output) {
  if (!input || inputSize < 8) return kFailed;
  // The record is a DWORD with its size, a function word at 4 and a value word at 6. The size must
  // read exactly 8 even when the input is longer.
  if (Le32(input) != 8) return kBadStructure;
  AppEscapeState& s = pdev->JobState.AppEscape;
  const WORD function = Le16(input + 4);
  const WORD value = Le16(input + 6);
  const bool canWrite = output && outputSize >= 2;
  switch (function) {
    case 0x1301: {
      if (!canWrite) return kBadStructure;
      const int32_t duplex = GetDdmInt(pdev, kDdmDuplex);
      if (duplex < 1 || duplex > 3) return kFailed;
      // The settings 1, 2 and 3 are answered as 0x1311, 0x1312 and 0x1313, the same codes that
      // 0x1302 accepts.
      Put16(output, static_cast<WORD>(0x1310 + duplex));
      return 1;
    }
    case 0x1302:
      // One-sided printing needs no duplex unit, while 0x1312 and 0x1313 are refused without one.
      // 0x1314 stores -1, which withdraws the override and leaves the job's own setting in force.
      if (value == 0x1311) {
        s.duplexOverride = 1;
      } else if (value == 0x1312 || value == 0x1313) {
        if (!(GetDdmFlags(pdev) & kDuplexCapable)) return kNotNow;
        s.duplexOverride = value == 0x1312 ? 2 : 3;
      } else if (value == 0x1314) {
        s.duplexOverride = -1;
      } else {
        return kOutsideList;
      }
      return 1;
    case 0x1303: {
      if (!canWrite) return kBadStructure;
      // A layout other than 0 is answered as 0 pages per sheet, whatever the N-up setting holds.
      if (GetDdmInt(pdev, kDdmLayout) != 0) {
        Put16(output, 0);
        return 1;
      }
      const int32_t nup = GetDdmInt(pdev, kDdmNup);
      if (!ValidNup(nup)) return kFailed;
      Put16(output, static_cast<WORD>(nup));
      return 1;
    }
    case 0x1304:
      if (!IsFeatureChangeable(pdev, kDdmNup)) return kOutsideList;
      if (value == 0) {
        // Value 0 withdraws the five overrides that belong together. The duplex override is
        // separate and stays.
        s.nupOverride = s.imageOrderOverride = s.nupOrientationOverride = s.layoutOverride = s.posterOverride = -1;
        return 1;
      }
      if (!ValidNup(value)) return kOutsideList;
      // Choosing N-up also fixes the settings that go with it. A value of 4 stores order 3,
      // orientation 1 and poster 0; a value of 2 stores order 1, and a value of 1 stores order 0.
      // Poster 0 is a real value that will be written, while layout -1 means leave it alone.
      s.nupOverride = static_cast<int16_t>(value);
      s.imageOrderOverride = value == 1 ? 0 : value == 2 ? 1 : 3;
      s.nupOrientationOverride = 1;
      s.layoutOverride = -1;
      s.posterOverride = 0;
      return 1;
    default:
      return kUnknownValue;
  }
}

LONG AppBlob(RenderPdev* pdev, ULONG inputSize, const BYTE* input) {
  if (!input || inputSize < 4) return kFailed;
  const DWORD size = Le32(input);
  // This refusal keeps the data stored earlier, unlike the length error below, which drops it.
  if (size > 0xFFFC) return kBadStructure;
  EscapeBlob& blob = pdev->JobResources.EscapeBlobs.jobData8198;
  // Pointer and size are cleared together, so the blob is either empty or describes a live buffer
  // that it owns.
  auto drop = [&] {
    if (blob.data) GlobalFree(blob.data);
    blob.data = nullptr;
    blob.size = 0;
  };
  // The input holds at least 4 bytes here, so the subtraction cannot wrap. The data has to fit in
  // what follows the size word.
  if ((size >= 1 && size <= 3) || size > inputSize - 4) {
    drop();
    return kFailed;
  }
  if (size == 0) {
    drop();
    return 1;
  }
  // A buffer of the right size is reused. If a new one cannot be had, the blob stays empty, since
  // the old data is freed first.
  if (!blob.data || blob.size != size) {
    drop();
    blob.data = static_cast<BYTE*>(GlobalAlloc(GPTR, size));
    if (!blob.data) return kFailed;
  }
  std::memcpy(blob.data, input + 4, size);
  blob.size = size;
  return 1;
}

LONG AppInterface(RenderPdev* pdev, ULONG inputSize, const BYTE* input, ULONG outputSize, BYTE* output) {
  if (!input || inputSize < 8) return kFailed;
  if (Le32(input) != 8) return kBadStructure;
  AppEscapeState& s = pdev->JobState.AppEscape;
  const WORD command = Le16(input + 4);
  switch (command) {
    case 1:
      // This flag opens the other application escapes. HandleAppEscape therefore routes this
      // function ahead of its permission check, or the interface could not be switched on.
      s.appEscapeEnabled = 1;
      return 1;
    case 2:
      s.appEscapeEnabled = 0;
      return 1;
    case 3: {
      if (!output) return kFailed;
      // 18 bytes are written, so the output must hold them whatever its
      // first word claims.
      if (outputSize < 18 || (outputSize != 18 && Le32(output) != 18)) return kBadStructure;
      DdmEscapeDescriptor d{};
      if (HandleDdmEscape(pdev, Le16(input + 6), &d) != 0) return kUnknownValue;
      // The answer fills bytes 4 to 17: the escape in two bytes, then three DWORDs. The first four
      // bytes stay as the caller set them.
      Put16(output + 4, d.escape);
      Put32(output + 6, d.flags);
      Put32(output + 10, d.valueA);
      Put32(output + 14, d.valueB);
      return 1;
    }
    case 0x6585:
      if (!output || outputSize < 4) return kFailed;
      // Answered whether or not the interface is on, so an application can ask for the signature
      // first.
      Put32(output, kAppInterfaceSignature);
      return 1;
    default:
      return kUnknownCommand;
  }
}

}  // namespace

// Finds the row that this device and version offer for an id, with 0 for found and -1 for not. A
// null out turns the call into a plain question, which is how HandleAppEscape and
// ApplyAppEscapeOverrides use it.
int HandleDdmEscape(RenderPdev* pdev, WORD id, DdmEscapeDescriptor* out) {
  if (!pdev) return -1;
  if (id == 0x1102 && GetDdmInt(pdev, kDdmNoCopyCount) != 0) return -1;
  const AppEscapeState& s = pdev->JobState.AppEscape;
  const bool accountingDevice = OptionIs(pdev->Owner, "pfsst_FeatureSet", "KP") &&
                                !OptionIs(pdev->Owner, "PDLKind", "PS");
  const DWORD version = s.appEscapeVersion;
  for (const DdmEscapeDescriptor& entry : kDescriptors) {
    if (entry.id != id) continue;
    // Version 2.0 passes over the first row of 0x1102 and takes the second, while 2.1 stops at the
    // first. 0x1103 has no 2.0 row, so it is not offered there at all.
    if (version < kVersion20 || version > kVersion21 || version < entry.minimumVersion) continue;
    DdmEscapeDescriptor copy = entry;
    // Works on the copy because the table is constant. The flags 0x31F become 0x313.
    if (id == 0x1104 && s.ddm4103Value == 0) copy.flags &= ~DWORD{0x0C};
    // The colour escape is withheld if any one of these holds: no colour device, a value of 1 in
    // setting 5202, a locked OutputColor feature, or a colour setting fixed beforehand.
    if (id == 0x1103 && (s.colourDevice == 0 || static_cast<BYTE>(GetDdmValueTyped(pdev, kDdm5202, 8)) == 1 ||
                         NotChangeable(pdev->Owner, "OutputColor") || pdev->JobControl.OutputColorPreconfigured))
      continue;
    if (id >= 0x1110 && id <= 0x1116 && !accountingDevice) continue;
    if (out) *out = copy;
    return 0;
  }
  return -1;
}

int IsFeatureChangeable(RenderPdev* pdev, WORD ddmId) {
  if (!pdev) return 1;
  const char* feature = ddmId == kDdmNup             ? "MultipleUp"
                        : ddmId == kDdmImageOrder     ? "ImageOrder"
                        : ddmId == kDdmNupOrientation ? "NupOrientation"
                                                      : nullptr;
  // The lock counts only while the interface is on. Ids other than the three above have no lock
  // and are reported as changeable.
  if (!feature || pdev->JobState.AppEscape.appEscapeEnabled == 0) return 1;
  return NotChangeable(pdev->Owner, feature) ? 0 : 1;
}

int InitAppEscapeState(RenderPdev* pdev) {
  if (!pdev) return -1;
  AppEscapeState& s = pdev->JobState.AppEscape;
  s = AppEscapeState{};
  const DWORD protocol = GetProtocolVersion(pdev);
  const bool inRange = protocol >= kVersion20 && protocol <= kVersion21;
  // The newer version needs both a protocol within the range and setting 1332. With protocol 2.1
  // and that setting at 0, the application is served as 2.0.
  s.appEscapeVersion = inRange && GetDdmShort(pdev, kDdmInterfaceOn) != 0 ? protocol : kVersion20;
  s.ddm4103Value = GetDdmInt(pdev, kDdm4103);
  s.colourDevice = pdev->ColorDeviceKind == 2 ? 1 : 0;
  // -1 stands for no override, because 0 is a real value for some of these settings.
  s.nupOverride = s.imageOrderOverride = s.nupOrientationOverride = -1;
  s.layoutOverride = s.posterOverride = s.duplexOverride = -1;
  // Lies outside the modes 0 to 2 that AppColour stores.
  s.colourModeOverride = 0xFFFF;
  s.colourOverrideOn = 0;
  s.overridesApplied = 0;
  return 0;
}

int ApplyAppEscapeOverrides(RenderPdev* pdev, AppEscapeState* state) {
  if (!pdev || !state) return -1;
  AppEscapeState& s = *state;
  s.overridesApplied = 0;
  const WORD ids[7] = {kDdmDuplex, kDdmNup, kDdmImageOrder, kDdmNupOrientation, kDdmLayout, kDdmPoster,
                       kDdmColourMode};
  // All seven values are saved before the first one is written, so saved holds the job's own
  // settings and not the overrides. saved[i] belongs to ids[i].
  for (int i = 0; i < 7; ++i) s.saved[i] = GetDdmWord(pdev, ids[i]);
  auto write = [&](WORD id, int16_t value) {
    if (value == -1) return;
    const int32_t v = value;
    SetDdmValue(id, pdev, &v);
  };
  write(kDdmDuplex, s.duplexOverride);
  // Each of the three features is checked for its own lock, so a locked orientation does not stop
  // the page count from being applied.
  if (IsFeatureChangeable(pdev, kDdmNup)) write(kDdmNup, s.nupOverride);
  if (IsFeatureChangeable(pdev, kDdmImageOrder)) write(kDdmImageOrder, s.imageOrderOverride);
  if (IsFeatureChangeable(pdev, kDdmNupOrientation)) write(kDdmNupOrientation, s.nupOrientationOverride);
  write(kDdmLayout, s.layoutOverride);
  write(kDdmPoster, s.posterOverride);
  // The override's mode is not written here. The setting gets 0, and only if the interface is on
  // and the colour escape is still offered.
  if (s.colourOverrideOn && s.appEscapeEnabled == 1 && HandleDdmEscape(pdev, 0x1103, nullptr) == 0) {
    const int32_t automatic = 0;
    SetDdmValue(kDdmColourMode, pdev, &automatic);
  }
  s.overridesApplied = 1;
  return 0;
}

ULONG QueryAppEscape(RenderPdev* pdev, ULONG code) {
  const bool on = pdev && pdev->JobState.AppEscape.appEscapeEnabled == 1;
  // Job attribute codes have their own query rules and are passed on with the query flag set.
  // Other codes are answered by the interface flag alone, without a look at the table.
  if (IsJobAttributeEscape(code)) return HandleJobAttributeEscape(pdev, code, 0, nullptr, true, on);
  return on ? 1 : 0;
}

ULONG HandleAppEscape(RenderPdev* pdev, ULONG code, ULONG inputSize, const BYTE* input, ULONG outputSize,
                      BYTE* output) {
  if (code == kEscAppInterface) return static_cast<ULONG>(AppInterface(pdev, inputSize, input, outputSize, output));
  const WORD id = DescriptorIdOf(code);
  // Three conditions in order: the code is listed, the interface is on, and this device and
  // version offer the escape.
  const bool allowed =
      id != 0 && pdev->JobState.AppEscape.appEscapeEnabled == 1 && HandleDdmEscape(pdev, id, nullptr) == 0;
  // Must stand before the refusal below, since the attribute handler is given the permission as an
  // argument and decides for itself what to do with it.
  if (IsJobAttributeEscape(code)) return HandleJobAttributeEscape(pdev, code, inputSize, input, false, allowed);
  if (!allowed) return 0;
  LONG result = 0;
  switch (code) {
    case kEscAppImage:
      result = AppImage(pdev, inputSize, input);
      break;
    case kEscAppColour:
      result = AppColour(pdev, inputSize, input);
      break;
    case kEscAppLayout:
      result = AppLayout(pdev, inputSize, input, outputSize, output);
      break;
    case kEscAppBlob:
      result = AppBlob(pdev, inputSize, input);
      break;
    default:
      // 0x1075 and 0x1077 are listed but not answered.
      result = 0;
      break;
  }
  return static_cast<ULONG>(result);
}

// --- The JPEG checks ------------------------------------------------------------

int ScanJpegMarkers(const BYTE* bytes, int* components, DWORD length) {
  // Walks the segments up to the first frame header. Returns 0 with its component count, -1 for
  // broken data, or a positive value when the end marker comes first. Callers should take only 0
  // as a usable image.
  if (!bytes) return -1;
  int seen = 0;
  DWORD at = 0;
  while (at < length) {
    if (bytes[at] != 0xFF) {
      ++at;  // bytes between markers
      continue;
    }
    if (at + 1 >= length) return -1;
    const BYTE code = bytes[at + 1];
    // Moves on by one byte, not two, because in a run of 0xFF bytes the second one may itself
    // begin the marker.
    if (code == 0x00 || code == 0xFF) {  // a stuffed byte, or fill
      ++at;
      continue;
    }
    if (code == 0xD8) {
      if (at != 0) return -1;
      seen |= 1;
      at += 2;
      continue;
    }
    // Restart markers carry no length, so reading one would take image data for a segment size.
    if (code >= 0xD0 && code <= 0xD7) {
      at += 2;
      continue;
    }
    if (code == 0xD9) return seen | 2;
    if (at + 4 > length) return -1;
    // JPEG lengths are big-endian and count their own two bytes: 00 11 is 17.
    const DWORD segment = static_cast<DWORD>(bytes[at + 2] << 8 | bytes[at + 3]);
    // The frame markers are C0 to CF without C4 (Huffman tables), C8 (reserved) and CC (arithmetic
    // coding conditions), which share the range but hold no component count.
    const bool frame = code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
    if (frame) {
      // The length, precision, height, width and component count take 2 + 1 + 2 + 2 + 1 = 8 bytes,
      // so a shorter segment has no count. For a frame marker at 2, the count is read at 11.
      if (segment < 8 || at + 2 + 7 >= length) return -1;
      if (components) *components = bytes[at + 2 + 7];
      return 0;
    }
    if (segment < 2) return -1;
    // The marker's two bytes and the segment are skipped. A segment that runs past the end stops
    // the loop, and the result is -1.
    at += 2 + segment;
  }
  return -1;
}

int IsAcceptableJpeg(const BYTE* block, const DownloadedBitmapHeader* header, DWORD length) {
  if (!block || !header) return 0;
  // An offset of 0 counts as missing. The comparison comes before the subtraction, so a huge
  // offset or size cannot wrap.
  auto within = [&](DWORD offset, DWORD size) { return offset != 0 && offset <= length && length - offset >= size; };
  const DWORD at = header->imageHeaderOffset;
  if (!within(at, kDownloadedImageHeaderBytes)) return 0;
  const BYTE* image = block + at;
  if (Le16(image + 8) != 0 || Le16(image + 10) != 0) return 0;
  const DWORD infoAt = Le32(image + 20);
  const DWORD dataAt = Le32(image + 16);
  if (!within(infoAt, kBitmapInfoHeaderBytes) || header->partLength == 0 || !within(dataAt, header->partLength))
    return 0;
  const BYTE* info = block + infoAt;
  const LONG width = static_cast<LONG>(Le32(info + 4));
  const LONG height = static_cast<LONG>(Le32(info + 8));
  // The height of a bitmap may be negative, which marks rows stored from the top, so its absolute
  // value is compared with the image header.
  if (width != Le16(image + 12) || (height < 0 ? -height : height) != Le16(image + 14)) return 0;
  if (Le32(info + 16) != kBiJpeg) return 0;
  const int16_t r = header->rotation;
  if (r != 0 && r != 90 && r != 180 && r != 270) return 0;
  int components = 0;
  // Only the bytes of this part are scanned, so the frame header has to lie within them. An image
  // with a single component is refused, even if its markers are sound.
  return ScanJpegMarkers(block + dataAt, &components, header->partLength) == 0 && components > 1 ? 1 : 0;
}

}  // namespace render
