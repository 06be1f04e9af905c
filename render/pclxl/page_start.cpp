/*
 * Writes the opening operators of a PCL XL stream through the stream encoder: each attribute goes
 * out as a value followed by its id, and the operator byte that takes the attributes comes last.
 * The session part reads its settings from the PDEV and then empties the PDEV's pending record
 * into the output. The page part writes its tags as comments, then BeginPage, then updates the
 * job-information entry. Inside an operator the first failure stops the writing, while the steps
 * of a page start all run and their results are combined.
 */
#include "render/pclxl/page_start.h"

#include <cstdio>
#include <cstring>

#include "compat/memory.h"
#include "render/entry/ddm_settings.h"
#include "render/entry/render_pdev.h"
#include "render/job/job_info_comment.h"
#include "render/pclxl/output_channel.h"
#include "render/pclxl/stream_encoder.h"

namespace render {
namespace {

constexpr WORD kDdmResolutionX = 20;
constexpr WORD kDdmResolutionY = 21;
constexpr WORD kDdmErrorReport = 1336;

// Enumerated values of the session and page attributes.
constexpr BYTE kMeasureInch = 0;
constexpr BYTE kErrorReportNone = 0;
constexpr BYTE kErrorReportBackChannelAndPage = 3;
constexpr BYTE kSourceDefault = 0;
constexpr BYTE kDataOrgLowByteFirst = 1;
constexpr BYTE kOrientationPortrait = 0;
constexpr BYTE kUnitsMillimetre = 1;

int UByteAttribute(RenderPdev* pdev, BYTE value, WORD id) {
  return EmitUByteValue(pdev, value) || EmitAttributeId(pdev, id) ? -1 : 0;
}

// The pending record {uint32 length, 4 unused bytes, data}.
int WritePendingStreamData(RenderPdev* pdev) {
  // The PDEV gives up the record before the write, so it goes out at most once and is freed even
  // when the write fails. The length counts the data alone: 5 data bytes make a record of 13.
  BYTE* record = pdev->PendingStreamData;
  if (!record) return 0;
  pdev->PendingStreamData = nullptr;
  DWORD length = 0;
  std::memcpy(&length, record, sizeof length);
  const int result = WriteStreamBytes(pdev->Output, length, record + 8) < 0 ? -1 : 0;
  GlobalFree(record);
  return result;
}

}  // namespace

int EmitBeginSession(RenderPdev* pdev) {
  if (!pdev) return -1;
  const WORD x = GetDdmWord(pdev, kDdmResolutionX);
  const WORD y = GetDdmWord(pdev, kDdmResolutionY);
  // Any non-zero setting counts as on, negative ones included; the number itself is never sent.
  const BYTE report = GetDdmInt(pdev, kDdmErrorReport) != 0 ? kErrorReportBackChannelAndPage : kErrorReportNone;
  // A failure here returns before the pending record is touched, so the PDEV still holds it.
  if (EmitUInt16XY(pdev, x, y) || EmitAttributeId(pdev, kAttrUnitsPerMeasure) ||
      UByteAttribute(pdev, kMeasureInch, kAttrMeasure) || UByteAttribute(pdev, report, kAttrErrorReport) ||
      EmitByte(pdev, kOpBeginSession))
    return -1;
  // A failure from here on is only remembered: the pending record is still taken and freed, and
  // OR-ing 0 into -1 leaves -1.
  int result = UByteAttribute(pdev, kSourceDefault, kAttrSourceType) ||
                       UByteAttribute(pdev, kDataOrgLowByteFirst, kAttrDataOrg) || EmitByte(pdev, kOpOpenDataSource)
                   ? -1
                   : 0;
  result |= WritePendingStreamData(pdev);
  return result;
}

int EmitBeginPage(RenderPdev* pdev, int mediaSource, int mediaSize, float customWidth, float customHeight) {
  if (UByteAttribute(pdev, kOrientationPortrait, kAttrOrientation)) return -1;
  if (mediaSource >= 0 && UByteAttribute(pdev, static_cast<BYTE>(mediaSource), kAttrMediaSource)) return -1;
  // The custom codes have to be caught before the cast to BYTE below, which would cut 0xFFFF down
  // to 0xFF and send it as an ordinary size code.
  if (mediaSize < 0 || mediaSize == kMediaSizeCustomBeginPage) {
    if (EmitReal32XY(pdev, customWidth, customHeight) || EmitAttributeId(pdev, kAttrCustomMediaSize) ||
        UByteAttribute(pdev, kUnitsMillimetre, kAttrCustomMediaSizeUnits))
      return -1;
  } else if (UByteAttribute(pdev, static_cast<BYTE>(mediaSize), kAttrMediaSize)) {
    return -1;
  }
  return EmitByte(pdev, kOpBeginPage);
}

int DeviceCommandComment(RenderPdev* pdev, const char* text) { return EmitComment(pdev, text); }

int EmitPageStart(RenderPdev* pdev, BYTE colourCode, int mediaSource, int mediaSize, const float customSize[2]) {
  if (!pdev || !customSize) return -1;
  int result = 0;
  char tag[16];
  // The number of colours is masked off first: 0x32 gives kind 2 and so "KPPC=03".
  const BYTE kind = colourCode & 0x0F;
  if (kind == kPageColourMono || kind == kPageColourColour) {
    std::snprintf(tag, sizeof tag, "KPPC=%02d", kind == kPageColourMono ? 1 : 3);
    result |= DeviceCommandComment(pdev, tag);
  }
  const int32_t direction = pdev->JobPage.directionCode;
  // Limiting the direction to 1 to 4 also keeps the text at seven characters, well within the
  // buffer.
  std::snprintf(tag, sizeof tag, "KPDD=%02d", direction >= 1 && direction <= 4 ? direction : 0);
  result |= DeviceCommandComment(pdev, tag);
  const bool custom = mediaSize == kMediaSizeCustom;
  // The custom code is translated here only; EmitBeginPage given kMediaSizeCustom directly would
  // write it as a plain media size.
  result |= EmitBeginPage(pdev, mediaSource, custom ? kMediaSizeCustomBeginPage : mediaSize, customSize[0],
                          customSize[1]);
  result |= UpdateJobInfoPageEntry(pdev, custom ? 1 : 0);
  return result;
}

}  // namespace render
