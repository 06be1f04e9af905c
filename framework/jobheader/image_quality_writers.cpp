/*
 * Turns the job's current image-quality options into header lines, one Write for each attribute. A
 * Write first returns for the PDL kinds and job types that get no line, then reads its option from
 * the model, maps it to the device keyword and appends the result to `out`, as a JOBATTR line
 * through WriteShortAttr or as a plain PJL variable through WritePjlSet. Returning without
 * appending is how a writer sends nothing; no error is reported.
 */
#include "framework/jobheader/image_quality_writers.h"

#include <iterator>

#include "framework/jobheader/job_writer_reads.h"

namespace Kppf {

namespace {

constexpr JobOptionValue kOnOff[] = {{"On", "ON"}, {"Off", "OFF"}};

// PostScript, fax and form jobs get none of these lines.
bool LeftOut(const CJobAttrWriter& writer, int32_t jobType) {
  return writer.GetPdlKind() == kPdlKindPS || jobType == kJobTypeFax || jobType == kJobTypeForm;
}

// Without a model a feature counts as not selectable, so the gated writers can pass Model()
// unchecked.
bool Selectable(CDeviceModelMgr* model, const char* feature) {
  return model != nullptr && model->IsFeatureSelectable(feature);
}

// Off "OFF"; On "ON" while the feature is selectable, else "OFF"; null for
// any other option or an unreadable feature.
const char* GatedOnOff(CDeviceModelMgr* model, const char* feature) {
  std::string option;
  if (!ReadCurrentOption(model, feature, option)) return nullptr;
  if (option == "Off") return "OFF";
  if (option == "On") return Selectable(model, feature) ? "ON" : "OFF";
  return nullptr;
}

// False both for a different option and for a failed read, so callers cannot tell the two apart.
// In GRGU an unreadable GuaranteePrint therefore does not count as Off.
bool OptionIs(CDeviceModelMgr* model, const char* feature, const char* wanted) {
  std::string option;
  return ReadCurrentOption(model, feature, option) && option == wanted;
}

}  // namespace

// Expands to a whole member definition, so its uses take no semicolon. Selectability is not asked
// here, unlike in GatedOnOff: a disabled feature still sends its value.
#define KP_ON_OFF_WRITER(Class, code, feature)                                    \
  void Class::Write(std::string& out) {                                           \
    if (LeftOut(*this, GetJobTypeCode())) return;                                 \
    std::string option;                                                           \
    if (!ReadCurrentOption(Model(), feature, option)) return;                     \
    if (const char* value = MapJobOption(kOnOff, option)) WriteShortAttr(out, code, value); \
  }

KP_ON_OFF_WRITER(CJobAttrWriter_TGRT, "TGRT", "TextSmoothing")
KP_ON_OFF_WRITER(CJobAttrWriter_GGRT, "GGRT", "LineSmoothing")
KP_ON_OFF_WRITER(CJobAttrWriter_DSHP, "DSHP", "MTFCorrection")
KP_ON_OFF_WRITER(CJobAttrWriter_AOTB, "AOTB", "BarcodeMode")
KP_ON_OFF_WRITER(CJobAttrWriter_UNPP, "UNPP", "PrintingPeelingPreventionMode")

#undef KP_ON_OFF_WRITER

void CJobAttrWriter_PBLK::Write(std::string& out) {
  if (LeftOut(*this, GetJobTypeCode())) return;
  if (const char* value = GatedOnOff(Model(), "PrintAsGray")) WriteShortAttr(out, "PBLK", value);
}

void CJobAttrWriter_RET::Write(std::string& out) {
  if (LeftOut(*this, GetJobTypeCode())) return;
  if (const char* value = GatedOnOff(Model(), "ImageEnhancement")) WritePjlSet(out, "RET", value, false);
}

void CJobAttrWriter_IREC::Write(std::string& out) {
  if (LeftOut(*this, GetJobTypeCode())) return;
  std::string option;
  if (!ReadCurrentOption(Model(), "BitmapSmoothing", option)) return;
  const bool on = option == "On" && Selectable(Model(), "BitmapSmoothing");
  WriteShortAttr(out, "IREC", on ? "ON" : "OFF");
}

void CJobAttrWriter_RENDERMODE::Write(std::string& out) {
  if (LeftOut(*this, GetJobTypeCode())) return;
  std::string option;
  const char* value = "GRAYSCALE";  // also for an unreadable colour
  if (ReadCurrentOption(Model(), "OutputColor", option)) {
    if (option == "Auto") {
      value = "COLOR";
    } else if (option != "Gray") {
      // An option that was read but is neither Auto nor Gray gives no line, whereas a failed read
      // keeps the GRAYSCALE default.
      return;
    }
  }
  WritePjlSet(out, "RENDERMODE", value, false);
}

void CJobAttrWriter_FSCM::Write(std::string& out) {
  // LeftOut is not used because it would also drop fax jobs, which do get this line.
  if (GetPdlKind() == kPdlKindPS || GetJobTypeCode() == kJobTypeForm) return;
  static constexpr JobOptionValue kTransparency[] = {
      {"Standard", "NORMAL"}, {"ROP", "ROP"}, {"Automatic", "BOTH"}};
  std::string option;
  if (!ReadCurrentOption(Model(), "TransparentProcessing", option)) return;
  if (const char* value = MapJobOption(kTransparency, option)) WriteShortAttr(out, "FSCM", value);
}

void CJobAttrWriter_TRAP::Write(std::string& out) {
  if (LeftOut(*this, GetJobTypeCode())) return;
  std::string option;
  if (!ReadCurrentOption(Model(), "Trapping", option)) return;
  if (option == "Off") {
    WriteShortAttr(out, "TRAP", "OFF");
    return;
  }
  if (option != "On") return;
  // Selvane devices do not trap gray, high-resolution or bitmap-smoothed jobs.
  if (OptionIs(Model(), "pfsst_DevicePF", "Selvane") &&
      (OptionIs(Model(), "OutputColor", "Gray") || OptionIs(Model(), "ImageQuality", "HighResolution") ||
       OptionIs(Model(), "BitmapTextSmoothing", "On"))) {
    return;
  }
  WriteShortAttr(out, "TRAP", "ON");
}

void CJobAttrWriter_GRGU::Write(std::string& out) {
  if (LeftOut(*this, GetJobTypeCode())) return;
  std::string value;
  if (!ReadCurrentOption(Model(), "GrayGuaranteed", value)) return;
  std::string imager;
  // The result is not tested, since the name check on the next line ends the writer unless one of
  // the four imagers was read.
  ReadCurrentOption(Model(), "pfsst_ImagerType", imager);
  if (imager != "Perrin" && imager != "PerrinV2" && imager != "ZERO" && imager != "DVHLED") return;
  if (imager == "DVHLED" &&
      ((OptionIs(Model(), "ImageQuality", "Standard") && OptionIs(Model(), "GuaranteePrint", "Off")) ||
       OptionIs(Model(), "ImageQuality", "HighQuality"))) {
    value = "Off";
  }
  // The overrides replace the option before it is mapped, so a gray job sends OFF even when
  // GrayGuaranteed holds an option the table does not list.
  if (OptionIs(Model(), "OutputColor", "Gray")) value = "Off";
  static constexpr JobOptionValue kGuarantee[] = {
      {"Off", "OFF"}, {"TextOnly", "TEXT"}, {"GraphicOnly", "GRAPHICS"}, {"TextGraphic", "TEXTGRAPHICS"}};
  if (const char* text = MapJobOption(kGuarantee, value)) WriteShortAttr(out, "GRGU", text);
}

void CJobAttrWriter_AdjustColorBalance::Write(std::string& out) {
  if (GetPdlKind() == kPdlKindPS) return;
  const int32_t jobType = GetJobTypeCode();
  if (jobType == kJobTypeForm) return;
  const int first = OptionIs(Model(), "ColorSwitch", "Mono") ? kColorBalanceFirstBlackRow : 0;
  if (!OptionIs(Model(), "AdjustColorBalance", "On")) return;
  for (int row = first; row < static_cast<int>(std::size(kColorBalanceTable)); ++row) {
    int32_t density = 0;
    // For fax jobs rows 0 to 8 skip the read and keep density 0, which is sent as 3.
    if (jobType != kJobTypeFax || row >= kColorBalanceFirstBlackRow) {
      if (Model() == nullptr || FAILED(Model()->GetCurrentOptionInt(kColorBalanceTable[row].feature, density))) {
        // Set again so that nothing a failed call may have left in `density` is sent; the row goes
        // out as 3.
        density = 0;
      }
    }
    // Compared before the offset is added, so no density can overflow it.
    if (density < -3 || density > 3) return;
    WriteShortAttr(out, kColorBalanceTable[row].code, std::to_string(density + 3));
  }
}

}  // namespace Kppf
