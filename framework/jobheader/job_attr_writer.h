// The base of the job-attribute writers of the PJL job header. A writer reads
// the settings it needs through the device model and appends zero or more
// lines to the header text with the line operations below; the generator
// (job_header_generator.h) runs a fresh writer for every position of the
// header order (job_header_order.h).
//
// Writer classes are named CJobAttrWriter_ and the attribute code, PJL
// variable or command word of their line (CJobAttrWriter_ECONOMODE). A writer
// derives from CJobAttrWriter, takes (model, jobInfo) in its constructor and
// overrides Write(out).
//
// Every value that reaches a line through the line operations is cleaned
// once there: control characters below 0x20 (CR, LF, ESC of a universal exit
// sequence, ...) are dropped, and inside quoted values so is the double quote.
// Writers that append text of their own use CleanPjlValue / CleanPjlValueW.
//
// Line text is narrow: bytes in the process's ANSI code page, or UTF-8 when
// the device description says "*CapSupport_UTF8:" "True" (asked anew for
// every line). The line end is "\r\n" for PostScript jobs and "\n" for the
// other PDL kinds, set when the writer is run.
//
// The narrow line operations take ANSI text: the job-information entries
// and the writers' own ASCII values. Text the device model holds is UTF-8:
// a writer that puts it into a line reads it as UTF-16
// (ReadCurrentOptionW of job_writer_reads.h) and writes it with a UTF-16
// line operation, so that it is decoded once and then written in the
// line's encoding, with the ANSI code page's "?" for what that page cannot
// carry. Option keywords and numbers of the model are ASCII and go either
// way.
//
// Local time for the writers that write dates (DATE, TIME, PRTM): GetLocalTime
// of compat/timeapi.h, which reads the stand-in system's clock (virtual and
// settable in tests).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "framework/jobheader/job_text_check.h"

namespace Kppf {

class CDeviceModelMgr;
class CJobInfoTable;
struct JobAccountRecord;

// Number of the page-description language, from the option of "PDLKind".
enum PdlKindCode : int32_t {
  kPdlKindPS = 0,
  kPdlKindPCL = 1,
  kPdlKindQWL = 2,
  kPdlKindTRNL = 3,
};

// The code of a "PDLKind" option ("PS", "PCL", "QWL", "TRNL"); false for any
// other text.
bool PdlKindFromOption(std::string_view option, int32_t& pdlKind);

// Number of the job type, from the text of job-information entry 17.
enum JobTypeCode : int32_t {
  kJobTypeNormalPrint = 0,
  kJobTypeSecurePrint = 1,
  kJobTypeSamplePrint = 2,
  kJobTypeDelayedPrint = 3,
  kJobTypeFax = 4,
  kJobTypeSaveToMailBox = 5,
  kJobTypeForm = 6,
  kJobTypePrivateMailBox = 7,
  kJobTypePublicMailBox = 8,
};

// The code of a job-type text, compared exactly; any other text (also "") 0.
int32_t JobTypeCodeFromText(std::string_view text);

// Page numbers the render plug-in computes at job start for the booklet and
// manual-duplex writers.
struct JobPageCounts {
  int32_t bookletPages = 0;         // read by BKTP; 0 when the computation does not apply
  uint16_t side2StartPage = 0xFFFF;  // read by ROQSIDE2START; 0xFFFF when it does not apply
};

// `value` without control characters below 0x20 and, when `quoted`, without
// '"'. Bytes of 0x80 and above are kept (lead and trail bytes of double-byte
// code pages and UTF-8 never fall into the removed range).
std::string CleanPjlValue(std::string_view value, bool quoted);
std::u16string CleanPjlValueW(std::u16string_view value, bool quoted);

// A line that could not be formed (its text conversion failed). The
// generator reports it, as it does std::bad_alloc, as a failed build: a
// header with a line silently missing could, for instance, print a held job
// at once.
class JobHeaderLineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CJobAttrWriter {
 public:
  // Borrows both; either may be null (the line operations then treat every
  // capability as absent, GetJobTypeCode answers 0).
  CJobAttrWriter(CDeviceModelMgr* model, CJobInfoTable* jobInfo);
  CJobAttrWriter(const CJobAttrWriter&) = delete;
  CJobAttrWriter& operator=(const CJobAttrWriter&) = delete;
  virtual ~CJobAttrWriter();

  // Appends the writer's lines to `out`; the base appends nothing. A line
  // whose text cannot be had throws std::bad_alloc or JobHeaderLineError,
  // which the generator reports as a failed build.
  virtual void Write(std::string& out);

  // Sets the PDL kind and its line end ("\r\n" for 0, "\n" otherwise), then
  // Write(out).
  void RunWithLineEnd(std::string& out, int32_t pdlKind);
  // Keeps `pageCounts` (may be null), then as RunWithLineEnd.
  void RunWithData(std::string& out, int32_t pdlKind, const JobPageCounts* pageCounts);

  int32_t GetPdlKind() const { return pdlKind_; }
  const std::string& GetLineEnd() const { return lineEnd_; }

  // The record's prompt group (bit 1 of its flags) is in force.
  static bool UsesSecondAccountGroup(const JobAccountRecord& record);

 protected:
  CDeviceModelMgr* Model() const { return model_; }
  CJobInfoTable* JobInfo() const { return jobInfo_; }
  // The page counts given with RunWithData, or null (the form printer runs
  // without them).
  const JobPageCounts* PageCountsOrNull() const { return pageCounts_; }
  // The page counts, or a record saying that no computation applies
  // (booklet pages 0, side-2 start 0xFFFF) when there are none.
  const JobPageCounts& PageCounts() const;

  // True when the global attribute "*<name>:" reads exactly "True".
  bool IsCapSupported(const char* name) const;
  // JobTypeCode of the job-information table's entry 17 (0 without a table).
  int32_t GetJobTypeCode() const;
  // The feature's current option, else the first value of its
  // "DefaultOption" attribute; false (out empty) when both reads fail.
  bool GetOptionOrDefault(const char* feature, std::string& out) const;

  // Accounting predicates; an unreadable setting reads as the empty text.
  // "AccountingSystem" reads and is not "None".
  bool IsAccountingEnabled() const;
  // "AccountingSystem" is not "UseTool" and "AccountIDSelection" is
  // "BillingID" or "UseAll".
  bool IsBillingAccountSelected() const;

  // Line operations. Each formats one line, in UTF-8 when the device takes
  // it (see above), and appends it with the line end.
  // "@PJL SET <name>=<value>" or "@PJL SET <name>=\"<value>\"".
  void WritePjlSet(std::string& out, std::string_view name, std::string_view value, bool quoted);
  // The same line with a UTF-16 value.
  void WritePjlSetW(std::string& out, std::string_view name, std::u16string_view value, bool quoted);
  // "@PJL SET JOBATTR=\"@<code>=<value>\""; an empty value still writes.
  void WriteShortAttr(std::string& out, std::string_view code, std::string_view value);
  // The same line with a UTF-16 value.
  void WriteShortAttrW(std::string& out, std::string_view code, std::u16string_view value);
  // "@PJL SET JOBATTR=\"<text>\""; an empty text writes nothing at all.
  void WriteJobAttr(std::string& out, std::string_view text);
  // "@PJL SET JOBNAME=\"<name>\"" for a UTF-16 name.
  void WritePjlJobName(std::string& out, std::u16string_view name);
  // Appends the line end alone.
  void WriteLineEnd(std::string& out) const { out += lineEnd_; }

  // The text checks on the writer's own copy of the text rules: a maximum
  // set here never reaches another writer.
  bool SetTextMaxLength(int16_t id, uint16_t maximum) { return textRules_.SetTextMaxLength(id, maximum); }
  bool CheckText(int16_t id, std::string& text, uint16_t& code) { return textRules_.CheckText(id, text, code); }
  bool CheckTextW(int16_t id, std::u16string& text, uint16_t& code) { return textRules_.CheckTextW(id, text, code); }
  const CJobTextRules& TextRules() const { return textRules_; }

 private:
  // Appends an ANSI line, converted to UTF-8 when the device takes it.
  void AppendAnsiLine(std::string& out, const std::string& line);
  // Appends the ANSI `head`, the UTF-16 `value` cleaned as a quoted or a
  // plain value, and the ANSI `tail`, then the line end.
  void AppendWideLine(std::string& out, const std::string& head, std::u16string_view value, bool quoted,
                      const char* tail);

  CDeviceModelMgr* model_;
  CJobInfoTable* jobInfo_;
  int32_t pdlKind_ = kPdlKindPS;
  const JobPageCounts* pageCounts_ = nullptr;
  std::string lineEnd_ = "\r\n";
  CJobTextRules textRules_;
};

}  // namespace Kppf
