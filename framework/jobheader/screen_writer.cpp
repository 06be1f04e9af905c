/*
 * Turns the current job settings into halftone-screen and tone-curve lines. Write first drops the
 * jobs that get none, then answers barcode mode with fixed numbers, and only then builds a key and
 * reads the platform and imager type to choose a table. The chosen table goes through
 * WriteFirstMatch, which sends the numbers of one rule. A setting that yields no code leaves a 0
 * in the key, and a 0 fits no rule, so such a job ends without lines rather than with a guess.
 */
#include "framework/jobheader/screen_writer.h"

#include "framework/jobheader/image_key_codes.h"
#include "framework/manager/device_model_mgr.h"

namespace Kppf {

// A missing model counts as an unreadable option, and so does any result other than S_OK.
bool CJobAttrWriter_TSCR::ReadCurrent(const char* feature, std::string& option) const {
  return Model() != nullptr && Model()->GetCurrentOption(feature, option) == S_OK;
}

ScreenRule CJobAttrWriter_TSCR::BuildKey() const {
  ScreenRule key;
  const OptionReader read = [this](const char* feature, std::string& option) {
    return GetOptionOrDefault(feature, option);
  };
  ReadAdjustAndIntent(GetPdlKind(), read, key.adjust, key.intent);

  std::string option;
  // Unreadable and unknown differ here: an option that cannot be read counts as gray, while one
  // that is read keeps whatever code the lookup gives it.
  key.colour = read("OutputColor", option) ? CodeOfOption(OutputColorCodes(), option) : kColourGray;
  if (read("ImageQuality", option)) key.quality = CodeOfOption(ImageQualityCodes(), option);
  if (read("ImageType", option)) key.type = CodeOfOption(ImageTypeCodes(), option);
  if (read("Screen", option)) {
    key.screen = CodeOfOption(ScreenCodes(), option);
    // The screen code must already be stored, because this read overwrites option. Only code Auto
    // is replaced; a screen chosen by name stays.
    if (read("LeafwisePrint", option) && option == "On" && key.screen == kScreenAuto) key.screen = kScreenFineness;
  }
  // Needs the quality code from above. For these two qualities GuaranteePrint is not even read, so
  // an odd value there cannot spoil the key.
  if (key.quality == kQualityHigh || key.quality == kQualityHighResolution) {
    key.guarantee = kSwitchOff;
  } else {
    key.guarantee = read("GuaranteePrint", option) ? CodeOfOption(OnOffCodes(), option) : kSwitchOff;
  }
  if (read("HalftonePrint", option)) key.halftone = CodeOfOption(OnOffCodes(), option);
  return key;
}

void CJobAttrWriter_TSCR::Write(std::string& out) {
  if (GetPdlKind() == kPdlKindPS) return;
  const int32_t jobType = GetJobTypeCode();
  if (jobType == kJobTypeFax || jobType == kJobTypeForm) return;

  std::string option;
  if (ReadCurrent("BarcodeMode", option) && option == "On") {
    WriteShortAttr(out, "TSCR", "12");
    WriteShortAttr(out, "GSCR", "12");
    WriteShortAttr(out, "ISCR", "12");
    return;
  }

  ScreenRule key = BuildKey();

  std::string platform;
  if (!ReadCurrent("pfsst_DevicePF", platform)) return;

  if (platform == "Selvane" && GetOptionOrDefault("pfsst_RedTitle", option) && option == "On") {
    if (GetOptionOrDefault("ImageType_RedTitle", option)) {
      const uint16_t type = CodeOfOption(RedTitleTypeCodes(), option);
      // A title type without a code leaves the type from ImageType in place.
      if (type != 0) key.type = type;
    }
    const auto rule = ScreenRules(ScreenTable::RedTitle);
    WriteFirstMatch(out, rule.data(), static_cast<int>(rule.size()), key);
    // Returns even when the rule did not fit, so the imager table is not tried as a second choice.
    return;
  }

  std::string imagerType;
  if (!ReadCurrent("pfsst_ImagerType", imagerType)) return;
  if (imagerType == "Perrin" || imagerType == "DVHLED") {
    WriteForPerrin(out, key);
  } else if (imagerType == "DVHLaser") {
    WriteForDVHLaser(out, key);
  } else if (imagerType == "ZERO") {
    WriteForZERO(out, key);
  } else if (imagerType == "Mono") {
    // Monochrome imagers classify every job as a gray standard job.
    key.adjust = kAdjustGeneral;
    // With these fields fixed, only quality, screen, guarantee and halftone still come from the
    // settings.
    key.colour = kColourGray;
    key.type = 1;
    key.intent = kIntentOther;
    if (platform == "Selvane") {
      WriteForMonoSelvane(out, key);
    } else {
      WriteForMono(out, key);
    }
  } else if (imagerType == "PerrinV2") {
    WriteForPerrinV2(out, key);
  } else if (imagerType == "SelvaneTRC") {
    WriteForSelvaneTRC(out, key);
  }
}

void CJobAttrWriter_TSCR::WriteTable(std::string& out, ScreenTable table, const ScreenRule& key) {
  const auto rules = ScreenRules(table);
  WriteFirstMatch(out, rules.data(), static_cast<int>(rules.size()), key);
}

void CJobAttrWriter_TSCR::WriteForPerrin(std::string& out, ScreenRule key) { WriteTable(out, ScreenTable::Perrin, key); }
void CJobAttrWriter_TSCR::WriteForDVHLaser(std::string& out, ScreenRule key) {
  WriteTable(out, ScreenTable::DVHLaser, key);
}
void CJobAttrWriter_TSCR::WriteForZERO(std::string& out, ScreenRule key) { WriteTable(out, ScreenTable::ZERO, key); }
void CJobAttrWriter_TSCR::WriteForMono(std::string& out, ScreenRule key) { WriteTable(out, ScreenTable::Mono, key); }
void CJobAttrWriter_TSCR::WriteForMonoSelvane(std::string& out, ScreenRule key) {
  WriteTable(out, ScreenTable::MonoSelvane, key);
}
void CJobAttrWriter_TSCR::WriteForPerrinV2(std::string& out, ScreenRule key) {
  WriteTable(out, ScreenTable::PerrinV2, key);
}
void CJobAttrWriter_TSCR::WriteForSelvaneTRC(std::string& out, ScreenRule key) {
  WriteTable(out, ScreenTable::SelvaneTRC, key);
}

void CJobAttrWriter_TSCR::WriteFirstMatch(std::string& out, const ScreenRule* rules, int count, const ScreenRule& key) {
  std::string platform;
  if (!ReadCurrent("pfsst_DevicePF", platform) || rules == nullptr || count < 1) return;
  const ScreenRule* match = nullptr;
  // Stops at the first fit, even if its numbers are all 0; a later rule that also fits is not
  // considered.
  for (int i = 0; i < count && match == nullptr; ++i) {
    if (RuleFits(rules[i], key)) match = &rules[i];
  }
  if (match == nullptr) return;

  const auto write = [&](const char* code, uint32_t value) {
    if (value != 0) WriteShortAttr(out, code, std::to_string(value));
  };
  write("TSCR", match->tscr);
  write("GSCR", match->gscr);
  write("ISCR", match->iscr);
  if (platform != "Selvane") return;
  write("TTRC", match->ttrc);
  write("GTRC", match->gtrc);
  write("ITRC", match->itrc);
}

}  // namespace Kppf
