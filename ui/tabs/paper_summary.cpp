/*
 * Turns the model's current options into display text and holds the mixed-size rules. The two
 * Build functions put a short-lived Summary over the caller's context and run its line methods in
 * display order. A line method answers false to leave its line out; otherwise it fills the string
 * that the builder then appends. The methods share helpers that turn unreadable options and names
 * into empty text, and one that finds a tray's details from the device. No option is cached here,
 * so a changed setting shows at the next call.
 */
#include "ui/tabs/paper_summary.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "framework/platform/data_mgr.h"
#include "framework/constraints/settings_predicates.h"
#include "framework/platform/text_conv.h"
#include "ui/dialogs/ctrl_base.h"
#include "ui/dialogs/edit_box.h"
#include "ui/tabs/job_type_inputs.h"
#include "ui/tabs/tray_texts.h"

namespace sheetui {

namespace {

constexpr UINT kMixedSizeLabel = 3038;
constexpr UINT kTrayLabel = 3039;
constexpr UINT kFrontCoverLabel = 3040;
constexpr UINT kBackCoverLabel = 3041;
constexpr UINT kSeparatorLabel = 3042;
constexpr UINT kTransparencyLabel = 3043;
constexpr UINT kTransparencyAutoText = 3044;
constexpr UINT kSizeBrackets = 35091;
constexpr int32_t kHiddenState = 7;
constexpr char16_t kLineBreak[] = u"\r\n";

std::string Current(Kppf::IDataMgr* dataMgr, const std::string& feature) {
  std::string option;
  if (FAILED(dataMgr->GetCurrentOption(feature, option))) option.clear();
  return option;
}

// The feature's current option; false when it cannot be read.
bool ReadCurrent(Kppf::IDataMgr* dataMgr, const std::string& feature, std::string& option) {
  // The on/off features need this result: through Current an unreadable one would be "", which is
  // neither "Off" nor "None", and a line would appear for it.
  if (SUCCEEDED(dataMgr->GetCurrentOption(feature, option))) return true;
  option.clear();
  return false;
}

std::u16string Decimal(int64_t value) {
  const std::string text = std::to_string(value);
  return std::u16string(text.begin(), text.end());
}

// Splits the paper lines: for these two bins the colour and type lines are produced and TrayLine
// is not; for another bin the tray line appears and the colour line goes.
bool IsAutoBin(const std::string& bin) { return bin == "Auto" || bin == "Auto_Type_Color"; }

// Serves one build. It keeps a reference to the context, which must therefore outlive it, and
// calls the model without null tests, so its creators check dataMgr first.
class Summary {
 public:
  explicit Summary(const SummaryContext& context) : m_context(context), m_dataMgr(context.dataMgr) {}

  std::u16string Title(const std::u16string& text) const { return m_context.title ? m_context.title(text) : text; }
  std::u16string Strip(const std::u16string& text) const { return Kppf::StripAccelerators(text); }

  std::u16string FeatureName(const std::string& feature) const {
    std::u16string name;
    // A name the model cannot give becomes empty text that callers can append unchecked.
    // SettingLine asks the model itself, because there a missing name drops the whole line.
    if (!m_dataMgr->GetFeatureDisplayName(feature, name)) name.clear();
    return name;
  }
  std::u16string OptionName(const std::string& feature, const std::string& option) const {
    std::u16string name;
    if (!m_dataMgr->GetOptionDisplayName(feature, option, name)) name.clear();
    return name;
  }
  std::u16string CurrentName(const std::string& feature) const {
    return OptionName(feature, Current(m_dataMgr, feature));
  }
  std::u16string String(UINT id) const {
    std::u16string text;
    if (!m_dataMgr->LoadString(id, text)) text.clear();
    return text;
  }
  // The label of a line: the stripped title of string `id` and ": ".
  std::u16string Label(UINT id) const { return Strip(Title(String(id))) + u": "; }

  // "(n)" after the tab stock options, n the "NumberInSequence".
  std::u16string TabSuffix(const std::string& option) const {
    // Just these four options carry a number. An unreadable number counts as 0, so "Tab2" then
    // gives "(0)". The parentheses are display names from the model, not literals.
    if (option != "Tab1" && option != "Tab2" && option != "Tab3" && option != "Tab4") return {};
    int32_t number = 0;
    if (FAILED(m_dataMgr->GetCurrentOptionInt("NumberInSequence", number))) number = 0;
    return FeatureName("Parentheses_Left") + Decimal(number) + FeatureName("Parentheses_Right");
  }
  // The title of the current option of `feature` with its tab suffix.
  std::u16string PaperTypeText(const std::string& feature) const {
    const std::string option = Current(m_dataMgr, feature);
    return Title(OptionName(feature, option)) + TabSuffix(option);
  }

  std::u16string TraySizeText(const std::string& variable) const {
    // The variable holds either a "PaperSize" option or a size behind "*Size:", which
    // GetTrayPaperSizeText words. An option takes its display name less the bracketed part; one
    // named "unknown" gives no text.
    std::string value;
    if (FAILED(m_dataMgr->GetCurrentOption(variable, value)) || value.empty()) return {};
    std::u16string text;
    if (value.rfind("*Size:", 0) == 0) return GetTrayPaperSizeText(variable, text, m_dataMgr) ? text : u"";
    if (!m_dataMgr->GetOptionDisplayName("PaperSize", value, text) || text == u"unknown") return {};
    RemoveBracketedPart(text, kSizeBrackets, m_dataMgr);
    return text;
  }
  std::u16string TrayTypeText(const std::string& variable) const {
    std::u16string text;
    if (!GetTrayPaperTypeText(variable, text, m_dataMgr)) return {};
    const std::string value = Current(m_dataMgr, variable);
    std::u16string custom;
    if (value.rfind("Custom", 0) == 0 && GetCustomOptionName(m_dataMgr, value, custom)) return text;
    return text + TabSuffix(value);
  }

  // Gets the device's tray number by counting the shown bins ahead of the tray, then reads the
  // variables with that number in their names. With Auto, Tray1, Tray2 and Bypass all shown, Tray2
  // has count 2, which goes through MapTrayNumber; with Tray1 hidden it has count 1.
  std::u16string TrayDetails(const std::string& tray) const {
    if (!IsBidiCommunicationOn(m_dataMgr)) return {};
    std::vector<std::string> bins;
    if (FAILED(m_dataMgr->EnumOptions("InputBin", bins, 0))) return {};
    const auto it = std::find(bins.begin(), bins.end(), tray);
    if (it == bins.end()) return {};
    // The position in the enumerated list also serves as the trayState index, so both must use the
    // same order.
    const uint32_t index = static_cast<uint32_t>(it - bins.begin());
    // Signed, because the subtraction below can take it to -1 when no shown bin comes first; cast
    // to DWORD, that would be a huge tray number.
    int64_t count = 0;
    for (uint32_t i = 0; i < index; ++i)
      if (!m_context.trayState || m_context.trayState(i) != kHiddenState) ++count;
    // The colour-and-type bin is not counted as a device tray, so one is taken off wherever it
    // stands in the list. With it, Auto and Tray1 ahead of Tray2, 3 becomes 2.
    if (std::find(bins.begin(), bins.end(), "Auto_Type_Color") != bins.end()) --count;
    if (count < 0) return {};  // only the colour-and-type bin before it
    const std::u16string n = Decimal(Kppf::MapTrayNumber(*m_dataMgr, static_cast<DWORD>(count)));
    const std::string number(n.begin(), n.end());
    std::u16string details;
    auto add = [&details](const std::u16string& part) {
      if (part.empty()) return;
      if (!details.empty()) details += u", ";
      details += part;
    };
    add(TraySizeText("PaperSize_Tray" + number));
    std::u16string colour;
    if (GetTrayPaperColorText("PaperColor_Tray" + number, colour, m_dataMgr)) add(colour);
    add(TrayTypeText("PaperType_Tray" + number));
    return details;
  }
  std::u16string InParentheses(const std::u16string& details) const {
    if (details.empty()) return {};
    return FeatureName("Parentheses_Left") + details + FeatureName("Parentheses_Right");
  }

  // ---- the paper summary's lines; false when the line is not produced.
  bool SettingLine(const std::string& feature, std::u16string& line) const {
    // The bin decides which lines fit. The type line survives a fixed bin just for device type
    // "Printer", and Bypass on such a device drops it again, since TrayLine puts the type after
    // the bypass name. "PaperSize" skips both tests and needs only its name.
    const std::string bin = Current(m_dataMgr, "InputBin");
    if (feature == "PaperColor" && !IsAutoBin(bin)) return false;
    if (feature == "PaperType") {
      const bool printer = IsCurrentOption(m_dataMgr, "pfsst_DeviceType", "Printer");
      if (!IsAutoBin(bin) && !printer) return false;
      if (bin == "Bypass" && printer) return false;
    }
    std::u16string name;
    if (!m_dataMgr->GetFeatureDisplayName(feature, name)) return false;
    const std::string option = Current(m_dataMgr, feature);
    line = Strip(Title(name)) + u": " + Title(OptionName(feature, option));
    if (feature == "PaperType") line += TabSuffix(option);
    return true;
  }
  bool MixedSizeLine(std::u16string& line) const {
    if (!IsCurrentOption(m_dataMgr, "EnableMixSizePrint", "True")) return false;
    line = Label(kMixedSizeLabel);
    std::string partner;
    // A size outside the pairs, such as Legal, leaves the label with nothing after it.
    if (GetMixedSizePartner(Current(m_dataMgr, "PaperSize"), partner)) line += Title(OptionName("PaperSize", partner));
    return true;
  }
  bool TrayLine(std::u16string& line) const {
    const std::string bin = Current(m_dataMgr, "InputBin");
    if (IsAutoBin(bin)) return false;
    const std::u16string name = OptionName("InputBin", bin);
    if (bin == "Bypass") {
      line = name + u", " +
             PaperTypeText(IsCurrentOption(m_dataMgr, "PDLKind", "PS") ? "PaperType" : "BypassPaperType");
      return true;
    }
    line = Label(kTrayLabel) + name + InParentheses(TrayDetails(bin));
    return true;
  }
  // Serves both covers and the separators, which differ in the switch, tray feature and label
  // passed in. The tray decides what follows its name: the bypass paper type, the interposer's tab
  // stock, or the details the device reports.
  bool CoverLine(const std::string& onOff, const std::string& trayFeature, UINT label, std::u16string& line) const {
    std::string value;
    if (!ReadCurrent(m_dataMgr, onOff, value) || value == "Off") return false;
    line = Label(label);
    const std::string tray = Current(m_dataMgr, trayFeature);
    const std::u16string name = Title(OptionName(trayFeature, tray));
    line += name;
    if (tray == "Bypass") {
      line += u", " + PaperTypeText("BypassPaperType");
    } else if (tray == "Interposer") {
      if (IsCurrentOption(m_dataMgr, "InterposerPaperType", "TabStock"))
        line += u", " + Title(OptionName("InterposerPaperType", "TabStock"));
    } else {
      // TrayDetails searches the "InputBin" options, so a cover tray gets details just when it has
      // the same option name there.
      line += InParentheses(TrayDetails(tray));
    }
    return true;
  }
  bool TransparencyLine(std::u16string& line) const {
    std::string value;
    if (!ReadCurrent(m_dataMgr, "SeparatorOptions", value) || value == "None") return false;
    line = Label(kTransparencyLabel);
    const std::string tray = Current(m_dataMgr, "OHPPaperTray");
    if (tray == "Auto") {
      line += String(kTransparencyAutoText);
    } else if (tray == "Bypass") {
      line += Title(OptionName("OHPPaperTray", tray)) + u", " +
              PaperTypeText(IsCurrentOption(m_dataMgr, "PDLKind", "PS") ? "OHPPaperType" : "BypassPaperType");
    } else {
      line += Title(OptionName("OHPPaperTray", tray)) + InParentheses(TrayDetails(tray));
    }
    return true;
  }

  // ---- the finishing summary's lines.
  // The position text of the current option of `feature`, CR LF breaks.
  std::u16string Position(const std::string& feature) const {
    return ConvertLineBreaks(Title(CurrentName(feature)));
  }
  // With mixed sizes on, the staple, punch and Z-fold lines keep their names but lose the
  // position.
  bool MixedSizeOff() const { return IsCurrentOption(m_dataMgr, "EnableMixSizePrint", "False"); }
  bool StapleLine(std::u16string& line) const {
    std::string option;
    if (!ReadCurrent(m_dataMgr, "StapleInMenu", option) || option == "Off") return false;
    line = Title(OptionName("StapleInMenu", option));
    const std::u16string position = Position(option == "Staple1" ? "1Staple" : "2Staple");
    if (MixedSizeOff()) line += u":" + std::u16string(kLineBreak) + Strip(position);
    return true;
  }
  bool PunchLine(std::u16string& line) const {
    std::string option;
    if (!ReadCurrent(m_dataMgr, "PunchHoleInMenu", option) || option == "None") return false;
    line = Title(OptionName("PunchHoleInMenu", option));
    // The holes take their side from the two-staple position; no punch position is read.
    const std::u16string position = Position("2Staple");
    if (MixedSizeOff()) line += u":" + std::u16string(kLineBreak) + Strip(position);
    return true;
  }
  bool FoldLine(std::u16string& line) const {
    std::string option;
    if (!ReadCurrent(m_dataMgr, "FoldingType", option) || option == "Off") return false;
    // Gives related folding options one shared heading. The keys must equal the model's option
    // names letter for letter, "BiFoldMutiple" included, and a ninth entry needs a larger array
    // size.
    static constexpr std::array<std::pair<const char*, const char*>, 8> kLabels = {{
        {"BiFoldSingleInside", "BiFoldSingleTitle"},
        {"BiFoldSingleOutside", "BiFoldSingleTitle"},
        {"BiFoldMutiple", "BiFoldMultipleTitle"},
        {"BiFoldAndStapleMultiple", "BiFoldMultipleTitle"},
        {"CTriFoldSingleInside", "CTriFoldSingleTitle"},
        {"CTriFoldSingleOutside", "CTriFoldSingleTitle"},
        {"ZTriFoldSingleInside", "ZTriFoldSingleTitle"},
        {"ZTriFoldSingleOutside", "ZTriFoldSingleTitle"},
    }};
    // Heading for an option outside the table: its raw name, as in "Gate: Gate fold".
    std::u16string label = Kppf::Utf8ToWide(option);
    for (const auto& [folding, title] : kLabels)
      if (option == folding) label = Title(FeatureName(title));
    line = label + u": " + Strip(Title(OptionName("FoldingType", option)));
    return true;
  }
  bool ZFoldLine(std::u16string& line) const {
    std::string option;
    if (!ReadCurrent(m_dataMgr, "ZFoldHalfSheet", option) || option == "Off") return false;
    line = Strip(Title(FeatureName("ZFoldHalfSheet")));
    if (MixedSizeOff()) line += u": " + Strip(Title(CurrentName("ZFoldHalfSheetOrientation")));
    return true;
  }

 private:
  const SummaryContext& m_context;
  Kppf::IDataMgr* m_dataMgr;
};

bool Contains(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

bool GetMixedSizePartner(const std::string& paper, std::string& partner) {
  // Both directions are entries of their own, so a new pair takes two entries and a larger array
  // size.
  static const std::array<std::pair<std::string, std::string>, 10> kPairs = {{
      {"A3", "A4"},
      {"A4", "A3"},
      {"B4", "B5"},
      {"B5", "B4"},
      {"Tabloid", "Letter"},
      {"Letter", "Tabloid"},
      {"8KAI", "16KAI"},
      {"16KAI", "8KAI"},
      {"8KAI_GCO", "16KAI_GCO"},
      {"16KAI_GCO", "8KAI_GCO"},
  }};
  for (const auto& [size, other] : kPairs) {
    if (size == paper) {
      partner = other;
      return true;
    }
  }
  partner.clear();
  return false;
}

bool IsPaperSizeInMacro(Kppf::IDataMgr* dataMgr, const std::string& macro, const std::string& paper) {
  std::vector<std::string> papers;
  if (!dataMgr || !dataMgr->EvaluateMacro(macro, "PaperSize", papers)) return false;
  return Contains(papers, paper);
}

bool IsCurrentPaperSizeInMacro(Kppf::IDataMgr* dataMgr, const std::string& macro) {
  std::string paper;
  if (!dataMgr || FAILED(dataMgr->GetCurrentOption("PaperSize", paper))) return false;
  return IsPaperSizeInMacro(dataMgr, macro, paper);
}

bool IsFixedRotation(const std::string& rotation) { return rotation == "Portrait" || rotation == "Landscape"; }

MixSizeInfoText ChooseMixSizeInfoTextForPaper(Kppf::IDataMgr* dataMgr, bool big, const std::string& rotation) {
  const char* orientation = big ? "Landscape" : "Portrait";
  const char* mixOrientation = big ? "Portrait" : "Landscape";
  const bool special = IsCurrentOption(dataMgr, "Orientation", orientation) &&
                       IsCurrentOption(dataMgr, "MixPageOrientation", mixOrientation);
  // Text B when exactly one of the two holds. For A4 with Portrait pages and Landscape mixed
  // pages, rotation "Auto" compares true with false and gives B, while "Portrait" compares true
  // with true and gives A.
  return special != IsFixedRotation(rotation) ? MixSizeInfoText::kB : MixSizeInfoText::kA;
}

MixSizeInfoText ChooseMixSizeInfoText(Kppf::IDataMgr* dataMgr) {
  const std::string paper = Current(dataMgr, "PaperSize");
  const std::string rotation = Current(dataMgr, "ImageRotation");
  if (IsCurrentOption(dataMgr, "EnableMixSizePrint", "False")) return MixSizeInfoText::kA;
  // Decides without looking at the paper, so it must come before the macro tests: Legal with
  // rotation "Auto" gives B here but would give A below.
  if (IsCurrentOption(dataMgr, "pfsst_MixSizeSettingPattern", "Second") &&
      IsCurrentOption(dataMgr, "FitToOrientation", "On"))
    return rotation != "Off" ? MixSizeInfoText::kB : MixSizeInfoText::kA;
  // Tried first, so a paper in both lists counts as small.
  if (IsPaperSizeInMacro(dataMgr, "@CM_PaperSize_Small", paper))
    return ChooseMixSizeInfoTextForPaper(dataMgr, false, rotation);
  if (IsPaperSizeInMacro(dataMgr, "@CM_PaperSize_Big", paper))
    return ChooseMixSizeInfoTextForPaper(dataMgr, true, rotation);
  return MixSizeInfoText::kA;
}

std::u16string GetTrayDetails(const SummaryContext& context, const std::string& tray) {
  if (!context.dataMgr) return {};
  return Summary(context).TrayDetails(tray);
}

std::u16string BuildPaperSummaryText(const SummaryContext& context) {
  if (!context.dataMgr) return {};
  const Summary summary(context);
  std::u16string text;
  std::u16string line;
  // Without a size line the text stays empty, and the next line still brings its CR LF, so the
  // summary then starts with a break.
  if (summary.SettingLine("PaperSize", line)) text = line;
  if (IsCurrentOption(context.dataMgr, "JobType", "Fax")) return text;
  // The line method runs as the argument, before this body, so line already holds the new text.
  // After a false answer it may still hold an earlier line, hence the test.
  auto add = [&text, &line](bool produced) {
    if (produced) text += kLineBreak + line;
  };
  add(summary.MixedSizeLine(line));
  add(summary.SettingLine("PaperColor", line));
  add(summary.SettingLine("PaperType", line));
  add(summary.TrayLine(line));
  add(summary.CoverLine("AddFrontCover", "FrontCoverTray", kFrontCoverLabel, line));
  add(summary.CoverLine("AddBackCover", "BackCoverTray", kBackCoverLabel, line));
  add(summary.CoverLine("InsertSeparators", "SeparatorTray", kSeparatorLabel, line));
  add(summary.TransparencyLine(line));
  return text;
}

std::u16string BuildFinishingSummaryText(const SummaryContext& context) {
  if (!context.dataMgr || IsCurrentOption(context.dataMgr, "JobType", "Fax")) return {};
  const Summary summary(context);
  std::u16string text;
  std::u16string line;
  // The break goes in between lines only, so whichever line is produced first starts the text.
  auto add = [&text, &line](bool produced) {
    if (!produced) return;
    if (!text.empty()) text += kLineBreak;
    text += line;
  };
  add(summary.StapleLine(line));
  add(summary.PunchLine(line));
  add(summary.FoldLine(line));
  add(summary.ZFoldLine(line));
  // Collate has no off value here: its title is added without a test or a label and ends the
  // summary.
  line = summary.Title(summary.CurrentName("Collate"));
  add(true);
  return text;
}

}  // namespace sheetui
