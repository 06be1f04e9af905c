/*
 * Turns the paper, tray, slip-sheet and output-face options of the device model into PJL lines
 * appended to a job header. Each Write first checks the PDL kind or job type, then reads its
 * options and maps them to a keyword through a table or comparisons. An option that can't be read
 * or has no keyword usually means no line, though a few writers fall back on a default. The tray
 * names go through one table shared by the input, separator and slip-sheet writers.
 */
#include "framework/jobheader/job_paper_tray_writers.h"

#include <cstdint>
#include <string_view>

#include "framework/jobheader/job_writer_reads.h"

namespace Kppf {

namespace {

bool IsFaxOrForm(int32_t jobType) { return jobType == kJobTypeFax || jobType == kJobTypeForm; }

// The common test of most of these writers: not PostScript, not fax, not form.
bool LeftOut(const CJobAttrWriter& writer, int32_t jobType) {
  // FACE and SBKP make their own tests instead: FACE also writes for PostScript, and SBKP also
  // writes for fax jobs.
  return writer.GetPdlKind() == kPdlKindPS || IsFaxOrForm(jobType);
}

// One row of the tray table: the option and its keyword in each column
// (null: no line in that column).
struct TrayRow {
  const char* option;
  const char* separator;  // SPRT
  const char* input;      // INPT
  const char* feeder;     // SLIPSHEETFEEDER
};

// A null keyword and NONE differ: NoSeparators gives an explicit SPRT line with NONE, a null gives
// no line. Variants share a keyword, as Tray3HC and Tray3 both give INTRAY3. Tray5 and Tray8 have
// a separator keyword only, so as input bin or slip-sheet feeder they write nothing.
constexpr TrayRow kTrays[] = {
    {"NoSeparators", "NONE", nullptr, nullptr},
    {"Auto", nullptr, nullptr, "AUTO"},
    {"Tray1", "INTRAY1", "INTRAY1", "TRAY1"},
    {"Tray2", "INTRAY2", "INTRAY2", "TRAY2"},
    {"Tray3", "INTRAY3", "INTRAY3", "TRAY3"},
    {"Tray3HC", "INTRAY3", "INTRAY3", "TRAY3"},
    {"Tray4", "INTRAY4", "INTRAY4", "TRAY4"},
    {"Tray4HC", "INTRAY4", "INTRAY4", "TRAY4"},
    {"Tray5", "INTRAY5", nullptr, nullptr},
    {"Tray6", "INTRAY6", "INTRAY6", "TRAY6"},
    {"Tray6A3", "INTRAY6", "INTRAY6", "TRAY6"},
    {"Tray6HCF2", "INTRAY6", "INTRAY6", "TRAY6"},
    {"Tray6A3HCF35", "INTRAY6", "INTRAY6", "TRAY6"},
    {"Tray6A3HCF31", "INTRAY6", "INTRAY6", "TRAY6"},
    {"Tray7", "INTRAY7", "INTRAY7", "TRAY7"},
    {"Tray7A3", "INTRAY7", "INTRAY7", "TRAY7"},
    {"Tray8", "INTRAY8", nullptr, nullptr},
    {"Bypass", nullptr, nullptr, "SMH"},
};

const TrayRow* FindTray(std::string_view option) {
  for (const TrayRow& row : kTrays) {
    if (option == row.option) return &row;
  }
  return nullptr;
}

// Null means either an unknown tray or an empty column; the caller skips the line in both cases.
const char* SeparatorTrayKeyword(std::string_view option) {
  const TrayRow* row = FindTray(option);
  return row ? row->separator : nullptr;
}
const char* InputTrayKeyword(std::string_view option) {
  const TrayRow* row = FindTray(option);
  return row ? row->input : nullptr;
}
const char* SlipSheetFeederKeyword(std::string_view option) {
  const TrayRow* row = FindTray(option);
  return row ? row->feeder : nullptr;
}

constexpr JobOptionValue kSubstituteTray[] = {
    {"Printer", "AUTO"}, {"Display", "OFF"}, {"BypassTray", "SMH"}, {"Nearest", "NEAR2"}, {"EqualLarger", "BIG1"},
};

constexpr JobOptionValue kInterposerPaperType[] = {{"Others", "OFF"}, {"TabStock", "LEFT"}};

constexpr JobOptionValue kOutputOption[] = {
    {"FaceUp", "UP"},
    {"FaceDown", "DOWN"},
    {"FaceUpReverse", "UP_REVERSE"},
    {"FaceDownReverse", "DOWN_REVERSE"},
};

constexpr JobOptionValue kPaperSizeMismatch[] = {{"On", "ON"}, {"Off", "OFF"}};

// Names pass through unchanged except Custom01 to Custom05, which lose the zero, and Auto, which
// becomes Unspecified.
constexpr JobOptionValue kPaperColors[] = {
    {"White", "White"},         {"Blue", "Blue"},          {"Yellow", "Yellow"},       {"Green", "Green"},
    {"Pink", "Pink"},           {"Clear", "Clear"},        {"Ivory", "Ivory"},         {"Gray", "Gray"},
    {"Buff", "Buff"},           {"Goldenrod", "Goldenrod"}, {"Red", "Red"},            {"Orange", "Orange"},
    {"Other", "Other"},         {"Custom01", "Custom1"},   {"Custom02", "Custom2"},    {"Custom03", "Custom3"},
    {"Custom04", "Custom4"},    {"Custom05", "Custom5"},   {"Auto", "Unspecified"},
};

}  // namespace

void CJobAttrWriter_INPT::Write(std::string& out) {
  if (LeftOut(*this, GetJobTypeCode())) return;
  std::string device;
  // A device type that can't be read counts as not a printer. For PaperType it is the other way
  // round: only a value of None stops the line, a missing one doesn't.
  if (!ReadCurrentOption(Model(), "pfsst_DeviceType", device) || device != "Printer") return;
  std::string paperType;
  if (ReadCurrentOption(Model(), "PaperType", paperType) && paperType == "None") return;
  std::string bin;
  if (!ReadCurrentOption(Model(), "InputBin", bin)) return;
  if (const char* tray = InputTrayKeyword(bin)) WriteShortAttr(out, "INPT", tray);
}

void CJobAttrWriter_SPRT::Write(std::string& out) {
  if (LeftOut(*this, GetJobTypeCode())) return;
  std::string separators;
  if (!ReadCurrentOption(Model(), "Separators", separators)) return;
  if (const char* tray = SeparatorTrayKeyword(separators)) WriteShortAttr(out, "SPRT", tray);
}

void CJobAttrWriter_SPSE::Write(std::string& out) {
  if (LeftOut(*this, GetJobTypeCode())) return;
  std::string shift;
  // A shift other than NoShift overrides SubstituteTray. With NoShift or no such option the
  // substitute tray decides; Nearest, for example, gives NEAR2.
  if (ReadCurrentOption(Model(), "TabMarginShift", shift) && shift != "NoShift") {
    // Shifted tab sheets can only come from the bypass tray.
    WriteShortAttr(out, "SPSE", "SMH");
    return;
  }
  std::string substitute;
  if (!ReadCurrentOption(Model(), "SubstituteTray", substitute)) return;
  if (const char* value = MapJobOption(kSubstituteTray, substitute)) WriteShortAttr(out, "SPSE", value);
}

void CJobAttrWriter_SLIPSHEET::Write(std::string& out) {
  if (LeftOut(*this, GetJobTypeCode())) return;
  int32_t copies = 0;
  // A copy count other than 1, zero included, turns slip sheets off and skips the feeder line. If
  // the count can't be read, the job is handled like a single copy.
  if (Model() != nullptr && SUCCEEDED(Model()->GetCurrentOptionInt("Copies", copies)) && copies != 1) {
    WritePjlSet(out, "SLIPSHEET", "OFF", false);
    return;
  }
  std::string mode;
  // QWL has a separate on/off option ahead of the one for the sheet, while PCL's SeparatorOptions
  // says both. An explicit off writes OFF; an unreadable or unknown value writes nothing.
  if (GetPdlKind() == kPdlKindQWL) {
    std::string enabled;
    if (!ReadCurrentOption(Model(), "OHPInsertEnabled", enabled)) return;
    if (enabled == "Off") {
      WritePjlSet(out, "SLIPSHEET", "OFF", false);
      return;
    }
    if (enabled != "On" || !ReadCurrentOption(Model(), "OHPInsertPrint", mode)) return;
  } else if (GetPdlKind() == kPdlKindPCL) {
    if (!ReadCurrentOption(Model(), "SeparatorOptions", mode)) return;
    if (mode == "None") {
      WritePjlSet(out, "SLIPSHEET", "OFF", false);
      return;
    }
  } else {
    return;
  }
  if (mode == "Blank") {
    WritePjlSet(out, "SLIPSHEET", "BLANK", false);
  } else if (mode == "Printed") {
    WritePjlSet(out, "SLIPSHEET", "COPY", false);
  } else {
    return;
  }
  // Reached only after BLANK or COPY, so a feeder line never follows SLIPSHEET=OFF.
  WriteFeeder(out);
}

void CJobAttrWriter_SLIPSHEET::WriteFeeder(std::string& out) {
  std::string tray;
  if (!ReadCurrentOption(Model(), "OHPPaperTray", tray)) return;
  // Auto gives AUTO and Bypass gives SMH. A tray without a feeder keyword, such as Tray5, leaves
  // the SLIPSHEET line standing alone.
  if (const char* feeder = SlipSheetFeederKeyword(tray)) WritePjlSet(out, "SLIPSHEETFEEDER", feeder, false);
}

void CJobAttrWriter_TABD::Write(std::string& out) {
  if (LeftOut(*this, GetJobTypeCode())) return;
  std::string paper;
  if (!ReadCurrentOption(Model(), "InterposerPaperType", paper)) return;
  if (const char* value = MapJobOption(kInterposerPaperType, paper)) WriteShortAttr(out, "TABD", value);
}

void CJobAttrWriter_PAPERDIRECTION::Write(std::string& out) {
  if (LeftOut(*this, GetJobTypeCode())) return;
  std::string direction;
  // A missing feed direction counts as LR, so Portrait gives LEF. With a direction other than LR
  // or RL the two results swap: Portrait gives SEF and Landscape LEF.
  if (!ReadCurrentOption(Model(), "pfsst_FeedDirection", direction)) direction = "LR";
  std::string orientation;
  if (!ReadCurrentOption(Model(), "BypassFeedOrientation", orientation)) return;
  // A device that feeds left-right takes portrait sheets long edge first.
  const bool sideways = direction == "LR" || direction == "RL";
  if (orientation == "Portrait") {
    WritePjlSet(out, "PAPERDIRECTION", sideways ? "LEF" : "SEF", false);
  } else if (orientation == "Landscape") {
    WritePjlSet(out, "PAPERDIRECTION", sideways ? "SEF" : "LEF", false);
  }
}

void CJobAttrWriter_FACE::Write(std::string& out) {
  if (IsFaxOrForm(GetJobTypeCode())) return;
  std::string output;
  if (!ReadCurrentOption(Model(), "OutputOption", output)) return;
  // Auto has no entry in kOutputOption, so it has to be caught before the lookup or no FACE line
  // would be written.
  if (output == "Auto") {
    WriteForAuto(out);
    return;
  }
  if (const char* value = MapJobOption(kOutputOption, output)) WriteShortAttr(out, "FACE", value);
}

void CJobAttrWriter_FACE::WriteForAuto(std::string& out) {
  std::string punch;
  ReadCurrentOption(Model(), "PunchHoleInMenu", punch);
  if (punch != "CoilPunch" && punch != "CoilPunchTab") {
    WriteShortAttr(out, "FACE", "OFF");
    return;
  }
  // Coil-punched tab stock comes out face up.
  const std::string paper = GetEffectivePaperType();
  const bool tab = paper == "Tab1" || paper == "Tab2" || paper == "Tab3" || paper == "Tab4";
  WriteShortAttr(out, "FACE", tab ? "UP" : "OFF");
}

std::string CJobAttrWriter_FACE::GetEffectivePaperType() {
  std::string paper;
  // PCL and QWL jobs fed from Bypass go by BypassPaperType alone, with no fallback to PaperType. A
  // PostScript job goes by PaperType even when InputBin is Bypass.
  if (GetPdlKind() == kPdlKindPCL || GetPdlKind() == kPdlKindQWL) {
    std::string bin;
    if (ReadCurrentOption(Model(), "InputBin", bin) && bin == "Bypass") {
      ReadCurrentOption(Model(), "BypassPaperType", paper);
      return paper;
    }
  }
  ReadCurrentOption(Model(), "PaperType", paper);
  return paper;
}

void CJobAttrWriter_PSMD::Write(std::string& out) {
  if (LeftOut(*this, GetJobTypeCode())) return;
  std::string mismatch;
  if (!ReadCurrentOption(Model(), "PaperSizeMismatch", mismatch)) return;
  if (const char* value = MapJobOption(kPaperSizeMismatch, mismatch)) WriteShortAttr(out, "PSMD", value);
}

void CJobAttrWriter_SBKP::Write(std::string& out) {
  if (GetPdlKind() == kPdlKindPS || GetJobTypeCode() == kJobTypeForm) return;
  std::string platform;
  if (ReadCurrentOption(Model(), "pfsst_DevicePF", platform) && platform == "Selvane") return;
  std::string skip;
  if (!ReadCurrentOption(Model(), "SkipBlankPages", skip)) return;
  // Values other than On all give OFF, whereas PSMD writes nothing for a value missing from its
  // table.
  WriteShortAttr(out, "SBKP", skip == "On" ? "ON" : "OFF");
}

void CJobAttrWriter_PAPERCOLOR::Write(std::string& out) {
  if (LeftOut(*this, GetJobTypeCode())) return;
  std::string color;
  if (!ReadCurrentOption(Model(), "PaperColor", color)) return;
  const char* name = MapJobOption(kPaperColors, color);
  // Checked before the first append, so a color without a name can't leave a begin line without
  // its end.
  if (name == nullptr) return;
  // The color travels as a block of three PJL comments, each closed by its own line end. Custom01,
  // for example, puts "Custom1"; at the end of the middle line.
  out += "@PJL COMMENT QZQbegin";
  WriteLineEnd(out);
  out += "@PJL COMMENT OID_ATT_DEFAULT_MEDIUM_COLOUR \"";
  out += name;
  out += "\";";
  WriteLineEnd(out);
  out += "@PJL COMMENT QZQend";
  WriteLineEnd(out);
}

}  // namespace Kppf
