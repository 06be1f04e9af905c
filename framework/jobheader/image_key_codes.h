// One-bit codes into which the image-quality writers of the job header
// classify the job's settings. A writer reads a setting, turns its option
// keyword into the setting's code (0 when the option is none of the listed
// ones) and matches the resulting key against constant rule tables whose
// fields are masks of the codes they accept.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace Kppf {

// An option keyword (compared exactly) and the code it gives.
struct OptionCode {
  std::string_view option;
  uint16_t code;
};

// The code of `option` in `codes`, 0 when it is not listed.
uint16_t CodeOfOption(std::span<const OptionCode> codes, std::string_view option);

// A key field fits a rule's mask when they share a bit; a key field of 0
// therefore fits no mask at all.
constexpr bool MaskFits(uint16_t mask, uint16_t code) { return (mask & code) != 0; }

// `ImageQuality`: Standard 1, HighQuality 2, HighResolution 4, HalfSpeed 8.
inline constexpr uint16_t kQualityStandard = 1;
inline constexpr uint16_t kQualityHigh = 2;
inline constexpr uint16_t kQualityHighResolution = 4;
std::span<const OptionCode> ImageQualityCodes();

// `OutputColor`: Auto 1, Gray 2.
inline constexpr uint16_t kColourAuto = 1;
inline constexpr uint16_t kColourGray = 2;
std::span<const OptionCode> OutputColorCodes();

// On/Off settings (`GuaranteePrint`, `HalftonePrint`, `BitmapTextSmoothing`):
// On 1, Off 2.
inline constexpr uint16_t kSwitchOn = 1;
inline constexpr uint16_t kSwitchOff = 2;
std::span<const OptionCode> OnOffCodes();

// `ImageType`: Standard 1, Photo 2, Presentation 4, Web 8, CAD 16, POP 32,
// Off 64.
std::span<const OptionCode> ImageTypeCodes();
// `ImageType_RedTitle` of red-title printing: RT1 ... RT10 give 1 ... 512.
std::span<const OptionCode> RedTitleTypeCodes();

// Adjustment modes. `ImageAdjustmentMode` of PCL jobs: Recommended 1,
// ICMAdjustment 2, CMSAdjustment 4, ComplementaryColorConversion 8; QWL jobs
// give 1 for `GraphicsMode` General and read the other three under Expert.
inline constexpr uint16_t kAdjustGeneral = 1;
inline constexpr uint16_t kAdjustIcm = 2;
std::span<const OptionCode> PclAdjustmentCodes();
std::span<const OptionCode> ExpertAdjustmentCodes();

// `ICMIntent`, read only after the ICM adjustment: Saturate 1, Contrast 2,
// ColorIMetric 4, AbsColorIMetric 8; any other case 64.
inline constexpr uint16_t kIntentOther = 64;
std::span<const OptionCode> IcmIntentCodes();

// `Screen`: Auto 1, Fineness 2, Standard 4, Gradation 8.
inline constexpr uint16_t kScreenAuto = 1;
inline constexpr uint16_t kScreenFineness = 2;
std::span<const OptionCode> ScreenCodes();

// Reads a feature's option; false when it cannot be read.
using OptionReader = std::function<bool(const char* feature, std::string& option)>;

// The Adjust and Intent fields of the screen and colour-processing keys, by
// PDL kind: PCL reads `ImageAdjustmentMode`; QWL reads `GraphicsMode`
// (General 1) and, under Expert, `ImageAdjustmentMode` without Recommended;
// other kinds leave Adjust 0. Intent is 64 unless the adjustment value read
// last is ICMAdjustment, in which case `ICMIntent` gives it (64 for any other
// value or a failed read). A failed adjustment read leaves Adjust 0.
void ReadAdjustAndIntent(int32_t pdlKind, const OptionReader& read, uint16_t& adjust, uint16_t& intent);

}  // namespace Kppf
