// kp-fuzz-link: renderhook_core kp_testing
// Any bytes as the "SpecialPagesSummary" value of a job whose model turns
// the special pages' job ticket on, through the record parser and the
// ticket builder, in and out of booklet mode. The model translates most
// numbers (some not, and one text of each table needs escaping), so both
// whole tickets and dropped ones are reached.
//
// Checked: the text in front of the header is left as it was or gains one
// ticket; a ticket is well-formed XML (libxml2 itself reads it), starts
// with the declaration, ends with "</qpif>" without a line end, ends every
// line with CR LF, and holds one group or value per record written: every
// record the parser gave, less the back covers booklet mode passes. A
// value that does not parse to at least one record gives no ticket.
#include <cstdint>
#include <string>
#include <vector>

#include "compat/testing/xml_oracle.h"
#include "framework/settings/special_page_records.h"
#include "fuzz/fuzz_support.h"
#include "render/job/special_pages_ticket.h"
#include "render/testing/fake_special_pages_model.h"

namespace {

using kpfuzz::Check;
using render::testing::FakeSpecialPagesModel;

// A model whose tables hold the numbers 0 to 239 of every table but the
// paper sizes (those below 200 and 256), leaving the rest untranslated.
FakeSpecialPagesModel& Model(bool booklet) {
  static FakeSpecialPagesModel* models[2] = {};
  FakeSpecialPagesModel*& model = models[booklet ? 1 : 0];
  if (model) return *model;
  model = new FakeSpecialPagesModel();
  model->current["pfsst_QPIF_SpecialPages"] = "ON";
  if (booklet) model->current["BookletFinishing"] = "Fold";
  for (int n = 0; n < 240; ++n) {
    const std::string option = "O" + std::to_string(n), number = std::to_string(n);
    const std::string text = n == 7 ? "<&\"'>" : "v" + number;
    for (const auto& [textFeature, valueFeature] :
         {std::pair{"PaperType", "SPPaperType"}, std::pair{"PaperColor", "SPPaperColor"}}) {
      model->AddOption(valueFeature, option, {{"*Value:", number}});
      model->AddOption(textFeature, option, {{"*QPIFSyntax:", n == 9 ? "a\"b" : "keyword"}, {"*QPIFValue:", text}});
    }
    for (const char* feature : {"Duplex", "CoverPrintingOptions"})
      model->AddOption(feature, option, {{"*Value:", number}, {"*QPIFSyntax:", "keyword"}, {"*QPIFValue:", text}});
    model->AddOption("SPTray8Inserter", n == 97 ? "On" : option, {{"*Value:", number}});
    model->AddOption("InsertOptions", n == 5 ? "Before" : option, {{"*Value:", number}});
    if (n < 200)
      model->AddOption("SPPaperSize", option,
                       {{"*Value:", number}, {"*QPIFSyntax:", "integer"}, {"*QPIFValue:", "(" + number + ",<" + text + ">)"}});
  }
  model->AddOption("SPPaperSize", "SpecifySize", {{"*Value:", "256"}});
  return *model;
}

void Run(const std::vector<BYTE>& value, bool booklet) {
  FakeSpecialPagesModel& model = Model(booklet);
  model.binaryValues["SpecialPagesSummary"] = value;
  const std::string before = "\x1b%-12345X";
  std::string text = before;
  Check(render::AppendSpecialPagesTicket(&model, text));
  Check(text.compare(0, before.size(), before) == 0);
  const std::string ticket = text.substr(before.size());

  Kppf::SpecialPageRecordList records;
  const int32_t count = value.size() > 4
                            ? Kppf::ParseSpecialPageRecords(records, value.data(), static_cast<uint32_t>(value.size()))
                            : 0;
  if (count == 0) Check(ticket.empty());
  if (ticket.empty()) return;

  Check(ticket.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<qpif ", 0) == 0);
  Check(ticket.size() > 9 && ticket.compare(ticket.size() - 9, 9, "\r\n</qpif>") == 0);
  for (size_t at = ticket.find('\n'); at != std::string::npos; at = ticket.find('\n', at + 1))
    Check(ticket[at - 1] == '\r');
  Check(ticket.find('\r') == ticket.find("\r\n"));

  // The records written: all but the back covers that follow a record in
  // booklet mode.
  int32_t written = 0;
  for (size_t i = 0; i < records.entries.size() && records.entries[i].type != Kppf::kSPRecordEnd; ++i) {
    ++written;
    if (booklet && i + 1 < records.entries.size() && records.entries[i + 1].type == Kppf::kSPRecordBackCover) ++i;
  }
  compat::testing::XmlOracle xml(ticket);
  Check(xml.ok());
  Check(xml.Number("count(/qpif/job-template-attributes/cover-front | /qpif/job-template-attributes/cover-back | "
                   "/qpif/job-template-attributes/insert-sheet/value | "
                   "/qpif/job-template-attributes/page-overrides/value)") == written);
  // Every element below the template has its syntax, and only that.
  Check(xml.Number("count(/qpif/job-template-attributes//*[not(@syntax)])") == 0);
  Check(xml.Number("count(/qpif/job-template-attributes//@*[name() != 'syntax'])") == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 2 * Kppf::kSpecialPagesSummarySize) return 0;
  // In a buffer of its own size, so AddressSanitizer sees a read past it.
  const std::vector<BYTE> value(data, data + size);
  Run(value, false);
  Run(value, true);
  return 0;
}
