/*
 * Does the page work of the PostScript job object and reads the size word that locates the
 * plug-in's part of a DEVMODE. At each page start a pending reset is applied first, because the
 * watermark step reads the settings model and the DEVMODE it refreshes. That step has the
 * watermark's code built as text, piece by piece, and sends it to the core driver in fixed-size
 * blocks. The page counter links the steps: it numbers the blocks, selects the first page's extra
 * piece, and rises after the page's pieces are sent.
 */
#include "ui/docevents/doc_event_flavours.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "compat/winddiui.h"
#include "framework/constraints/settings_predicates.h"
#include "ui/docevents/ps_watermark_code.h"
#include "ui/docevents/render_send_data.h"

namespace sheetui {

namespace {

// A decimal integer, an optional sign first, nothing after it.
bool ParseDecimal(const std::string& text, int64_t& value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Refuses an empty text or a lone sign. Ten digits at most keep the sum far inside 64 bits, and
  // the last test then limits the magnitude to 2147483647 for either sign. `value` may be written
  // even when the result is false.
  if (i == text.size() || text.size() - i > 10) return false;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  value = negative ? -v : v;
  return v <= 0x7FFFFFFF;
}

}  // namespace

DWORD CorePrivateSizeWord(const DEVMODEW* devmode, size_t offset, DWORD least) {
  // The private part starts dmSize bytes into the record. `least` must cover the word: for
  // PostScript, 117 bytes include bytes 114 and 115.
  if (!devmode || devmode->dmDriverExtra < least) return 0;
  WORD size = 0;
  std::memcpy(&size, reinterpret_cast<const BYTE*>(devmode) + devmode->dmSize + offset, sizeof size);
  return size;
}

// --- PostScript ---------------------------------------------------------------

CDocEventPS::~CDocEventPS() = default;

DWORD CDocEventPS::GetCorePrivateSize(const DEVMODEW* devmode) { return CorePrivateSizeWord(devmode, 114, 117); }

void CDocEventPS::FindPluginDevmode() { section_ = SectionBehind(GetCorePrivateSize(devmode())); }

int32_t CDocEventPS::GetDevmodeSelector() { return kRenderStatePsDevmode; }

int CDocEventPS::OnStartPage(ULONG, PVOID, ULONG, PVOID) {
  if (resetPending_) {
    FetchRenderDevmode(0);
    PrepareModel();
    resetPending_ = false;
  }
  SetUpDocument();
  SendPostScriptWatermark();
  ++pages_;
  return DOCUMENTEVENT_SUCCESS;
}

bool CDocEventPS::GetImageableArea(int32_t area[4]) {
  const DEVMODEW* dm = devmode();
  if (!dm) return false;
  try {
    std::string paper;
    if (model_.GetCurrentOption("PaperSize", paper) != S_OK || paper.empty()) return false;
    std::vector<std::string> values;
    if (model_.GetOptionAttribute("PaperSize", paper, "ImageableArea", values) != S_OK || values.size() < 4)
      return false;
    // Parsed into a local array first, so a bad value leaves the caller's `area` untouched.
    int32_t read[4] = {};
    for (int i = 0; i < 4; ++i) {
      int64_t v = 0;
      if (!ParseDecimal(values[static_cast<size_t>(i)], v)) return false;
      read[i] = static_cast<int32_t>(v);
    }
    // Values 1, 2, 3, 4 become the area 4, 2, 3, 1.
    area[0] = read[3];
    area[1] = read[1];
    area[2] = read[2];
    area[3] = read[0];
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void CDocEventPS::SendPostScriptWatermark() {
  bool selected = false;
  try {
    selected = Kppf::IsWatermarkSelected(model_);
  } catch (const std::exception&) {
    selected = false;
  }
  if (!selected) return;
  int32_t area[4] = {};
  if (!GetImageableArea(area)) return;
  // Not null here: GetImageableArea above fails without a DEVMODE.
  const DEVMODEW* dm = devmode();
  CWMJobGenerator generator;
  PSWatermarkPageInfo page;
  page.generator = &generator;
  page.pagesPerSheet = GetPagesPerSheet(model_);
  page.resolution = dm->dmPrintQuality;
  page.settings = &model_;
  page.devmode = dm;
  page.landscape = dm->dmOrientation == 2;
  // DEVMODE paper sizes are in tenths of a millimetre, whereas `area` is in micrometres.
  page.paperLength = dm->dmPaperLength;
  page.paperWidth = dm->dmPaperWidth;
  std::copy(area, area + 4, page.area);
  page.printer = printer_;
  page.pageIndex = pages_;
  std::string text;
  BuildEndPageSetupPiece(page, text);
  SendWatermarkPiece(PSINJECT_ENDPAGESETUP, text, pages_);
  if (pages_ == 0) {
    text.clear();
    BuildEndSetupPiece(page, text);
    SendWatermarkPiece(PSINJECT_ENDSETUP, text, pages_);
  }
  text.clear();
  BuildShowPagePiece(page, text);
  SendWatermarkPiece(PSINJECT_SHOWPAGE, text, pages_);
}

void CDocEventPS::SendWatermarkPiece(uint16_t point, const std::string& text, uint16_t page) {
  if (!chunk_) chunk_ = std::make_unique<BYTE[]>(kPSWatermarkChunkSize);
  const size_t length = text.size();
  // A text of 65,535 bytes gives one full block and no rest, and ends at the return below; 65,536
  // bytes need a second block holding one byte. An empty text still sends one block.
  const size_t full = length / kPSWatermarkChunkText;
  const size_t rest = length % kPSWatermarkChunkText;
  const auto send = [&](size_t index, size_t offset, size_t bytes) {
    BYTE* block = chunk_.get();
    // The buffer is reused, so clearing it removes the previous block's text and leaves at least
    // one zero byte after the new text.
    std::memset(block, 0, kPSWatermarkChunkSize);
    const uint32_t continuation = index == 0 ? 0 : 1;
    PSINJECTDATA head{kPSWatermarkChunkData, point, page};
    std::memcpy(block, &continuation, 4);
    std::memcpy(block + 4, &head, sizeof head);
    if (bytes) std::memcpy(block + 12, text.data() + offset, bytes);
    Escape(kEscPostScriptWatermark, kPSWatermarkChunkSize, block, 0, nullptr);
  };
  for (size_t i = 0; i < full; ++i) send(i, i * kPSWatermarkChunkText, kPSWatermarkChunkText);
  if (length != 0 && rest == 0) return;
  send(full, full * kPSWatermarkChunkText, rest);
}

}  // namespace sheetui
