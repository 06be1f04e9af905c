// The pieces of PostScript watermark code that the PostScript job object
// hands the core driver at each page: the end of the document set-up, the
// end of each page's set-up and before each showpage. The generator makes
// no code yet: every piece is empty (a test may give texts of its own
// through SetPostScriptPieceSource to see where they land).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "compat/devmode.h"
#include "compat/win_types.h"

namespace Kppf {
class IDeviceModelMgr;
}

namespace sheetui {

class CWMJobGenerator;

// What the code of one page is made from.
struct PSWatermarkPageInfo {
  CWMJobGenerator* generator = nullptr;
  int32_t pagesPerSheet = 1;
  int32_t resolution = 0;  // dmPrintQuality
  Kppf::IDeviceModelMgr* settings = nullptr;
  const DEVMODEW* devmode = nullptr;
  bool landscape = false;
  int32_t paperLength = 0;  // dmPaperLength
  int32_t paperWidth = 0;   // dmPaperWidth
  // The imageable area: left, top, right, bottom edge in micrometres.
  int32_t area[4] = {};
  HANDLE printer = nullptr;
  uint16_t pageIndex = 0;
};

class CWMJobGenerator {
 public:
  CWMJobGenerator() = default;
  CWMJobGenerator(const CWMJobGenerator&) = delete;
  CWMJobGenerator& operator=(const CWMJobGenerator&) = delete;
  virtual ~CWMJobGenerator() = default;
};

// The pieces of one page, appended to `text`.
void BuildEndPageSetupPiece(const PSWatermarkPageInfo& page, std::string& text);
void BuildEndSetupPiece(const PSWatermarkPageInfo& page, std::string& text);
void BuildShowPagePiece(const PSWatermarkPageInfo& page, std::string& text);

// The pages per sheet of "MultipleUp": "2Up" 2, "4Up" 4, "6Up" 6, "9Up" 9,
// "16Up" 16; any other value, or none, 1.
int32_t GetPagesPerSheet(Kppf::IDeviceModelMgr& settings);

// A test's texts for the pieces, by injection point; none by default.
using PostScriptPieceSource = std::function<std::string(uint16_t point, const PSWatermarkPageInfo& page)>;
void SetPostScriptPieceSource(PostScriptPieceSource source);

}  // namespace sheetui
