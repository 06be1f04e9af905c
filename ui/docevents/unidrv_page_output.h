// The private escapes with which the Unidrv job object talks to the render
// plug-in about the job-time watermark, header and footer, and the records
// they carry (writer's side; the render plug-in answers them in its escape
// handler). All fields are little-endian.
//
// PageOutputState (44 bytes, the answer of kEscQueryPageOutput), int32s:
//    0  watermark due: draw it now; at document end on an extra page
//    4  watermark due on this page (page end)
//    8  header/footer due
//   12  rectangle A (left, top, right, bottom; device pixels): a single
//       watermark's area and that of booklet headers and footers
//   28  rectangle B: tiled watermarks and ordinary headers and footers
#pragma once

#include <cstdint>
#include <string>

#include "compat/devmode.h"
#include "compat/win_types.h"

namespace Kppf {
class IDeviceModelMgr;
class CDeviceDescription_PlugIn;
}  // namespace Kppf

namespace sheetui {

inline constexpr ULONG kEscQueryPageOutput = 0x5001;   // int32 0 page end, 1 document end -> PageOutputState
inline constexpr ULONG kEscWatermarkBracket = 0x5003;  // int32 1 begin, 0 end
inline constexpr ULONG kEscSetHeaderFooter = 0x5007;   // the 768-byte header/footer record
inline constexpr ULONG kEscGetPageMarks = 0x5028;      // -> 12 bytes
inline constexpr ULONG kEscQueryStoredBlock = 0x502E;  // WORD 0: int32 size; WORD 1: the block
inline constexpr ULONG kEscGetAttributeBlock = 0x5034; // WORD 0: int32 size (850); WORD 1: the block
inline constexpr ULONG kEscExtraPage = 0x5044;         // int32 1 after StartPage, 0 after EndPage

// Arguments of kEscQueryPageOutput.
inline constexpr int32_t kPageOutputPageEnd = 0;
inline constexpr int32_t kPageOutputDocumentEnd = 1;

inline constexpr uint32_t kHeaderFooterRecordSize = 768;
inline constexpr uint32_t kPageMarksSize = 12;
inline constexpr uint32_t kAttributeBlockSize = 850;
// The largest stored block read back: a size above it is refused unread.
inline constexpr uint32_t kMaxStoredBlockSize = 1u << 20;

// Job-data items of the Unidrv road besides those of the base.
inline constexpr int32_t kJobDataVlkBlob = 8197;
inline constexpr int32_t kJobDataStoredBlock = 8198;
inline constexpr int32_t kJobDataVlkValue = 8199;

struct PageOutputState {
  int32_t watermarkDue = 0;
  int32_t watermarkDueOnPage = 0;
  int32_t headerFooterDue = 0;
  int32_t areaA[4] = {};
  int32_t areaB[4] = {};
};
static_assert(sizeof(PageOutputState) == 44);

struct HeaderFooterRecord {
  BYTE bytes[kHeaderFooterRecordSize] = {};
};

// The job-time header and footer state of one Unidrv job object: the
// references it reads through (copied from the job object before each use,
// which may have replaced its DEVMODE), the record sent to the render
// plug-in, and the current document's name.
struct HeaderFooterContext {
  Kppf::IDeviceModelMgr* settings = nullptr;
  Kppf::CDeviceDescription_PlugIn* description = nullptr;
  const DEVMODEW* devmode = nullptr;
  HANDLE printer = nullptr;
  HeaderFooterRecord record;
  std::u16string documentName;
};

// What the job-time watermark and the header and footer items draw
// through: the settings, the job's DEVMODE (its print quality is the
// resolution), and whether the user's watermark offsets apply (0, for
// watermarks) or not (1, for header and footer items).
struct WatermarkDrawContext {
  Kppf::IDeviceModelMgr* settings = nullptr;
  const DEVMODEW* devmode = nullptr;
  HDC dc = nullptr;
  int32_t noOffset = 0;
};

}  // namespace sheetui
