/*
 * Turns the settings layer's numbered values into the fields the rest of the job reads.
 * PrepareJobOutput drives the job start: it first copies in the job-data blocks, because
 * DeriveJobSettings tests a value that comes with them, then derives the job-wide settings, reads
 * resolution and paper, and derives the layout from both. ComputeDirectionCode comes after these,
 * since it needs the finished booklet, N-up and orientation fields. At later pages the small
 * functions work on the same PDEV state: they refresh the direction code, adopt a changed paper or
 * source, and ask for the tray's paper. Steps report failure as -1, and the job start collects
 * these results while going on.
 */
#include "render/job/job_settings.h"

#include <cstring>

#include "compat/memory.h"
#include "render/entry/ddm_settings.h"
#include "render/entry/host_process.h"
#include "render/entry/model_queries.h"
#include "render/entry/render_pdev.h"
#include "render/job/job_controller.h"
#include "render/job/page_control.h"
#include "render/pclxl/color_engine.h"
#include "render/job/render_escape.h"
#include "render/pclxl/page_placement.h"
#include "render/pclxl/poster_tiles.h"
#include "render/pclxl/stream_header.h"

namespace render {
namespace {

// The settings' DDM ids.
constexpr WORD kDdmOrientation = 7;
constexpr WORD kDdmCopies = 12;
constexpr WORD kDdmSides = 16;
constexpr WORD kDdmCollate = 18;
constexpr WORD kDdmResolution = 20;
constexpr WORD kDdmMediaPaperCode = 262;
constexpr WORD kDdmZoomPercent = 263;
constexpr WORD kDdmOutputSizeMode = 264;
constexpr WORD kDdmAutoTray = 265;
constexpr WORD kDdmEdge = 267;
constexpr WORD kDdmEdgeDistance1 = 268;
constexpr WORD kDdmEdgeDistance2 = 269;
constexpr WORD kDdmColourMode = 270;
constexpr WORD kDdmNupBaseOrientation = 294;
constexpr WORD kDdmNupCount = 295;
constexpr WORD kDdmPosterTiles = 296;
constexpr WORD kDdmWatermarkName = 297;
constexpr WORD kDdmWatermarkText = 299;
constexpr WORD kDdmPageLayout = 321;
constexpr WORD kDdmBookletBinding = 322;
constexpr WORD kDdmBookletSetSheets = 323;
constexpr WORD kDdmGutterWidth = 324;
constexpr WORD kDdmStapleEdge = 326;
constexpr WORD kDdmCoverMode = 332;
constexpr WORD kDdmCoverTray = 333;
constexpr WORD kDdmNoJobFraming = 336;
constexpr WORD kDdmFormOverlay = 339;
constexpr WORD kDdmOverlayName = 340;
constexpr WORD kDdmPunchEdge = 344;
constexpr WORD kDdmHeaderFooterContent = 351;  // + slot
constexpr WORD kDdmNupOrder = 382;
constexpr WORD kDdmEdgeToEdge = 383;
constexpr WORD kDdmOwnMargins = 387;
constexpr WORD kDdmInterposerCover = 404;
constexpr WORD kDdmInterposerFront = 405;
constexpr WORD kDdmInterposerBack = 406;
constexpr WORD kDdmInterposerCoverTray = 407;
constexpr WORD kDdmInterposerFrontTray = 408;
constexpr WORD kDdmInterposerBackTray = 409;
constexpr WORD kDdmRotation = 437;
constexpr WORD kDdmTrayPaperRule = 438;
constexpr WORD kDdmSlipSheetCopies = 441;
constexpr WORD kDdmBookletType = 446;
constexpr WORD kDdmImageOffsetMode = 459;
constexpr WORD kDdmImageOffsetX = 460;
constexpr WORD kDdmImageOffsetY = 461;
constexpr WORD kDdmComboFinishing = 465;
constexpr WORD kDdmPaperWeightClass = 480;
constexpr WORD kDdmCreepSize = 481;
constexpr WORD kDdmCreepMargin = 482;
constexpr WORD kDdmZoomOn = 1281;
constexpr WORD kDdmScaleFlag = 1283;
constexpr WORD kDdmPosterMarks = 1285;
constexpr WORD kDdmWatermark1286 = 1286;
constexpr WORD kDdmWatermark1287 = 1287;
constexpr WORD kDdmWatermarkOn = 1288;
constexpr WORD kDdmColourFallback = 1289;
constexpr WORD kDdmGutterOn = 1291;
constexpr WORD kDdmCreepMarginOn = 1292;
constexpr WORD kDdmSheetRoutingBit0 = 1293;
constexpr WORD kDdmSheetRoutingBit2 = 1294;
constexpr WORD kDdmHeaderFooterOn = 1296;  // + slot
constexpr WORD kDdmReverseOrder = 1312;
constexpr WORD kDdmSlipSheets = 1313;
constexpr WORD kDdmTonerSave = 1320;
constexpr WORD kDdmComboFinishingOn = 1328;
constexpr WORD kDdmBlankPagesSuppressed = 1334;
constexpr WORD kDdmStoreForJobData = 1339;
constexpr WORD kDdmCoverFromTray = 1340;
constexpr WORD kDdmCreepOn = 1363;
constexpr WORD kDdmManualDuplex = 1365;
constexpr WORD kDdmInterposerBackPages = 1834;  // + i, 20 of them
constexpr WORD kDdmWatermarkText2 = 1857;
constexpr WORD kDdmBookletSheetsType1 = 4364;
constexpr WORD kDdmNormalCreepSize = 4370;
constexpr WORD kDdmThickCreepSize = 4371;
constexpr WORD kDdmInformOrientation = 5149;
constexpr WORD kDdmDdm29253 = 29253;

// The creep ends in a 16-bit field, so it is capped here before the cast; without the cap 70000
// would wrap to 4464.
constexpr WORD kMostCreepPerSheet = 0xFFFF;

// A value read as `type` (a pointer-sized integer holding its bytes) as a
// signed 32-bit number: 16-bit signed values are sign-extended, unsigned
// ones and bytes are not.
int32_t AsNumber(uintptr_t raw, WORD type) {
  // The type decides the sign and drops the bytes above its width: raw 0xFFFF gives -1 as
  // kDdmInt16 but 65535 as kDdmUInt16.
  switch (type) {
    case kDdmInt16: return static_cast<int16_t>(static_cast<uint16_t>(raw));
    case kDdmUInt16: return static_cast<uint16_t>(raw);
    case kDdmUInt8: return static_cast<uint8_t>(raw);
    default: return static_cast<int32_t>(static_cast<uint32_t>(raw));
  }
}

// The plain read of `id`; 0 when it cannot be read.
int32_t Plain(RenderPdev* pdev, WORD id, WORD type = kDdmInt32) {
  return AsNumber(GetDdmValueTyped(pdev, id, type), type);
}
// The queried read of `id`; -1 when the id has no value.
int32_t Queried(RenderPdev* pdev, WORD id, WORD type = kDdmInt32) {
  const uintptr_t raw = QueryDdmValue(pdev, id, type, DdmTypeSize(type));
  // The sentinel is tested on the raw value, before narrowing could hide it. For the unsigned 8-
  // and 16-bit types a result of -1 can only mean "no value"; for signed types a stored -1 looks
  // the same.
  return raw == kDdmNoValue ? -1 : AsNumber(raw, type);
}

// A missing text and an empty text both count as no text.
bool HasText(RenderPdev* pdev, WORD id) {
  const auto* text = reinterpret_cast<const WCHAR*>(GetDdmValueTyped(pdev, id, kDdmText));
  return text && text[0] != 0;
}

// A device keyword whose text is exactly "True".
bool KeywordOn(RenderPdev* pdev, const char* keyword) {
  // The buffer starts zeroed and the compare is exact, so "true" or "True" with a trailing blank
  // counts as off, as does a failed read.
  char value[32] = {};
  return GetDeviceKeyword(pdev->Owner, keyword, sizeof value, value) && std::strcmp(value, "True") == 0;
}

// The current option of `feature` is `option`.
bool OptionIs(RenderPdev* pdev, const char* feature, const char* option) {
  char value[64] = {};
  return GetFeatureOption(pdev->Owner, feature, sizeof value, value) && std::strcmp(value, option) == 0;
}

// Gives a pointer into the receiver's own table, which the caller does not own, or null when the
// PDEV has no owner or the owner has no receiver.
Kppf::CJobInfoTable* JobInfoOf(RenderPdev* pdev) {
  COemPdev* owner = pdev->Owner;
  return owner && owner->JobDataReceiver ? &owner->JobDataReceiver->JobInfo : nullptr;
}

int32_t JobTypeOf(RenderPdev* pdev) {
  char name[kJobTypeNameBytes] = {};
  GetJobTypeName(name, JobInfoOf(pdev));
  struct Row {
    const char* name;
    int32_t type;
  };
  static constexpr Row kTypes[] = {{"SecurePrint", 1},    {"SamplePrint", 2},   {"SaveToMailBox", 3},
                                   {"PrivateMailBox", 4}, {"PublicMailBox", 5}, {"Fax", 6},
                                   {"DelayedPrint", 7}};
  // A name outside the table falls through to 0, the normal job, so an unknown job type is not an
  // error.
  for (const Row& row : kTypes)
    if (std::strcmp(name, row.name) == 0) return row.type;
  return 0;
}

// This list must stay in step with NupGrid, whose default turns a count it does not know into a 1
// by 1 grid.
bool IsNupCount(int32_t n) { return n == 1 || n == 2 || n == 4 || n == 8 || n == 9 || n == 16 || n == 32; }

// The columns and rows of an N-up count.
void NupGrid(WORD n, WORD* columns, WORD* rows) {
  // Columns times rows gives the count, and there are never fewer rows than columns. For 2, 8 and
  // 32 there are twice as many rows as columns; these are the counts DeriveLayoutSettings marks as
  // rotated.
  switch (n) {
    case 2: *columns = 1, *rows = 2; break;
    case 4: *columns = 2, *rows = 2; break;
    case 8: *columns = 2, *rows = 4; break;
    case 9: *columns = 3, *rows = 3; break;
    case 16: *columns = 4, *rows = 4; break;
    case 32: *columns = 4, *rows = 8; break;
    default: *columns = 1, *rows = 1; break;
  }
}

// The two blocks of the job data that the UI plug-in sent with items 8197
// and 8198 copied into the job's own buffers (those escapes 0x502D and
// 0x5031 fill); a block that cannot be had is left out. Then the two values
// of item 8199 when either buffer exists.
void CopyJobDataBlobs(RenderPdev* pdev) {
  COemPdev* owner = pdev->Owner;
  CJobDataReceiver* receiver = owner ? owner->JobDataReceiver : nullptr;
  RenderEscapeBlobs& blobs = pdev->JobResources.EscapeBlobs;
  if (receiver) {
    // The pairs hold references, so the loop below writes straight into the job's own blob fields.
    const struct {
      const Kppf::CJobInfoTable::DataBuffer& from;
      EscapeBlob& to;
    } copies[] = {{receiver->WorkBuffer(3), blobs.jobData8197}, {receiver->WorkBuffer(4), blobs.jobData8198}};
    for (const auto& copy : copies) {
      if (!copy.from.data || copy.from.length == 0) continue;
      // The new block is allocated and filled before the old one is freed, so a failed allocation
      // leaves the earlier block in place. The blobs own their memory through GlobalAlloc and
      // GlobalFree, and a replacement has to use the same pair.
      auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, copy.from.length));
      if (!block) continue;
      std::memcpy(block, copy.from.data.get(), copy.from.length);
      if (copy.to.data) GlobalFree(copy.to.data);
      copy.to.data = block;
      copy.to.size = copy.from.length;
    }
  }
  // A buffer filled earlier by an escape is enough here, but the two values live in the receiver,
  // so without one they keep what they held.
  if ((blobs.jobData8197.data || blobs.jobData8198.data) && receiver) {
    pdev->JobSettings.jobDataValue1 = receiver->itemValues8199[0];
    pdev->JobSettings.jobDataValue2 = receiver->itemValues8199[1];
  }
}

}  // namespace

int32_t ReadDdmNumber(RenderPdev* pdev, WORD id, WORD type) { return Plain(pdev, id, type); }
int32_t QueryDdmNumber(RenderPdev* pdev, WORD id, WORD type) { return Queried(pdev, id, type); }

int DeriveJobSettings(JobSettings* settings, RenderPdev* pdev, DWORD protocol) {
  if (!settings || !pdev) return -1;
  JobSettings& s = *settings;
  // Stored before the range check, so a rejected protocol is still visible in the settings.
  s.protocolVersion = protocol;
  if (protocol < kPclXlProtocol20 || protocol > kPclXlProtocol21) return -1;

  const int32_t fallback = Plain(pdev, kDdmColourFallback);
  s.ddm1289Flag = fallback != 0 ? 1 : 0;
  // Mode 3 is settled by DDM 1289: with it off the job is colour (2), with it on the choice is
  // left to the per-page detection (0).
  switch (Plain(pdev, kDdmColourMode, kDdmUInt16)) {
    case 0: s.colorMode = 0; break;
    case 1: s.colorMode = 1; break;
    case 2: s.colorMode = 2; break;
    case 3: s.colorMode = fallback == 0 ? 2 : 0; break;
    default: return -1;
  }
  // Values 2 and 3 are both two-sided here; DeriveLayoutSettings reads the setting again to tell
  // the two bindings apart.
  switch (Plain(pdev, kDdmSides, kDdmInt16)) {
    case 1: s.duplexMode = 1; break;
    case 2:
    case 3: s.duplexMode = 2; break;
    default: return -1;
  }
  const int32_t nup = Plain(pdev, kDdmNupCount);
  if (!IsNupCount(nup)) return -1;
  s.nupCount = static_cast<WORD>(nup);

  // The derivation runs more than once on the same structure, and the branches below write these
  // fields only when their feature is on. Clearing them first keeps an earlier poster, booklet or
  // watermark from surviving.
  s.poster = s.posterMarks = s.booklet = s.bookletType = 0;
  s.bookletSheetsPerSet = 0;
  s.bookletBindingSide = s.firstSheetIsCover = s.comboBookletFinishing = 0;
  s.ddm1288On = s.ddm1288Off = s.ddm1286Value = s.ddm1287Value = 0;
  switch (Plain(pdev, kDdmPageLayout)) {
    case 0: break;
    case 1: s.poster = 1; break;
    case 2: s.booklet = 1; break;
    default: return -1;
  }
  if (s.poster) {
    const int32_t tiles = Plain(pdev, kDdmPosterTiles);
    // Each accepted value holds the same number in both bytes, so the low byte serves for columns
    // and rows alike: 0x0303 gives 3 by 3.
    if (tiles != 0x0202 && tiles != 0x0303 && tiles != 0x0404) return -1;
    s.posterColumns = s.posterRows = static_cast<WORD>(tiles & 0xFF);
    s.posterMarks = Plain(pdev, kDdmPosterMarks) != 0 ? 1 : 0;
  }
  if (s.booklet) {
    const int32_t type = Plain(pdev, kDdmBookletType, kDdmUInt8);
    if (type < 0 || type > 2) return -1;
    s.bookletType = type;
    // Types 1 and 2 take their sheets per set from different settings; type 0 has no set size and
    // stays at 0.
    s.bookletSheetsPerSet = type == 1   ? static_cast<WORD>(Plain(pdev, kDdmBookletSheetsType1))
                            : type == 2 ? static_cast<WORD>(Plain(pdev, kDdmBookletSetSheets))
                                        : 0;
    // Only a type 1 booklet on a device with the first keyword can have this on. The second
    // keyword chooses which setting decides: DDM 465 must be exactly 2, or else DDM 1328 must be
    // non-zero.
    if (KeywordOn(pdev, "*CapSupport_QJCL_BKTP:") && type == 1) {
      s.comboBookletFinishing = KeywordOn(pdev, "*CapSupport_COMBO_BKLT_FINISHING:")
                                    ? (Queried(pdev, kDdmComboFinishing, kDdmUInt8) == 2 ? 1 : 0)
                                    : (Plain(pdev, kDdmComboFinishingOn) != 0 ? 1 : 0);
    }
  }
  // A watermark counts only with a name and at least one of its two texts. Then exactly one of
  // ddm1288On and ddm1288Off is 1; without a watermark both stay 0, which is a third state.
  if (HasText(pdev, kDdmWatermarkName) && (HasText(pdev, kDdmWatermarkText) || HasText(pdev, kDdmWatermarkText2))) {
    const bool on = Plain(pdev, kDdmWatermarkOn) != 0;
    s.ddm1288On = on ? 1 : 0;
    s.ddm1288Off = on ? 0 : 1;
    s.ddm1286Value = Plain(pdev, kDdmWatermark1286);
    s.ddm1287Value = Plain(pdev, kDdmWatermark1287);
  }

  s.perPagePaperSize = Plain(pdev, kDdmMediaPaperCode, kDdmInt16) == kFollowPaperCode ? 1 : 0;
  s.perPagePaperSource = 1;
  s.ddm1334Flag = Plain(pdev, kDdmBlankPagesSuppressed) != 0 ? 1 : 0;
  // With N-up or a booklet several logical pages share one sheet, so neither the paper size nor
  // the source may change between pages. This has to follow the assignments above, which it
  // overrides.
  if (s.nupCount > 1 || s.booklet) s.perPagePaperSize = s.perPagePaperSource = 0;

  // A routing setting of -1 asks for no tag at all.
  const int32_t bit0 = Plain(pdev, kDdmSheetRoutingBit0), bit2 = Plain(pdev, kDdmSheetRoutingBit2);
  // Three results are kept apart: 1 sets the bit, -1 passes through, and any other value becomes
  // 0.
  s.kpsrBit0 = bit0 == 1 ? 1 : bit0 == -1 ? -1 : 0;
  s.kpsrBit2 = bit2 == 1 ? 1 : bit2 == -1 ? -1 : 0;

  s.noJobFraming = Plain(pdev, kDdmNoJobFraming) == 1 ? 1 : 0;
  s.formOverlayOn = Plain(pdev, kDdmFormOverlay) == 1 && HasText(pdev, kDdmOverlayName) ? 1 : 0;

  const bool interposerByPdl = KeywordOn(pdev, "*CapSupport_INTERPOSER_BY_PDL:");
  // An interposer cover sent through the page description takes the place of the ordinary cover
  // mode, which is then neither read nor checked.
  if (interposerByPdl && Queried(pdev, kDdmInterposerCover) == 1) {
    s.coverMode = Queried(pdev, kDdmCoverFromTray) != 0 ? 1 : 2;
    s.coverTray = static_cast<WORD>(Queried(pdev, kDdmInterposerCoverTray, kDdmUInt16));
  } else {
    const int32_t cover = Queried(pdev, kDdmCoverMode);
    // Queried gives -1 for a cover mode without a value, so a missing setting fails the derivation
    // here just as one above 2 does.
    if (cover < 0 || cover > 2) return -1;
    s.coverMode = cover;
    s.coverTray = static_cast<WORD>(Queried(pdev, kDdmCoverTray, kDdmUInt16));
  }

  s.interposerFront = s.interposerBack = 0;
  s.interposerFrontTray = s.interposerBackTray = 0;
  std::memset(s.interposerBackPages, 0, sizeof s.interposerBackPages);
  if (interposerByPdl) {
    if (Queried(pdev, kDdmInterposerFront) == 1) {
      s.interposerFront = 1;
      s.interposerFrontTray = static_cast<WORD>(Queried(pdev, kDdmInterposerFrontTray, kDdmUInt16));
    }
    if (Queried(pdev, kDdmInterposerBack) == 1) {
      s.interposerBack = 1;
      s.interposerBackTray = static_cast<WORD>(Queried(pdev, kDdmInterposerBackTray, kDdmUInt16));
      // The page numbers sit in 20 consecutive ids: i = 0 reads DDM 1834 and i = 19 reads DDM
      // 1853.
      for (WORD i = 0; i < 20; ++i)
        s.interposerBackPages[i] =
            static_cast<WORD>(Queried(pdev, static_cast<WORD>(kDdmInterposerBackPages + i), kDdmUInt16));
    }
  }

  s.headerFooterOn = s.headerFooterSwapBooklet = 0;
  // Each slot has its switch and its content at the same offset from two base ids: slot 2 is
  // switched by DDM 1298 and takes its content from DDM 353. One slot that is on is enough to turn
  // headerFooterOn on.
  for (WORD k = 0; k < 6; ++k) {
    s.headerFooterSlot[k] = 0xFFFF;
    if (Queried(pdev, static_cast<WORD>(kDdmHeaderFooterOn + k), kDdmUInt8) == 1) {
      s.headerFooterSlot[k] = static_cast<WORD>(Plain(pdev, static_cast<WORD>(kDdmHeaderFooterContent + k)));
      s.headerFooterOn = 1;
    }
  }
  // The swap applies only to a booklet with one logical page per side, and only when a slot is in
  // use.
  if (s.headerFooterOn && Queried(pdev, kDdmPageLayout) == 2 && Queried(pdev, kDdmNupCount) == 1)
    s.headerFooterSwapBooklet = KeywordOn(pdev, "*CapSupport_SWITCH_BOOKLET_HEADERFOOTER:") ? 1 : 0;

  s.ddm383On = Queried(pdev, kDdmEdgeToEdge) == 1 ? 1 : 0;
  s.ddm387On = Queried(pdev, kDdmOwnMargins) == 1 ? 1 : 0;
  s.ddm326Value = static_cast<WORD>(Queried(pdev, kDdmStapleEdge, kDdmUInt16));
  s.ddm344Value = static_cast<WORD>(Queried(pdev, kDdmPunchEdge, kDdmUInt16));
  s.copies = static_cast<WORD>(Queried(pdev, kDdmCopies, kDdmInt16));

  s.collateRequested = Queried(pdev, kDdmCollate, kDdmInt16) == 1 ? 1 : 0;
  // Needs copies and collateRequested from the lines above. A single copy has nothing to collate,
  // so it never makes the driver repeat the job.
  s.driverCollate = s.copies != 1 && s.collateRequested && IsDdmPairEnabled(pdev, pdev, pdev->JobBlock) == 2 ? 1 : 0;
  s.reverseOrder = Queried(pdev, kDdmReverseOrder);
  s.manualDuplex =
      s.duplexMode == 2 && OptionIs(pdev, "pfsst_ManualDuplex", "True") && Plain(pdev, kDdmManualDuplex) != 0 ? 1 : 0;
  // jobDataValue1 is not derived here: CopyJobDataBlobs fills it, so that copy must run first or
  // the job is not stored for its job data.
  s.storeForJobData = Queried(pdev, kDdmStoreForJobData, kDdmInt16) != 0 && s.jobDataValue1 != 0 ? 1 : 0;
  // Combines the four decisions above, each of which needs the pages kept until the end, so it
  // must come after all of them. PrepareJobOutput may still raise it afterwards.
  s.storeWholeJob = s.driverCollate || s.reverseOrder || s.storeForJobData || s.manualDuplex ? 1 : 0;
  s.tonerSaveOn = Queried(pdev, kDdmTonerSave) == 1 ? 1 : 0;
  // The first setting switches slip sheets as a whole, and the second is read only when they are
  // on: non-zero gives copies (2), zero gives empty sheets (1).
  s.slipSheetMode = Queried(pdev, kDdmSlipSheets) == 0 ? 0 : Queried(pdev, kDdmSlipSheetCopies, kDdmUInt8) != 0 ? 2 : 1;

  s.ddm5149On = Queried(pdev, kDdmInformOrientation, kDdmUInt8) == 1 && !s.noJobFraming ? 1 : 0;
  s.ddm29253On = Queried(pdev, kDdmDdm29253) != 0 ? 1 : 0;
  s.jobType = JobTypeOf(pdev);
  // This flag and deferJobHeader are only raised here, never cleared, so a 1 from an earlier
  // derivation stays.
  if (KeywordOn(pdev, "*CapSupport_PCL_NEWSECTION_COMMAND:")) s.pclNewSectionCommand = 1;
  if (s.comboBookletFinishing || s.storeForJobData) s.deferJobHeader = 1;

  char method[16] = {};
  // The codes do not follow the type numbers: Type2 gives 3 and Type3 gives 2. Any other text, or
  // a feature without an option, leaves the field as it was.
  if (GetFeatureOption(pdev->Owner, "TransparentProcessMethod", sizeof method, method)) {
    if (std::strcmp(method, "Type1") == 0) s.transparencyMethod = 1;
    if (std::strcmp(method, "Type2") == 0) s.transparencyMethod = 3;
    if (std::strcmp(method, "Type3") == 0) s.transparencyMethod = 2;
    if (std::strcmp(method, "Type4") == 0) s.transparencyMethod = 0;
  }
  s.trayPaperOn = 1;
  s.jobInfoCommentOn = 1;
  return 0;
}

int DeriveLayoutSettings(PageLayoutState* layoutState, RenderPdev* pdev, const JobSettings& s) {
  if (!layoutState || !pdev) return -1;
  PageLayoutState& l = *layoutState;
  // These come from the job settings, so DeriveJobSettings has to run before this function.
  const bool posterOrBooklet = s.poster || s.booklet;
  const bool toMailBox = s.jobType == kJobTypeSaveToMailBox;

  const int32_t rotation = Queried(pdev, kDdmRotation, kDdmUInt8);
  if (rotation < 0 || rotation > 3) return -1;
  l.rotationCode = static_cast<BYTE>(rotation);
  // The codes cross over: sides 2 gives binding 2 and sides 3 gives binding 1. The value is
  // checked even for jobs whose binding is dropped just below, so a bad setting still fails.
  switch (Plain(pdev, kDdmSides, kDdmInt16)) {
    case 1: l.duplexBinding = 0; break;
    case 2: l.duplexBinding = 2; break;
    case 3: l.duplexBinding = 1; break;
    default: return -1;
  }
  if (posterOrBooklet || toMailBox) l.duplexBinding = 0;
  // Nine setting values fold into five edge codes, with several positions sharing one edge: 2 and
  // 7 both become 2.
  switch (Plain(pdev, kDdmEdge)) {
    case 0: l.edgeCode = 0; break;
    case 1: case 3: l.edgeCode = 1; break;
    case 2: case 7: l.edgeCode = 2; break;
    case 5: case 6: l.edgeCode = 3; break;
    case 4: case 8: l.edgeCode = 4; break;
    default: return -1;
  }
  // Posters and booklets lose the edge outright, a mailbox job only when the device has this
  // keyword. The distances below depend on the code, so it must be cleared before they are read.
  if (posterOrBooklet || (toMailBox && KeywordOn(pdev, "*CapSupport_CONST_BOXPRINT:"))) l.edgeCode = 0;
  l.edgeDistance1 = l.edgeCode ? static_cast<WORD>(Plain(pdev, kDdmEdgeDistance1)) : 0;
  l.edgeDistance2 = l.edgeCode ? static_cast<WORD>(Plain(pdev, kDdmEdgeDistance2)) : 0;

  const int32_t offsetMode = Queried(pdev, kDdmImageOffsetMode, kDdmUInt8);
  // Unknown modes and a missing value become 0 instead of failing. Mode 2 is kept, but only mode 1
  // reads the offsets; otherwise they are 0.
  l.imageOffsetMode = offsetMode == 1 || offsetMode == 2 ? offsetMode : 0;
  l.imageOffsetX = l.imageOffsetMode == 1 ? static_cast<int16_t>(Plain(pdev, kDdmImageOffsetX, kDdmInt16)) : 0;
  l.imageOffsetY = l.imageOffsetMode == 1 ? static_cast<int16_t>(Plain(pdev, kDdmImageOffsetY, kDdmInt16)) : 0;
  l.ddm387On = s.ddm387On;
  l.xyScaleOn = 0;
  // The scale counts in hundredths of a per cent, so 10000 is full size and the limits 2500 and
  // 40000 below match the zoom's 25 and 400.
  l.scaleX = l.scaleY = 10000;

  l.zoomOn = Plain(pdev, kDdmZoomOn) != 0 ? 1 : 0;
  // With zoom off the stored percentage is not read at all, so a leftover value out of range
  // cannot fail the job.
  const int32_t zoom = l.zoomOn ? Plain(pdev, kDdmZoomPercent) : 100;
  if (zoom < 25 || zoom > 400) return -1;
  l.zoomPercent = static_cast<WORD>(zoom);
  if (l.scaleX < 2500 || l.scaleX > 40000 || l.scaleY < 2500 || l.scaleY > 40000) return -1;

  l.ddm1283Flag = Plain(pdev, kDdmScaleFlag) != 0 ? 1 : 0;
  const int32_t sizeMode = Plain(pdev, kDdmOutputSizeMode);
  if (sizeMode < 0 || sizeMode > 6) return -1;
  l.outputSizeMode = sizeMode;
  const int32_t nup = Plain(pdev, kDdmNupCount);
  if (!IsNupCount(nup)) return -1;
  l.nupCount = static_cast<WORD>(nup);
  NupGrid(l.nupCount, &l.nupColumns, &l.nupRows);
  int32_t base = Plain(pdev, kDdmNupBaseOrientation);
  // A base orientation of 0 means none of its own, and the job's orientation is taken; either way
  // the result must be 1 (portrait) or 2 (landscape).
  if (base == 0) base = Plain(pdev, kDdmOrientation, kDdmInt16);
  if (base != 1 && base != 2) return -1;
  l.nupBaseLandscape = base == 2 ? 1 : 0;
  l.nupSheetRotated = l.nupCount == 2 || l.nupCount == 8 || l.nupCount == 32 ? 1 : 0;
  // A rotated sheet flips the base orientation: portrait 2-up gives 0 ^ 1 = 1, a landscape sheet,
  // while portrait 4-up gives 0 ^ 0 = 0 and stays portrait.
  l.nupLandscape = l.nupBaseLandscape ^ l.nupSheetRotated;
  const int32_t order = Queried(pdev, kDdmNupOrder);
  l.nupOrder = order >= 1 && order <= 4 ? order : 0;

  // A poster spreads one logical page over several sheets, so it overrides N-up. This comes before
  // the N-up test below, so that a poster keeps its zoom even when the N-up setting holds another
  // count.
  if (s.poster) {
    l.outputSizeMode = 0;
    l.nupCount = 1;
    l.nupSheetRotated = 0;
  }
  // N-up sets the size of its pages by the grid, so a zoom of the user's is put back to 100 per
  // cent.
  if (l.nupCount != 1) {
    l.zoomOn = 0;
    l.zoomPercent = 100;
    l.xyScaleOn = 0;
    l.scaleX = l.scaleY = 10000;
  }
  // An explicit zoom or scale wins over this flag, tested only after N-up has had its chance to
  // cancel the zoom.
  if (l.zoomOn || l.xyScaleOn) l.ddm1283Flag = 0;

  if (s.poster) {
    if (s.posterColumns < 1 || s.posterColumns > 4 || s.posterRows < 1 || s.posterRows > 4) return -1;
    l.posterColumns = static_cast<int16_t>(s.posterColumns);
    l.posterRows = static_cast<int16_t>(s.posterRows);
    l.nupOrder = 0;
  } else {
    l.posterColumns = l.posterRows = 1;
  }

  // Cleared before the early return, so a job that is no booklet carries no binding, gutter or
  // creep from an earlier derivation.
  l.bookletBinding = l.bookletNup = l.gutterOn = l.creepMarginOn = l.creepOn = 0;
  l.gutterWidth = l.creepSize = l.creepMargin = 0;
  if (!s.booklet) return 0;

  l.gutterOn = Plain(pdev, kDdmGutterOn) != 0 ? 1 : 0;
  if (l.gutterOn) {
    l.gutterWidth = static_cast<WORD>(Plain(pdev, kDdmGutterWidth));
    l.creepMarginOn = Plain(pdev, kDdmCreepMarginOn) != 0 ? 1 : 0;
  }
  switch (Plain(pdev, kDdmBookletBinding)) {
    // The setting is shifted up by one, which leaves 0 to mean no booklet binding;
    // ComputeDirectionCode tests for 1 and 2.
    case 0: l.bookletBinding = 1; break;
    case 1: l.bookletBinding = 2; break;
    default: return -1;
  }
  l.bookletNup = l.nupCount > 1 ? 1 : 0;
  l.creepOn = Plain(pdev, kDdmCreepOn) != 0 ? 1 : 0;
  if (!l.creepOn) return 0;

  // Read again because the gutter branch above sets it only when the gutter is on, and creep can
  // be on without a gutter.
  l.creepMarginOn = Plain(pdev, kDdmCreepMarginOn) != 0 ? 1 : 0;
  const char* feature = "NormalPaperCreepSize";
  int32_t creep = 0;
  // The weight class picks the setting and the feature whose limits apply, and the two must match.
  // An unknown class keeps a creep of 0 with the normal paper's limits, so the clamp below may
  // still raise it to the lowest allowed.
  switch (Plain(pdev, kDdmPaperWeightClass, kDdmUInt8)) {
    case 0: creep = Plain(pdev, kDdmNormalCreepSize); break;
    case 1:
      creep = Plain(pdev, kDdmThickCreepSize);
      feature = "ThickPaperCreepSize";
      break;
    case 2:
      creep = Plain(pdev, kDdmCreepSize);
      feature = "CreepSize";
      break;
    default: break;
  }
  int32_t lowest = 0, highest = 0;
  // Without a known range the value is taken as set. With limits of 10 and 50, for example, a
  // creep of 5 becomes 10 and one of 80 becomes 50.
  if (GetFeatureValueRange(pdev->Owner, feature, &lowest, &highest)) {
    if (creep < lowest) creep = lowest;
    if (creep > highest) creep = highest;
  }
  l.creepSize = static_cast<WORD>(creep < 0 ? 0 : creep > kMostCreepPerSheet ? kMostCreepPerSheet : creep);

  if (l.creepMarginOn) {
    const int32_t margin = Plain(pdev, kDdmCreepMargin);
    // Unlike the creep size, a margin out of range is refused and not clamped; when the range is
    // unknown it is accepted as it is.
    if (GetFeatureValueRange(pdev->Owner, "CreepMarginSize", &lowest, &highest) &&
        (margin < lowest || margin > highest))
      return -1;
    l.creepMargin = static_cast<WORD>(margin);
  }
  return 0;
}

int PrepareJobOutput(RenderPdev* pdev) {
  if (!pdev) return -1;
  int result = 0;
  // Results are joined with OR so that a failure sticks while later steps still run: 0 | -1 is -1,
  // and a following 0 cannot clear it.
  result |= ApplyAppEscapeOverrides(pdev, &pdev->JobState.AppEscape);
  Kppf::CJobInfoTable* info = JobInfoOf(pdev);
  if (!info || !SetJobInfoFromRecord(*info, kJobAttributeRecordSize, pdev->JobState.Attributes.bytes)) result = -1;

  const DWORD protocol = GetProtocolVersion(pdev);
  // Must precede the derivation, which looks at jobDataValue1, and the test of jobData8198 just
  // below.
  CopyJobDataBlobs(pdev);
  RenderEscapeBlobs& blobs = pdev->JobResources.EscapeBlobs;
  if (blobs.jobData8198.data) {
    // The job stored for its job data: the derivation sees the setting on,
    // and the setting is given back whatever the derivation gave.
    const int32_t kept = GetDdmInt(pdev, kDdmStoreForJobData);
    const int32_t on = 1;
    SetDdmValue(kDdmStoreForJobData, pdev, &on);
    result |= DeriveJobSettings(&pdev->JobSettings, pdev, protocol);
    SetDdmValue(kDdmStoreForJobData, pdev, &kept);
  } else {
    result |= DeriveJobSettings(&pdev->JobSettings, pdev, protocol);
  }
  // Has to follow the derivation, which writes storeWholeJob anew and would undo it.
  if (blobs.storeWholeJob.data) pdev->JobSettings.storeWholeJob = 1;

  PageLayoutState& layout = pdev->PageLayout;
  const int16_t resolution = GetDdmShort(pdev, kDdmResolution);
  // A resolution that is zero or negative, such as one not set, falls back to 600 in both
  // directions.
  layout.resolutionX = layout.resolutionY = resolution > 0 ? resolution : 600;
  result |= ReadFormPaper(pdev, &layout.formPaper, &layout.landscape, &pdev->JobPage.customPaperPage);
  result |= ReadMediaPaper(pdev, &layout.mediaPaper);
  result |= ChoosePaperSource(pdev, &layout.paperSource);
  // Runs after DeriveJobSettings because the poster, booklet and mailbox decisions shape the
  // layout.
  result |= DeriveLayoutSettings(&layout, pdev, pdev->JobSettings);

  JobPageFlags& job = pdev->JobPage;
  job.sheetIndex = 0;
  job.physicalPageIndex = job.logicalPageCount = job.slotIndex = job.sideIndex = 0;
  job.storedFirstPage = job.storedPageCount = 0;
  job.pageNumber = 1;
  job.watermarkOverlay = job.overlayClipActive = job.headerFooterOverlay = 0;
  job.trayPaperFound = 0;
  job.trayPaperValue = 0;
  job.sheetDuplexCode = 0;
  job.borderDrawing = 0;
  job.logicalCountValid = 1;
  // Called with the job start flag on, the one case in which a booklet or N-up job gets its code;
  // page starts keep what is set here.
  ComputeDirectionCode(pdev->JobSettings, layout, &job.directionCode, true);
  // The job's colour conversion; a profile the user would not print
  // without fails the preparation.
  if (!pdev->JobResources.Color &&
      OpenColorEngine(&pdev->JobResources.Color, pdev, reinterpret_cast<const DEVMODEW*>(pdev->Devmode.bytes),
                      pdev->Output ? pdev->Output->instance : nullptr, pdev->Printer) != 0)
    result = -1;
  return result;
}

int ComputeDirectionCode(const JobSettings& s, const PageLayoutState& l, int32_t* code, bool jobStart) {
  if (!code) return 0;
  // 1 portrait 0 degrees, 3 landscape (90 degrees); 0 for anything else.
  auto plain = [](int32_t landscape) { return landscape == 0 ? 1 : landscape == 1 ? 3 : 0; };
  if (s.booklet) {
    if (!jobStart) return 0;
    // When the booklet also holds several pages per side, the orientation of the N-up grid counts
    // and not that of the single page.
    const int32_t landscape = l.bookletNup ? l.nupLandscape : l.landscape;
    if (l.bookletBinding == 1) {
      *code = landscape == 0 ? 3 : landscape == 1 ? 2 : 0;
    } else if (l.bookletBinding == 2) {
      *code = landscape == 0 ? 4 : landscape == 1 ? 1 : 0;
    } else {
      *code = 0;
    }
    return 0;
  }
  if (l.nupCount > 1) {
    // The sheet direction of an N-up job is fixed for the whole job, so a logical page of another
    // orientation does not turn it.
    if (jobStart) *code = plain(l.nupLandscape);
    return 0;
  }
  if (s.poster && l.posterColumns == 2 && l.posterRows == 1) {
    *code = l.landscape == 0 ? 3 : l.landscape == 1 ? 1 : 0;
    return 0;
  }
  *code = plain(l.landscape);
  return 0;
}

int PreparePhysicalPageState(RenderPdev* pdev) {
  if (!pdev) return -1;
  JobPageFlags& job = pdev->JobPage;
  const AppEscapeState& app = pdev->JobState.AppEscape;
  if (app.colourOverrideOn) {
    // Checked before anything is written, so a refused override leaves the page state and its
    // graphics untouched.
    if (app.colourModeOverride > 3) return -1;
    job.pageValue = app.colourModeOverride;
    job.pageValueOverridden = 1;
  } else {
    job.pageValue = pdev->JobSettings.colorMode;
  }
  ResetPageGraphics(pdev, false);
  // With the job start flag off, only jobs with one page per side and no booklet follow the page's
  // own orientation here.
  ComputeDirectionCode(pdev->JobSettings, pdev->PageLayout, &job.directionCode, false);
  return 0;
}

int DetectPageSettingChanges(RenderPdev* pdev, int* newSheet, int* autoSource, int* duplexChanged) {
  if (!pdev || !newSheet) return -1;
  *newSheet = 0;
  if (autoSource) *autoSource = 0;
  if (duplexChanged) *duplexChanged = 0;
  JobSettings& s = pdev->JobSettings;
  PageLayoutState& l = pdev->PageLayout;
  JobPageFlags& job = pdev->JobPage;
  if (s.perPagePaperSource || s.coverMode == 1) {
    WORD tray = 0;
    // A failed choice falls back to automatic selection, so the page still has a source and the
    // function still succeeds.
    if (ChoosePaperSource(pdev, &tray) != 0) tray = kTrayAutoSelect;
    if (tray != l.paperSource) {
      // The new tray is stored, so the next page is compared with this one and not with the first
      // page of the job.
      l.paperSource = tray;
      *newSheet = 1;
    }
  }
  auto differ = [](const PaperLayout& a, const PaperLayout& b) {
    return a.paperCode != b.paperCode || a.width != b.width || a.height != b.height;
  };
  if (s.perPagePaperSize && differ(l.mediaPaper, l.formPaper)) {
    // On a custom paper page the media paper is kept although it differs, but the source test
    // below still applies.
    if (!job.customPaperPage) l.mediaPaper = l.formPaper;
    // Here the cover's own tray may still be the current source. When the user's tray setting is
    // automatic, the source goes back to automatic, so that the paper change leads to a new sheet;
    // with a fixed tray the test below would not report it.
    if (s.coverMode == 1 && s.duplexMode == 2 && job.physicalPageIndex == 1 &&
        Queried(pdev, kDdmAutoTray, kDdmUInt16) == kTrayAutoSelect)
      l.paperSource = kTrayAutoSelect;
    if (l.paperSource == kTrayAutoSelect) {
      if (autoSource) *autoSource = 1;
      *newSheet = 1;
    }
  }
  if (s.manualDuplex == 1) {
    // A paper code of 0 means that no paper is recorded yet: the first page sets the reference and
    // later pages are compared with it.
    if (job.replayPaper.paperCode == 0) {
      job.replayPaper = l.mediaPaper;
    } else if (differ(l.mediaPaper, job.replayPaper)) {
      // Manual duplex cannot turn sheets of two papers: the job is sent
      // as it comes, with its header owed to the end.
      s.manualDuplex = 0;
      job.passFlags |= kPassHeaderOwed;
    }
  }
  return 0;
}

int QueryPageTrayPaper(RenderPdev* pdev) {
  if (!pdev) return 0;
  const JobSettings& s = pdev->JobSettings;
  const PageLayoutState& l = pdev->PageLayout;
  // Zeroed as a whole, so the reserved fields go out as 0. The query holds pointers into the
  // PDEV's layout and settings, and those must stay in place during the call.
  TrayPaperQuery query{};
  query.landscape = l.landscape;
  query.paper = l.mediaPaper.paperCode == kFollowPaperCode ? &l.formPaper : &l.mediaPaper;
  query.paperSource = static_cast<int16_t>(l.paperSource);
  query.ddm438Value = static_cast<int16_t>(Queried(pdev, kDdmTrayPaperRule, kDdmUInt8));
  query.nupCount = s.booklet ? 2 : l.nupCount;
  // The address of ddm326Value stands for two values, with ddm344Value read as the next WORD, so
  // the two fields must stay next to each other in JobSettings.
  query.staplePunch = &s.ddm326Value;
  return LoadTrayPaperInfo(pdev, &query);
}

}  // namespace render
