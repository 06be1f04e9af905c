#include "host/sheet_walk.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <list>
#include <exception>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "compat/codepage.h"
#include "compat/common_controls.h"
#include "compat/controls.h"
#include "compat/message_box.h"
#include "compat/prsht.h"
#include "compat/profile.h"
#include "compat/spooler.h"
#include "compat/testing/common_sheet.h"
#include "compat/testing/debug_output.h"
#include "compat/testing/dialog.h"
#include "compat/testing/chooser_dialog.h"
#include "compat/testing/file_dialog.h"
#include "compat/testing/menu.h"
#include "compat/testing/message_box.h"
#include "compat/testing/process.h"
#include "compat/testing/spooler.h"
#include "compat/testing/system.h"
#include "compat/testing/ui_actions.h"
#include "compat/testing/ui_script.h"
#include "framework/manager/device_model_mgr.h"
#include "framework/model/description_cache.h"
#include "framework/model/per_printer_key.h"
#include "framework/platform/system_ui_info.h"
#include "framework/settings/plugin_devmode_section.h"
#include "compat/testing/gdi.h"
#include "host/adc.h"
#include "host/custom_forms.h"
#include "host/core_ui/ui_core_driver.h"
#include "host/favorites.h"
#include "ui/controls/nup_booklet_bitmap.h"
#include "ui/tabs/finisher_pictures.h"
#include "ui/tabs/mixed_size_pictures.h"
#include "ui/entry/prop_sheet.h"
#include "ui/tabs/status_links.h"
#include "host/surface_bmp.h"
#include "host/demo.h"
#include "host/favorites.h"
#include "host/watermark.h"
#include "host/devmode_view.h"
#include "host/font_table_view.h"
#include "host/job_header_view.h"
#include "host/sheet_teardown.h"
#include "host/special_pages_job.h"
#include "host/standin/core_helper.h"
#include "host/standin/core_public.h"
#include "host/standin/core_tables.h"
#include "host/window_tree.h"
#include "ui/dialogs/layout_handler.h"
#include "ui/favorites/edit_setting_controls.h"
#include "ui/paper/custom_form_controls.h"
#include "ui/paper/finishing_bitmap.h"
#include "ui/watermark/watermark_menu.h"
#include "ui/watermark/watermark_preview.h"

namespace kphost {
namespace {

using compat::testing::ModalScript;
using compat::testing::ModalTarget;

// The settings kind of a job (LoadSettings).
constexpr int32_t kJobSettings = 4;

// The UI plug-in the sample driver's .ini file lists ([OEMFiles]
// OEMConfigFile1); empty when it lists none.
std::u16string ListedUiPlugin(const std::vector<std::u16string>& files) {
  for (const std::u16string& file : files) {
    if (file.size() < 4 || !compat::EqualNoCase(file.substr(file.size() - 4), u".ini")) continue;
    WCHAR name[MAX_PATH] = u"";
    GetPrivateProfileStringW(u"OEMFiles", u"OEMConfigFile1", u"", name, MAX_PATH, file.c_str());
    if (name[0]) return name;
  }
  return {};
}

std::string Utf8(const std::u16string& text) { return compat::Utf16ToUtf8(text); }

std::string ButtonWord(int button) {
  switch (button) {
    case IDOK: return "ok";
    case IDCANCEL: return "cancel";
    case IDABORT: return "abort";
    case IDRETRY: return "retry";
    case IDIGNORE: return "ignore";
    case IDYES: return "yes";
    case IDNO: return "no";
    default: return std::to_string(button);
  }
}

std::u16string TextOf(HWND window) {
  WCHAR text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

// The windows below `root` that are tools of a tooltip (TTF_IDISHWND).
std::set<HWND> ToolWindowsBelow(HWND root) {
  struct Found {
    HWND root;
    std::set<HWND> tools;
  } found{root, {}};
  EnumChildWindows(
      nullptr,
      [](HWND window, LPARAM data) -> BOOL {
        auto& f = *reinterpret_cast<Found*>(data);
        WCHAR name[64] = {};
        const int n = GetClassNameW(window, name, 64);
        if (!compat::EqualNoCase(std::u16string_view(name, static_cast<size_t>(n > 0 ? n : 0)), TOOLTIPS_CLASSW))
          return TRUE;
        const LRESULT count = SendMessageW(window, TTM_GETTOOLCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
          TOOLINFOW tool{};
          tool.cbSize = sizeof tool;
          if (!SendMessageW(window, TTM_ENUMTOOLSW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&tool))) break;
          const auto target = reinterpret_cast<HWND>(tool.uId);
          if ((tool.uFlags & TTF_IDISHWND) && IsChild(f.root, target)) f.tools.insert(target);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found.tools;
}

// What the script has done so far while the sheet runs.
struct ScriptRun {
  std::vector<SheetAction> actions;
  std::map<std::string, int> ids;
  bool apply;
  std::ostream& out;
  size_t next = 0;       // the first action not taken
  size_t boxes = 0;      // message boxes printed
  size_t debugTexts = 0;  // texts sent to the debugger before the sheet
  size_t traced = 0;      // texts sent to the debugger that were looked at for dialog traces
  bool stopped = false;  // an action could not be taken
  std::filesystem::path snapshot;  // --snapshot: the folder of the pages' pictures
  std::set<int> menuButtons{};     // the dialog items whose click opens a menu
  std::set<int> sheetButtons{};    // and those whose click opens a property sheet
  std::set<HWND> sheets{};         // the property sheets a click opened, while they are up
  SheetPictures pictures{};        // --pictures: the folder and the controls' names
  // --pictures: the drawn surface of each named control as it last was.
  std::map<std::string, compat::PixelSurface> drawn{};
  // --file: the answers, in order, for the file dialogs of the next click
  // (a dialog that refuses a choice opens again), and the action that gave
  // the first.
  std::vector<compat::testing::ScriptedAnswer> pendingFiles{};
  std::string pendingFileAction{};
  // --colour: the answer for the colour dialog of the next click, and the
  // action that gave it.
  std::optional<compat::testing::ScriptedAnswer> pendingColour{};
  std::string pendingColourAction{};
  // --font: the answer for the font dialog of the next click, and the
  // action that gave it.
  std::optional<compat::testing::ScriptedAnswer> pendingFont{};
  std::string pendingFontAction{};
  // The colour, font and file dialogs printed so far.
  size_t colourDialogs = 0;
  size_t fontDialogs = 0;
  size_t fileDialogs = 0;
  // The last spooled job of the sample printer printed (jobs come in id
  // order).
  DWORD lastJob = 0;
  // The program starts and ShellExecuteW calls printed so far.
  size_t launches = 0;
  size_t shellCalls = 0;
};

void Fail(const std::string& text) { compat::System::Current().uiScript().AddFailure(text); }

// A program start as the plug-in asked for it.
std::string ProcessLaunchLine(const compat::ProcessLaunch& launch) {
  return "program start: \"" + Utf8(launch.commandLine) + "\"" +
         (launch.result ? std::string() : ", failed with error " + std::to_string(launch.error));
}

// A ShellExecuteW call with its arguments and show command.
std::string ShellExecutionLine(const compat::ShellExecution& call) {
  return "shell execute: verb \"" + Utf8(call.verb) + "\", file \"" + Utf8(call.file) + "\", parameters \"" +
         Utf8(call.parameters) + "\", show " + std::to_string(call.showCommand);
}

// --bidi-link: the REG_DWORD "BidiLink" under the sample printer's
// per-printer key "Printer Bidi", written (or deleted without a value) as
// the status tool leaves it, and said on `out`. False when the key cannot
// be had.
bool WriteBidiLink(const std::optional<uint32_t>& link, std::ostream& out) {
  std::ostringstream ignored;
  PrinterHandle printer(OpenSamplePrinter(PRINTER_ACCESS_USE, ignored));
  std::u16string path;
  if (!printer.get() || !Kppf::GetPerPrinterKeyPath(printer.get(), path)) return false;
  path += u"\\";
  path += sheetui::kPrinterBidiKey;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return false;
  }
  LSTATUS status = ERROR_SUCCESS;
  if (link) {
    const DWORD value = *link;
    status = RegSetValueExW(key, sheetui::kBidiLinkValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                            sizeof value);
  } else {
    status = RegDeleteValueW(key, sheetui::kBidiLinkValue);
    if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
  }
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return false;
  out << "registry: HKCU\\" << Utf8(path) << " BidiLink "
      << (link ? "= " + std::to_string(*link) + " (REG_DWORD)" : std::string("deleted")) << "\n";
  return true;
}

void KeepDrawnSurfaces(ScriptRun& run);
void WritePictures(const ScriptRun& run);

void ShowDialogTraces(ScriptRun& run);

// The dialogs' traces and the message boxes shown since the last call, the
// boxes with their answers.
void ShowNewBoxes(ScriptRun& run) {
  ShowDialogTraces(run);
  const std::vector<compat::MessageBoxRecord> shown = compat::System::Current().messageBoxes().Shown();
  for (; run.boxes < shown.size(); ++run.boxes) {
    run.out << MessageBoxLine(shown[run.boxes]) << "\n";
  }
  const compat::ProcessDesk& desk = compat::System::Current().processes();
  const std::vector<compat::ProcessLaunch> launches = desk.Launches();
  for (; run.launches < launches.size(); ++run.launches) run.out << ProcessLaunchLine(launches[run.launches]) << "\n";
  const std::vector<compat::ShellExecution> calls = desk.ShellExecutions();
  for (; run.shellCalls < calls.size(); ++run.shellCalls) run.out << ShellExecutionLine(calls[run.shellCalls]) << "\n";
}

// The line start of what a dialog tells the debugger about its own state
// (the paper guide: its variables).
constexpr char16_t kDialogTracePrefix[] = u"Paper guide: ";

// The line start of what the special pages' Add dialogs tell the debugger
// (their flags and title, what OK and Cancel did, the list OK wrote).
constexpr char16_t kSpecialPagesTracePrefix[] = u"Special pages: ";

// The line start of what the watermark editor tells the debugger (how it
// opened, what OK did).
constexpr char16_t kWatermarkEditorTracePrefix[] = u"Watermark editor: ";

// The dialogs' lines to the debugger since the last call, each as
// "wizard: ...", "special pages: ...", "watermark editor: ..." or "custom
// form preview: ..." without the prefix.
void ShowDialogTraces(ScriptRun& run) {
  const std::vector<std::u16string> texts = compat::System::Current().debugOutput().Texts();
  for (run.traced = std::max(run.traced, run.debugTexts); run.traced < texts.size(); ++run.traced) {
    std::u16string_view text = texts[run.traced];
    const char* shown = nullptr;
    for (const auto& [prefix, name] : {std::pair<std::u16string_view, const char*>{kDialogTracePrefix, "wizard: "},
                                       {kSpecialPagesTracePrefix, "special pages: "},
                                       {kWatermarkEditorTracePrefix, "watermark editor: "},
                                       {sheetui::kCustomFormPreviewTrace, "custom form preview: "}}) {
      if (text.substr(0, prefix.size()) != prefix) continue;
      text.remove_prefix(prefix.size());
      shown = name;
      break;
    }
    if (!shown) continue;
    while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r')) text.remove_suffix(1);
    run.out << shown << Utf8(std::u16string(text)) << "\n";
  }
}

// The line start of what the plug-in's preparation of the model tells the
// debugger.
constexpr char16_t kPreparationPrefix[] = u"Page initialisation: ";

// What the first page's preparation of the model did: the plug-in's lines
// to the debugger since the sheet began, then the message boxes shown by
// now with their answers.
void PrintPreparation(ScriptRun& run) {
  run.out << "page initialisation:\n";
  const std::vector<std::u16string> texts = compat::System::Current().debugOutput().Texts();
  bool any = false;
  for (size_t i = run.debugTexts; i < texts.size(); ++i) {
    std::u16string_view text = texts[i];
    const std::u16string_view prefix = kPreparationPrefix;
    if (text.substr(0, prefix.size()) != prefix) continue;
    text.remove_prefix(prefix.size());
    while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r')) text.remove_suffix(1);
    run.out << "  " << Utf8(std::u16string(text)) << "\n";
    any = true;
  }
  const std::vector<compat::MessageBoxRecord> shown = compat::System::Current().messageBoxes().Shown();
  for (; run.boxes < shown.size(); ++run.boxes) {
    const compat::MessageBoxRecord& box = shown[run.boxes];
    run.out << "  message box \"" << Utf8(box.caption) << "\": \"" << Utf8(box.text) << "\" -> "
            << (box.result ? ButtonWord(box.result) : std::string("not shown (no reply)")) << "\n";
    any = true;
  }
  if (!any) run.out << "  no setting changed, no message\n";
}

// The line start of what the watermark previews tell the debugger, and of
// the rest of a mouse trace after its header.
constexpr std::u16string_view kPreviewPrefix = sheetui::kWatermarkPreviewTrace;
constexpr std::string_view kPreviewMouse = ", mouse: ";

// The latest text from the `since`-th on told the debugger that starts with
// `prefix` and, without the prefix, `matches`; nullopt for none.
template <class Matches>
std::optional<std::string> LatestTrace(std::u16string_view prefix, Matches matches, size_t since = 0) {
  const std::vector<std::u16string> texts = compat::System::Current().debugOutput().Texts();
  for (size_t i = texts.size(); i-- > since;) {
    std::u16string_view text = texts[i];
    if (text.substr(0, prefix.size()) != prefix) continue;
    text.remove_prefix(prefix.size());
    std::string utf8 = Utf8(std::u16string(text));
    if (matches(utf8)) return utf8;
  }
  return std::nullopt;
}

// The latest text the watermark preview of dialog item `item` told the
// debugger, without the prefix: its paint's (header, line feed, lines), or
// with `mouse` its last mouse message's since the `since`-th text (header,
// ", mouse: ", state); nullopt for none.
std::optional<std::string> PreviewTrace(int item, bool mouse, size_t since = 0) {
  const std::string tag = ", item " + std::to_string(item);
  return LatestTrace(
      kPreviewPrefix,
      [&](const std::string& utf8) {
        const size_t header = utf8.find_first_of(",\n", utf8.find(')'));
        if (header == std::string::npos) return false;
        const size_t end = utf8.find_first_of(",\n", header + 1);
        if (utf8.compare(header, (end == std::string::npos ? utf8.size() : end) - header, tag) != 0) return false;
        const bool isMouse = utf8.compare(end == std::string::npos ? utf8.size() : end, kPreviewMouse.size(),
                                          kPreviewMouse) == 0;
        return isMouse == mouse;
      },
      since);
}

// The latest text the finishing preview of dialog item `item` told the
// debugger, without the prefix: its header, a line feed and its lines;
// nullopt for none.
std::optional<std::string> FinishingTrace(int item) {
  const std::string tag = ", item " + std::to_string(item) + "\n";
  return LatestTrace(sheetui::kFinishingPreviewTrace, [&](const std::string& utf8) {
    const size_t header = utf8.find('\n');
    return header != std::string::npos && header + 1 >= tag.size() &&
           utf8.compare(header + 1 - tag.size(), tag.size(), tag) == 0;
  });
}

// The latest text told the debugger that starts with `prefix` and whose
// first line holds ", item N:" of dialog item `item`, without the prefix
// (the finisher and mixed-size pictures' "NAME, item N: ..."); nullopt for
// none.
std::optional<std::string> ItemTrace(std::u16string_view prefix, int item) {
  const std::string tag = ", item " + std::to_string(item) + ":";
  return LatestTrace(prefix, [&](const std::string& utf8) {
    const size_t found = utf8.find(tag);
    return found != std::string::npos && found < utf8.find('\n');
  });
}

// What the watermark summary of dialog item `item` last showed: "watermark
// summary NAME, item N: "TEXT"", then one level in the watermark list (the
// entry of the current watermark marked "*") and the registry entries of the
// user watermarks.
void PrintWatermarkSummary(int item, std::ostream& out) {
  const std::optional<std::string> trace = ItemTrace(sheetui::kWatermarkSummaryTrace, item);
  if (!trace) return;
  std::istringstream in(*trace);
  std::string line;
  std::getline(in, line);
  out << "  watermark summary " << line << "\n";
  while (std::getline(in, line)) {
    constexpr std::string_view kStore = "store: ";
    if (line.compare(0, kStore.size(), kStore) != 0) {
      out << "    " << line << "\n";
      continue;
    }
    std::ostringstream registry;
    PrintWatermarkStore(compat::Utf8ToUtf16(line.substr(kStore.size())), registry);
    std::istringstream lines(registry.str());
    for (std::string entry; std::getline(lines, entry);) out << "    " << entry << "\n";
  }
}

// The text of a read-only multi-line edit box (a summary) line by line:
// "summary item N:" and its lines, each quoted, one level in.
void PrintSummary(HWND child, int item, std::ostream& out) {
  if (!child) return;
  WCHAR name[16] = {};
  const int length = GetClassNameW(child, name, 16);
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE));
  if (std::u16string(name, static_cast<size_t>(length > 0 ? length : 0)) != u"Edit" || !(style & ES_MULTILINE) ||
      !(style & ES_READONLY))
    return;
  const std::string text = Utf8(TextOf(child));
  out << "  summary item " << item << ":\n";
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    out << "    \"" << text.substr(start, end - start) << "\"\n";
    start = end + 2;
  }
}

// Each watermark preview below `window` with what its last paint showed:
// "preview HEADER:" and the lines, one level in; each finishing preview
// with its layers and hover texts: "finishing preview HEADER:" and the
// lines, one level in; each mixed-size picture: "mixed-size picture
// HEADER" and its layers, one level in.
void PrintPreviews(HWND window, std::ostream& out) {
  struct Found {
    std::vector<int> items;
  } found;
  EnumChildWindows(
      window,
      [](HWND child, LPARAM data) -> BOOL {
        const int item = GetDlgCtrlID(child);
        if (item > 0) reinterpret_cast<Found*>(data)->items.push_back(item);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  for (const int item : found.items) {
    PrintSummary(GetDlgItem(window, item), item, out);
    if (const std::optional<std::string> picture = ItemTrace(sheetui::kFinisherPictureTrace, item))
      out << "  finisher picture " << *picture << "\n";
    if (const std::optional<std::string> mixed = ItemTrace(sheetui::kMixedSizePictureTrace, item)) {
      const size_t lines = mixed->find('\n');
      out << "  mixed-size picture " << mixed->substr(0, lines) << "\n";
      std::istringstream in(lines == std::string::npos ? std::string() : mixed->substr(lines + 1));
      for (std::string line; std::getline(in, line);) out << "    " << line << "\n";
    }
    if (const std::optional<std::string> picture = ItemTrace(sheetui::kLayoutPictureTrace, item))
      out << "  layout picture " << *picture << "\n";
    if (const std::optional<std::string> entries = ItemTrace(sheetui::kFavoriteListTrace, item)) {
      const size_t lines = entries->find('\n');
      out << "  favorite list " << entries->substr(0, lines) << "\n";
      std::istringstream in(lines == std::string::npos ? std::string() : entries->substr(lines + 1));
      for (std::string line; std::getline(in, line);) out << "    " << line << "\n";
    }
    PrintWatermarkSummary(item, out);
    if (const std::optional<std::string> finishing = FinishingTrace(item)) {
      const size_t lines = finishing->find('\n');
      out << "  finishing preview " << finishing->substr(0, lines) << ":\n";
      std::istringstream in(finishing->substr(lines + 1));
      for (std::string line; std::getline(in, line);) out << "  " << line << "\n";
    }
    const std::optional<std::string> trace = PreviewTrace(item, false);
    if (!trace) continue;
    const size_t lines = trace->find('\n');
    out << "  preview " << trace->substr(0, lines) << ":\n";
    std::istringstream in(lines == std::string::npos ? std::string() : trace->substr(lines + 1));
    for (std::string line; std::getline(in, line);) out << "  " << line << "\n";
  }
}

// The tree of `window` after the mouse rested on each of its controls that
// has a tip (the tips they show are in the tree), then its watermark
// previews.
void PrintTree(HWND window, std::ostream& out) {
  for (HWND tool : ToolWindowsBelow(window))
    if (IsWindowVisible(tool)) compat::testing::user::Hover(tool);
  PrintWindowTree(window, out, 1);
  PrintPreviews(window, out);
}

HWND CurrentPage(HWND sheet) { return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }

// The items below `parent` of tree view `tree`, one line each, indented
// two blanks a level: the text, then " (expanded)" for an expanded item
// with children.
void PrintTreeItems(HWND tree, HTREEITEM parent, int depth, std::ostream& out) {
  for (auto item = reinterpret_cast<HTREEITEM>(
           SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(parent)));
       item; item = reinterpret_cast<HTREEITEM>(
                 SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
    WCHAR text[260] = {};
    TVITEMW get{};
    get.mask = TVIF_TEXT | TVIF_STATE;
    get.hItem = item;
    get.stateMask = TVIS_EXPANDED;
    get.pszText = text;
    get.cchTextMax = 260;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get));
    const bool children =
        SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)) != 0;
    out << std::string(static_cast<size_t>(4 + 2 * depth), ' ') << Utf8(text)
        << (children && (get.state & TVIS_EXPANDED) ? " (expanded)" : "") << "\n";
    PrintTreeItems(tree, item, depth + 1, out);
  }
}

// Each visible tree view of a dialog as an indented tree: "tree item N:"
// and its items.
void PrintTreeViews(HWND dialog, std::ostream& out) {
  std::vector<HWND> trees;
  EnumChildWindows(
      dialog,
      [](HWND child, LPARAM data) -> BOOL {
        WCHAR name[32] = {};
        const int n = GetClassNameW(child, name, 32);
        if (compat::EqualNoCase(std::u16string_view(name, static_cast<size_t>(n > 0 ? n : 0)), WC_TREEVIEWW) &&
            IsWindowVisible(child))
          reinterpret_cast<std::vector<HWND>*>(data)->push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&trees));
  for (HWND tree : trees) {
    out << "  tree item " << GetDlgCtrlID(tree) << ":\n";
    PrintTreeItems(tree, nullptr, 0, out);
  }
}

void PrintDialog(HWND dialog, std::ostream& out) {
  out << "dialog \"" << Utf8(TextOf(dialog)) << "\"\n";
  PrintTree(dialog, out);
  PrintTreeViews(dialog, out);
}

// The actions of a step of the scripted user's builder, run at once.
void RunSteps(const ModalScript& script, const ModalTarget& target) {
  for (const compat::testing::UiAction& action : script.answer().actions) action.run(target);
}

std::string ClassOf(HWND window) {
  WCHAR name[64] = {};
  const int n = GetClassNameW(window, name, 64);
  return Utf8(std::u16string(name, static_cast<size_t>(n > 0 ? n : 0)));
}

// The item of a combo box or list box that `value` names: its exact text,
// or "#N" the N-th; -1 for none.
LRESULT ItemOf(HWND list, bool combo, const std::string& value) {
  const LRESULT count = SendMessageW(list, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
  if (value.size() > 1 && value[0] == '#' && value.find_first_not_of("0123456789", 1) == std::string::npos &&
      value.size() < 8) {
    const long n = std::stol(value.substr(1));
    return n >= 1 && n <= count ? n - 1 : -1;
  }
  const std::u16string text = compat::Utf8ToUtf16(value);
  return SendMessageW(list, combo ? CB_FINDSTRINGEXACT : LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                      reinterpret_cast<LPARAM>(text.c_str()));
}

// The row of a list view that `value` names: the first whose column 0 reads
// `value`, or "#N" the N-th; -1 for none.
int ListViewRowOf(HWND list, const std::string& value) {
  const auto rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  if (value.size() > 1 && value[0] == '#' && value.find_first_not_of("0123456789", 1) == std::string::npos &&
      value.size() < 8) {
    const int n = std::stoi(value.substr(1));
    return n >= 1 && n <= rows ? n - 1 : -1;
  }
  for (int row = 0; row < rows; ++row) {
    WCHAR text[260] = {};
    LVITEMW get{};
    get.iSubItem = 0;
    get.pszText = text;
    get.cchTextMax = 260;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&get));
    if (Utf8(text) == value) return row;
  }
  return -1;
}

// --set on the control window `control`, as the user would change it.
bool SetControl(HWND control, const SheetAction& action) {
  namespace user = compat::testing::user;
  const std::string kind = ClassOf(control);
  const std::string& value = action.value;
  if (compat::EqualNoCase(compat::Utf8ToUtf16(kind), WC_COMBOBOXW) ||
      compat::EqualNoCase(compat::Utf8ToUtf16(kind), WC_LISTBOXW)) {
    const bool combo = compat::EqualNoCase(compat::Utf8ToUtf16(kind), WC_COMBOBOXW);
    const LRESULT item = ItemOf(control, combo, value);
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(control, GWL_STYLE));
    if (item < 0 && combo && (style & 0x3) == CBS_DROPDOWN) {
      // An editable box takes a text of its own: typed into its field, which
      // the user then leaves for the next control.
      COMBOBOXINFO info{};
      info.cbSize = sizeof info;
      if (!GetComboBoxInfo(control, &info) || !info.hwndItem || !user::Focus(info.hwndItem)) return false;
      SendMessageW(info.hwndItem, EM_SETSEL, 0, static_cast<LPARAM>(-1));
      if (!user::Type(info.hwndItem, value.empty() ? std::u16string(u"\b") : compat::Utf8ToUtf16(value))) return false;
      const HWND next = GetNextDlgTabItem(GetParent(control), control, FALSE);
      if (next && next != control) user::Focus(next);
      return true;
    }
    if (item < 0) {
      Fail(action.text + ": the " + kind + " has no item \"" + value + "\"");
      return false;
    }
    return combo ? user::Select(control, static_cast<int>(item)) : user::SelectItem(control, static_cast<int>(item));
  }
  if (compat::EqualNoCase(compat::Utf8ToUtf16(kind), WC_BUTTONW)) {
    const DWORD type = static_cast<DWORD>(GetWindowLongPtrW(control, GWL_STYLE)) & BS_TYPEMASK;
    const bool checkable = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
                           type == BS_AUTO3STATE || type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
    if (!checkable || (value != "on" && value != "off")) {
      Fail(action.text + ": a " + (checkable ? "check box or radio button takes on or off" : "push button is clicked"));
      return false;
    }
    const bool on = value == "on";
    const bool box = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
    // One click, as a user makes it: the program may refuse the change (a
    // message says why) and leave the check as it was. A control the user
    // cannot reach, and unchecking a radio button, fail as a user would.
    if (!IsWindowVisible(control) || !IsWindowEnabled(control) || (!box && !on)) return user::Check(control, on);
    if ((SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED) == on) return true;
    return user::Click(control);
  }
  if (compat::EqualNoCase(compat::Utf8ToUtf16(kind), WC_EDITW)) {
    if (!user::Focus(control)) return false;
    SendMessageW(control, EM_SETSEL, 0, static_cast<LPARAM>(-1));
    // The selection goes with the first character typed; an empty value
    // deletes it.
    if (!user::Type(control, value.empty() ? std::u16string(u"\b") : compat::Utf8ToUtf16(value))) return false;
    // Then the user leaves the field for the next one, as the tab key does:
    // the field checks what was typed (and may keep the focus).
    const HWND next = GetNextDlgTabItem(GetParent(control), control, FALSE);
    if (next && next != control) user::Focus(next);
    return true;
  }
  if (compat::EqualNoCase(compat::Utf8ToUtf16(kind), WC_LISTVIEWW)) {
    const int row = ListViewRowOf(control, value);
    if (row < 0) {
      Fail(action.text + ": the " + kind + " has no row \"" + value + "\"");
      return false;
    }
    return user::ClickListItem(control, row);
  }
  if (compat::EqualNoCase(compat::Utf8ToUtf16(kind), TRACKBAR_CLASSW)) {
    if (value.empty() || value.size() > 9 || value.find_first_not_of("-0123456789") != std::string::npos) {
      Fail(action.text + ": a slider takes a position");
      return false;
    }
    return user::DragThumb(control, {std::stoi(value)});
  }
  Fail(action.text + ": a " + kind + " cannot be set");
  return false;
}

void RunScope(ScriptRun& run, const ModalTarget& target, bool dialog);

// A mouse step on the control window `control`, the left button held from
// --down to --up, as the user makes it: the pointer moved to the point and
// the message sent to the control. Then one line: what a watermark preview
// made of it (its trace) and the texts of the dialog's items 41038 and
// 41040, which show the offsets while a watermark is dragged.
bool MouseStep(ScriptRun& run, HWND control, const SheetAction& action) {
  if (!IsWindowVisible(control) || !IsWindowEnabled(control)) {
    Fail(action.text + ": the control cannot be reached (hidden or disabled)");
    return false;
  }
  const bool up = action.kind == SheetAction::Kind::kUp;
  const size_t before = compat::System::Current().debugOutput().Texts().size();
  if (!up) {
    POINT screen{action.x, action.y};
    ClientToScreen(control, &screen);
    SetCursorPos(screen.x, screen.y);
  }
  compat::System::Current().display().setKeyDown(VK_LBUTTON, !up);
  const UINT message = action.kind == SheetAction::Kind::kDown   ? WM_LBUTTONDOWN
                       : action.kind == SheetAction::Kind::kMove ? WM_MOUSEMOVE
                                                                 : WM_LBUTTONUP;
  SendMessageW(control, message, up ? 0 : MK_LBUTTON, up ? 0 : MAKELPARAM(action.x, action.y));
  const std::optional<std::string> trace = PreviewTrace(GetDlgCtrlID(control), true, before);
  const HWND dialog = GetParent(control);
  const auto item = [dialog](int id) {
    WCHAR text[64] = {};
    GetDlgItemTextW(dialog, id, text, 64);
    return Utf8(text);
  };
  std::string what = "not taken";
  if (trace) what = trace->substr(trace->find(kPreviewMouse) + kPreviewMouse.size());
  while (!what.empty() && (what.back() == '\n' || what.back() == '\r')) what.pop_back();
  run.out << "mouse on " << action.control << ": " << what << ", item 41038 \"" << item(41038)
          << "\", item 41040 \"" << item(41040) << "\"\n";
  return true;
}

// A colour as RRGGBB (a COLORREF keeps it as 0x00BBGGRR), as --colour
// takes one.
std::string ColourText(COLORREF colour) {
  char text[16];
  std::snprintf(text, sizeof text, "%02x%02x%02x", static_cast<unsigned>(colour & 0xFF),
                static_cast<unsigned>(colour >> 8 & 0xFF), static_cast<unsigned>(colour >> 16 & 0xFF));
  return text;
}

// RRGGBB (six hexadecimal digits) as a COLORREF.
COLORREF ColourOf(const std::string& rrggbb) {
  const unsigned long v = std::stoul(rrggbb, nullptr, 16);
  return static_cast<COLORREF>((v >> 16 & 0xFF) | (v & 0xFF00) | (v & 0xFF) << 16);
}

// FACE/POINTS ("Courier New/36", a regular font of that face and size) or
// "cancel" as the font dialog's answer; none for another text.
std::optional<compat::testing::ScriptedAnswer> FontAnswerOf(const std::string& text) {
  if (text == "cancel") return compat::testing::CancelFontDialog();
  const size_t slash = text.rfind('/');
  if (slash == 0 || slash == std::string::npos || slash + 1 == text.size()) return std::nullopt;
  const std::string points = text.substr(slash + 1);
  if (points.size() > 4 || points.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const int size = std::stoi(points);
  if (size < 1 || size > 1000) return std::nullopt;
  compat::testing::FontChoice choice;
  choice.face = compat::Utf8ToUtf16(text.substr(0, slash));
  choice.tenths = size * 10;
  return compat::testing::ChooseFontAnswer(choice);
}

std::string HexFlags(DWORD flags) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(flags));
  return text;
}

// A LOGFONTW in the fields a chooser shows: face, height, width, weight,
// italic, character set.
std::string FontText(const LOGFONTW& font) {
  std::u16string face;
  for (size_t i = 0; i < LF_FACESIZE && font.lfFaceName[i]; ++i) face.push_back(font.lfFaceName[i]);
  return "\"" + Utf8(face) + "\" height " + std::to_string(font.lfHeight) + " width " + std::to_string(font.lfWidth) +
         " weight " + std::to_string(font.lfWeight) + (font.lfItalic ? " italic" : "") + " charset " +
         std::to_string(font.lfCharSet);
}

// What the file `path` a save dialog chose holds after the click, one
// level in: "written:" and its lines, each quoted (a UTF-16 text with its
// byte-order mark decoded); "written: nothing" when there is no such file.
void PrintWrittenFile(compat::System& system, const std::u16string& path, std::ostream& out) {
  std::ifstream in(system.MapPath(path), std::ios::binary);
  if (!in) {
    out << "  written: nothing\n";
    return;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string text = bytes;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
    std::u16string wide;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      wide += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
    text = Utf8(wide);
  }
  out << "  written:\n";
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out << "    \"" << line << "\"\n";
  }
}

// The colour, font and file dialogs shown since the last call, each with
// what it was given and how it was answered.
void PrintNewChoosers(ScriptRun& run) {
  compat::System& system = compat::System::Current();
  const std::vector<compat::ColourDialogCall> colours = system.choosers().ColourCalls();
  for (; run.colourDialogs < colours.size(); ++run.colourDialogs) {
    const compat::ColourDialogCall& c = colours[run.colourDialogs];
    run.out << "colour dialog: " << c.structSize << " bytes, flags " << HexFlags(c.flags) << ", colour "
            << ColourText(c.initial) << ", custom colours";
    for (COLORREF custom : c.customColours) run.out << " " << ColourText(custom);
    run.out << "; " << (c.chosen ? "chosen " + ColourText(c.colour) : std::string("cancelled")) << "\n";
  }
  const std::vector<compat::FontDialogCall> fonts = system.choosers().FontCalls();
  for (; run.fontDialogs < fonts.size(); ++run.fontDialogs) {
    const compat::FontDialogCall& f = fonts[run.fontDialogs];
    run.out << "font dialog: " << f.structSize << " bytes, flags " << HexFlags(f.flags) << ", sizes " << f.sizeMin
            << " to " << f.sizeMax << ", font " << FontText(f.initial) << "; "
            << (f.chosen ? "chosen " + FontText(f.font) : std::string("cancelled")) << "\n";
  }
  const std::vector<compat::FileDialogCall> files = system.fileDialogs().Calls();
  for (; run.fileDialogs < files.size(); ++run.fileDialogs) {
    const compat::FileDialogCall& f = files[run.fileDialogs];
    run.out << "file dialog: " << f.function << ", flags " << HexFlags(f.flags) << ", folder \"" << Utf8(f.folder)
            << "\", filters";
    for (const compat::FileFilter& filter : f.filters)
      run.out << " \"" << Utf8(filter.description) << "\" \"" << Utf8(filter.pattern) << "\"";
    if (!f.okButtonLabel.empty()) run.out << ", OK button \"" << Utf8(f.okButtonLabel) << "\"";
    run.out << "; " << (f.path.empty() ? std::string("cancelled") : "chosen \"" + Utf8(f.path) + "\"") << "\n";
    const bool save = f.function == "GetSaveFileNameW" || f.function == "IFileSaveDialog::Show";
    if (save && !f.path.empty()) PrintWrittenFile(system, f.path, run.out);
  }
}

// `bytes` as ShowPjlBytes shows them, each line indented.
void PrintIndented(ScriptRun& run, const std::string& bytes) {
  const std::string shown = ShowPjlBytes(bytes);
  size_t start = 0;
  while (start < shown.size()) {
    const size_t end = shown.find('\n', start);
    run.out << "    " << shown.substr(start, end - start) << "\n";
    start = end + 1;
  }
}

// The jobs spooled on the sample printer since the last call (a form
// registration spools one): document, state and the size of each write,
// then its bytes as the header (up to the end of its language switch line),
// the body and the trailer (from the last exit sequence after the body).
void PrintNewJobs(ScriptRun& run) {
  const std::optional<compat::SpoolerPrinter> printer = compat::System::Current().spooler().FindPrinter(kSamplePrinter);
  if (!printer) return;
  for (const compat::SpoolerJob& job : printer->jobs) {
    if (job.id <= run.lastJob) continue;
    run.lastJob = job.id;
    run.out << "spooled job " << job.id << " \"" << Utf8(job.document) << "\" (" << Utf8(job.dataType) << ", "
            << (job.documentEnded ? "ended" : "not ended") << ", " << job.data.size() << " bytes, writes";
    for (const DWORD size : job.writeSizes) run.out << " " << size;
    run.out << "):\n";
    const std::string data(job.data.begin(), job.data.end());
    const std::string language = "@PJL ENTER LANGUAGE=";
    size_t headerEnd = 0;
    const size_t switchLine = data.find(language);
    if (switchLine != std::string::npos) {
      const size_t lineEnd = data.find('\n', switchLine);
      headerEnd = lineEnd == std::string::npos ? data.size() : lineEnd + 1;
    }
    const size_t exit = data.rfind("\x1B%-12345X");
    const size_t trailerStart = exit != std::string::npos && exit >= headerEnd ? exit : data.size();
    const std::pair<const char*, std::string> parts[] = {{"header", data.substr(0, headerEnd)},
                                                         {"body", data.substr(headerEnd, trailerStart - headerEnd)},
                                                         {"trailer", data.substr(trailerStart)}};
    for (const auto& [name, bytes] : parts) {
      run.out << "  " << name << " (" << bytes.size() << " bytes):\n";
      if (!bytes.empty()) PrintIndented(run, bytes);
    }
  }
}

// A click, with a step queued for the dialog it may open: that dialog takes
// the actions that follow, up to its --ok or --cancel.
bool Click(ScriptRun& run, HWND control, const SheetAction& action) {
  compat::testing::UiScript& script = compat::System::Current().uiScript();
  compat::MenuDesk& menus = compat::System::Current().menus();
  const size_t shownBefore = menus.Tracked().size();
  const bool menu = run.menuButtons.count(GetDlgCtrlID(control)) > 0;
  if (menu) {
    script.QueueAnswer(action.choose.empty() ? compat::testing::DismissMenu()
                                             : compat::testing::ChooseMenuPath(compat::Utf8ToUtf16(action.choose)));
  } else if (!action.choose.empty()) {
    Fail(action.text + ": the control opens no menu");
    return false;
  }
  // The file dialogs the click (or the menu item it chooses) opens take the
  // --file answers before a dialog would take its step.
  const bool fileAnswer = !run.pendingFiles.empty();
  const std::string fileAction = run.pendingFileAction;
  for (const compat::testing::ScriptedAnswer& answer : run.pendingFiles) script.QueueAnswer(answer);
  run.pendingFiles.clear();
  const bool colourAnswer = run.pendingColour.has_value();
  const std::string colourAction = run.pendingColourAction;
  if (colourAnswer) {
    script.QueueAnswer(*run.pendingColour);
    run.pendingColour.reset();
  }
  const bool fontAnswer = run.pendingFont.has_value();
  const std::string fontAction = run.pendingFontAction;
  if (fontAnswer) {
    script.QueueAnswer(*run.pendingFont);
    run.pendingFont.reset();
  }
  // The menu is printed as the user saw it, before a dialog its choice
  // opens.
  auto printMenus = [&run, &menus, shownBefore] {
    const std::vector<compat::TrackedMenu> shown = menus.Tracked();
    for (size_t i = shownBefore; i < shown.size(); ++i) {
      run.out << "menu at " << shown[i].x << "," << shown[i].y << "\n";
      std::string tree = compat::DescribeMenu(shown[i].items);
      size_t start = 0;
      while (start < tree.size()) {
        const size_t end = tree.find('\n', start);
        run.out << "  " << tree.substr(start, end - start) << "\n";
        start = end + 1;
      }
      run.out << "  chosen: " << (shown[i].command ? std::to_string(shown[i].command) : std::string("none")) << "\n";
    }
  };
  bool printed = false;
  ScriptRun* shared = &run;
  // A button that opens a property sheet: the sheet's current page takes
  // the actions, up to its --ok or --cancel.
  const bool sheet = run.sheetButtons.count(GetDlgCtrlID(control)) > 0;
  script.QueueAnswer((sheet ? ModalScript::Sheet() : ModalScript::Dialog())
                         .Do(compat::testing::UiAction{
                             "the actions after the click", [shared, &printMenus, &printed, sheet](const ModalTarget& inner) {
                               if (!printed) printMenus();
                               printed = true;
                               ShowDialogTraces(*shared);
                               if (sheet) {
                                 shared->sheets.insert(inner.modal);
                                 shared->out << "sheet \"" << Utf8(TextOf(inner.modal)) << "\"\n";
                                 PrintSheetPage(inner.modal, shared->out);
                               } else {
                                 PrintDialog(inner.modal, shared->out);
                               }
                               KeepDrawnSurfaces(*shared);
                               RunScope(*shared, inner, true);
                               shared->sheets.erase(inner.modal);
                             }}));
  bool clicked = false;
  if (action.kind == SheetAction::Kind::kDoubleClick) {
    // What the clicks post (a list's double click acts as a click on another
    // button) runs while the dialog's answer waits.
    RECT row{};
    const LRESULT selected = compat::EqualNoCase(compat::Utf8ToUtf16(ClassOf(control)), WC_LISTBOXW)
                                 ? SendMessageW(control, LB_GETCURSEL, 0, 0)
                                 : LB_ERR;
    if (selected >= 0 &&
        SendMessageW(control, LB_GETITEMRECT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(&row)) != LB_ERR) {
      clicked = compat::testing::user::DoubleClickAt(control, POINT{(row.left + row.right) / 2, (row.top + row.bottom) / 2});
    } else {
      clicked = compat::testing::user::DoubleClick(control);
    }
    compat::testing::PumpMessages();
  } else {
    clicked = compat::testing::user::Click(control);
  }
  if (!printed) printMenus();
  PrintNewChoosers(run);
  PrintNewJobs(run);
  if (colourAnswer) {
    const std::optional<compat::testing::ScriptedAnswer> next = script.PeekAnswer();
    if (next && next->kind == compat::testing::kColourAnswer) {
      Fail(colourAction + ": " + action.text + " opened no colour dialog");
      script.ClearAnswers();
      return false;
    }
  }
  if (fontAnswer) {
    const std::optional<compat::testing::ScriptedAnswer> next = script.PeekAnswer();
    if (next && next->kind == compat::testing::kFontAnswer) {
      Fail(fontAction + ": " + action.text + " opened no font dialog");
      script.ClearAnswers();
      return false;
    }
  }
  if (fileAnswer) {
    const std::optional<compat::testing::ScriptedAnswer> next = script.PeekAnswer();
    if (next && next->kind == compat::testing::kFileAnswer) {
      Fail(fileAction + ": " + action.text + " left --file answers that no file dialog took");
      script.ClearAnswers();
      return false;
    }
  }
  // No dialog took the step: the click opened none.
  if (script.PendingAnswers() > 0) script.ClearAnswers();
  return clicked;
}

// The item of the tree page `record` whose name is `name`; -1 when none.
int TreeItemNamed(const COMPROPSHEETUI& record, const std::string& name) {
  const std::u16string wanted = compat::Utf8ToUtf16(name);
  for (WORD i = 0; i < record.cOptItem; ++i) {
    const LPWSTR text = record.pOptItem[i].pName;
    if (reinterpret_cast<ULONG_PTR>(text) >= 0x10000 && wanted == text) return i;
  }
  return -1;
}

// The selection `value` names for the tree item `item`: a number for a
// number item; for a list the text of one of its options or "#N" the N-th.
// False when it names none.
bool TreeSelection(const OPTITEM& item, const std::string& value, LONG& sel) {
  const OPTTYPE* type = item.pOptType;
  if (!type) return false;
  const bool number = type->Type == TVOT_UDARROW || type->Type == TVOT_TRACKBAR || type->Type == TVOT_SCROLLBAR;
  if (number || (value.size() > 1 && value[0] == '#')) {
    const std::string digits = number ? value : value.substr(1);
    const size_t start = number && !digits.empty() && digits[0] == '-' ? 1 : 0;
    if (digits.size() <= start || digits.size() > 10 ||
        digits.find_first_not_of("0123456789", start) != std::string::npos)
      return false;
    const long long n = std::stoll(digits);
    if (number) {
      sel = static_cast<LONG>(n);
      return true;
    }
    if (n < 1 || n > type->Count) return false;
    sel = static_cast<LONG>(n - 1);
    return true;
  }
  const std::u16string text = compat::Utf8ToUtf16(value);
  for (WORD i = 0; type->pOptParam && i < type->Count; ++i) {
    const LPWSTR option = type->pOptParam[i].pData;
    if (reinterpret_cast<ULONG_PTR>(option) >= 0x10000 && text == option) {
      sel = i;
      return true;
    }
  }
  return false;
}

// --item, --push-item, --push-extension on the tree page `page`: the
// scripted user's action on the item, whose dialog (when it opens one)
// takes the actions that follow, up to --ok or --cancel.
bool TreeItem(ScriptRun& run, HWND page, const ModalTarget& target, const SheetAction& action) {
  const COMPROPSHEETUI* record = page ? compat::testing::TreePageRecord(page) : nullptr;
  if (!record) {
    Fail(action.text + ": the page shown is no tree page");
    return false;
  }
  const int index = TreeItemNamed(*record, action.control);
  if (index < 0) {
    Fail(action.text + ": the tree page has no item \"" + action.control + "\"");
    return false;
  }
  compat::testing::UiAction act;
  if (action.kind == SheetAction::Kind::kItem) {
    LONG sel = 0;
    if (!TreeSelection(record->pOptItem[index], action.value, sel)) {
      Fail(action.text + ": the item \"" + action.control + "\" offers no " + action.value);
      return false;
    }
    act = compat::testing::SelectOptItem(index, sel);
  } else if (action.kind == SheetAction::Kind::kPushItem) {
    act = compat::testing::PushOptItem(index);
  } else {
    act = compat::testing::PushOptItemExtension(index);
  }
  compat::testing::UiScript& script = compat::System::Current().uiScript();
  ScriptRun* shared = &run;
  script.QueueAnswer(ModalScript::Dialog().Do(compat::testing::UiAction{
      "the actions after the tree item", [shared](const ModalTarget& inner) {
        ShowDialogTraces(*shared);
        PrintDialog(inner.modal, shared->out);
        KeepDrawnSurfaces(*shared);
        RunScope(*shared, inner, true);
      }}));
  ModalTarget shown = target;
  shown.page = page;
  act.run(shown);
  // No dialog took the step: the item opened none.
  if (script.PendingAnswers() > 0) script.ClearAnswers();
  return true;
}

// Takes the actions from the next one on, in the sheet (dialog false) or in
// a dialog a click opened: the sheet's run ends with OK or Cancel when the
// actions are done; a dialog's with its --ok or --cancel.
void WriteSnapshots(HWND sheet, const std::filesystem::path& dir, std::ostream& out);

void RunScope(ScriptRun& run, const ModalTarget& target, bool dialog) {
  compat::testing::UiScript& script = compat::System::Current().uiScript();
  while (!run.stopped && run.next < run.actions.size()) {
    const SheetAction& action = run.actions[run.next++];
    const size_t failures = script.Failures().size();
    run.out << "> " << action.text << "\n";
    // A property sheet a click opened is a dialog whose items are those of
    // its current page.
    const bool inSheet = dialog && run.sheets.count(target.modal) > 0;
    HWND items = dialog && !inSheet ? target.modal : CurrentPage(target.modal);
    bool ok = true;
    switch (action.kind) {
      case SheetAction::Kind::kFile:
        // Each --file before the click answers one of the dialogs it opens.
        if (run.pendingFiles.empty()) run.pendingFileAction = action.text;
        run.pendingFiles.push_back(action.value == "cancel"
                                       ? compat::testing::CancelFileDialog()
                                       : compat::testing::ChooseFile(compat::Utf8ToUtf16(action.value)));
        // Nothing changes on the page until the click.
        continue;
      case SheetAction::Kind::kColour:
        if (run.pendingColour) {
          Fail(action.text + ": " + run.pendingColourAction + " waits for its click still");
          ok = false;
          break;
        }
        run.pendingColour = action.value == "cancel"
                                ? compat::testing::CancelColourDialog()
                                : compat::testing::ChooseColour(ColourOf(action.value));
        run.pendingColourAction = action.text;
        continue;
      case SheetAction::Kind::kFont:
        if (run.pendingFont) {
          Fail(action.text + ": " + run.pendingFontAction + " waits for its click still");
          ok = false;
          break;
        }
        run.pendingFont = *FontAnswerOf(action.value);
        run.pendingFontAction = action.text;
        continue;
      case SheetAction::Kind::kOk:
      case SheetAction::Kind::kCancel:
        if (!run.pendingFiles.empty()) {
          Fail(run.pendingFileAction + ": no --click opened a file dialog for it");
          run.pendingFiles.clear();
        }
        if (run.pendingColour) {
          Fail(run.pendingColourAction + ": no --click opened a colour dialog for it");
          run.pendingColour.reset();
        }
        if (run.pendingFont) {
          Fail(run.pendingFontAction + ": no --click opened a font dialog for it");
          run.pendingFont.reset();
        }
        if (!dialog) {
          Fail(action.text + ": no dialog is open");
          ok = false;
          break;
        }
        // The dialog ends here; one that refuses OK stays open (ended, a
        // dialog is hidden) and takes the actions that follow.
        if (inSheet) {
          RunSteps(action.kind == SheetAction::Kind::kOk ? ModalScript::Sheet().PressOK()
                                                         : ModalScript::Sheet().PressCancel(),
                   target);
        } else {
          RunSteps(action.kind == SheetAction::Kind::kOk ? ModalScript::Dialog().PressOK()
                                                         : ModalScript::Dialog().PressCancel(),
                   target);
        }
        compat::testing::PumpMessages();
        ShowNewBoxes(run);
        // (A sheet's window stays up until its loop has seen it end.)
        if (!inSheet && action.kind == SheetAction::Kind::kOk && IsWindow(target.modal) &&
            IsWindowVisible(target.modal)) {
          run.out << "the dialog stays open\n";
          PrintDialog(target.modal, run.out);
          continue;
        }
        return;
      case SheetAction::Kind::kPage: {
        if (dialog) {
          Fail(action.text + ": a dialog has no pages");
          ok = false;
          break;
        }
        const std::optional<compat::SheetSnapshot> state = compat::SheetState(target.modal);
        const size_t pages = state ? state->pages.size() : 0;
        if (static_cast<size_t>(action.page) > pages) {
          Fail(action.text + ": the sheet has " + std::to_string(pages) + (pages == 1 ? " page" : " pages"));
          ok = false;
          break;
        }
        // A page that may not be left yet (a job type lacking an input)
        // opens the dialog that holds the input: that dialog takes the
        // actions that follow, up to its --ok or --cancel.
        ScriptRun* shared = &run;
        script.QueueAnswer(ModalScript::Dialog().Do(compat::testing::UiAction{
            "the actions after the page switch", [shared](const ModalTarget& inner) {
              ShowNewBoxes(*shared);
              PrintDialog(inner.modal, shared->out);
              KeepDrawnSurfaces(*shared);
              RunScope(*shared, inner, true);
            }}));
        RunSteps(ModalScript::Sheet().SwitchPage(action.page - 1), target);
        // No dialog took the step: the switch opened none.
        if (script.PendingAnswers() > 0) script.ClearAnswers();
        break;
      }
      case SheetAction::Kind::kBidiLink:
        if (!WriteBidiLink(action.link, run.out)) {
          Fail(action.text + ": the printer's key \"Printer Bidi\" cannot be written");
          ok = false;
        }
        break;
      case SheetAction::Kind::kWait:
        // The run's clock is virtual: the timers that fall due run in the
        // pump below.
        compat::System::Current().clock().Advance(action.ms);
        break;
      case SheetAction::Kind::kItem:
      case SheetAction::Kind::kPushItem:
      case SheetAction::Kind::kPushExtension:
        if (dialog) {
          Fail(action.text + ": a dialog has no tree items");
          ok = false;
          break;
        }
        ok = TreeItem(run, items, target, action);
        break;
      case SheetAction::Kind::kSet:
      case SheetAction::Kind::kClick:
      case SheetAction::Kind::kDoubleClick:
      case SheetAction::Kind::kDown:
      case SheetAction::Kind::kMove:
      case SheetAction::Kind::kUp: {
        const auto id = run.ids.find(action.control);
        const HWND control =
            id == run.ids.end() || !items ? nullptr : compat::testing::user::FindItem(items, id->second);
        if (!control) {
          Fail(action.text + ": no item " + action.control + " on the " + (dialog ? "dialog" : "page") + " shown");
          ok = false;
          break;
        }
        if (action.kind == SheetAction::Kind::kSet) {
          // A choice may open a dialog (the paper size's Custom Size): that
          // dialog takes the actions that follow, up to its --ok or --cancel.
          const size_t pending = script.PendingAnswers();
          ScriptRun* shared = &run;
          script.QueueAnswer(ModalScript::Dialog().Do(compat::testing::UiAction{
              "the actions after the choice", [shared](const ModalTarget& inner) {
                ShowNewBoxes(*shared);
                PrintDialog(inner.modal, shared->out);
                KeepDrawnSurfaces(*shared);
                RunScope(*shared, inner, true);
              }}));
          ok = SetControl(control, action);
          // No dialog took the step: the choice opened none.
          if (script.PendingAnswers() > pending) script.ClearAnswers();
        } else if (action.kind == SheetAction::Kind::kClick || action.kind == SheetAction::Kind::kDoubleClick) {
          ok = Click(run, control, action);
        } else {
          ok = MouseStep(run, control, action);
        }
        break;
      }
    }
    compat::testing::PumpMessages();
    ShowNewBoxes(run);
    // An action the user could not take ends the script.
    if (!ok || script.Failures().size() > failures) {
      run.stopped = true;
      break;
    }
    if (dialog && !inSheet) {
      PrintDialog(target.modal, run.out);
    } else {
      PrintSheetPage(target.modal, run.out);
    }
    KeepDrawnSurfaces(run);
  }
  if (!run.pendingFiles.empty() && !run.stopped) {
    Fail(run.pendingFileAction + ": no --click opened a file dialog for it");
    run.pendingFiles.clear();
  }
  if (run.pendingColour && !run.stopped) {
    Fail(run.pendingColourAction + ": no --click opened a colour dialog for it");
    run.pendingColour.reset();
  }
  if (run.pendingFont && !run.stopped) {
    Fail(run.pendingFontAction + ": no --click opened a font dialog for it");
    run.pendingFont.reset();
  }
  if (dialog) return;  // the script ran out inside the dialog: its loop says so
  if (!run.snapshot.empty()) WriteSnapshots(target.modal, run.snapshot, run.out);
  KeepDrawnSurfaces(run);
  WritePictures(run);
  run.out << (run.apply ? "> OK\n" : "> Cancel\n");
  RunSteps(run.apply ? ModalScript::Sheet().PressOK() : ModalScript::Sheet().PressCancel(), target);
  compat::testing::PumpMessages();
  ShowNewBoxes(run);
}

// Every page's window as a person would see it (its surface with its
// controls' over it), page-N.bmp in `dir`, each file named on `out`.
void WriteSnapshots(HWND sheet, const std::filesystem::path& dir, std::ostream& out) {
  const std::optional<compat::SheetSnapshot> state = compat::SheetState(sheet);
  if (!state) return;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  for (size_t i = 0; i < state->pages.size(); ++i) {
    if (!state->pages[i].window) continue;
    const std::filesystem::path file = dir / ("page-" + std::to_string(i + 1) + ".bmp");
    const compat::PixelSurface seen = compat::System::Current().display().ComposedSurface(state->pages[i].window);
    if (!WriteSurfaceBmp(seen, file)) {
      Fail("--snapshot: cannot write " + file.string());
      return;
    }
    out << "snapshot of page " << i + 1 << ": " << file.string() << " (" << seen.width << "x" << seen.height << ")\n";
  }
}

// --pictures: the surface of every window of a control the layout names
// that something drew into, kept as it is now (so what the controls of a
// dialog showed stays when the dialog is gone).
void KeepDrawnSurfaces(ScriptRun& run) {
  if (run.pictures.dir.empty()) return;
  struct Walk {
    ScriptRun* run;
  } walk{&run};
  EnumChildWindows(
      nullptr,
      [](HWND window, LPARAM data) -> BOOL {
        ScriptRun& r = *reinterpret_cast<Walk*>(data)->run;
        const auto name = r.pictures.names.find(GetDlgCtrlID(window));
        if (name == r.pictures.names.end() || ClassOf(window) == "#32770") return TRUE;  // a page is no control
        const compat::DisplayDevice& display = compat::System::Current().display();
        if (display.WindowSurface(window).writes == 0) return TRUE;
        r.drawn[name->second] = display.ComposedSurface(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&walk));
}

// A layout name that is a plain file name (letters, digits, '_', '-', '.'
// and no leading '.').
bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name[0] == '.') return false;
  for (const char c : name) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                       c == '-' || c == '.';
    if (!plain) return false;
  }
  return true;
}

// --pictures: the kept surfaces as NAME.bmp in the folder, each named on the
// output.
void WritePictures(const ScriptRun& run) {
  if (run.pictures.dir.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(run.pictures.dir, ec);
  if (run.drawn.empty()) run.out << "pictures: no control was drawn\n";
  for (const auto& [name, surface] : run.drawn) {
    if (!IsPlainFileName(name)) {
      run.out << "picture of " << name << ": not written (the name is no plain file name)\n";
      continue;
    }
    const std::filesystem::path file = run.pictures.dir / (name + ".bmp");
    if (!WriteSurfaceBmp(surface, file)) {
      Fail("--pictures: cannot write " + file.string());
      return;
    }
    run.out << "picture of " << name << ": " << file.string() << " (" << surface.width << "x" << surface.height
            << ")\n";
  }
}

// The sheet's first look: every page in turn, then back to the first.
void PrintEveryPage(const ModalTarget& target, std::ostream& out) {
  const std::optional<compat::SheetSnapshot> state = compat::SheetState(target.modal);
  const size_t pages = state ? state->pages.size() : 0;
  for (size_t i = 0; i < pages; ++i) {
    if (i > 0) RunSteps(ModalScript::Sheet().SwitchPage(static_cast<int>(i)), target);
    compat::testing::PumpMessages();
    PrintSheetPage(target.modal, out);
  }
  if (pages > 1) {
    RunSteps(ModalScript::Sheet().SwitchPage(0), target);
    compat::testing::PumpMessages();
  }
}

// The dialog item ids of every layout name of the sample (its "*Resource:"
// number): false, with the name on `err`, for a CONTROL of the script that
// is neither an id nor such a name.
bool ResolveControls(HANDLE printer, const std::vector<SheetAction>& actions, std::map<std::string, int>& ids,
                     std::set<int>& menuButtons, std::set<int>& sheetButtons, std::map<int, std::string>& controlNames,
                     std::ostream& err) {
  Kppf::CDeviceDescription_PlugIn* description = nullptr;
  try {
    description = Kppf::CDXDSingleton::Instance().GetDescription(printer);
  } catch (const std::exception& e) {
    err << "kphost: sheet: cannot read the description: " << e.what() << "\n";
    return false;
  }
  sheetui::CLayoutHandler layout;
  if (description) layout.Initialize(description, nullptr);
  // The buttons of the sample whose feature's "*Action:" is "OpenMenu".
  if (description) {
    // The controls of every page and dialog of the hierarchies, and of the
    // dialogs their controls' features open (the special pages' Add
    // dialogs, which the hierarchies do not place).
    std::list<std::string> pages;
    layout.EnumLayoutTree("Root", pages, true);
    std::set<std::string> walked(pages.begin(), pages.end());
    const std::set<std::string> placed = walked;
    std::list<std::string> names;    // the controls of the hierarchies' pages and dialogs
    std::list<std::string> buttons;  // and those of the dialogs they open
    while (!pages.empty()) {
      const std::string page = pages.front();
      pages.pop_front();
      std::list<std::string> controls;
      try {
        layout.EnumLayout(page, controls, true);
      } catch (const std::invalid_argument&) {
      }
      for (const std::string& name : controls) {
        std::string feature;
        try {
          if (!layout.GetFeature(name, feature)) continue;
        } catch (const std::invalid_argument&) {
          continue;
        }
        Kppf::DescriptionNodeRef node{};
        Kppf::DescriptionNodeRef action{};
        const char* kind = nullptr;
        const char* target = nullptr;
        int length = 0;
        if (FAILED(description->FindChildByValue(nullptr, &node, "*Feature:", feature.c_str())) ||
            description->FindNthChild(&node, &action, "*Action:", 0) != S_OK ||
            description->GetNodeText(&action, &kind, &length) != S_OK || !kind ||
            std::string_view(kind) != "OpenDialog" ||
            description->GetNthChildValue(&action, &target, &length, "*Target:", 0) != S_OK || !target)
          continue;
        if (walked.insert(target).second) pages.emplace_back(target);
      }
      if (placed.count(page)) names.insert(names.end(), controls.begin(), controls.end());
      buttons.splice(buttons.end(), controls);
    }
    // The layout name of each dialog item id; an id two names share is
    // left unnamed.
    std::set<int> shared;
    for (const std::string& name : names) {
      std::u16string module;
      UINT id = 0;
      try {
        if (!layout.GetResource(name, "Resource", module, id) || id == 0) continue;
      } catch (const std::invalid_argument&) {
        continue;
      }
      const auto [at, added] = controlNames.emplace(static_cast<int>(id), name);
      if (!added && at->second != name) shared.insert(at->first);
    }
    for (int id : shared) controlNames.erase(id);
    for (const std::string& name : buttons) {
      std::string feature;
      std::u16string module;
      UINT id = 0;
      try {
        if (layout.GetLayoutTypeID(name) != 14 || !layout.GetFeature(name, feature) ||
            !layout.GetResource(name, "Resource", module, id) || id == 0)
          continue;
      } catch (const std::invalid_argument&) {
        continue;
      }
      Kppf::DescriptionNodeRef node{};
      if (FAILED(description->FindChildByValue(nullptr, &node, "*Feature:", feature.c_str()))) continue;
      std::list<std::string> action;
      description->GetChildValues(&node, action, "*Action:", false);
      if (!action.empty() && action.front() == "OpenMenu") menuButtons.insert(static_cast<int>(id));
      // A target with a start page opens as a property sheet.
      Kppf::DescriptionNodeRef actionNode{};
      const char* startPage = nullptr;
      int length = 0;
      if (!action.empty() && action.front() == "OpenDialog" &&
          description->FindNthChild(&node, &actionNode, "*Action:", 0) == S_OK &&
          description->GetNthChildValue(&actionNode, &startPage, &length, "*ActivePage:", 0) == S_OK && startPage)
        sheetButtons.insert(static_cast<int>(id));
    }
  }
  for (const SheetAction& action : actions) {
    // A tree page's items are named by their text, found when the page is shown.
    const bool treeItem = action.kind == SheetAction::Kind::kItem || action.kind == SheetAction::Kind::kPushItem ||
                          action.kind == SheetAction::Kind::kPushExtension;
    if (treeItem || action.control.empty() || ids.count(action.control)) continue;
    if (action.control.find_first_not_of("0123456789") == std::string::npos && action.control.size() <= 5) {
      ids[action.control] = std::stoi(action.control);
      continue;
    }
    std::u16string module;
    UINT id = 0;
    bool found = false;
    try {
      found = description && layout.GetResource(action.control, "Resource", module, id) && id != 0;
    } catch (const std::invalid_argument&) {
      found = false;
    }
    if (!found) {
      err << "kphost: sheet: " << action.text << ": the sample's layout has no control " << action.control
          << " with a dialog item (name one as kphost features lists them, or an item id)\n";
      return false;
    }
    ids[action.control] = static_cast<int>(id);
  }
  return true;
}

// What the application of --app changes in its copy of the DEVMODE: its own
// paper (under the Unidrv core; the PostScript core's papers are not the
// plug-in's), and two-sided printing of paper from the bypass tray, which
// the sample's rule forbids.
std::vector<std::pair<std::string, std::string>> ApplicationSettings(bool postScript) {
  std::vector<std::pair<std::string, std::string>> settings;
  if (!postScript) settings.emplace_back("PaperSize", "A3");
  settings.emplace_back("InputBin", "Bypass");
  settings.emplace_back("Duplex", "DuplexShortEdge");
  return settings;
}

// A device model over a DEVMODE of the core driver of `uni` or `ps` (one of
// them null), that core driver's helper bound to the DEVMODE while the
// model lives, as the application's or a sheet's own copy of the plug-in
// works on it.
class BoundDevmodeModel {
 public:
  BoundDevmodeModel(StandInCoreHelperUni* uni, StandInCoreHelperPS* ps) : uni_(uni), ps_(ps) {}
  BoundDevmodeModel(const BoundDevmodeModel&) = delete;
  BoundDevmodeModel& operator=(const BoundDevmodeModel&) = delete;
  ~BoundDevmodeModel() {
    if (!bound_) return;
    if (ps_) {
      ps_->BindCurrentDevmode(nullptr, 0);
    } else {
      uni_->BindCurrentDevmode(nullptr, 0);
    }
  }

  // Binds `devmode` (the plug-in's section at `sectionOffset`) and
  // initialises the model over it. False, with the reason on `err`, when
  // the description cannot be read, the DEVMODE is shorter than its public
  // part (`refused` says what cannot be done), or the model cannot be
  // initialised (`uninitialised` says which model).
  bool Open(HANDLE printer, std::vector<BYTE>& devmode, size_t sectionOffset, const char* refused,
            const char* uninitialised, std::ostream& err) {
    Kppf::CDeviceDescription_PlugIn* description = nullptr;
    try {
      description = Kppf::CDXDSingleton::Instance().GetDescription(printer);
    } catch (const std::exception& e) {
      err << "kphost: sheet: cannot read the description: " << e.what() << "\n";
      return false;
    }
    if (!description || devmode.size() < sectionOffset) {
      err << "kphost: sheet: " << refused << "\n";
      return false;
    }
    auto* publicPart = reinterpret_cast<DEVMODEW*>(devmode.data());
    const auto size = static_cast<DWORD>(devmode.size());
    manager_.SetDeviceDescription(description);
    manager_.SetPrinter(printer);
    if (ps_) {
      manager_.SetCoreHelperPS(ps_);
      ps_->BindCurrentDevmode(publicPart, size);
    } else {
      manager_.SetCoreHelperUni(uni_);
      uni_->BindCurrentDevmode(publicPart, size);
    }
    bound_ = true;
    manager_.SetPublicDevmode(publicPart);
    manager_.SetPrivateDevmode(reinterpret_cast<Kppf::PluginDevmodeHeader*>(devmode.data() + sectionOffset));
    if (manager_.Initialize(true) != S_OK) {
      err << "kphost: sheet: " << uninitialised << " cannot be initialised\n";
      return false;
    }
    return true;
  }

  Kppf::CDeviceModelMgr& manager() { return manager_; }

 private:
  StandInCoreHelperUni* uni_;
  StandInCoreHelperPS* ps_;
  bool bound_ = false;
  Kppf::CDeviceModelMgr manager_;
};

// Sets ApplicationSettings in `devmode` (a DEVMODE of the core driver of
// `uni` or `ps`, one of them null, with the plug-in's section at
// `sectionOffset`) as the application's own copy of the plug-in would:
// through a device-model manager over it, the core driver's helper working
// on it meanwhile. False, with the reason on `err`, when one is refused.
bool SetApplicationSettings(HANDLE printer, StandInCoreHelperUni* uni, StandInCoreHelperPS* ps,
                            std::vector<BYTE>& devmode, size_t sectionOffset, std::ostream& out, std::ostream& err) {
  BoundDevmodeModel model(uni, ps);
  if (!model.Open(printer, devmode, sectionOffset, "the application's DEVMODE cannot be made",
                  "the application's device model", err))
    return false;
  std::string said;
  for (const auto& [feature, option] : ApplicationSettings(ps != nullptr)) {
    if (model.manager().SetCurrentOption(feature, option) != S_OK) {
      err << "kphost: sheet: the application cannot set " << feature << "=" << option << "\n";
      return false;
    }
    said.append(said.empty() ? "" : ", ").append(feature).append("=").append(option);
  }
  out << "the application's settings: " << said << "\n";
  return true;
}

// The settings of `devmode` shown as demo shows a DEVMODE, then their job
// header and trailer.
int ShowSettings(const char* title, HANDLE printer, IPrintCoreHelper& helper, const CoreTables& tables, bool postScript,
                 std::vector<BYTE>& devmode, size_t sectionOffset, std::ostream& out, std::ostream& err) {
  Kppf::PostScriptCoreFlag = postScript ? Kppf::kCorePostScript : Kppf::kCoreUnidrv;
  Kppf::CDeviceDescription_PlugIn* description = nullptr;
  try {
    description = Kppf::CDXDSingleton::Instance().GetDescription(printer);
  } catch (const std::exception& e) {
    err << "kphost: sheet: cannot read the description: " << e.what() << "\n";
    return 1;
  }
  if (!description || devmode.size() < sectionOffset) {
    err << "kphost: sheet: the DEVMODE cannot be shown\n";
    return 1;
  }
  Kppf::CDeviceModelMgr manager;
  manager.SetDeviceDescription(description);
  manager.SetPrinter(printer);
  if (postScript) {
    manager.SetCoreHelperPS(static_cast<IPrintCoreHelperPS*>(&helper));
  } else {
    manager.SetCoreHelperUni(static_cast<IPrintCoreHelperUni*>(&helper));
  }
  manager.SetPublicDevmode(reinterpret_cast<DEVMODEW*>(devmode.data()));
  manager.SetPrivateDevmode(reinterpret_cast<Kppf::PluginDevmodeHeader*>(devmode.data() + sectionOffset));
  if (manager.Initialize(true) != S_OK) {
    err << "kphost: sheet: the device model cannot be initialised\n";
    return 1;
  }
  // The settings a job of this DEVMODE prints with: those the DEVMODE
  // holds, and the printer's and user's own.
  manager.LoadSettings(printer, kJobSettings, false);
  const int code = ShowDevmode(title, printer, helper, tables, postScript ? CoreKind::kPostScript : CoreKind::kUnidrv,
                               devmode, sectionOffset, out, err, &manager);
  if (code != 0) return code;
  return ShowJobHeader(manager, printer, out, err) ? 0 : 1;
}

// --special-pages: `value` saved as the printing preferences of the printer
// keep "SpecialPagesSummary", as a sheet's OK saves it: a device model over
// `devmode` (a DEVMODE of the core driver of `uni` or `ps`, one of them null,
// with the plug-in's section at `sectionOffset`) takes the value and saves
// the printing preferences' settings. False, with the reason on `err`, when
// the model refuses the value or cannot be made.
bool SaveSpecialPages(HANDLE printer, StandInCoreHelperUni* uni, StandInCoreHelperPS* ps, std::vector<BYTE> devmode,
                      size_t sectionOffset, const std::vector<BYTE>& value, std::ostream& err) {
  BoundDevmodeModel model(uni, ps);
  if (!model.Open(printer, devmode, sectionOffset, "the printing preferences cannot be read",
                  "the printing preferences' device model", err))
    return false;
  constexpr int32_t kPreferences = Kppf::CSystemUIInfo::kPrintingPreferences;
  Kppf::CDeviceModelMgr& manager = model.manager();
  manager.LoadSettings(printer, kPreferences, false);
  if (manager.SetBinaryValue("SpecialPagesSummary", value.data(), static_cast<DWORD>(value.size())) != S_OK) {
    err << "kphost: sheet: the model refuses the --special-pages value as SpecialPagesSummary\n";
    return false;
  }
  if (!manager.SaveSettings(printer, kPreferences)) {
    err << "kphost: sheet: the printing preferences with the special pages were not saved\n";
    return false;
  }
  return true;
}

int Usage(std::ostream& err, const std::string& message) {
  err << "kphost: sheet: " << message << "\n" << "usage: " << kSheetSynopsis << "\n";
  return 2;
}

}  // namespace

void PrintSheetPage(HWND sheet, std::ostream& out) {
  const std::optional<compat::SheetSnapshot> state = compat::SheetState(sheet);
  if (!state || state->current < 0 || static_cast<size_t>(state->current) >= state->pages.size()) {
    out << "no page is shown\n";
    return;
  }
  const compat::SheetPageState& page = state->pages[static_cast<size_t>(state->current)];
  out << "page " << state->current + 1 << " of " << state->pages.size() << " \"" << Utf8(page.title) << "\""
      << (page.changed ? " changed" : "") << "\n";
  if (page.window) PrintTree(page.window, out);
}

compat::testing::ScriptedAnswer SheetScriptStep(const std::u16string& caption, const std::vector<SheetAction>& actions,
                                                const std::map<std::string, int>& ids, bool apply, std::ostream& out,
                                                const std::filesystem::path& snapshot,
                                                const std::set<int>& menuButtons, const std::set<int>& sheetButtons,
                                                const SheetPictures& pictures) {
  auto run = std::make_shared<ScriptRun>(ScriptRun{actions, ids, apply, out, 0, 0, 0, 0, false, snapshot});
  run->menuButtons = menuButtons;
  run->sheetButtons = sheetButtons;
  run->pictures = pictures;
  // Only the boxes and the preparation of this sheet are printed.
  run->boxes = compat::System::Current().messageBoxes().Shown().size();
  run->launches = compat::System::Current().processes().Launches().size();
  run->shellCalls = compat::System::Current().processes().ShellExecutions().size();
  run->debugTexts = compat::System::Current().debugOutput().Texts().size();
  for (const SheetAction& action : run->actions)
    if (!action.control.empty() && !run->ids.count(action.control) &&
        action.control.find_first_not_of("0123456789") == std::string::npos && action.control.size() <= 5)
      run->ids[action.control] = std::stoi(action.control);
  return ModalScript::Sheet(caption).Do(compat::testing::UiAction{"the script", [run](const ModalTarget& target) {
                                                                     PrintPreparation(*run);
                                                                     PrintEveryPage(target, run->out);
                                                                     KeepDrawnSurfaces(*run);
                                                                     RunScope(*run, target, false);
                                                                   }});
}

std::string MessageBoxLine(const compat::MessageBoxRecord& box) {
  return "message box \"" + Utf8(box.caption) + "\": \"" + Utf8(box.text) + "\" -> " +
         (box.result ? ButtonWord(box.result) : std::string("not shown (no reply)"));
}

namespace {

// The installed sample made a printer of page language `pdl`: the default
// option of "PDLKind" in the description copied to the driver directory
// becomes `pdl` (a building of the default DEVMODE gives every printer
// property its description default, so the printer data cannot carry it).
bool SetInstalledPageLanguage(HostSystem& system, const std::string& pdl, std::ostream& err) {
  const std::filesystem::path path = system.get().MapPath(system.get().driverDirectory() + u"\\KPSAMPLE.dxd");
  std::string text;
  {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    if (in) text = read.str();
  }
  const size_t feature = text.find("*Feature: PDLKind\n");
  const size_t close = feature == std::string::npos ? feature : text.find("\n}", feature);
  const size_t line = close == std::string::npos ? close : text.find("*DefaultOption:", feature);
  const size_t end = line == std::string::npos || line > close ? std::string::npos : text.find('\n', line);
  if (end == std::string::npos) {
    err << "kphost: sheet: the installed description " << path.string() << " has no default page language\n";
    return false;
  }
  text.replace(line, end - line, "*DefaultOption: " + pdl);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  if (!file.flush()) {
    err << "kphost: sheet: cannot write " << path.string() << "\n";
    return false;
  }
  return true;
}

}  // namespace

bool InstallUiPlugin(HostSystem& system, const std::filesystem::path& data, const std::filesystem::path& plugin,
                     const char* verb, std::u16string& listed, std::ostream& err) {
  std::vector<std::u16string> files;
  if (!InstallSampleModel(system.get(), data, files, err)) return false;
  return CopyUiPlugin(system, files, plugin, verb, listed, err);
}

bool CopyUiPlugin(HostSystem& system, const std::vector<std::u16string>& files, const std::filesystem::path& plugin,
                  const char* verb, std::u16string& listed, std::ostream& err) {
  listed = ListedUiPlugin(files);
  if (listed.empty()) {
    err << "kphost: " << verb
        << ": the sample driver lists no user-interface plug-in (no OEMConfigFile1 in its .ini file)\n";
    return false;
  }
  const std::string listedName = compat::Utf16ToUtf8(listed);
  std::error_code ec;
  if (plugin.empty() || !std::filesystem::is_regular_file(plugin, ec)) {
    err << "kphost: " << verb << ": the user-interface plug-in " << listedName
        << " that the sample driver lists is not built ("
        << (plugin.empty() ? std::string("this tree builds no user-interface plug-in") : "no file " + plugin.string())
        << ")\n";
    return false;
  }
  const std::filesystem::path target = system.get().MapPath(system.get().driverDirectory() + u"\\" + listed);
  std::filesystem::copy_file(plugin, target, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) {
    err << "kphost: " << verb << ": cannot copy " << plugin.string() << " into the driver directory: " << ec.message()
        << "\n";
    return false;
  }
  return true;
}

int RunSheetWalk(const SheetWalkOptions& options, std::ostream& out, std::ostream& err) {
  std::vector<LmValue> lmValues;
  if (!options.lmFile.empty() && !ReadLmFile(options.lmFile, "sheet", lmValues, err)) return 2;
  HostSystem system(options.root);
  if (options.metric) {
    compat::LocaleSettings region = system.get().locale();
    region.measure = 0;
    system.get().setLocale(region);
  }
  std::u16string listed;
  if (!InstallUiPlugin(system, options.data, options.plugin, "sheet", listed, err)) return 1;
  const std::string listedName = compat::Utf16ToUtf8(listed);
  if (!options.lmFile.empty() &&
      !PublishLmValues(system.get(), lmValues, options.lmFile.filename().string(), "sheet", out, err))
    return 1;
  // Under the PostScript core driver the printer's page language is
  // PostScript, as kphost print makes it.
  const std::string pdl = options.postScript ? "PS" : options.pdl;
  if (!pdl.empty() && !SetInstalledPageLanguage(system, pdl, err)) return 1;
  // With --wait the clock moves only when the script says so, so that the
  // pages' timers fall due exactly then.
  for (const SheetAction& action : options.actions)
    if (action.kind == SheetAction::Kind::kWait) system.get().clock().SetVirtual();

  std::map<std::string, int> ids;
  std::set<int> menuButtons;
  std::set<int> sheetButtons;
  SheetPictures pictures{options.pictures, {}};
  {
    PrinterHandle printer(OpenSamplePrinter(PRINTER_ACCESS_USE, err));
    if (!printer.get()) return 1;
    if (!ResolveControls(printer.get(), options.actions, ids, menuButtons, sheetButtons, pictures.names, err)) return 2;
  }

  out << "user-interface plug-in: " << listedName << " (copied from " << options.plugin.string() << ")\n";
  out << "core driver: " << (options.postScript ? "PostScript" : "Unidrv") << "\n";
  if (!options.pdl.empty()) out << "the printer's page language (PDLKind): " << options.pdl << "\n";

  const char* tablesFile = options.postScript ? "KPSAMPLE_PSCRIPT.features" : "KPSAMPLE_UNIDRV.features";
  CoreTables tables;
  std::string error;
  if (!LoadCoreTables(options.data / "sample" / tablesFile, tables, error)) {
    err << "kphost: sheet: cannot read the core driver's features: " << error << "\n";
    return 1;
  }
  std::vector<CoreForm> forms;
  {
    std::u16string name = kSamplePrinter;
    HANDLE printer = nullptr;
    if (OpenPrinterW(name.data(), &printer, nullptr)) {
      forms = ReadForms(printer);
      ClosePrinter(printer);
    }
  }
  std::unique_ptr<StandInCoreHelperUni> uni;
  std::unique_ptr<StandInCoreHelperPS> ps;
  std::unique_ptr<UiCoreDriver> driver;
  if (options.postScript) {
    ps = std::make_unique<StandInCoreHelperPS>(tables);
    ps->SetForms(forms);
    ps->SetDeviceName(kSamplePrinter);
    driver = std::make_unique<UiCoreDriver>(kSamplePrinter, *ps);
  } else {
    uni = std::make_unique<StandInCoreHelperUni>(tables);
    uni->SetForms(forms);
    uni->SetDeviceName(kSamplePrinter);
    driver = std::make_unique<UiCoreDriver>(kSamplePrinter, *uni);
  }
  IPrintCoreHelper& helper =
      options.postScript ? static_cast<IPrintCoreHelper&>(*ps) : static_cast<IPrintCoreHelper&>(*uni);

  size_t shown = 0;
  auto show = [&] {
    for (; shown < driver->Steps().size(); ++shown) out << driver->Steps()[shown] << "\n";
  };
  // Each step runs only when the ones before it worked.
  const char* failed = nullptr;
  if (!driver->Load(listed)) failed = "LoadLibraryW";
  if (!failed && driver->CreatePlugin() != S_OK) failed = "making the plug-in object";
  if (!failed && driver->QueryInfo() != S_OK) failed = "GetInfo";
  if (!failed && driver->Publish() != S_OK) failed = "PublishDriverInterface";
  // The spooler has the printer initialised once, when it is installed.
  if (!failed && driver->InitializePrinter() != S_OK) failed = "PrinterEvent";
  if (!failed) {
    show();
    if (options.postScript) {
      PrintCoreFontSubTable(ps->Tables().fonts, out);
    } else {
      PrintStoredFontSubTable(driver->printerHandle(), out);
    }
  }
  if (!failed && driver->BuildDevmode() != S_OK) failed = "DevMode";
  show();
  int code = 0;
  if (failed) {
    err << "kphost: sheet: " << failed << " failed\n";
    driver->Teardown();
    show();
    return 1;
  }
  std::vector<BYTE> devmode = driver->devmode();
  code = ShowDevmode("default DEVMODE:", driver->printerHandle(), helper, tables,
                     options.postScript ? CoreKind::kPostScript : CoreKind::kUnidrv, devmode, driver->SectionOffset(),
                     out, err);

  if (code == 0 && options.application) {
    // The application's own copy of the DEVMODE, changed, handed to the
    // printer: the core driver and the plug-in merge it.
    std::vector<BYTE> application = driver->devmode();
    if (!SetApplicationSettings(driver->printerHandle(), uni.get(), ps.get(), application, driver->SectionOffset(),
                                out, err)) {
      code = 1;
    } else {
      code = ShowDevmode("the application's DEVMODE:", driver->printerHandle(), helper, tables,
                         options.postScript ? CoreKind::kPostScript : CoreKind::kUnidrv, application,
                         driver->SectionOffset(), out, err);
      if (code == 0 && driver->MergeDevmode(application) != S_OK) {
        err << "kphost: sheet: the application's DEVMODE was not merged\n";
        code = 1;
      }
      show();
    }
  }

  if (code == 0 && !options.specialPages.empty()) {
    std::vector<BYTE> value;
    std::string error;
    if (!LoadSpecialPagesValue(options.specialPages, value, error)) {
      err << "kphost: sheet: --special-pages: " << error << "\n";
      code = 1;
    } else if (!SaveSpecialPages(driver->printerHandle(), uni.get(), ps.get(), driver->devmode(),
                                 driver->SectionOffset(), value, err)) {
      code = 1;
    } else {
      out << "special pages saved with the printing preferences: SpecialPagesSummary of " << value.size()
          << " bytes (" << (options.specialPages == kSampleSpecialPagesWord ? "the host's" : options.specialPages)
          << ")\n";
    }
  }

  compat::System& sys = system.get();
  for (const int reply : options.replies) sys.messageBoxes().QueueReply(reply);
  const bool device = options.printerProperties;
  // What the process holds before the sheet, to compare after the teardown.
  SheetTeardown teardown;
  teardown.windowsBefore = compat::testing::LiveWindows();
  teardown.gdiBefore = CurrentGdiObjects();
  const size_t debugBefore = sys.debugOutput().Texts().size();
  const HRESULT began = driver->BeginSheet(device, options.application);
  show();
  if (code == 0 && began != S_OK) {
    err << "kphost: sheet: " << (device ? "DevicePropertySheets" : "DocumentPropertySheets") << "(INIT) failed\n";
    code = 1;
  }
  if (code == 0) {
    const std::u16string caption =
        std::u16string(kSamplePrinter) +
        (device ? u" Properties" : options.application ? u" Document Properties" : u" Printing Preferences");
    sys.uiScript().QueueAnswer(
        SheetScriptStep(caption, options.actions, ids, options.apply, out, options.snapshot, menuButtons, sheetButtons,
                        pictures));
    out << "sheet \"" << Utf8(caption) << "\":\n";
    const LONG_PTR result = driver->RunSheet(caption);
    out << "sheet ended: "
        << (result == CPSUI_OK ? "CPSUI_OK (applied)" : result == CPSUI_CANCEL ? "CPSUI_CANCEL" : "could not run")
        << "\n";
    driver->EndSheet(result);
    show();
    if (options.favorites) {
      out << "favorites after the sheet:\n";
      if (ListSampleFavorites(options.data, out, err) != 0) code = 1;
    }
    if (options.watermarks) {
      out << "watermarks after the sheet:\n";
      if (ListSampleWatermarks(options.data, out, err) != 0) code = 1;
    }
    if (options.forms) {
      out << "forms after the sheet:\n";
      if (ListSampleCustomForms(options.data, out, err) != 0) code = 1;
    }
    if (device) {
      // The printer-properties sheet may have changed the font substitution
      // (its Advanced-configuration tab stores it at Apply and at Defaults).
      out << "after the sheet: ";
      if (options.postScript) {
        PrintCoreFontSubTable(ps->Tables().fonts, out);
      } else {
        PrintStoredFontSubTable(driver->printerHandle(), out);
      }
    }
    if (result == -1 && sys.uiScript().Failures().empty()) {
      err << "kphost: sheet: the sheet could not be shown\n";
      code = 1;
    }
    if (options.apply && result == CPSUI_OK) {
      if (device) {
        // The printer's settings as the next document gets them.
        if (driver->BuildDevmode() == S_OK) {
          show();
          std::vector<BYTE> fresh = driver->devmode();
          code = ShowSettings("default DEVMODE after the sheet:", driver->printerHandle(), helper, tables,
                              options.postScript, fresh, driver->SectionOffset(), out, err);
        } else {
          show();
          err << "kphost: sheet: DevMode failed after the sheet\n";
          code = 1;
        }
      } else {
        std::vector<BYTE> edited = driver->devmode();
        code = ShowSettings("DEVMODE after the sheet:", driver->printerHandle(), helper, tables, options.postScript,
                            edited, driver->SectionOffset(), out, err);
        // The document tabs keep the applied settings as the built-in
        // Previous favorite (shown under Unidrv, whose model this builds).
        if (code == 0 && !options.postScript) {
          out << "after the sheet: favorite\n";
          std::ostringstream missing;
          if (ShowPrinterFavorite(driver->printerHandle(), options.data, u"", "  ", out, missing) != 0)
            out << "  no Previous favorite: " << missing.str();
        }
      }
    }
    if (code == 0 && options.reopen && result == CPSUI_OK && sys.uiScript().Failures().empty()) {
      // The same document's sheet opened again, as an application opens it
      // with the DEVMODE the first one gave back: its preparation and pages,
      // then Cancel.
      out << "the sheet opened again on the DEVMODE it gave back:\n";
      HRESULT again = driver->RenewPlugin();
      if (again == S_OK) again = driver->BeginSheet(false, options.application);
      show();
      if (again != S_OK) {
        err << "kphost: sheet: the plug-in object or DocumentPropertySheets(INIT) failed when the sheet was opened "
               "again\n";
        code = 1;
      } else {
        const std::u16string caption = std::u16string(kSamplePrinter) +
                                       (options.application ? u" Document Properties" : u" Printing Preferences");
        sys.uiScript().QueueAnswer(SheetScriptStep(caption, {}, ids, false, out, {}, menuButtons, sheetButtons, pictures));
        out << "sheet \"" << Utf8(caption) << "\":\n";
        const LONG_PTR reopened = driver->RunSheet(caption);
        out << "sheet ended: " << (reopened == CPSUI_CANCEL ? "CPSUI_CANCEL" : "could not run") << "\n";
        driver->EndSheet(reopened);
        show();
        if (reopened != CPSUI_CANCEL && sys.uiScript().Failures().empty()) {
          err << "kphost: sheet: the sheet could not be shown again\n";
          code = 1;
        }
      }
    }
    for (const std::string& failure : sys.uiScript().TakeFailures()) {
      err << "kphost: sheet: " << failure << "\n";
      code = 1;
    }
    if (const size_t left = sys.messageBoxes().PendingReplies()) {
      err << "kphost: sheet: " << left << " --answer " << (left == 1 ? "reply was" : "replies were")
          << " not used (no message box asked for " << (left == 1 ? "it" : "them") << ")\n";
      code = 1;
    }
  }
  driver->Teardown();
  show();
  if (began != S_OK) return code;  // no sheet was made: nothing to give back
  teardown.windowsAfter = compat::testing::LiveWindows();
  teardown.gdiAfter = CurrentGdiObjects();
  teardown.canUnload = driver->canUnloadAfterRelease();
  teardown.ReadPluginLines(sys.debugOutput().Texts(), debugBefore);
  teardown.Print(out);
  const std::vector<std::string> left = teardown.Leftovers();
  if (!left.empty()) {
    err << "kphost: sheet: the teardown did not give everything back:";
    for (size_t i = 0; i < left.size(); ++i) err << (i ? ", " : " ") << left[i];
    err << "\n";
    code = 1;
  }
  return code;
}

int SheetCommand(const std::vector<std::string>& args, const std::filesystem::path& plugin, std::ostream& out,
                 std::ostream& err) {
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") {
      out << "usage: " << kSheetSynopsis << "\n" << kSheetDescription;
      return 0;
    }
  SheetWalkOptions options;
  options.plugin = plugin;
  std::string root, data, core;
  bool coreGiven = false;
  // Mouse steps: the button is held from --down to --up, on that control.
  bool held = false;
  std::string heldControl;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The value after the option; false when there is none.
    const auto value = [&](std::string& target) -> bool {
      if (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1].rfind("--", 0) == 0) return false;
      target = args[++i];
      return true;
    };
    if (arg == "--root" || arg == "--data" || arg == "--core") {
      std::string& target = arg == "--root" ? root : arg == "--data" ? data : core;
      if (!target.empty() || (arg == "--core" && coreGiven)) return Usage(err, arg + " is given more than once");
      const char* what = arg == "--core" ? "ps" : "DIR";
      if (!value(target)) return Usage(err, arg + " needs a value (" + what + ")");
      if (arg == "--core") coreGiven = true;
    } else if (arg == "--pdl") {
      if (!options.pdl.empty()) return Usage(err, "--pdl is given more than once");
      if (!value(options.pdl)) return Usage(err, "--pdl needs a value (PCL or QWL)");
      if (options.pdl != "PCL" && options.pdl != "QWL")
        return Usage(err, "--pdl takes PCL or QWL (PostScript is --core ps), not '" + options.pdl + "'");
    } else if (arg == "--printer-properties") {
      options.printerProperties = true;
    } else if (arg == "--apply") {
      options.apply = true;
    } else if (arg == "--reopen") {
      options.reopen = true;
    } else if (arg == "--app") {
      options.application = true;
    } else if (arg == "--metric") {
      options.metric = true;
    } else if (arg == "--favorites") {
      options.favorites = true;
    } else if (arg == "--watermarks") {
      options.watermarks = true;
    } else if (arg == "--forms") {
      options.forms = true;
    } else if (arg == "--ok" || arg == "--cancel") {
      SheetAction action;
      action.kind = arg == "--ok" ? SheetAction::Kind::kOk : SheetAction::Kind::kCancel;
      action.text = arg;
      options.actions.push_back(action);
    } else if (arg == "--page") {
      std::string page;
      if (!value(page)) return Usage(err, "--page needs a value (N)");
      if (page.size() > 3 || page.find_first_not_of("0123456789") != std::string::npos || std::stoi(page) < 1)
        return Usage(err, "--page takes a page number from 1, not '" + page + "'");
      SheetAction action;
      action.kind = SheetAction::Kind::kPage;
      action.page = std::stoi(page);
      action.text = "--page " + page;
      options.actions.push_back(action);
    } else if (arg == "--click") {
      SheetAction action;
      action.kind = SheetAction::Kind::kClick;
      if (!value(action.control)) return Usage(err, "--click needs a value (CONTROL)");
      action.text = "--click " + action.control;
      options.actions.push_back(action);
    } else if (arg == "--double-click") {
      SheetAction action;
      action.kind = SheetAction::Kind::kDoubleClick;
      if (!value(action.control)) return Usage(err, "--double-click needs a value (CONTROL)");
      action.text = "--double-click " + action.control;
      options.actions.push_back(action);
    } else if (arg == "--wait" || arg == "--bidi-link") {
      SheetAction action;
      std::string text;
      if (!value(text)) return Usage(err, arg + " needs a value (" + (arg == "--wait" ? "MS" : "N or none") + ")");
      action.text = arg + " " + text;
      const bool number = !text.empty() && text.size() <= 10 &&
                          text.find_first_not_of("0123456789") == std::string::npos &&
                          std::stoull(text) <= 0xFFFFFFFFull;
      if (arg == "--wait") {
        if (!number || std::stoull(text) == 0)
          return Usage(err, "--wait takes milliseconds from 1, not '" + text + "'");
        action.kind = SheetAction::Kind::kWait;
        action.ms = static_cast<uint32_t>(std::stoull(text));
      } else {
        if (!number && text != "none") return Usage(err, "--bidi-link takes a number or none, not '" + text + "'");
        action.kind = SheetAction::Kind::kBidiLink;
        if (number) action.link = static_cast<uint32_t>(std::stoull(text));
      }
      options.actions.push_back(action);
    } else if (arg == "--file") {
      SheetAction action;
      action.kind = SheetAction::Kind::kFile;
      if (!value(action.value)) return Usage(err, "--file needs a value (PATH)");
      action.text = "--file " + action.value;
      options.actions.push_back(action);
    } else if (arg == "--colour") {
      SheetAction action;
      action.kind = SheetAction::Kind::kColour;
      if (!value(action.value)) return Usage(err, "--colour needs a value (RRGGBB or cancel)");
      if (action.value != "cancel" &&
          (action.value.size() != 6 || action.value.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos))
        return Usage(err, "--colour takes six hexadecimal digits (RRGGBB) or cancel");
      action.text = "--colour " + action.value;
      options.actions.push_back(action);
    } else if (arg == "--font") {
      SheetAction action;
      action.kind = SheetAction::Kind::kFont;
      if (!value(action.value)) return Usage(err, "--font needs a value (FACE/POINTS or cancel)");
      if (action.value != "cancel" && !FontAnswerOf(action.value))
        return Usage(err, "--font takes a face and a size in points from 1 to 1000 (FACE/POINTS) or cancel");
      action.text = "--font " + action.value;
      options.actions.push_back(action);
    } else if (arg == "--choose") {
      std::string path;
      if (!value(path) || path.empty()) return Usage(err, "--choose needs a value (TEXT/TEXT)");
      if (options.actions.empty() || options.actions.back().kind != SheetAction::Kind::kClick ||
          !options.actions.back().choose.empty())
        return Usage(err, "--choose follows the --click that opens the menu");
      options.actions.back().choose = path;
      options.actions.back().text += " --choose " + path;
    } else if (arg == "--item") {
      std::string setting;
      if (!value(setting)) return Usage(err, "--item needs a value (NAME=VALUE)");
      const size_t equals = setting.rfind('=');
      if (equals == 0 || equals == std::string::npos || equals + 1 == setting.size())
        return Usage(err, "--item takes NAME=VALUE (e.g. \"Offset Stacking=#2\"), not '" + setting + "'");
      SheetAction action;
      action.kind = SheetAction::Kind::kItem;
      action.control = setting.substr(0, equals);
      action.value = setting.substr(equals + 1);
      action.text = "--item " + setting;
      options.actions.push_back(action);
    } else if (arg == "--push-item" || arg == "--push-extension") {
      SheetAction action;
      action.kind = arg == "--push-item" ? SheetAction::Kind::kPushItem : SheetAction::Kind::kPushExtension;
      if (!value(action.control)) return Usage(err, arg + " needs a value (NAME)");
      action.text = arg + " " + action.control;
      options.actions.push_back(action);
    } else if (arg == "--set") {
      std::string setting;
      if (!value(setting)) return Usage(err, "--set needs a value (CONTROL=VALUE)");
      const size_t equals = setting.find('=');
      if (equals == 0 || equals == std::string::npos)
        return Usage(err, "--set takes CONTROL=VALUE (e.g. CMB_T002_PaperSize=A3), not '" + setting + "'");
      SheetAction action;
      action.kind = SheetAction::Kind::kSet;
      action.control = setting.substr(0, equals);
      action.value = setting.substr(equals + 1);
      action.text = "--set " + setting;
      options.actions.push_back(action);
    } else if (arg == "--down" || arg == "--move" || arg == "--up") {
      SheetAction action;
      action.kind = arg == "--down" ? SheetAction::Kind::kDown
                    : arg == "--move" ? SheetAction::Kind::kMove
                                      : SheetAction::Kind::kUp;
      std::string point;
      if (arg == "--down") {
        std::string step;
        if (!value(step)) return Usage(err, "--down needs a value (CONTROL=X,Y)");
        const size_t equals = step.find('=');
        if (equals == 0 || equals == std::string::npos)
          return Usage(err, "--down takes CONTROL=X,Y (e.g. BMP_D026_wmPreviewBitmap=100,80), not '" + step + "'");
        if (held) return Usage(err, "--down while the button is held (an --up comes first)");
        action.control = step.substr(0, equals);
        point = step.substr(equals + 1);
        action.text = "--down " + step;
        held = true;
        heldControl = action.control;
      } else {
        if (!held) return Usage(err, arg + " without the --down that presses the button");
        action.control = heldControl;
        if (arg == "--move") {
          if (!value(point)) return Usage(err, "--move needs a value (X,Y)");
          action.text = "--move " + point;
        } else {
          action.text = "--up";
          held = false;
        }
      }
      if (action.kind != SheetAction::Kind::kUp) {
        const size_t comma = point.find(',');
        const auto number = [](const std::string& text) {
          return !text.empty() && text.size() <= 5 &&
                 text.find_first_not_of("0123456789", text[0] == '-' ? 1 : 0) == std::string::npos &&
                 text != "-";
        };
        if (comma == std::string::npos || !number(point.substr(0, comma)) || !number(point.substr(comma + 1)))
          return Usage(err, arg + " takes a point X,Y in the control's pixels, not '" + point + "'");
        action.x = std::stoi(point.substr(0, comma));
        action.y = std::stoi(point.substr(comma + 1));
      }
      options.actions.push_back(action);
    } else if (arg == "--lm") {
      std::string file;
      if (!options.lmFile.empty()) return Usage(err, "--lm is given more than once");
      if (!value(file)) return Usage(err, "--lm needs a value (FILE)");
      options.lmFile = file;
    } else if (arg == "--snapshot" || arg == "--pictures") {
      std::filesystem::path& target = arg == "--snapshot" ? options.snapshot : options.pictures;
      std::string dir;
      if (!target.empty()) return Usage(err, arg + " is given more than once");
      if (!value(dir)) return Usage(err, arg + " needs a value (DIR)");
      target = dir;
    } else if (arg == "--special-pages") {
      if (!options.specialPages.empty()) return Usage(err, arg + " is given more than once");
      if (!value(options.specialPages)) return Usage(err, arg + " needs a value (sample or FILE)");
    } else if (arg == "--answer") {
      std::string reply;
      if (!value(reply)) return Usage(err, "--answer needs a value (yes, no, ok or cancel)");
      const std::map<std::string, int> words = {{"yes", IDYES}, {"no", IDNO}, {"ok", IDOK}, {"cancel", IDCANCEL}};
      const auto found = words.find(reply);
      if (found == words.end()) return Usage(err, "--answer takes yes, no, ok or cancel, not '" + reply + "'");
      options.replies.push_back(found->second);
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage(err, "unknown option " + arg);
    } else {
      return Usage(err, "unexpected argument '" + arg + "' (it takes no file)");
    }
  }
  if (held) return Usage(err, "--down " + heldControl + " is not released (no --up follows it)");
  std::string missing;
  if (root.empty()) missing = "--root DIR";
  if (data.empty()) missing += (missing.empty() ? "" : " and ") + std::string("--data DIR");
  if (!missing.empty())
    return Usage(err, missing + (missing.find(" and ") == std::string::npos ? " is" : " are") + " missing");
  if (coreGiven && core != "ps") return Usage(err, "--core takes ps (the PostScript core driver), not '" + core + "'");
  if (coreGiven && !options.pdl.empty()) return Usage(err, "--pdl does not go with --core ps");
  if (options.application && options.printerProperties)
    return Usage(err, "--app opens a document's sheet; it does not go with --printer-properties");
  if (options.reopen && (!options.apply || options.printerProperties))
    return Usage(err,
                 "--reopen opens an applied document's sheet again: it needs --apply, not --printer-properties");
  options.postScript = coreGiven;
  options.root = root;
  options.data = data;
  std::error_code ec;
  if (!std::filesystem::is_directory(options.data / "sample", ec))
    return Usage(err, "--data " + data + " holds no sample model (no folder 'sample' in it)");
  return RunSheetWalk(options, out, err);
}

}  // namespace kphost
