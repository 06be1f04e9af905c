// The PostScript watermark code that the PostScript job object hands the
// core driver at each page, in three pieces:
//
//   end of the document set-up (17)  once per job: the procedure
//                                    DrawWatermark in globaldict, which
//                                    draws a text or time-stamp watermark
//   end of each page's set-up (102)  background watermarks, under the page
//   before each showpage (105)       foreground watermarks, over the page
//
// Which piece carries code on which page follows N-up ("MultipleUp"),
// first page only, repeat on the whole sheet, mixed paper sizes, fitting to
// another paper and booklets. The drawing itself comes from
// CWMJobGenerator, which runs the watermark painter through the drawing
// layer's PostScript driver: the watermark's text reaches the job only as
// glyph outlines, never as a PostScript string. Every line ends in CR LF.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "compat/devmode.h"
#include "compat/win_types.h"
#include "compat/windows.h"

namespace Kppf {
class CDeviceModelMgr;
class GDIInfo;
class IDeviceModelMgr;
}  // namespace Kppf

namespace sheetui {

// Makes the PostScript drawing of the job's watermark for one page. Made by
// the job object per page; the screen's resolution (its GDIInfo) is read
// when it is made, and the painter lays the watermark out in its pixels.
// `TSettingsMgr` is the settings manager class that Generate accepts.
template <class TSettingsMgr>
class CWMJobGeneratorT {
 public:
  CWMJobGeneratorT();
  CWMJobGeneratorT(const CWMJobGeneratorT&) = delete;
  CWMJobGeneratorT& operator=(const CWMJobGeneratorT&) = delete;
  virtual ~CWMJobGeneratorT();

  // The watermark of `settings` (which must be a TSettingsMgr) drawn on a
  // page of `paper` with the imageable area `area` (micrometres), on a
  // memory DC made compatible with a DC of `printer` (its own name and
  // default DEVMODE), through the drawing layer's driver for `devmode`: the
  // text that driver wrote. Empty when the settings are of another class,
  // the printer is null, a DC cannot be made or nothing was drawn. Every DC,
  // drawing object and buffer it makes is freed before it answers.
  std::string Generate(Kppf::IDeviceModelMgr* settings, SIZE paper, const RECT& area, HANDLE printer,
                       const DEVMODEW* devmode) const;

  const Kppf::GDIInfo& screen() const { return *m_screen; }

 private:
  std::unique_ptr<Kppf::GDIInfo> m_screen;
};

using CWMJobGenerator = CWMJobGeneratorT<Kppf::CDeviceModelMgr>;
extern template class CWMJobGeneratorT<Kppf::CDeviceModelMgr>;

// What the code of one page is made from; the job object fills it.
struct PSWatermarkPageInfo {
  CWMJobGenerator* generator = nullptr;
  int32_t pagesPerSheet = 1;  // GetPagesPerSheet
  int32_t resolution = 0;     // dmPrintQuality, sign-extended
  Kppf::IDeviceModelMgr* settings = nullptr;
  const DEVMODEW* devmode = nullptr;  // dmSize + dmDriverExtra bytes
  bool landscape = false;             // dmOrientation is 2
  int32_t paperLength = 0;            // dmPaperLength, 0.1 mm
  int32_t paperWidth = 0;             // dmPaperWidth, 0.1 mm
  // The imageable area: left, top, right, bottom edge in micrometres.
  int32_t area[4] = {};
  HANDLE printer = nullptr;
  uint16_t pageIndex = 0;  // pages started before this one
};

// The pieces of one page, appended to `text`. All three are empty for a
// resolution of 0 or below (the device-quality codes), which has no scale.
void BuildEndPageSetupPiece(const PSWatermarkPageInfo& page, std::string& text);
void BuildEndSetupPiece(const PSWatermarkPageInfo& page, std::string& text);
void BuildShowPagePiece(const PSWatermarkPageInfo& page, std::string& text);

// The blocks and bodies the pieces are made of.
// gsave, the page transform, the body by type, grestore.
void BuildWatermarkBlock(const PSWatermarkPageInfo& page, std::string& text);
// The foreground block of a page without N-up.
void BuildPlainForegroundBlock(const PSWatermarkPageInfo& page, std::string& text);
// The block of a page fitted to another paper (one page per sheet). Empty
// when the zoom is 0 or the output paper cannot be read.
void BuildFitWatermarkBlock(const PSWatermarkPageInfo& page, std::string& text);
// A call of DrawWatermark where the end of the set-up defined it, else the
// drawing after a "%%DrawWatermark" line.
void BuildTextWatermarkBody(const PSWatermarkPageInfo& page, std::string& text);
void BuildBitmapWatermarkBody(const PSWatermarkPageInfo& page, std::string& text);

// The current option of `feature`, or else its option in the page's
// DEVMODE; false when neither can be read or the option is empty.
bool ReadFeatureOption(const PSWatermarkPageInfo& page, const char* feature, std::string& option);
// ReadFeatureOption gives exactly `option` (case counts).
bool IsFeatureOption(const PSWatermarkPageInfo& page, const char* feature, const char* option);
// ReadFeatureOption gives a value other than `option`; false when it
// cannot be read.
bool IsOtherFeatureOption(const PSWatermarkPageInfo& page, const char* feature, const char* option);

// The conditions of the pieces.
bool IsBackground(const PSWatermarkPageInfo& page);  // "WatermarkOptions" "Background"
bool IsFirstOnly(const PSWatermarkPageInfo& page);   // "WatermarkFirstPageOnly" "On"
bool IsRepeatOn(const PSWatermarkPageInfo& page);    // "wmRepeatOnWholePage" "On"
bool IsRepeatOff(const PSWatermarkPageInfo& page);   // "wmRepeatOnWholePage" "Off"
bool IsMixed(const PSWatermarkPageInfo& page);       // "EnableMixSizePrint" "True"

// The pages per sheet of the current "MultipleUp": "2Up" 2, "4Up" 4, "6Up"
// 6, "9Up" 9, "16Up" 16; any other value, or none, 1.
int32_t GetPagesPerSheet(Kppf::IDeviceModelMgr& settings);

}  // namespace sheetui
