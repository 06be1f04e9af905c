/*
 * Turns the paper-type options of the print model into the PJL job attributes MSIP and APSP. Both
 * writers first check the job language and the job type, then read one option, look up its code in
 * a single shared table and append at most one line. An option that can't be read or has no row
 * leaves the output untouched. The writers differ in the option they read, in how they treat
 * mailbox jobs and in whether the back side of an envelope has a code.
 */
#include "framework/jobheader/job_paper_type_writers.h"

#include <iterator>

namespace Kppf {

namespace {

// Coated and Coated1 share a code, as do their back sides.
constexpr JobOptionValue kPaperTypeCodes[] = {
    {"None", "OFF"},
    {"Bond", "HIGHQUALITY"},
    {"BondBackside", "HIGHQUALITYREV"},
    {"FineThick2", "FINETHICK2"},
    {"Plain", "NORMAL"},
    {"PlainS1", "NORMALS1"},
    {"PlainBackside", "USED"},
    {"PlainBacksideS1", "USEDS1"},
    {"Recycled", "RECYCLE"},
    {"RecycledS1", "RECYCLES1"},
    {"RecycledBackside", "RECYCLEREV"},
    {"Thin", "THIN"},
    {"Thick1", "THICK"},
    {"Thick1Backside", "THICKSIDE2"},
    {"Thick1S1", "THICKS1"},
    {"Thick1A", "THICK1A"},
    {"Thick1ABackside", "THICK1AREV"},
    {"Thick1B", "THICK1B"},
    {"Thick1BBackside", "THICK1BREV"},
    {"Thick1C", "THICK1C"},
    {"Thick1CBackside", "THICK1CREV"},
    {"Thick1S", "THICK1S"},
    {"Thick1SBackside", "THICK1SREV"},
    {"Thick2", "SUPERTHICK"},
    {"Thick2Backside", "SUPERTHICKSIDE2"},
    {"Thick2S1", "SUPERTHICKS1"},
    {"Thick2A", "THICK2A"},
    {"Thick2ABackside", "THICK2AREV"},
    {"Thick2B", "THICK2B"},
    {"Thick2BBackside", "THICK2BREV"},
    {"Thick2C", "THICK2C"},
    {"Thick2CBackside", "THICK2CREV"},
    {"Thick2D", "THICK2D"},
    {"Thick2DBackside", "THICK2DREV"},
    {"Thick2S", "THICK2S"},
    {"Thick2SBackside", "THICK2SREV"},
    {"Thick3", "THICK3"},
    {"Thick3Backside", "THICK3REV"},
    {"Thick4", "THICK4"},
    {"Thick4Backside", "THICK4REV"},
    {"Thick_F", "THICK1FINISHER"},
    {"Thick_FA", "THICK1FINISHERA"},
    {"Thick_FB", "THICK1FINISHERB"},
    {"Thick_FC", "THICK1FINISHERC"},
    {"Thick_FS", "THICK1FINISHERS"},
    {"OHP", "TRANSPARENCY"},
    {"Punched", "PREPUNCHED"},
    {"PunchedThick1", "PREPUNCHEDTHICK1"},
    {"PunchedThick2", "PREPUNCHEDTHICK2"},
    {"PunchedThick3", "PREPUNCHEDTHICK3"},
    {"PunchedThick4", "PREPUNCHEDTHICK4"},
    {"LetterHead", "LETTERHEAD"},
    {"PrePrinted", "PREPRINTED"},
    {"Label", "LABELPAPER"},
    {"Label1", "LABELPAPER1"},
    {"Label2", "LABELPAPER2"},
    {"Label3", "LABELPAPER3"},
    {"Tab1", "TABTHICK1"},
    {"Tab2", "TABTHICK2"},
    {"Tab3", "TABTHICK3"},
    {"Tab4", "TABTHICK4"},
    {"Coated", "COATEDPAPER"},
    {"CoatedBackside", "COATEDPAPERREV"},
    {"Coated1", "COATEDPAPER"},
    {"Coated1Backside", "COATEDPAPERREV"},
    {"Coated1A", "COATEDPAPERA"},
    {"Coated1B", "COATEDPAPERB"},
    {"Coated2", "COATEDPAPER2"},
    {"Coated2Backside", "COATEDPAPER2REV"},
    {"Coated3", "COATEDPAPER3"},
    {"Coated3Backside", "COATEDPAPER3REV"},
    {"Coated_F", "COATING1FINISHER"},
    {"TackFilm", "TACKFILM"},
    {"Envelope", "ENVELOPE"},
    {"EnvelopeBackside", "ENVELOPEREV"},
    {"Hagaki", "POSTCARD"},
    {"HagakiBackside", "POSTCARDREV"},
    {"Glossy", "EXLUSTERPAPER"},
    {"GlossyBackside", "EXLUSTERPAPERREV"},
    {"Colored", "COLOR"},
    {"ColoredBackside", "COLORREV"},
    {"Special", "SPECIAL"},
    {"Custom_PaperType01", "USER1"},
    {"Custom_PaperType02", "USER2"},
    {"Custom_PaperType03", "USER3"},
    {"Custom_PaperType04", "USER4"},
    {"Custom_PaperType05", "USER5"},
    {"Thin_PrePrinted", "PREPRINTEDTHIN"},
    {"Thick1_PrePrinted", "PREPRINTEDTHICK1"},
    {"Thick2_PrePrinted", "PREPRINTEDTHICK2"},
    {"PlainS1_PrePrinted", "PREPRINTEDS1"},
    {"Thick1S1_PrePrinted", "PREPRINTEDTHICK1S1"},
    {"Thick2S1_PrePrinted", "PREPRINTEDTHICK2S1"},
    {"Other", "OTHER"},
};

// Pins the row count, so a row added or dropped without changing this number stops the build. The
// table test expects the same number of pairs, so both have to change together.
static_assert(std::size(kPaperTypeCodes) == 94);

// The paper-type writers run for PCL, QWL and TRNL jobs that are neither
// fax nor form jobs.
bool PaperTypeApplies(const CJobAttrWriter& writer, int32_t jobType) {
  // Lists the accepted job languages instead of the refused one, so a new kind writes no paper
  // type until it is added here. IsPunchJob in the punch writers works the other way round and
  // refuses PostScript alone.
  const int32_t pdl = writer.GetPdlKind();
  return (pdl == kPdlKindPCL || pdl == kPdlKindQWL || pdl == kPdlKindTRNL) && jobType != kJobTypeFax && jobType != kJobTypeForm;
}

}  // namespace

// The span points into a constexpr array with static storage, so it stays valid for the whole run
// and the caller owns nothing.
std::span<const JobOptionValue> PaperTypeCodeTable() { return kPaperTypeCodes; }

const char* PaperTypeCode(std::string_view option, bool withEnvelopeBackside) {
  // MSIP needs this row in the shared table, so the APSP lookup has to stop the option before the
  // search. "EnvelopeBackside" gives ENVELOPEREV with the flag set and null without it, while
  // "Envelope" gives ENVELOPE either way.
  if (!withEnvelopeBackside && option == "EnvelopeBackside") return nullptr;
  return MapJobOption(kPaperTypeCodes, option);
}

void CJobAttrWriter_MSIP::Write(std::string& out) {
  if (!PaperTypeApplies(*this, GetJobTypeCode())) return;
  std::string option;
  if (!ReadCurrentOption(Model(), "BypassPaperType", option)) return;
  // "None" is a row like the others and writes OFF, so a PCL job with no MSIP line has an option
  // that is unreadable or unknown, not one set to "None".
  if (const char* code = PaperTypeCode(option, true)) WriteShortAttr(out, "MSIP", code);
}

void CJobAttrWriter_APSP::Write(std::string& out) {
  const int32_t jobType = GetJobTypeCode();
  if (!PaperTypeApplies(*this, jobType)) return;
  // Stands before the read of "PaperType", so a mailbox job gets its OFF line even if that option
  // is missing or has no code. It stands after the language check, so a PostScript mailbox job
  // still writes nothing.
  if (jobType == kJobTypeSaveToMailBox) {
    WriteShortAttr(out, "APSP", "OFF");
    return;
  }
  std::string option;
  if (!ReadCurrentOption(Model(), "PaperType", option)) return;
  // Null covers both an option outside the table and the envelope back side. In either case the
  // whole line is left out; it is not written with an empty value.
  if (const char* code = PaperTypeCode(option, false)) WriteShortAttr(out, "APSP", code);
}

}  // namespace Kppf
