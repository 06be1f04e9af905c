// The job data the document events hand the render plug-in: the block of
// tagged items (RenderSendDataBlock) and its collector, and the private
// escapes with which the UI plug-in talks to the render plug-in on the
// application's printer DC.
//
// RenderSendDataBlock (little-endian, 32-bit fields):
//    0  int32  -2
//    4  uint32 12, the length of the next three fields
//    8  uint32 version 0x10000
//   12  uint32 item count n
//   16  uint32 item bytes: 8 n + the data lengths each rounded up to 4
//   20  n items: int32 id, uint32 length L, L bytes, 0 to 3 padding bytes
//   20 + item bytes: int32 -1, uint32 0
// Total: item bytes + 28.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "compat/win_types.h"

namespace sheetui {

// The private escapes (four characters, the first in the high byte).
inline constexpr ULONG kEscJobData = 0x4B51446A;           // "KQDj": the block
inline constexpr ULONG kEscEnableJobData = 0x4B51446C;     // "KQDl": int32 1, int32 0
inline constexpr ULONG kEscQueryRenderState = 0x4B51446D;  // "KQDm": int32 selector, int32 0
inline constexpr ULONG kEscOpenJobDataFile = 0x4B51446E;   // "KQDn": a file name with its NUL
inline constexpr ULONG kEscNetworkFormJob = 0x502B;        // int32 1

// Selectors of kEscQueryRenderState.
enum RenderStateSelector : int32_t {
  kRenderStateJobDataEnabled = 2,  // 8 bytes: 2 when the document is marked and not rendered yet
  kRenderStateUnidrvDevmode = 3,   // the DEVMODE image the render plug-in holds (Unidrv core)
  kRenderStatePsDevmode = 4,       // the same under the PostScript core
  kRenderStateFeatureOptions = 5,  // the device-option list it last received
  kRenderStateDocumentStarted = 6, // 8 bytes: 1 once it renders the document
};

// Item ids.
inline constexpr int32_t kJobDataJobInfo = 4098;
inline constexpr int32_t kJobDataFeatureOptions = 8193;
inline constexpr int32_t kJobDataCoverSheet = 8195;
inline constexpr int32_t kJobDataHeaderFooter = 8196;
inline constexpr int32_t kJobDataPageMarks = 8200;
inline constexpr int32_t kJobDataAttributes = 8201;

inline constexpr int32_t kJobDataBlockMarker = -2;
inline constexpr uint32_t kJobDataBlockHeaderLength = 12;
inline constexpr uint32_t kJobDataBlockVersion = 0x10000;
inline constexpr int32_t kJobDataBlockEndMarker = -1;
// Header (20 bytes) and end marker (8 bytes).
inline constexpr uint32_t kJobDataBlockOverhead = 28;

// The collector of one block's items, made for one send. Every buffer it
// holds is wiped before it is freed (the job information carries secrets).
class CRenderSendData {
 public:
  CRenderSendData() = default;
  CRenderSendData(const CRenderSendData&) = delete;
  CRenderSendData& operator=(const CRenderSendData&) = delete;
  virtual ~CRenderSendData();

  // Appends a copy of `length` bytes as item `id`, padded to a multiple of
  // 4: the length, or 0 when nothing was added (a length of 0, null data,
  // or a block that would outgrow 32-bit sizes).
  virtual uint32_t AddItem(int32_t id, uint32_t length, const void* data);
  // The block of the items added so far, built again only when an item was
  // added since the last call (else the same block); it stays the
  // collector's. Its size, also in `*size`; 0 when an out-parameter is
  // missing or there is no item.
  virtual uint32_t Build(uint32_t* size, const BYTE** block);

  size_t itemCount() const { return items_.size(); }

 private:
  struct Item {
    int32_t id = 0;
    uint32_t length = 0;
    uint32_t padded = 0;
    std::unique_ptr<BYTE[]> data;
  };
  void ReleaseBlock();

  uint32_t dataBytes_ = 0;  // the padded lengths
  std::unique_ptr<BYTE[]> block_;
  uint32_t blockSize_ = 0;
  std::vector<Item> items_;
  bool changed_ = false;
};

}  // namespace sheetui
