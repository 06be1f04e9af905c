/*
 * Translates between numeric DDM ids and the named options of the device model. A read fetches the
 * option text from the call's DEVMODE and maps it to a number; a write maps the number to an
 * option and hands it to the manager. The adapters keep no state of their own here, so each call
 * depends on its arguments and on the manager's settings. Some mappings need a second setting
 * first: the page language picks the colour feature, the level switch limits toner saving, and the
 * model id can invert gradation. Factories at the end create the adapters.
 */
#include "framework/ddm/ddm_adpt_image_quality.h"

#include <memory>
#include <string>

#include "framework/ddm/ddm_adapter_registration.h"
#include "framework/ddm/ddm_option_io.h"
#include "framework/ddm/device_model_mgr_ddm.h"
#include "framework/platform/text_conv.h"

namespace Kppf {
namespace {

constexpr WORD kIdColorTemperature = 287;
constexpr WORD kIdGamma = 288;
constexpr WORD kIdIcmMode = 293;
constexpr WORD kIdTonerSave = 1320;
constexpr WORD kIdGradation = 1366;
// Not served by an adapter here: Inverted reads it through the manager to learn the model.
constexpr WORD kIdModelId = 5137;
constexpr WORD kIdTonerSaveLevel = 29199;
constexpr WORD kIdNegativeImage = 29215;

constexpr char kTonerSave[] = "TonerSave";
// Holds no level itself. Its "On" or "Off" tells whether the device has levels, and the level
// stays in "TonerSave".
constexpr char kTonerSaveLevels[] = "pfsst_TonerSave";
constexpr char kPdlKind[] = "PDLKind";
constexpr char kGraphicsMode[] = "GraphicsMode";
constexpr char kImageAdjustmentMode[] = "ImageAdjustmentMode";
constexpr char kNegativeImage[] = "NegativeImage";
constexpr char kGradationCorrection[] = "GradationCorrection";

// Options whose DDM value is their position in the list.
const char* const kColorTemperatures[] = {"5000K", "6500K", "9300K"};
// The order is part of the interface: moving or inserting an entry would change the meaning of the
// numbers callers pass, for reads, writes and value lists alike.
const char* const kGammas[] = {"Lightest", "Light", "Standard", "Dark", "Darkest"};

// N comes from the array, so the search covers exactly its entries. *value is set on a match only;
// an option that is not in the list fails and leaves it alone. With kGammas, "Dark" gives 3.
template <size_t N>
HRESULT ReadPosition(IDeviceModelMgr& manager, const DEVMODEW* devmode, DWORD devmodeSize, const char* feature,
                     const char* const (&options)[N], int32_t* value) {
  std::string option;
  if (ReadDdmOption(manager, devmode, devmodeSize, feature, option) != S_OK) return E_FAIL;
  for (size_t i = 0; i < N; ++i) {
    if (option == options[i]) {
      *value = static_cast<int32_t>(i);
      return S_OK;
    }
  }
  return E_FAIL;
}

// The inverse of ReadPosition. The range is checked before the array is indexed: with three
// temperatures 2 writes "9300K", while 3 and -1 fail with nothing written.
template <size_t N>
HRESULT WritePosition(IDeviceModelMgr& manager, DEVMODEW* devmode, DWORD devmodeSize, const char* feature,
                      const char* const (&options)[N], int32_t value) {
  if (value < 0 || static_cast<size_t>(value) >= N) return E_FAIL;
  return WriteDdmOption(manager, devmode, devmodeSize, feature, options[value]);
}

// Appends 0 to N - 1. Just the length of the array matters, which is why the parameter has no
// name.
template <size_t N>
void ListPositions(const char* const (&)[N], std::vector<int32_t>& values) {
  for (size_t i = 0; i < N; ++i) values.push_back(static_cast<int32_t>(i));
}

// The RGB feature under PostScript, the device's own otherwise; false when
// "PDLKind" cannot be read from the DEVMODE.
bool ColourFeature(IDeviceModelMgr& manager, const DEVMODEW* devmode, DWORD devmodeSize, const char* rgb,
                   const char* pro, const char*& feature) {
  std::string pdl;
  if (ReadDdmOption(manager, devmode, devmodeSize, kPdlKind, pdl) != S_OK) return false;
  // Only the exact text "PS" selects the RGB feature; any other page language, an unknown one
  // included, falls to the device's own.
  feature = pdl == "PS" ? rgb : pro;
  return true;
}

// Pairs of features for ColourFeature. The two of a pair keep separate options, so changing the
// page language shows the other one's value and loses neither.
constexpr char kRgbColorTemperature[] = "RGBColorTemperature";
constexpr char kProColorTemperature[] = "ProColorTemperature";
constexpr char kRgbGamma[] = "RGBGammaCorrection";
constexpr char kProGamma[] = "ProGammaCorrection";

// One density: the id callers use, the feature that holds its level, and how far its level bit is
// moved to the left.
struct FixedQualityRow {
  WORD id;
  const char* feature;
  int shift;
};
// Lookups, the id list and the value lists are all driven by these rows. Each colour has three in
// a row with the shifts 0, 8 and 16, which place low, middle and high in separate bytes.
const FixedQualityRow kFixedQualityTable[] = {
    {392, "LowDensity_Cyan", 0},     {393, "MiddleDensity_Cyan", 8},     {394, "HighDensity_Cyan", 16},
    {395, "LowDensity_Magenta", 0},  {396, "MiddleDensity_Magenta", 8},  {397, "HighDensity_Magenta", 16},
    {398, "LowDensity_Yellow", 0},   {399, "MiddleDensity_Yellow", 8},   {400, "HighDensity_Yellow", 16},
    {401, "LowDensity_Black", 0},    {402, "MiddleDensity_Black", 8},    {403, "HighDensity_Black", 16},
};

// Levels -3 to 3 are the bits 0x01 to 0x40; 0x08 is level 0.
constexpr int kMinLevel = -3;
// Subtracting kMinLevel from a level gives its bit number, 0 to 6, so both limits also fix the
// width of the bit pattern.
constexpr int kMaxLevel = 3;

}  // namespace

// ---- CDdmAdpt_TonerSave

HRESULT CDdmAdpt_TonerSave::GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) {
  // The id is checked before anything is read, because the code below treats an id other than 1320
  // as the level.
  if (value == nullptr || (id != kIdTonerSave && id != kIdTonerSaveLevel)) return E_FAIL;
  std::string option;
  if (ReadDdmOption(*m_manager, devmode, devmodeSize, kTonerSave, option) != S_OK) return E_FAIL;
  // For 1320 just "Off" means no saving, so an unknown option reads 1. The same option reads 0 as
  // a level, since it matches none of the names below.
  if (id == kIdTonerSave) {
    *value = option == "Off" ? 0 : 1;
  } else if (option == "Light") {
    *value = 1;
  } else if (option == "Lighter" || option == "On") {
    *value = 2;
  } else if (option == "Lightest") {
    *value = 3;
  } else {
    *value = 0;
  }
  return S_OK;
}

// Chooses the option from the level switch, the present saving state and the value, and writes it
// at the end. The option stays null where nothing should change: for 1320 with value 1 when
// "Light" is already set, or for 29199 on a device without levels.
HRESULT CDdmAdpt_TonerSave::SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) {
  if (id != kIdTonerSave && id != kIdTonerSaveLevel) return E_FAIL;
  std::string levels;
  // An unreadable switch becomes an empty text, which equals neither "On" nor "Off". Then turning
  // 1320 on picks "Lighter", and 29199 writes nothing.
  if (ReadDdmOption(*m_manager, devmode, devmodeSize, kTonerSaveLevels, levels) != S_OK) levels.clear();
  int32_t saving = 0;
  // Asked by id through the manager, with the same DEVMODE that is written below. A failed read
  // counts as not saving, so turning it on still chooses an option.
  if (m_manager->GetValue(devmode, devmodeSize, kIdTonerSave, &saving) != S_OK) saving = 0;
  const char* option = nullptr;
  if (id == kIdTonerSave) {
    if (value == 0) {
      option = "Off";
    } else if (levels == "Off") {
      // Without levels "On" is the one saving option, and it is written even when saving is
      // already on.
      option = "On";
    } else if (saving == 0) {
      option = "Lighter";  // a level already chosen stays
    }
  } else if (levels == "On") {
    // Any value outside 1 to 3, negative ones included, turns saving off rather than being
    // refused.
    switch (value) {
      case 1: option = "Light"; break;
      case 2: option = "Lighter"; break;
      case 3: option = "Lightest"; break;
      default: option = "Off"; break;
    }
  }
  // Callers by id are told of no refusal: the result of the write is not
  // passed on.
  if (option != nullptr) WriteDdmOption(*m_manager, devmode, devmodeSize, kTonerSave, option);
  return S_OK;
}

void CDdmAdpt_TonerSave::GetIds(std::vector<WORD>& ids) { ids.insert(ids.end(), {kIdTonerSave, kIdTonerSaveLevel}); }

bool CDdmAdpt_TonerSave::GetValueList(WORD id, std::vector<int32_t>& values) {
  if (id == kIdTonerSave) values.insert(values.end(), {0, 1});
  if (id == kIdTonerSaveLevel) values.insert(values.end(), {0, 1, 2, 3});
  return true;
}

// ---- CDdmAdpt_ColorTemperature

HRESULT CDdmAdpt_ColorTemperature::GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) {
  const char* feature = nullptr;
  // The order of the tests matters: a wrong id or null pointer ends the call before the page
  // language is read, and past this condition the feature is set.
  if (id != kIdColorTemperature || value == nullptr ||
      !ColourFeature(*m_manager, devmode, devmodeSize, kRgbColorTemperature, kProColorTemperature, feature)) {
    return E_FAIL;
  }
  return ReadPosition(*m_manager, devmode, devmodeSize, feature, kColorTemperatures, value);
}

HRESULT CDdmAdpt_ColorTemperature::SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) {
  const char* feature = nullptr;
  // The page language comes from the DEVMODE being written, so a later read of that DEVMODE finds
  // the value in the same feature.
  if (id != kIdColorTemperature ||
      !ColourFeature(*m_manager, devmode, devmodeSize, kRgbColorTemperature, kProColorTemperature, feature)) {
    return E_FAIL;
  }
  return WritePosition(*m_manager, devmode, devmodeSize, feature, kColorTemperatures, value);
}

void CDdmAdpt_ColorTemperature::GetIds(std::vector<WORD>& ids) { ids.push_back(kIdColorTemperature); }

bool CDdmAdpt_ColorTemperature::GetValueList(WORD id, std::vector<int32_t>& values) {
  if (id != kIdColorTemperature) return false;
  // The list does not depend on the page language, as both temperature features share one set of
  // options.
  ListPositions(kColorTemperatures, values);
  return true;
}

// ---- CDdmAdpt_GammaCorrection

HRESULT CDdmAdpt_GammaCorrection::GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) {
  const char* feature = nullptr;
  // Works as for colour temperature, with the gamma pair and its five options.
  if (id != kIdGamma || value == nullptr ||
      !ColourFeature(*m_manager, devmode, devmodeSize, kRgbGamma, kProGamma, feature)) {
    return E_FAIL;
  }
  return ReadPosition(*m_manager, devmode, devmodeSize, feature, kGammas, value);
}

HRESULT CDdmAdpt_GammaCorrection::SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) {
  const char* feature = nullptr;
  if (id != kIdGamma || !ColourFeature(*m_manager, devmode, devmodeSize, kRgbGamma, kProGamma, feature)) {
    return E_FAIL;
  }
  // For example 4 writes "Darkest"; 5 is out of range and fails.
  return WritePosition(*m_manager, devmode, devmodeSize, feature, kGammas, value);
}

void CDdmAdpt_GammaCorrection::GetIds(std::vector<WORD>& ids) { ids.push_back(kIdGamma); }

bool CDdmAdpt_GammaCorrection::GetValueList(WORD id, std::vector<int32_t>& values) {
  if (id != kIdGamma) return false;
  ListPositions(kGammas, values);
  return true;
}

// ---- CDdmAdpt_NegativeImage

HRESULT CDdmAdpt_NegativeImage::GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) {
  if (id != kIdNegativeImage || value == nullptr) return E_FAIL;
  std::string option;
  // A missing feature fails, but an option other than "True" is no error and reads 0.
  if (ReadDdmOption(*m_manager, devmode, devmodeSize, kNegativeImage, option) != S_OK) return E_FAIL;
  *value = option == "True" ? 1 : 0;
  return S_OK;
}

HRESULT CDdmAdpt_NegativeImage::SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) {
  if (id != kIdNegativeImage) return E_FAIL;
  // Only 1 means "True"; 2 or -1 writes "False", unlike the usual rule that non-zero is true.
  return WriteDdmOption(*m_manager, devmode, devmodeSize, kNegativeImage, value == 1 ? "True" : "False");
}

void CDdmAdpt_NegativeImage::GetIds(std::vector<WORD>& ids) {
  const char* imager = nullptr;
  // No DEVMODE is passed here, so the imager type comes from the manager's current settings. The
  // null test must precede the std::string, which may not be built from a null pointer. If the
  // option cannot be read, the id is left out as on a colour model.
  if (m_manager->GetCurrentOptionA("pfsst_ImagerType", &imager) == S_OK && imager != nullptr &&
      std::string(imager) == "Mono") {
    ids.push_back(kIdNegativeImage);
  }
}

bool CDdmAdpt_NegativeImage::GetValueList(WORD id, std::vector<int32_t>& values) {
  if (id != kIdNegativeImage) return false;
  // 1 comes first here, while the other on/off lists start with 0.
  values.insert(values.end(), {1, 0});
  return true;
}

// ---- CDdmAdpt_ICMMode

HRESULT CDdmAdpt_ICMMode::GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) {
  if (id != kIdIcmMode || value == nullptr) return E_FAIL;
  std::string mode;
  // An empty mode is treated as a failed read, so it cannot pass for an unknown mode, which
  // succeeds below.
  if (ReadDdmOption(*m_manager, devmode, devmodeSize, kGraphicsMode, mode) != S_OK || mode.empty()) return E_FAIL;
  if (mode == "General") {
    *value = 2;
  } else if (mode == "Expert") {
    // Read under Expert only, so General answers 2 even on a model without the adjustment feature.
    std::string adjustment;
    if (ReadDdmOption(*m_manager, devmode, devmodeSize, kImageAdjustmentMode, adjustment) != S_OK ||
        adjustment.empty()) {
      return E_FAIL;
    }
    // Three separate tests with no fallback: the caller should set *value beforehand if it needs
    // to recognise an unmapped adjustment.
    if (adjustment == "CMSAdjustment") *value = 1;
    if (adjustment == "ICMAdjustment") *value = 3;
    if (adjustment == "ComplementaryColorConversion") *value = 4;
  }
  return S_OK;
}

HRESULT CDdmAdpt_ICMMode::SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) {
  if (id != kIdIcmMode) return E_FAIL;
  // Null can't reach the write below: the default case returns at once, and each other case sets
  // it.
  const char* adjustment = nullptr;
  switch (value) {
    case 1: adjustment = "CMSAdjustment"; break;
    case 3: adjustment = "ICMAdjustment"; break;
    case 4: adjustment = "ComplementaryColorConversion"; break;
    // General is written alone and the adjustment keeps its option, so a caller who changes to
    // Expert by other means finds the earlier one.
    default: return WriteDdmOption(*m_manager, devmode, devmodeSize, kGraphicsMode, "General");
  }
  // The mode stays Expert when the adjustment write fails.
  WriteDdmOption(*m_manager, devmode, devmodeSize, kGraphicsMode, "Expert");
  // Decides the result of the whole call, even when the write of "Expert" before it failed.
  return WriteDdmOption(*m_manager, devmode, devmodeSize, kImageAdjustmentMode, adjustment);
}

void CDdmAdpt_ICMMode::GetIds(std::vector<WORD>& ids) { ids.push_back(kIdIcmMode); }

bool CDdmAdpt_ICMMode::GetValueList(WORD id, std::vector<int32_t>& values) {
  if (id != kIdIcmMode) return false;
  values.insert(values.end(), {1, 2, 3, 4});
  return true;
}

// ---- CDdmAdpt_FixedQuality

bool CDdmAdpt_FixedQuality::LookupFixedQualityEntry(WORD id, const char*& feature, int& shift) {
  // Ids outside the table leave feature and shift untouched, so callers must check the result
  // before using them.
  for (const FixedQualityRow& row : kFixedQualityTable) {
    if (row.id == id) {
      feature = row.feature;
      shift = row.shift;
      return true;
    }
  }
  return false;
}

HRESULT CDdmAdpt_FixedQuality::GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) {
  const char* feature = nullptr;
  int shift = 0;
  if (value == nullptr || !LookupFixedQualityEntry(id, feature, shift)) return E_FAIL;
  std::string text;
  if (ReadDdmOption(*m_manager, devmode, devmodeSize, feature, text) != S_OK) return E_FAIL;
  // Accepts hexadecimal as well as decimal text, so "0x2" is level 2.
  int32_t level = ParseIntAutoBase(text);
  // Clamping to 0 rather than failing also keeps the shift below within 0 to 6. Level -2 of a
  // middle density becomes bit 1, 0x02, and moved by 8 it is 0x0200, or 512.
  if (level < kMinLevel || level > kMaxLevel) level = 0;
  *value = static_cast<int32_t>(1u << (level - kMinLevel) << shift);
  return S_OK;
}

HRESULT CDdmAdpt_FixedQuality::SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) {
  const char* feature = nullptr;
  int shift = 0;
  if (!LookupFixedQualityEntry(id, feature, shift)) return E_FAIL;
  // Shifted as unsigned: a negative value must not drag its sign into the
  // density's byte.
  const uint32_t bits = static_cast<uint32_t>(value) >> shift;
  // Level 0 is the default, which is why 0x08 has no case of its own.
  const char* level = "0";
  // Bits below the density's byte are gone, but those above it remain and spoil the match. For a
  // middle density 0x0202 becomes 0x02 and gives "-2"; for a low density 0x0100 stays 0x100 and
  // gives "0".
  switch (bits) {
    case 0x01: level = "-3"; break;
    case 0x02: level = "-2"; break;
    case 0x04: level = "-1"; break;
    case 0x10: level = "1"; break;
    case 0x20: level = "2"; break;
    case 0x40: level = "3"; break;
    default: break;
  }
  return WriteDdmOption(*m_manager, devmode, devmodeSize, feature, level);
}

void CDdmAdpt_FixedQuality::GetIds(std::vector<WORD>& ids) {
  for (const FixedQualityRow& row : kFixedQualityTable) ids.push_back(row.id);
}

bool CDdmAdpt_FixedQuality::GetValueList(WORD id, std::vector<int32_t>& values) {
  const char* feature = nullptr;
  int shift = 0;
  if (!LookupFixedQualityEntry(id, feature, shift)) return false;
  // Lists the values GetValue can return, from the lowest level up: for a middle density 256, 512,
  // 1024 and so on to 16384.
  for (int level = kMinLevel; level <= kMaxLevel; ++level) {
    values.push_back(static_cast<int32_t>(1u << (level - kMinLevel) << shift));
  }
  return true;
}

// ---- CDdmAdpt_GradationEnhance

bool CDdmAdpt_GradationEnhance::Inverted(const DEVMODEW* devmode, DWORD devmodeSize) {
  int32_t model = 0;
  // An unreadable model id becomes 0 and is looked up like any other model instead of failing the
  // call.
  if (m_manager->GetValue(devmode, devmodeSize, kIdModelId, &model) != S_OK) model = 0;
  // The mask drops the lowest four bits, so the members of a family compare equal: 0x7B3 and 0x7B0
  // are both looked up as 0x7B0. The result is cut to 16 bits.
  return IsInvertedDdmModelFamily(static_cast<WORD>(static_cast<uint32_t>(model) & 0xFFF0u));
}

HRESULT CDdmAdpt_GradationEnhance::GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) {
  if (id != kIdGradation || value == nullptr) return E_FAIL;
  const bool inverted = Inverted(devmode, devmodeSize);
  std::string option;
  if (ReadDdmOption(*m_manager, devmode, devmodeSize, kGradationCorrection, option) != S_OK) return E_FAIL;
  // Any option but "On" counts as off. The comparison with inverted below then flips the answer:
  // "On" gives 1 on a normal model and 0 on an inverted one, where "Off" gives 1.
  const bool on = option == "On";
  *value = on != inverted ? 1 : 0;
  return S_OK;
}

HRESULT CDdmAdpt_GradationEnhance::SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) {
  if (id != kIdGradation) return E_FAIL;
  // The value must match exactly on both kinds of model, so 7 writes "Off" whether inverted or
  // not.
  const bool on = Inverted(devmode, devmodeSize) ? value == 0 : value == 1;
  return WriteDdmOption(*m_manager, devmode, devmodeSize, kGradationCorrection, on ? "On" : "Off");
}

void CDdmAdpt_GradationEnhance::GetIds(std::vector<WORD>& ids) { ids.push_back(kIdGradation); }

bool CDdmAdpt_GradationEnhance::GetValueList(WORD id, std::vector<int32_t>& values) {
  if (id != kIdGradation) return false;
  values.insert(values.end(), {0, 1});
  return true;
}

// ---- factories

std::unique_ptr<CDdmAdapter> CreateDdmAdpt_TonerSave(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  // The factories differ in the adapter type alone. Ownership passes to the caller, and the
  // arguments go to the constructor inherited from CDdmAdapter. The methods use m_manager without
  // a null test, so an adapter needs a manager for as long as it is called.
  return std::make_unique<CDdmAdpt_TonerSave>(manager, kind, size);
}
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_ColorTemperature(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_ColorTemperature>(manager, kind, size);
}
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_GammaCorrection(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_GammaCorrection>(manager, kind, size);
}
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_NegativeImage(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_NegativeImage>(manager, kind, size);
}
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_ICMMode(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_ICMMode>(manager, kind, size);
}
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_FixedQuality(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_FixedQuality>(manager, kind, size);
}
std::unique_ptr<CDdmAdapter> CreateDdmAdpt_GradationEnhance(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) {
  return std::make_unique<CDdmAdpt_GradationEnhance>(manager, kind, size);
}

}  // namespace Kppf
