// Geometry of the options of "PaperSize" and the sizes built on it: the
// printable size of a source or output paper under the margin rules of the
// page-description languages, the margin shift, poster tiling and the zoom
// that fits one paper onto another.
//
// Every length is a signed 32-bit number of micrometres. Everything is read
// through the device-model manager, which is borrowed, never owned. Nothing
// here throws or logs; nothing is cached between calls.
//
// "ImageableArea" of a paper option comes from the manager as four texts in
// the order top, bottom, right, left, measured upwards from the lower-left
// corner of the sheet: "top" is the larger vertical value. The paper feature
// stores its rectangle measured from the upper-left corner and hands it out
// in that same order, so the "top" and "bottom" margins here are the sheet's
// lower and upper edges as seen from the paper feature. The margin-shift
// rules below are written for this convention; keep the two together.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "compat/win_types.h"

namespace Kppf {

class IDeviceModelMgr;

// The geometry of one "PaperSize" option.
class CPaperInfo {
 public:
  // The paper option of "PaperSize" that stands for the current paper.
  static constexpr char kSameAsPaperSize[] = "SameAsPaperSize";

  // A paper information of `paper` ("SameAsPaperSize" is first replaced by
  // the current "PaperSize"; when that cannot be read the name is kept and
  // the geometry below fails) with its geometry computed. Null when the
  // geometry cannot be computed (see ComputeGeometry): there is no sound
  // size to hand out, and every caller checks.
  static std::unique_ptr<CPaperInfo> Create(IDeviceModelMgr& manager, const std::string& paper);

  CPaperInfo(IDeviceModelMgr& manager, std::string paper);
  virtual ~CPaperInfo() = default;
  CPaperInfo(const CPaperInfo&) = delete;
  CPaperInfo& operator=(const CPaperInfo&) = delete;

  // Reads "PaperDimension" of the option (GetOptionAttribute of "PaperSize";
  // the first two texts as decimal numbers, width then height), then
  // "ImageableArea" (four texts, top, bottom, right, left) and sets
  //   imageable width  = right - left     left margin   = left
  //   imageable height = top - bottom     bottom margin = bottom
  //   right margin     = width - right    top margin    = height - top.
  // False when an attribute cannot be read or has too few texts, and when
  // the paper or the imageable area is not positive in both directions (a
  // zero printable width cannot be fitted or divided by). On false every
  // field is back at 0.
  bool ComputeGeometry();

  const std::string& GetPaperName() const { return m_paper; }
  int32_t GetPaperWidth() const { return m_paperWidth; }
  int32_t GetPaperHeight() const { return m_paperHeight; }
  int32_t GetImageableWidth() const { return m_imageableWidth; }
  int32_t GetImageableHeight() const { return m_imageableHeight; }
  int32_t GetLeftMargin() const { return m_leftMargin; }
  int32_t GetBottomMargin() const { return m_bottomMargin; }
  int32_t GetRightMargin() const { return m_rightMargin; }
  int32_t GetTopMargin() const { return m_topMargin; }

 private:
  void Clear();

  IDeviceModelMgr& m_manager;
  std::string m_paper;
  int32_t m_paperWidth = 0;
  int32_t m_paperHeight = 0;
  int32_t m_imageableWidth = 0;
  int32_t m_imageableHeight = 0;
  int32_t m_leftMargin = 0;
  int32_t m_bottomMargin = 0;
  int32_t m_rightMargin = 0;
  int32_t m_topMargin = 0;
};

// True when the current option of `feature` can be read and equals `option`
// byte for byte.
bool IsModelCurrentOption(IDeviceModelMgr& manager, const std::string& feature, const std::string& option);

// The printable size of `paper`, whose geometry `info` holds.
//  - "PDLKind" "PS": the option's "ImageableArea" as (right - left,
//    top - bottom); the name is taken as given ("SameAsPaperSize" is not
//    resolved). False, size unchanged, when it cannot be read.
//  - otherwise, with "Margins" "None": the whole paper (width, height).
//  - otherwise: (width - 2x, height - 2y) around the printable origin
//    (x, y): GetCustomPrintableOrigin of "*CustPrintableOriginX:" and
//    "*CustPrintableOriginY:" for a shared custom form (a name beginning
//    with "KPC"), else GetPrintableOrigin. When the origin cannot be read
//    the size is the imageable size of `info`.
// False, size unchanged, when the result is not positive in both directions.
bool GetPrintableSize(IDeviceModelMgr& manager, const std::string& paper, const CPaperInfo& info,
                      int32_t& width, int32_t& height);

// The printable origin of `paper` ("SameAsPaperSize" resolved first) from
// the option's "*PrintableOrigin:" text "(x, y)": x is the decimal number
// between the first "(" and the next ",", y the one between that "," and the
// next ")", each in 1/1200 inch and turned into micrometres (times 254,
// divided by 12, truncated). False, nothing written, when the text cannot be
// read, lacks a delimiter, holds no number (or a negative one) in either
// place, or converts beyond 32 bits.
bool GetPrintableOrigin(IDeviceModelMgr& manager, const std::string& paper, int32_t& x, int32_t& y);

// One coordinate of the printable origin of custom sizes: the text of
// `keyword` of the option "SpecifySize" of "PaperSize", a decimal number in
// 1/1200 inch, converted as above. False, nothing written, when it cannot be
// read or is not a non-negative number.
bool GetCustomPrintableOrigin(IDeviceModelMgr& manager, const std::string& keyword, int32_t& value);

// The poster layout from the current "PosterMode" ("<columns>x<rows>", a
// lower-case "x"; each number decimal, kept in 16 bits). False, nothing
// written, when the option cannot be read, has no "x" or nothing after it.
bool GetPosterTileCount(IDeviceModelMgr& manager, uint16_t& columns, uint16_t& rows);

// Printable size of the document's paper: GetPrintableSize of `paper`;
// with "ImageableAreaSetting" "On", "SpecifyMargins" "On", "PDLKind" "QWL"
// and "Margins" "Standard" it is the paper less the four margins instead.
// False when the geometry or the printable size cannot be computed.
bool GetSourcePrintSize(IDeviceModelMgr& manager, const std::string& paper, int32_t& width, int32_t& height);

// Printable size on the output paper: the imageable size, replaced by
// GetPrintableSize of the resolved name when that succeeds; then, under a
// language other than "PS" with "MarginShiftAutoFit" "On" and a
// "MarginShiftPosition" other than "NoShift", the margin shift
// ("MarginShiftSide1" times 100) narrows the extent across the margin that
// must hold it when that margin is smaller:
//   "Landscape_Left", "Portrait_Bottom"   bottom  height = H - top - shift
//   "Landscape_Right", "Portrait_Top"     top     height = H - bottom - shift
//   "Portrait_Left", "Landscape_Top"      left    width  = W - right - shift
//   "Portrait_Right", "Landscape_Bottom"  right   width  = W - left - shift
// then, with "PageLayout" "Poster" and a tile count, 1 column by 2 rows
// turns (w, h) into (h, 2w) and any other layout multiplies w by the
// columns and h by the rows. False when the geometry cannot be computed or
// the result is not a positive 32-bit size in both directions (nothing
// written then).
bool GetOutputPrintSize(IDeviceModelMgr& manager, const std::string& paper, int32_t& width, int32_t& height);

// The zoom in percent that fits the source paper's printable size onto the
// output paper's: per axis (int)(output * 1000 / source + 5) / 10 in single
// precision, the smaller of the two. 0 when either size cannot be computed
// or an axis does not give a number that fits in 32 bits.
int32_t ComputeFitZoomPercent(IDeviceModelMgr& manager, const std::string& sourcePaper,
                              const std::string& outputPaper);

}  // namespace Kppf
