/*
 * Turns the current print settings into up to six header lines. Write first drops the jobs that
 * get none, then handles barcode printing, then red-title printing, and last picks a table by
 * imager type; each branch ends the method, so their order is their precedence. The table branches
 * share one key from BuildKey and go through WriteTable to WriteFirstMatch, which writes the
 * numbers of the first fitting rule.
 */
#include "framework/jobheader/colour_process_writer.h"

#include "framework/jobheader/image_key_codes.h"
#include "framework/jobheader/job_writer_reads.h"

namespace Kppf {

ColorProcessRule CJobAttrWriter_TCPR::BuildKey() const {
  // The fields start at 0, so a setting that cannot be read or has no code leaves a field that no
  // rule fits, not even one with an *any* mask.
  ColorProcessRule key;
  const OptionReader read = [this](const char* feature, std::string& option) {
    return GetOptionOrDefault(feature, option);
  };
  ReadAdjustAndIntent(GetPdlKind(), read, key.adjust, key.intent);

  // One string serves all the reads below; each value is used only after its own read succeeded,
  // so a leftover option is not taken for the next feature.
  std::string option;
  // Unlike the screen key, an unreadable colour is no colour at all here.
  if (read("OutputColor", option)) key.colour = CodeOfOption(OutputColorCodes(), option);
  if (read("ImageQuality", option)) key.quality = CodeOfOption(ImageQualityCodes(), option);
  if (read("ImageType", option)) key.type = CodeOfOption(ImageTypeCodes(), option);
  // Read whatever the quality (the screen key forces Off for high quality).
  key.guarantee = read("GuaranteePrint", option) ? CodeOfOption(OnOffCodes(), option) : kSwitchOff;
  return key;
}

void CJobAttrWriter_TCPR::Write(std::string& out) {
  if (GetPdlKind() == kPdlKindPS) return;
  const int32_t jobType = GetJobTypeCode();
  if (jobType == kJobTypeFax || jobType == kJobTypeForm) return;

  std::string option;
  // Read without a default, as is the colour below: a barcode job whose colour cannot be read gets
  // no lines.
  if (ReadCurrentOption(Model(), "BarcodeMode", option) && option == "On") {
    if (ReadCurrentOption(Model(), "OutputColor", option) && option != "Gray") {
      WriteShortAttr(out, "TCPR", "14");
      WriteShortAttr(out, "GCPR", "14");
      WriteShortAttr(out, "ICPR", "14");
    }
    // Leaves for gray jobs too, so barcode mode never falls through to a rule table.
    return;
  }

  ColorProcessRule key = BuildKey();

  // An unreadable platform only rules out red-title printing.
  std::string platform;
  std::string redTitle;
  std::string redTitleType;
  const bool platformRead = GetOptionOrDefault("pfsst_DevicePF", platform);
  const bool redTitleRead = GetOptionOrDefault("pfsst_RedTitle", redTitle);
  const bool redTitleTypeRead = GetOptionOrDefault("ImageType_RedTitle", redTitleType);
  if (platformRead && platform == "Selvane" && redTitleRead && redTitle == "On") {
    if (redTitleTypeRead) {
      const uint16_t type = CodeOfOption(RedTitleTypeCodes(), redTitleType);
      // An option without a red-title code keeps the type that BuildKey took from ImageType.
      if (type != 0) key.type = type;
    }
    WriteForRedTitle(out, key);
    // Returns whether or not a rule fitted; the imager's table is no fallback.
    return;
  }

  std::string imagerType;
  if (!ReadCurrentOption(Model(), "pfsst_ImagerType", imagerType)) return;
  if (imagerType == "Perrin" || imagerType == "DVHLED" || imagerType == "DVHLaser" || imagerType == "PerrinV2") {
    WriteForPerrin(out, key);
  } else if (imagerType == "ZERO") {
    WriteForZERO(out, key);
  } else if (imagerType == "SelvaneTRC") {
    WriteForSelvaneTRC(out, key);
  }
}

void CJobAttrWriter_TCPR::WriteTable(std::string& out, ColorProcessTable table, const ColorProcessRule& key) {
  const auto rules = ColorProcessRules(table);
  WriteFirstMatch(out, rules.data(), static_cast<int>(rules.size()), key);
}

void CJobAttrWriter_TCPR::WriteForPerrin(std::string& out, ColorProcessRule key) {
  WriteTable(out, ColorProcessTable::Main, key);
}
void CJobAttrWriter_TCPR::WriteForZERO(std::string& out, ColorProcessRule key) {
  WriteTable(out, ColorProcessTable::ZERO, key);
}
void CJobAttrWriter_TCPR::WriteForSelvaneTRC(std::string& out, ColorProcessRule key) {
  WriteTable(out, ColorProcessTable::SelvaneTRC, key);
}
void CJobAttrWriter_TCPR::WriteForRedTitle(std::string& out, ColorProcessRule key) {
  WriteTable(out, ColorProcessTable::RedTitle, key);
}

void CJobAttrWriter_TCPR::WriteFirstMatch(std::string& out, const ColorProcessRule* rules, int count,
                                          const ColorProcessRule& key) {
  if (rules == nullptr || count < 1) return;
  const ColorProcessRule* match = nullptr;
  // The loop condition ends the search at the first fit, so a rule of zeros hides the rules after
  // it.
  for (int i = 0; i < count && match == nullptr; ++i) {
    if (RuleFits(rules[i], key)) match = &rules[i];
  }
  if (match == nullptr) return;

  const auto write = [&](const char* code, uint32_t value) {
    // A number of 0 means no line: process numbers 3, 3, 4 with companions of 0 give three lines.
    if (value != 0) WriteShortAttr(out, code, std::to_string(value));
  };
  write("TCPR", match->tcpr);
  write("GCPR", match->gcpr);
  write("ICPR", match->icpr);
  write("TUCR", match->tucr);
  write("GUCR", match->gucr);
  write("IUCR", match->iucr);
}

}  // namespace Kppf
