/*
 * Turns device options into PJL job attributes, one writer per switch. A Write first tests the PDL
 * kind and, where it matters, the job type, then the platform or imager, and then its own option;
 * a failed test returns before anything is added to `out`. The kind and job type tests come before
 * the first option read, so a job the writer does not serve costs no option reads.
 */
#include "framework/jobheader/job_device_switch_writers.h"

#include <string>

#include "framework/jobheader/job_writer_reads.h"

namespace Kppf {

namespace {

// The match is exact: an option that is not in its table, such as "auto" here, gets a null from
// MapJobOption and so no line.
constexpr JobOptionValue kLetterheadDuplex[] = {{"Auto", "AUTO"}, {"Enable", "ON"}, {"Disable", "OFF"}};
constexpr JobOptionValue kLeafwisePrint[] = {{"On", "ON"}, {"Off", "OFF"}};
constexpr JobOptionValue kSharpness[] = {{"Off", "0"}, {"Low", "1"}, {"Mid", "2"}, {"High", "3"}};

bool IsPclOrTrnl(int32_t pdl) { return pdl == kPdlKindPCL || pdl == kPdlKindTRNL; }
// The PCL XL kinds: PCL, QWL and TRNL.
bool IsPclXl(int32_t pdl) { return IsPclOrTrnl(pdl) || pdl == kPdlKindQWL; }
bool IsFaxOrForm(int32_t jobType) { return jobType == kJobTypeFax || jobType == kJobTypeForm; }

// A device that cannot say its platform counts as a Selvane device.
bool OnSelvanePlatform(CDeviceModelMgr* model) {
  std::string platform;
  return !ReadCurrentOption(model, "pfsst_DevicePF", platform) || platform == "Selvane";
}

// Whether `feature` can be read and holds exactly `option`.
bool Holds(CDeviceModelMgr* model, const char* feature, const char* option) {
  std::string value;
  return ReadCurrentOption(model, feature, value) && value == option;
}

}  // namespace

void CJobAttrWriter_DDPM::Write(std::string& out) {
  if ((GetPdlKind() != kPdlKindPS && !IsPclOrTrnl(GetPdlKind())) || IsFaxOrForm(GetJobTypeCode())) return;
  if (!OnSelvanePlatform(Model())) return;
  std::string option;
  if (!ReadCurrentOption(Model(), "LetterheadDuplex", option)) return;
  if (const char* value = MapJobOption(kLetterheadDuplex, option)) WriteShortAttr(out, "DDPM", value);
}

void CJobAttrWriter_EMOD::Write(std::string& out) {
  if (GetPdlKind() != kPdlKindQWL) return;
  std::string option;
  if (!ReadCurrentOption(Model(), "LeafwisePrint", option)) return;
  if (const char* value = MapJobOption(kLeafwisePrint, option)) WriteShortAttr(out, "EMOD", value);
}

void CJobAttrWriter_BSPM::Write(std::string& out) {
  if (!IsPclOrTrnl(GetPdlKind()) || IsFaxOrForm(GetJobTypeCode())) return;
  if (!OnSelvanePlatform(Model())) return;
  // An imager type or output colour that cannot be read does not stop the line.
  if (Holds(Model(), "pfsst_ImagerType", "Mono")) return;
  if (Holds(Model(), "OutputColor", "Gray")) return;
  std::string faster;
  if (!ReadCurrentOption(Model(), "MonochromeDocumentFaster", faster)) return;
  WriteShortAttr(out, "BSPM", faster == "False" ? "OFF" : "ON");
}

void CJobAttrWriter_FCMS::Write(std::string& out) {
  if (!IsPclXl(GetPdlKind()) || GetJobTypeCode() == kJobTypeForm) return;
  if (!OnSelvanePlatform(Model())) return;
  if (Holds(Model(), "ImageAdjustmentMode", "ComplementaryColorConversion")) WriteShortAttr(out, "FCMS", "ON");
}

void CJobAttrWriter_TDFT::Write(std::string& out) {
  if (!IsPclOrTrnl(GetPdlKind()) || IsFaxOrForm(GetJobTypeCode())) return;
  if (!OnSelvanePlatform(Model())) return;
  std::string option;
  if (!ReadCurrentOption(Model(), "SharpnessAdjustment", option)) return;
  const char* value = MapJobOption(kSharpness, option);
  if (value == nullptr) return;
  // One setting feeds three attributes: "Mid" gives 2 for TDFT, then GDFT, then IDFT.
  for (const char* code : {"TDFT", "GDFT", "IDFT"}) WriteShortAttr(out, code, value);
}

void CJobAttrWriter_GREN::Write(std::string& out) {
  if (!IsPclXl(GetPdlKind()) || GetJobTypeCode() == kJobTypeForm) return;
  std::string imager;
  // This writer asks for the imager and not for the platform. An imager that can be read but is
  // neither of the two ends it here, before "GuaranteePrint" could write OFF.
  if (ReadCurrentOption(Model(), "pfsst_ImagerType", imager) && imager != "Perrin" && imager != "PerrinV2") return;
  // Tested before "GradationCorrection" is read, so OFF is written even when that option cannot be
  // read.
  if (Holds(Model(), "GuaranteePrint", "On") || Holds(Model(), "ImageQuality", "HighResolution")) {
    WriteShortAttr(out, "GREN", "OFF");
    return;
  }
  std::string gradation;
  if (!ReadCurrentOption(Model(), "GradationCorrection", gradation)) return;
  WriteShortAttr(out, "GREN", gradation == "On" ? "ON" : "OFF");
}

}  // namespace Kppf
