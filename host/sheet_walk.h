// kphost sheet: the sample model installed, the user-interface plug-in the
// sample driver lists copied into the driver directory, and the stand-in
// core driver's user-interface protocol walked on it (the Unidrv core, or
// the PostScript one with --core ps, under which the printer's page
// language, PDLKind, is PS), each step and answer printed: the
// class factory, the plug-in object, GetInfo, PublishDriverInterface with
// the core helper and then the core UI, the printer's initialisation event
// (played once, as the spooler plays it when it installs the printer) with
// the font-substitution table it leaves (host/font_table_view.h: under
// Unidrv the one the plug-in stored in the printer data, under PostScript
// the core driver's), DevMode SIZE and DEFAULT and the DEVMODE it built, as
// `kphost demo` shows one. Then the printing-
// preferences sheet (or with --printer-properties the printer-properties
// sheet) is opened through the plug-in as the core driver opens it: INIT
// with the sheet parameters and the common sheet's callback, GET_INFO_HEADER,
// the common sheet shown headlessly with the plug-in's pages, SET_RESULT and
// DESTROY; and the teardown, which ends with what the sheet gave back
// (host/sheet_teardown.h): the plug-in's living controls and per-control
// constraint handlers, the windows and the GDI objects, each against its
// count before the sheet, and DllCanUnloadNow after the last Release.
//
// With --app the printing-preferences sheet is the one an application opens
// for its own document (no DM_USER_DEFAULT): the application has changed
// settings in its copy of the DEVMODE (shown), which the core driver and the
// plug-in merge (DevMode OEMDM_MERGE) before INIT: its paper (A3, under the
// Unidrv core), and two-sided printing of paper from the bypass tray, which
// the sample's rule forbids.
//
// When the sheet is up, what the first page's preparation of the model did
// comes first, as the plug-in tells the debugger, under "page
// initialisation:": each setting it changed (its option before and after;
// a secret setting's options "***"), the messages it queued and showed, and
// the message boxes shown by then with their answers.
//
// In the sheet every page is printed first, each as an indented tree of its
// controls (host/window_tree.h) under a line naming the page:
//
//     page 1 of 2 "Basic" changed
//       #32770 "" enabled visible
//         Static #1000 "Paper" enabled visible tip: "Paper"
//
// ("changed" when the page told the sheet it changed, PSM_CHANGED, and no
// apply took it since). The tooltip texts are those the controls show when
// the mouse rests on them. Then the scripted user's actions run in order,
// each printed as "> ACTION" and followed by the page (or the open dialog)
// again and the message boxes shown meanwhile, with their answers:
//   --page N            the sheet's page N (1 is the first)
//   --set CONTROL=VALUE a combo box or list box: the item whose text is
//                       VALUE ("#N": the N-th item); a check box or radio
//                       button: on or off; an edit field: its text becomes
//                       VALUE (typed), then the field is left for the next
//                       one; a slider: the position; a list view: a click
//                       on the row whose first column is VALUE ("#N": row
//                       N); a dialog the choice opens takes the actions
//                       that follow, as after --click
//   --click CONTROL     a click on the control; a dialog it opens takes the
//                       actions that follow, up to
//   --double-click CONTROL  two clicks in a row on the control (a list box:
//                       on its selected entry); a dialog they open takes the
//                       actions that follow, as after --click
//   --choose PATH       after --click on a control that opens a menu: the
//                       item reached through the texts PATH ("A/B": item B
//                       of the sub-menu A); without it the menu is closed.
//                       The menu is printed as the user saw it (ids, texts,
//                       greyed and checked items) with the choice taken;
//                       a dialog the choice opens takes the actions up to
//   --ok, --cancel      which press its OK or Cancel button
//   --item NAME=VALUE   on a tree page of the common sheet, the item named
//                       NAME takes VALUE: a number for a number item, for a
//                       list the text of an option or "#N" the N-th
//   --push-item NAME    presses the push-button item NAME of a tree page
//   --push-extension NAME  presses its extension push button
//                       (a dialog they open takes the actions that follow,
//                       up to --ok or --cancel)
//   --file PATH         the file dialog that the next --click opens (in the
//                       sheet or the dialog shown) is answered with PATH, a
//                       Windows path of the stand-in system; an answer that
//                       no file dialog takes fails the run
//   --down CONTROL=X,Y  the left button pressed on the control at X,Y (its
//   --move X,Y          client pixels), the mouse moved there with the
//   --up                button held, and the button released: each printed
//                       as "mouse on NAME: ..." with what a watermark
//                       preview did (whether it drags and the offsets it
//                       wrote; "not taken" from any other control) and the
//                       texts of the dialog's items 41038 and 41040
//   --bidi-link N|none  the status tool's report of the printer link: the
//                       REG_DWORD "BidiLink" N written under the printer's
//                       per-printer key "Printer Bidi" (none: deleted)
//   --wait MS           the clock moved on by MS milliseconds and the due
//                       window timers run (the clock is virtual in a run
//                       with --wait: time moves only here)
// After each action, every program start (CreateProcessW) and ShellExecuteW
// call the plug-in made meanwhile is printed with its arguments:
//     shell execute: verb "open", file "https://...", parameters "", show 5
// CONTROL is a dialog item id as the trees print it or a layout name of the
// sample's layout (its "*Resource:" item). --answer REPLY (yes, no, ok or
// cancel) gives the replies of the message boxes, one per box in the order
// they come up. With --apply the sheet ends with OK, and the resulting
// DEVMODE (as demo shows one) and the PJL job header and trailer of those
// settings follow; without it the sheet is cancelled. With --snapshot DIR,
// after the actions every page's window, as its controls painted it (the
// page's pixels with its controls' over them), is written into DIR as a
// 24-bit picture page-N.bmp, each named in a line "snapshot of page N:
// FILE (WxH)". Picture controls show in the trees with the bitmap number
// they show and the size they drew it at ("picture 24300 drawn 32x32").
// Below a page's or dialog's tree, each watermark preview on it follows
// with what its last paint showed, as it told the debugger
// (ui/watermark/watermark_preview.h):
//
//     preview BMP_T014_wmPreviewBitmap (tab), item 2400:
//       paper: A4, orientation Portrait
//       ...
// A layout picture (ui/controls/nup_booklet_bitmap.h) follows with the key
// or index it composed and the bitmap it chose, and a watermark summary
// (ui/watermark/watermark_menu.h) with what it shows, the watermark list
// with the current entry starred and the registry entries of the user
// watermarks, as --watermarks lists them:
//
//     layout picture BMP_T006_BookletFinishingBitmap, item 3410: key M1PNNN, bitmap 40512
//     watermark summary EDT_T006_Watermark, item 3401: "Draft"
//       list: "None", *"Draft", "Confidential"
//       registry: Software\...\WaterMark
// With --pictures DIR, the window of every control of the sample's layout
// that was drawn into during the run (a picture, an owner-drawn list's
// rows), as it last was (a dialog's controls as they were when it
// closed), is written into DIR as a 24-bit picture NAME.bmp, NAME the
// control's layout name, each named in a line "picture of NAME: FILE (WxH)"
// after the actions ("pictures: no control was drawn" for none).
//
// With --special-pages (sample or a FILE of the value's bytes) a list of
// special pages is saved first with the printer's printing preferences, as
// an earlier sheet's OK saves the value "SpecialPagesSummary" (a document
// setting kept outside the DEVMODE): a device model over the default
// DEVMODE takes the value and saves the printing preferences, and the
// sheet's pages then read it as their settings.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <ostream>
#include <string>
#include <vector>

#include "compat/testing/message_box.h"
#include "compat/testing/ui_script.h"
#include "compat/windows.h"

namespace kphost {

inline constexpr char kSheetSynopsis[] =
    "kphost sheet --root DIR --data DIR [--core ps | --pdl PCL|QWL] [--printer-properties | --app] [ACTION...] "
    "[--answer REPLY...] [--metric] [--lm FILE] [--special-pages sample|FILE] [--apply [--reopen]] [--favorites]\n"
    "       [--watermarks] [--forms] [--snapshot DIR] [--pictures DIR]\n"
    "       ACTION: --page N | --set CONTROL=VALUE | --click CONTROL [--choose TEXT/TEXT] | --double-click CONTROL |\n"
    "               --ok | --cancel |\n"
    "               --file PATH | --colour RRGGBB|cancel | --font FACE/POINTS|cancel | --down CONTROL=X,Y |\n"
    "               --move X,Y | --up | --bidi-link N|none | --wait MS";
inline constexpr char kSheetDescription[] =
    "  install the sample model as demo does, copy the user-interface plug-in the sample\n"
    "  driver lists into the driver directory and load it as the core driver does (Unidrv,\n"
    "  or PostScript with --core ps, which makes the printer's page language PS; --pdl PCL|QWL\n"
    "  first stores that page language as the printer's property PDLKind), printing each\n"
    "  step and the plug-in's answer (class\n"
    "  factory, plug-in object, GetInfo, PublishDriverInterface with the core helper and\n"
    "  then the core UI, the printer's initialisation event with the font-substitution\n"
    "  table it leaves (Unidrv: the one stored in the printer data; PostScript: the core\n"
    "  driver's), DevMode SIZE and DEFAULT) and the DEVMODE it built as demo shows\n"
    "  one; then open the printing-preferences sheet (--printer-properties: the printer-\n"
    "  properties sheet; --app: the sheet an application opens for its document, with\n"
    "  settings of its own in the DEVMODE, merged first; --metric: for a user whose region\n"
    "  measures in millimetres, the sample's default unit then; --lm FILE: the printer on a\n"
    "  local bidirectional port with the language monitor's values of FILE, as adc seeds\n"
    "  them) through the plug-in, print what\n"
    "  the first page's preparation of the model did, then every page as a tree of its controls\n"
    "  and run the actions in order, printing the page (or dialog) after each: --page N,\n"
    "  --set CONTROL=VALUE, --click CONTROL (a menu it opens is printed; --choose A/B takes\n"
    "  the item of those texts, else the menu is closed), --double-click CONTROL (two clicks\n"
    "  in a row), --ok or --cancel for a dialog a click\n"
    "  opened (CONTROL an item id or a layout name), --file PATH, which answers the file\n"
    "  dialog the next click opens, on a tree page --item NAME=VALUE (a number, an option's\n"
    "  text or #N), --push-item NAME and --push-extension NAME, whose dialog takes the\n"
    "  actions up to --ok or --cancel, and the mouse steps --down CONTROL=X,Y, --move X,Y\n"
    "  and --up (the left button held from --down to --up), each printed with what a\n"
    "  watermark preview did and the texts of items 41038 and 41040; a watermark preview on\n"
    "  a page or dialog is described below its tree; --bidi-link N|none writes (or deletes)\n"
    "  the status tool's REG_DWORD \"BidiLink\" under the printer's key \"Printer Bidi\", and\n"
    "  --wait MS moves the clock (virtual in a run with --wait) on by MS milliseconds and\n"
    "  runs the window timers that fall due; each action prints the program starts and\n"
    "  ShellExecuteW calls it made; --answer yes|no|ok|cancel replies to\n"
    "  the message boxes in turn; --apply ends the sheet with OK and shows the DEVMODE and\n"
    "  the PJL job header that result (without it the sheet is cancelled); --reopen then opens\n"
    "  the sheet again on the DEVMODE it gave back, prints its first page's preparation and\n"
    "  its pages, and cancels it; then SET_RESULT,\n"
    "  DESTROY and the teardown, with the living controls, per-control constraint handlers,\n"
    "  windows and GDI objects against their counts before the sheet and DllCanUnloadNow\n"
    "  after the last Release. An action the user could not take, a script that runs out,\n"
    "  or anything the teardown did not give back fails the command (exit code 1).\n"
    "  --snapshot DIR writes every page's window, as its controls painted it, into DIR as\n"
    "  a 24-bit picture page-N.bmp after the actions; --pictures DIR writes the window of\n"
    "  every control that was drawn during the run, as it last was, into DIR as NAME.bmp\n"
    "  (NAME the control's layout name). --special-pages sample|FILE first saves a list of\n"
    "  special pages (the host's own, or the SpecialPagesSummary bytes of FILE) with the\n"
    "  printer's printing preferences, as an earlier sheet's OK keeps it, so that the\n"
    "  special-pages tab lists it; --set LST_T010_SpecialPagesSummary=#N clicks its row N;\n"
    "  --set on an editable combo box with a VALUE none of its items has types VALUE into its\n"
    "  field and leaves it. --favorites prints the printer's favorites store after the sheet,\n"
    "  as kphost favorites list does; --watermarks the watermark list and the registry entries\n"
    "  of the user watermarks, as kphost watermark list does; --forms the spooler's forms that\n"
    "  are not built in and the registry entries of the per-user custom forms. --colour RRGGBB\n"
    "  (or cancel)\n"
    "  answers the colour dialog of the next --click as --file answers a file dialog, and\n"
    "  --font FACE/POINTS (or cancel) its font dialog; every colour, font and file dialog a\n"
    "  click opens is printed with what it was given and answered\n";

// One action of the scripted user, as the command line gives it.
struct SheetAction {
  enum class Kind {
    kPage, kSet, kClick, kDoubleClick, kOk, kCancel, kFile, kColour, kFont, kDown, kMove, kUp, kItem, kPushItem, kPushExtension,
    kWait, kBidiLink
  };
  Kind kind = Kind::kClick;
  // --set, --click, --double-click, --down: an item id or a layout name; --move, --up: the
  // control of the --down before them; --item, --push-item,
  // --push-extension: the name of a tree page's item
  std::string control;
  std::string value;    // --set, --item; --file: the path; --colour: RRGGBB or "cancel"; --font: FACE/POINTS or "cancel"
  int page = 0;         // --page, 1 the first
  std::string text;     // as given ("--set CMB_T002_PaperSize=A3")
  // --click on a control that opens a menu: the texts on the way to the
  // item chosen ("Paper/A4"); empty: the menu is closed without a choice.
  std::string choose;
  // --down, --move: the point in the control's client pixels.
  int x = 0;
  int y = 0;
  // --wait: the milliseconds the clock moves on.
  uint32_t ms = 0;
  // --bidi-link: the DWORD written as "BidiLink"; unset: the value deleted.
  std::optional<uint32_t> link;
};

struct SheetWalkOptions {
  std::filesystem::path root;  // the stand-in system's root folder
  std::filesystem::path data;  // the bundled sample model (data/)
  // The built UI plug-in to copy under the name the driver lists; empty
  // when the tree does not build one.
  std::filesystem::path plugin;
  bool postScript = false;         // the PostScript core driver instead of Unidrv
  // --pdl: the page language stored as the printer's "PDLKind" before the
  // plug-in is loaded ("PCL" or "QWL"); empty: the printer's own.
  std::string pdl;
  bool printerProperties = false;  // the printer-properties sheet
  bool application = false;        // an application's document properties
  bool metric = false;             // the user's region measures in millimetres
  bool favorites = false;          // --favorites: the favorites store after the sheet
  bool watermarks = false;         // --watermarks: the watermark list after the sheet
  bool forms = false;              // --forms: the stored custom forms after the sheet
  std::vector<SheetAction> actions;
  std::vector<int> replies;  // message-box answers (IDYES, IDNO, IDOK, IDCANCEL)
  bool apply = false;        // end the sheet with OK
  // --reopen: after an applied document sheet, open the sheet again on the
  // DEVMODE it gave back (no actions; it is cancelled).
  bool reopen = false;
  std::filesystem::path snapshot;  // --snapshot DIR: the pages' pictures go there
  std::filesystem::path pictures;  // --pictures DIR: the drawn controls' pictures go there
  // --lm FILE: the printer on a local bidirectional port with the values its
  // language monitor publishes (as kphost adc seeds them); empty: none.
  std::filesystem::path lmFile;
  // --special-pages: "sample" (the host's value, host/special_pages_job.h)
  // or a file of the value's bytes, saved as the printer's printing
  // preferences keep it before the sheet opens; empty: none saved.
  std::string specialPages;
};

// --pictures: the folder the drawn controls' windows are written into, and
// the layout name of each dialog item id (the controls that have one).
struct SheetPictures {
  std::filesystem::path dir;
  std::map<int, std::string> names;
};

class HostSystem;

// The scripted user's step for the sheet captioned `caption` (empty: any):
// every page printed to `out`, then `actions` taken in order as the command
// takes them, the sheet ending with OK when `apply`, else with Cancel.
// `ids` gives the item id of each CONTROL that is a name (one that is a
// number is that id); a click on an item of `menuButtons` opens a menu,
// which the click's --choose answers, and one on an item of `sheetButtons`
// a property sheet, whose current page takes the actions up to its --ok or
// --cancel. Queue it (UiScript::QueueAnswer)
// before the sheet runs; `out` must outlive the sheet. With `snapshot`,
// every page's window is written there as the command's --snapshot writes
// it, after the actions; with a folder in `pictures`, the drawn controls it
// names are written there as --pictures writes them.
compat::testing::ScriptedAnswer SheetScriptStep(const std::u16string& caption, const std::vector<SheetAction>& actions,
                                                const std::map<std::string, int>& ids, bool apply, std::ostream& out,
                                                const std::filesystem::path& snapshot = {},
                                                const std::set<int>& menuButtons = {},
                                                const std::set<int>& sheetButtons = {},
                                                const SheetPictures& pictures = {});

// The current page of the running sheet `sheet` as the command prints it:
// "page N of M "TITLE"" (with " changed" while the page has told the sheet
// it changed, PSM_CHANGED, and no apply has taken it since), then its
// window tree one level in, after the mouse rested on each of its visible
// controls that has a tip. "no page is shown" for a window that is no
// running sheet or shows none.
void PrintSheetPage(HWND sheet, std::ostream& out);

// The sample model installed into `system` and the user-interface plug-in
// its driver lists (OEMConfigFile1 of its ".ini" file) copied into the
// driver directory from `plugin`: `listed` gets the listed name. False,
// with one line "kphost: VERB: ..." on `err`, when the model cannot be
// installed, the driver lists no plug-in, the plug-in is not built or
// cannot be copied.
bool InstallUiPlugin(HostSystem& system, const std::filesystem::path& data, const std::filesystem::path& plugin,
                     const char* verb, std::u16string& listed, std::ostream& err);
// The same for a sample model already installed, whose installed files
// (Windows paths) are `files`.
bool CopyUiPlugin(HostSystem& system, const std::vector<std::u16string>& files, const std::filesystem::path& plugin,
                  const char* verb, std::u16string& listed, std::ostream& err);

// A message box shown and its answer: message box "CAPTION": "TEXT" -> ok
// (or "not shown (no reply)").
std::string MessageBoxLine(const compat::MessageBoxRecord& box);

// Returns the process exit code: 0 when every step succeeded, the script
// ran as written and the teardown gave back everything; 1 when the plug-in
// is missing, a step failed, an action could not be taken, the script ran
// out or the teardown left something behind (the reasons on `err`); 2 for
// a CONTROL that the sample's layout does not name.
int RunSheetWalk(const SheetWalkOptions& options, std::ostream& out, std::ostream& err);

// `kphost sheet ARGS...` (the arguments after "sheet"): a bad command line
// gives one line "kphost: <what is wrong>" and the usage on `err`, and 2;
// --help the usage on `out` and 0.
int SheetCommand(const std::vector<std::string>& args, const std::filesystem::path& plugin, std::ostream& out,
                 std::ostream& err);

}  // namespace kphost
