/*
 * Holds the option tables behind the key codes and looks keywords up in them by a linear, exact
 * search. Codes within one table are distinct single bits, so a rule mask can accept several
 * options and be tested with one AND. ReadAdjustAndIntent joins several of these lookups for the
 * two fields that depend on the PDL kind, and it reads through the caller's OptionReader, so it
 * needs no device model of its own.
 */
#include "framework/jobheader/image_key_codes.h"

#include <array>

#include "framework/jobheader/job_attr_writer.h"

namespace Kppf {

namespace {

constexpr std::array<OptionCode, 4> kImageQuality = {{
    {"Standard", 1}, {"HighQuality", 2}, {"HighResolution", 4}, {"HalfSpeed", 8}}};

constexpr std::array<OptionCode, 2> kOutputColor = {{{"Auto", 1}, {"Gray", 2}}};

constexpr std::array<OptionCode, 2> kOnOff = {{{"On", 1}, {"Off", 2}}};

constexpr std::array<OptionCode, 7> kImageType = {{
    {"Standard", 1}, {"Photo", 2}, {"Presentation", 4}, {"Web", 8}, {"CAD", 16}, {"POP", 32}, {"Off", 64}}};

constexpr std::array<OptionCode, 10> kRedTitleType = {{
    {"RT1", 1}, {"RT2", 2}, {"RT3", 4}, {"RT4", 8}, {"RT5", 16},
    {"RT6", 32}, {"RT7", 64}, {"RT8", 128}, {"RT9", 256}, {"RT10", 512}}};

constexpr std::array<OptionCode, 4> kPclAdjustment = {{
    {"Recommended", 1}, {"ICMAdjustment", 2}, {"CMSAdjustment", 4}, {"ComplementaryColorConversion", 8}}};

// Keeps the bit values of the PCL table instead of numbering from 1, because bit 1 stands for
// General under QWL. Recommended is not listed here, so under Expert it gives 0.
constexpr std::array<OptionCode, 3> kExpertAdjustment = {{
    {"ICMAdjustment", 2}, {"CMSAdjustment", 4}, {"ComplementaryColorConversion", 8}}};

constexpr std::array<OptionCode, 4> kIcmIntent = {{
    {"Saturate", 1}, {"Contrast", 2}, {"ColorIMetric", 4}, {"AbsColorIMetric", 8}}};

constexpr std::array<OptionCode, 4> kScreen = {{
    {"Auto", 1}, {"Fineness", 2}, {"Standard", 4}, {"Gradation", 8}}};

}  // namespace

uint16_t CodeOfOption(std::span<const OptionCode> codes, std::string_view option) {
  for (const OptionCode& entry : codes) {
    if (entry.option == option) return entry.code;
  }
  return 0;
}

// The spans view constexpr arrays with static storage, so callers may keep them for the whole run.
std::span<const OptionCode> ImageQualityCodes() { return kImageQuality; }
std::span<const OptionCode> OutputColorCodes() { return kOutputColor; }
std::span<const OptionCode> OnOffCodes() { return kOnOff; }
std::span<const OptionCode> ImageTypeCodes() { return kImageType; }
std::span<const OptionCode> RedTitleTypeCodes() { return kRedTitleType; }
std::span<const OptionCode> PclAdjustmentCodes() { return kPclAdjustment; }
std::span<const OptionCode> ExpertAdjustmentCodes() { return kExpertAdjustment; }
std::span<const OptionCode> IcmIntentCodes() { return kIcmIntent; }
std::span<const OptionCode> ScreenCodes() { return kScreen; }

void ReadAdjustAndIntent(int32_t pdlKind, const OptionReader& read, uint16_t& adjust, uint16_t& intent) {
  adjust = 0;
  intent = kIntentOther;
  std::string adjustment;  // the ImageAdjustmentMode value read, if any
  std::string option;
  if (pdlKind == kPdlKindPCL) {
    if (read("ImageAdjustmentMode", option)) {
      adjust = CodeOfOption(PclAdjustmentCodes(), option);
      adjustment = option;
    }
  } else if (pdlKind == kPdlKindQWL) {
    if (read("GraphicsMode", option)) {
      if (option == "General") {
        adjust = kAdjustGeneral;
      } else if (option == "Expert" && read("ImageAdjustmentMode", option)) {
        adjust = CodeOfOption(ExpertAdjustmentCodes(), option);
        adjustment = option;
      }
    }
  }
  // Under General `adjustment` stays empty, so ICMIntent is not read. For example, QWL with
  // Expert, ICMAdjustment and Contrast gives adjust 2 and intent 2, while PCL with Recommended
  // gives 1 and 64.
  if (adjustment == "ICMAdjustment" && read("ICMIntent", option)) {
    const uint16_t code = CodeOfOption(IcmIntentCodes(), option);
    intent = code != 0 ? code : kIntentOther;
  }
}

}  // namespace Kppf
