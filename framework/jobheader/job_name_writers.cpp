/*
 * Builds the JOBNAME, ACNA and DAID lines from job-information entries and device settings. For a
 * document name, the writer reads the device's limit, gives it to the text rule and then tests the
 * name; a failure at any step ends the writer without a line. ACNA and DAID first try an override
 * entry, and one that was written replaces the ordinary value.
 */
#include "framework/jobheader/job_name_writers.h"

#include "framework/constraints/settings_predicates.h"
#include "framework/jobheader/job_account_reads.h"
#include "framework/jobheader/job_info_table.h"
#include "framework/jobheader/job_text_check.h"
#include "framework/jobheader/job_writer_reads.h"

namespace Kppf {

namespace {

// Each writer gives the same rule number to SetTextMaxLength and then to CheckTextW, so the limit
// and the check concern one rule.
constexpr int16_t kAccountNameRule = 7;
constexpr int16_t kJobNameRule = 8;

constexpr int kAccountIdOverride = 31;
constexpr int kDocumentNameOverride = 33;
constexpr size_t kGatedAccountIdBytes = 130;
constexpr size_t kGatedDocumentNameBytes = 522;

// The document name entry as UTF-16: 260 bytes and the NUL.
constexpr size_t kDocumentNameUnits = 261;

// A name too long for a device of type "Printer" is dropped there; other
// device types take it cut to the limit by the text rule. The byte length
// in the model's code page is compared in 16 bits, as the device does.
bool TooLongForPrinter(CDeviceModelMgr* model, const std::u16string& name, uint16_t limit) {
  std::string deviceType;
  ReadCurrentOption(model, "pfsst_DeviceType", deviceType);
  if (deviceType != "Printer" || model == nullptr) return false;
  // The limit itself still fits: with 32, a name of 32 bytes passes and one of 33 is too long.
  return static_cast<uint16_t>(CodePageByteLength(name, GetModelCodePage(*model))) > limit;
}

}  // namespace

void CJobAttrWriter_JOBNAME::Write(std::string& out) {
  const int32_t jobType = GetJobTypeCode();
  if (jobType == kJobTypeNormalPrint || jobType == kJobTypeFax || jobType == kJobTypeForm) return;
  uint16_t limit = 0;
  if (!ReadPjlInfoMaxLength(Model(), "JOBNAME", limit)) return;
  if (!SetTextMaxLength(kJobNameRule, limit)) return;

  std::string docType;
  ReadCurrentOption(Model(), "RetrieveDocType", docType);
  std::u16string name;
  if (docType != "Manual") {
    name = EntryTextW(JobInfo(), kJobInfoDocumentName, kDocumentNameUnits);
    // Must come before CheckTextW, because a name already cut to the limit would no longer show
    // that it was too long.
    if (TooLongForPrinter(Model(), name, limit)) return;
    uint16_t code = 0;
    if (!CheckTextW(kJobNameRule, name, code)) return;
  } else {
    // A typed name: its characters are checked, not its length.
    ReadCurrentOptionW(Model(), "RetrieveDocName", name);
    const CCheckStringCode check(Model(), "PJLInfo", "JOBNAME");
    if (!check.IsValidW(name.c_str())) return;
  }
  // An empty name, typed or from the entry, gives no line at all.
  if (!name.empty()) WritePjlJobName(out, name);
}

void CJobAttrWriter_ACNA::Write(std::string& out) {
  if (GetJobTypeCode() == kJobTypeForm) return;
  // Comes before the limit is read, so an override is written even for a device that states no
  // "ACNA" length.
  if (WriteNameOverride(out)) return;
  std::u16string name = EntryTextW(JobInfo(), kJobInfoDocumentName, kDocumentNameUnits);
  uint16_t limit = 0;
  if (!ReadPjlInfoMaxLength(Model(), "ACNA", limit)) return;
  if (!SetTextMaxLength(kAccountNameRule, limit)) return;
  if (TooLongForPrinter(Model(), name, limit)) return;
  uint16_t code = 0;
  if (CheckTextW(kAccountNameRule, name, code)) WriteShortAttrW(out, "ACNA", name);
}

bool CJobAttrWriter_ACNA::WriteNameOverride(std::string& out) {
  std::u16string text;
  // False sends Write on to the ordinary document name.
  if (!ReadGatedText(JobInfo(), kDocumentNameOverride, kGatedDocumentNameBytes, text)) return false;
  WriteShortAttrW(out, "ACNA", text);
  return true;
}

void CJobAttrWriter_DAID::Write(std::string& out) {
  // These conditions also cover the override: without accounting or the capability, entry 31 is
  // not even read.
  if (GetJobTypeCode() == kJobTypeForm || !IsAccountingEnabled() || !IsCapSupported("CapSupport_VQJ")) return;
  if (WriteAccountOverride(out)) return;
  const JobAccountRecord record = ReadAccountRecord(JobInfo());
  std::string selection;
  ReadCurrentOption(Model(), "AccountIDSelection", selection);
  if (selection == "BillingID") {
    // For "BillingID" the attribute is passed on with empty text instead of the account id from
    // the record.
    WriteShortAttrW(out, "DAID", u"");
    return;
  }
  WriteShortAttrW(out, "DAID", AccountGroupInForce(record).accountId);
}

bool CJobAttrWriter_DAID::WriteAccountOverride(std::string& out) {
  std::u16string text;
  if (!ReadGatedText(JobInfo(), kAccountIdOverride, kGatedAccountIdBytes, text)) return false;
  WriteShortAttrW(out, "DAID", text);
  return true;
}

}  // namespace Kppf
