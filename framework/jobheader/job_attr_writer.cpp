/*
 * Forms the PJL lines of the job header for the writers derived from this base, and answers their
 * common questions about settings, capabilities and job type. A run stores the PDL kind, line end
 * and page counts in the object and then calls the virtual Write, where a derived writer uses the
 * line operations. These clean the name and value and pass the result to AppendAnsiLine or
 * AppendWideLine, which choose the encoding and add the line end. A conversion that fails throws,
 * so no line is dropped silently.
 */
#include "framework/jobheader/job_attr_writer.h"

#include <vector>

#include "framework/jobheader/job_info_table.h"
#include "framework/jobheader/job_writer_reads.h"
#include "framework/manager/device_model_mgr.h"
#include "framework/platform/text_conv.h"

namespace Kppf {

// Compares exactly, including case, and leaves pdlKind untouched when nothing matches, so a caller
// can preset a default.
bool PdlKindFromOption(std::string_view option, int32_t& pdlKind) {
  static constexpr std::pair<std::string_view, int32_t> kKinds[] = {
      {"PS", kPdlKindPS}, {"PCL", kPdlKindPCL}, {"QWL", kPdlKindQWL}, {"TRNL", kPdlKindTRNL}};
  for (const auto& [name, code] : kKinds) {
    if (option == name) {
      pdlKind = code;
      return true;
    }
  }
  return false;
}

int32_t JobTypeCodeFromText(std::string_view text) {
  static constexpr std::pair<std::string_view, int32_t> kTypes[] = {
      {"NormalPrint", kJobTypeNormalPrint},   {"SecurePrint", kJobTypeSecurePrint},
      {"SamplePrint", kJobTypeSamplePrint},   {"DelayedPrint", kJobTypeDelayedPrint},
      {"Fax", kJobTypeFax},                   {"SaveToMailBox", kJobTypeSaveToMailBox},
      {"Form", kJobTypeForm},                 {"PrivateMailBox", kJobTypePrivateMailBox},
      {"PublicMailBox", kJobTypePublicMailBox}};
  for (const auto& [name, code] : kTypes) {
    if (text == name) return code;
  }
  return kJobTypeNormalPrint;
}

namespace {

template <class Char>
std::basic_string<Char> Clean(std::basic_string_view<Char> value, bool quoted) {
  std::basic_string<Char> out;
  out.reserve(value.size());
  for (Char c : value) {
    // Where char is signed, a byte such as 0x81 is negative and would pass for a control
    // character. The unsigned type keeps double-byte and UTF-8 text whole.
    const auto u = static_cast<std::make_unsigned_t<Char>>(c);
    if (u < 0x20) continue;
    if (quoted && u == '"') continue;
    out.push_back(c);
  }
  return out;
}

// A constant with static lifetime, so that PageCounts can return a reference even when no counts
// were given.
const JobPageCounts kNoPageCounts{};

// A conversion that gives nothing for a non-empty text failed.
std::string Converted(std::string converted, bool inputEmpty) {
  if (converted.empty() && !inputEmpty) throw JobHeaderLineError("job header line cannot be converted");
  return converted;
}

}  // namespace

std::string CleanPjlValue(std::string_view value, bool quoted) { return Clean<char>(value, quoted); }

std::u16string CleanPjlValueW(std::u16string_view value, bool quoted) { return Clean<char16_t>(value, quoted); }

CJobAttrWriter::CJobAttrWriter(CDeviceModelMgr* model, CJobInfoTable* jobInfo) : model_(model), jobInfo_(jobInfo) {}

CJobAttrWriter::~CJobAttrWriter() = default;

void CJobAttrWriter::Write(std::string&) {}

void CJobAttrWriter::RunWithLineEnd(std::string& out, int32_t pdlKind) {
  // Both fields must be set before Write, because the line operations read the line end from the
  // object.
  pdlKind_ = pdlKind;
  lineEnd_ = pdlKind == kPdlKindPS ? "\r\n" : "\n";
  Write(out);
}

void CJobAttrWriter::RunWithData(std::string& out, int32_t pdlKind, const JobPageCounts* pageCounts) {
  // Only the pointer is kept, so the counts must outlive the run. A later RunWithLineEnd does not
  // reset it.
  pageCounts_ = pageCounts;
  RunWithLineEnd(out, pdlKind);
}

const JobPageCounts& CJobAttrWriter::PageCounts() const { return pageCounts_ ? *pageCounts_ : kNoPageCounts; }

bool CJobAttrWriter::IsCapSupported(const char* name) const {
  if (model_ == nullptr || name == nullptr) return false;
  std::string value;
  // A failed read counts as an absent capability, so an attribute the device lacks needs no
  // special handling by callers.
  if (FAILED(model_->GetGlobalAttribute(std::string("*") + name + ":", value))) return false;
  return value == "True";
}

int32_t CJobAttrWriter::GetJobTypeCode() const {
  if (jobInfo_ == nullptr) return kJobTypeNormalPrint;
  return JobTypeCodeFromText(jobInfo_->GetString(kJobInfoJobType));
}

bool CJobAttrWriter::GetOptionOrDefault(const char* feature, std::string& out) const {
  out.clear();
  if (model_ == nullptr || feature == nullptr) return false;
  // A current option that reads successfully is final, even when it is empty; the default is tried
  // only after a failed read.
  if (SUCCEEDED(model_->GetCurrentOption(feature, out))) return true;
  // Clears again, so that nothing a failed read may have left reaches the caller.
  out.clear();
  std::vector<std::string> values;
  if (SUCCEEDED(model_->GetFeatureAttribute(feature, "DefaultOption", values)) && !values.empty()) {
    out = values.front();
    return true;
  }
  return false;
}

bool CJobAttrWriter::IsAccountingEnabled() const {
  std::string system;
  return ReadCurrentOption(model_, "AccountingSystem", system) && system != "None";
}

// Does not tell whether accounting is on: with "None" and "UseAll" it returns true. Callers that
// need both must ask IsAccountingEnabled as well.
bool CJobAttrWriter::IsBillingAccountSelected() const {
  std::string system;
  std::string selection;
  ReadCurrentOption(model_, "AccountingSystem", system);
  if (system == "UseTool") return false;
  ReadCurrentOption(model_, "AccountIDSelection", selection);
  return selection == "BillingID" || selection == "UseAll";
}

bool CJobAttrWriter::UsesSecondAccountGroup(const JobAccountRecord& record) {
  return (record.flags & JobAccountRecord::kFlagPrompt) != 0;
}

void CJobAttrWriter::AppendAnsiLine(std::string& out, const std::string& line) {
  if (IsCapSupported("CapSupport_UTF8")) {
    // The conversion finishes before anything is appended, so a throw here leaves the header text
    // as it was.
    out += Converted(AnsiToUtf8(line), line.empty());
  } else {
    out += line;
  }
  out += lineEnd_;
}

void CJobAttrWriter::AppendWideLine(std::string& out, const std::string& head, std::u16string_view value,
                                    bool quoted, const char* tail) {
  // Cleaning comes before the conversion, so a value made only of control characters counts as
  // empty and is not mistaken for a failed conversion.
  const std::u16string clean = CleanPjlValueW(value, quoted);
  if (IsCapSupported("CapSupport_UTF8")) {
    out += Converted(AnsiToUtf8(head), head.empty());
    // The head is already in the output here, so a throw leaves part of a line behind and the text
    // must then be discarded.
    out += Converted(WideToUtf8(clean), clean.empty());
  } else {
    out += head;
    out += Converted(WideToAnsi(clean), clean.empty());
  }
  // Appended without conversion, so the tail has to be ASCII; the callers pass a double quote or
  // nothing.
  out += tail;
  out += lineEnd_;
}

void CJobAttrWriter::WritePjlSet(std::string& out, std::string_view name, std::string_view value, bool quoted) {
  std::string line = "@PJL SET ";
  // The name loses double quotes even in an unquoted line, while an unquoted value keeps them.
  // Name "COPIES" with the unquoted value "2" gives "@PJL SET COPIES=2".
  line += CleanPjlValue(name, true);
  line += quoted ? "=\"" : "=";
  line += CleanPjlValue(value, quoted);
  if (quoted) line += '"';
  AppendAnsiLine(out, line);
}

void CJobAttrWriter::WritePjlSetW(std::string& out, std::string_view name, std::u16string_view value,
                                  bool quoted) {
  std::string head = "@PJL SET ";
  head += CleanPjlValue(name, true);
  head += quoted ? "=\"" : "=";
  AppendWideLine(out, head, value, quoted, quoted ? "\"" : "");
}

void CJobAttrWriter::WriteShortAttr(std::string& out, std::string_view code, std::string_view value) {
  std::string line = "@PJL SET JOBATTR=\"@";
  line += CleanPjlValue(code, true);
  line += '=';
  line += CleanPjlValue(value, true);
  line += '"';
  AppendAnsiLine(out, line);
}

void CJobAttrWriter::WriteShortAttrW(std::string& out, std::string_view code, std::u16string_view value) {
  std::string head = "@PJL SET JOBATTR=\"@";
  head += CleanPjlValue(code, true);
  head += '=';
  AppendWideLine(out, head, value, true, "\"");
}

void CJobAttrWriter::WriteJobAttr(std::string& out, std::string_view text) {
  // A text that cleaning empties writes nothing either.
  const std::string clean = CleanPjlValue(text, true);
  // Tested after cleaning, so a text of quotes alone writes nothing, whereas WriteShortAttr would
  // still write its code with an empty value.
  if (clean.empty()) return;
  std::string line = "@PJL SET JOBATTR=\"";
  line += clean;
  line += '"';
  AppendAnsiLine(out, line);
}

void CJobAttrWriter::WritePjlJobName(std::string& out, std::u16string_view name) {
  AppendWideLine(out, "@PJL SET JOBNAME=\"", name, true, "\"");
}

}  // namespace Kppf
