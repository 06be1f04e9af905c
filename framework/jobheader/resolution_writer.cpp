/*
 * Turns the image settings of a job into its resolution and image-mode lines. Write needs the
 * imager type first, answers barcode jobs with fixed lines, and otherwise codes five settings into
 * a key and chooses the table for the imager type. The WriteFor methods pass their table through
 * WriteTable to WriteFirstMatch, which writes the lines of the first fitting rule. A setting that
 * cannot be read either takes a default code or leaves its field at 0, and a 0 field keeps every
 * rule from fitting.
 */
#include "framework/jobheader/resolution_writer.h"

#include "framework/jobheader/image_key_codes.h"
#include "framework/manager/device_model_mgr.h"

namespace Kppf {

namespace {

// On/Off settings whose unreadable value counts as Off.
uint16_t OnOffOrOff(bool read, const std::string& option) {
  // The default covers a failed read only. An option that was read but is not On or Off does not
  // become Off; it keeps the code CodeOfOption gives it.
  return read ? CodeOfOption(OnOffCodes(), option) : kSwitchOff;
}

}  // namespace

bool CJobAttrWriter_RESOLUTION::Read(const char* feature, std::string& option) const {
  // Only S_OK counts as read, so another success code such as S_FALSE is treated as a failure too.
  return Model() != nullptr && Model()->GetCurrentOption(feature, option) == S_OK;
}

void CJobAttrWriter_RESOLUTION::Write(std::string& out) {
  if (GetPdlKind() == kPdlKindPS) return;
  const int32_t jobType = GetJobTypeCode();
  if (jobType == kJobTypeFax || jobType == kJobTypeForm) return;

  std::string imagerType;
  // This return comes before the barcode check, so without an imager type even a barcode job gets
  // no lines.
  if (!Read("pfsst_ImagerType", imagerType)) return;

  std::string option;
  if (Read("BarcodeMode", option) && option == "On") {
    WritePjlSet(out, "RESOLUTION", "600", false);
    WritePjlSet(out, "BITSPERPIXEL", "1", false);
    WritePjlSet(out, "IMAGEADAPT", "ON", false);
    WriteShortAttr(out, "DRDM", "RASTER");
    if (imagerType == "ZERO" || imagerType == "PerrinV2") WriteShortAttr(out, "DDQM", "STANDARD");
    return;
  }

  ResolutionKey key;
  bool read = Read("OutputColor", option);
  key.colour = read ? CodeOfOption(OutputColorCodes(), option) : kColourGray;
  if (Read("ImageQuality", option)) key.quality = CodeOfOption(ImageQualityCodes(), option);
  read = Read("GuaranteePrint", option);
  key.guarantee = OnOffOrOff(read, option);
  // Halftone and quality have no default: when unreadable they stay 0, and then no rule fits, not
  // even one whose mask for that field is 255.
  if (Read("HalftonePrint", option)) key.halftone = CodeOfOption(OnOffCodes(), option);
  read = Read("BitmapTextSmoothing", option);
  key.smoothing = OnOffOrOff(read, option);

  // An imager type outside this chain gets no lines here, although a barcode job on it does get
  // the fixed ones above.
  if (imagerType == "Perrin") {
    WriteForPerrin(out, key);
  } else if (imagerType == "DVHLED" || imagerType == "DVHLaser") {
    WriteForDVH(out, key);
  } else if (imagerType == "ZERO") {
    WriteForZERO(out, key);
  } else if (imagerType == "Mono") {
    WriteForMono(out, key);
  } else if (imagerType == "PerrinV2") {
    WriteForPerrinV2(out, key);
  } else if (imagerType == "SelvaneTRC") {
    WriteForSelvaneTRC(out, key);
  }
}

void CJobAttrWriter_RESOLUTION::WriteTable(std::string& out, ResolutionTable table, const ResolutionKey& key) {
  const auto rules = ResolutionRules(table);
  WriteFirstMatch(out, rules.data(), static_cast<int>(rules.size()), key);
}

void CJobAttrWriter_RESOLUTION::WriteForPerrin(std::string& out, ResolutionKey key) {
  WriteTable(out, ResolutionTable::Perrin, key);
}
void CJobAttrWriter_RESOLUTION::WriteForDVH(std::string& out, ResolutionKey key) {
  WriteTable(out, ResolutionTable::DVH, key);
}
void CJobAttrWriter_RESOLUTION::WriteForZERO(std::string& out, ResolutionKey key) {
  WriteTable(out, ResolutionTable::ZERO, key);
}
void CJobAttrWriter_RESOLUTION::WriteForPerrinV2(std::string& out, ResolutionKey key) {
  WriteTable(out, ResolutionTable::PerrinV2, key);
}
void CJobAttrWriter_RESOLUTION::WriteForMono(std::string& out, ResolutionKey key) {
  WriteTable(out, ResolutionTable::Mono, key);
}
void CJobAttrWriter_RESOLUTION::WriteForSelvaneTRC(std::string& out, ResolutionKey key) {
  WriteTable(out, ResolutionTable::SelvaneTRC, key);
}

void CJobAttrWriter_RESOLUTION::WriteFirstMatch(std::string& out, const ResolutionRule* rules, int count,
                                                const ResolutionKey& key) {
  if (rules == nullptr || count <= 0) return;
  const ResolutionRule* match = nullptr;
  // The search stops at the first fit, so the row order decides when several rules would fit.
  for (int i = 0; i < count && match == nullptr; ++i) {
    if (RuleFits(rules[i], key)) match = &rules[i];
  }
  if (match == nullptr) return;

  if (match->resolution != 0) WritePjlSet(out, "RESOLUTION", std::to_string(match->resolution), false);
  if (match->bitsPerPixel != 0) WritePjlSet(out, "BITSPERPIXEL", std::to_string(match->bitsPerPixel), false);

  std::string platform;
  if (Read("pfsst_DevicePF", platform)) {
    if (platform != "Selvane") {
      // IMAGEADAPT follows the key, not the matched rule. High quality is tested first and so
      // outweighs the guarantee: with both high quality and guarantee On the line says ON.
      if (key.quality == kQualityHigh) {
        WritePjlSet(out, "IMAGEADAPT", "ON", false);
      } else if (key.guarantee == kSwitchOn) {
        WritePjlSet(out, "IMAGEADAPT", "OFF", false);
      } else if (key.guarantee == kSwitchOff) {
        WritePjlSet(out, "IMAGEADAPT", "ON", false);
      }
    } else if (key.smoothing == kSwitchOn) {
      WritePjlSet(out, "IMAGEADAPT", "OFF", false);
    }
  }

  if (const char* mode = RenderingModeText(match->renderingMode)) WriteShortAttr(out, "DRDM", mode);
  if (const char* mode = QualityModeText(match->qualityMode)) WriteShortAttr(out, "DDQM", mode);
}

}  // namespace Kppf
