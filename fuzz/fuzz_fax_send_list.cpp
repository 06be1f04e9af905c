// kp-fuzz-link: renderhook_core
// Any bytes as a fax send list, handed over as escape 0x5024 does it or
// kept in the printer data of the job's printer, then every destination
// record read from it and laid out as the destination page's texts:
//   byte 0 bit 0 clear  the rest is the escape's bytes;
//   byte 0 bit 0 set    the rest is stored as the printer data's pieces of
//                       768 bytes, its size "FaxSendListSize" the rest's
//                       length or, with bit 1, the 32-bit value of bytes 1-4
//                       (the pieces then from byte 5).
// A list is held only with its whole header and its signature, as the very
// bytes given; a destination record is read only when the header counts it
// and the list holds its whole entry, and its texts end inside their fields;
// the laid-out items stay within their list, each text ended. Nothing is
// read outside the list (the sanitizers).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "compat/memory.h"
#include "compat/spooler.h"
#include "compat/testing/spooler.h"
#include "fuzz/fuzz_render_pdev.h"
#include "fuzz/fuzz_support.h"
#include "render/entry/render_pdev.h"
#include "render/job/fax_job.h"
#include "render/pclxl/fax_text_records.h"

namespace {

using kpfuzz::Check;

constexpr size_t kPieceBytes = 768;
constexpr size_t kMostDestinations = 12;

struct Holder : kpfuzz::RenderPdevOfItsOwn {
  Holder()
      : kpfuzz::RenderPdevOfItsOwn("fax-send-list",
                                   {{376, 1}, {377, 1}, {379, 0}, {380, 3}, {381, 0}, {1800, 0}}) {
    pdev.JobControl.DirectFax = 1;
    compat::System& s = compat::System::Current();
    compat::SpoolerDriver driver;
    driver.name = u"Fuzz Fax Driver";
    Check(s.spooler().AddDriver(driver));
    compat::SpoolerPrinter added;
    added.name = u"Fax";
    added.driverName = driver.name;
    added.attributes = PRINTER_ATTRIBUTE_LOCAL;
    Check(s.spooler().AddPrinter(added));
    std::u16string name = u"Fax";
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    Check(OpenPrinterW(name.data(), &printer, &defaults) == TRUE);
  }
  void SetValue(const std::u16string& name, const BYTE* bytes, DWORD size) {
    std::u16string n = name;
    Check(SetPrinterDataW(printer, n.data(), REG_BINARY, const_cast<BYTE*>(bytes), size) == ERROR_SUCCESS);
  }
  HANDLE printer = nullptr;
  size_t pieces = 0;  // stored by the last input
};

std::u16string PieceName(size_t n) {
  const std::string digits = std::to_string(n);
  return u"FaxSendList" + std::u16string(digits.begin(), digits.end());
}

WORD Le16(const BYTE* p) { return static_cast<WORD>(p[0] | p[1] << 8); }

// Texts of the record end with a NUL inside their fields.
bool TextEnds(const BYTE* field, size_t bytes) {
  for (size_t i = 0; i + 1 < bytes; i += 2)
    if (Le16(field + i) == 0) return true;
  return false;
}

void LayOut(const BYTE* record, const BYTE* list, DWORD size) {
  // The DDM block from the list's own first bytes, for varied variants,
  // suppression and texts.
  BYTE block[render::kFaxDdmBlockBytes] = {};
  std::memcpy(block, list, std::min<size_t>(sizeof block, size));
  render::FaxValueBlock values{};
  std::memcpy(&values, list + 16, std::min<size_t>(sizeof values, size - 16));
  render::FaxTextItem* items = nullptr;
  DWORD count = 0;
  Check(render::CollectFaxPageItems(record, block, &values, &items, &count) == 1);
  Check(items != nullptr && count <= render::kFaxItemCapacity);
  for (DWORD i = 0; i < count; ++i) {
    bool ended = false;
    for (size_t c = 0; c <= render::kFaxItemChars && !ended; ++c) ended = items[i].text[c] == 0;
    Check(ended);
  }
  GlobalFree(items);
  Check(render::EstimateFaxTextRecordSize(record, block, &values) >= 19);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Holder holder;
  render::RenderPdev* pdev = &holder.pdev;
  if (size < 1) return 0;
  const bool fromPrinterData = data[0] & 1;
  const uint8_t* bytes = data + 1;
  size_t length = size - 1;
  int result = 0;
  if (!fromPrinterData) {
    result = render::HandleFaxSendListEscape(pdev, static_cast<DWORD>(length), bytes);
  } else {
    DWORD declared = static_cast<DWORD>(length);
    if (data[0] & 2) {
      if (length < 4) return 0;
      std::memcpy(&declared, bytes, 4);
      bytes += 4;
      length -= 4;
    }
    for (size_t n = 1; n <= holder.pieces; ++n) {
      std::u16string name = PieceName(n);
      DeletePrinterDataW(holder.printer, name.data());
    }
    holder.pieces = 0;
    holder.SetValue(u"FaxSendListSize", reinterpret_cast<const BYTE*>(&declared), 4);
    for (size_t at = 0; at < length; at += kPieceBytes) {
      holder.SetValue(PieceName(++holder.pieces), bytes + at,
                      static_cast<DWORD>(std::min(kPieceBytes, length - at)));
    }
    pdev->Output->printer = holder.printer;
    result = render::FetchFaxSendList(pdev, 0, nullptr);
    pdev->Output->printer = nullptr;
  }

  const BYTE* list = pdev->JobResources.FaxSendList;
  const DWORD listSize = pdev->JobResources.FaxSendListSize;
  Check((result == 0) == (list != nullptr));
  if (!list) {
    Check(listSize == 0);
    return 0;
  }
  Check(listSize >= render::kFaxSendListHeaderBytes);
  for (size_t i = 0; i < std::size(render::kFaxSendListSignature); ++i)
    Check(Le16(list + 2 * i) == render::kFaxSendListSignature[i]);
  if (!fromPrinterData || listSize == length) Check(listSize == length && std::memcmp(list, bytes, length) == 0);

  const WORD count = Le16(list + render::kFaxSendListCountOffset);
  std::vector<BYTE> record(render::kFaxDestinationRecordBytes);
  for (size_t i = 0; i <= std::min<size_t>(count, kMostDestinations); ++i) {
    const int read = render::GetFaxDestination(pdev, static_cast<int>(i), record.data());
    const size_t end = render::kFaxSendListHeaderBytes + render::kFaxDestinationEntryBytes * (i + 1);
    Check((read == 0) == (i < count && end <= listSize));
    if (read != 0) continue;
    Check(std::memcmp(record.data(), list + end - render::kFaxDestinationEntryBytes,
                      render::kFaxDestinationEntryBytes) == 0);
    Check(TextEnds(record.data() + render::kFaxRecordSenderText,
                   render::kFaxRecordNoteText - render::kFaxRecordSenderText));
    Check(TextEnds(record.data() + render::kFaxRecordNoteText,
                   render::kFaxDestinationRecordBytes - render::kFaxRecordNoteText));
    LayOut(record.data(), list, listSize);
  }
  return 0;
}
