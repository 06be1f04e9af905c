/*
 * Plays an application that prints the sample page through the plug-ins, then lists and delivers
 * the job. PrintCommand turns arguments into PrintOptions and refuses combinations that do not
 * fit; RunPrint does the work and passes the PostScript core's jobs to RunPostScriptPrint. Both
 * set up a HostSystem, build one DEVMODE buffer that the settings edit in place, register a print
 * driver and make the DC calls from CreateDCW to DeleteDC. The job, the log and the message-box
 * lines are kept outside the system's block, because listing and delivery come after the system is
 * gone.
 */
#include "host/print.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <utility>
#include <system_error>

#include "compat/codepage.h"
#include "compat/spooler.h"
#include "compat/windows.h"
#include "compat/testing/ui_actions.h"
#include "compat/testing/system.h"
#include "compat/printer_dc.h"
#include "compat/testing/file_dialog.h"
#include "compat/testing/debug_output.h"
#include "compat/testing/message_box.h"
#include "compat/testing/printer_dc.h"
#include "compat/testing/spooler.h"
#include "compat/testing/ui_script.h"
#include "compat/winddiui.h"
#include "framework/constraints/cst_messages.h"
#include "framework/manager/device_model_mgr.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/plugin_devmode_section.h"
#include "host/core_ui/ui_core_driver.h"
#include "host/demo.h"
#include "host/fax_print.h"
#include "host/job_data.h"
#include "host/pclxl_reader/pclxl_reader.h"
#include "host/placement_view.h"
#include "host/print_dc.h"
#include "host/pscript/ps_device.h"
#include "host/pscript/ps_job_reader.h"
#include "host/pscript/ps_png.h"
#include "host/pscript/ps_sample_page.h"
#include "host/plugin_walk.h"
#include "host/sample_model.h"
#include "host/send.h"
#include "host/sheet_order_view.h"
#include "host/sheet_walk.h"
#include "host/show.h"
#include "host/special_pages_job.h"
#include "host/standin/core_tables.h"
#include "host/unidrv/core_driver.h"
#include "host/unidrv/sample_page.h"
#include "host/watermark.h"
#include "ui/entry/data_mgr.h"
#include "ui/watermark/water_mark_list.h"

// The host's own fax library of --fax-cover, as the build made it.
#ifndef KP_HOST_FAX_LIBRARY_PATH
#define KP_HOST_FAX_LIBRARY_PATH ""
#endif

namespace kphost {
namespace {

// The largest --pages value. RunPrint allocates one SamplePageCalls for each page before it draws
// the first, so this also bounds that vector.
constexpr int kMostPages = 9999;
// The largest --copies value. It must stay within a SHORT, because RunPrint casts the number to
// one for SetDevmodeCopies.
constexpr int kMostCopies = 999;

// The text below the synopsis in the usage message. Nothing ties it to the parser, so an option or
// limit changed in PrintCommand has to be changed here by hand, for instance the "1 to 9" of
// --fax-destinations.
const char kDescription[] =
    "  install the sample model with the user-interface and render plug-ins its driver lists,\n"
    "  build the DEVMODE through the render plug-in's DevMode with the options of --set (each\n"
    "  FEATURE=OPTION, in order: the core driver's features, then the sample model's own, such\n"
    "  as JobType=SecurePrint in the DEVMODE's section; SecurePrintUserID and\n"
    "  SecurePrintPasscode are saved for the user, as a job-time prompt keeps its answers,\n"
    "  the passcode scrambled) and --copies copies (its dmCopies, 1 unless given), and play the\n"
    "  application: a printer DC of the sample printer with that DEVMODE, StartDocW with the\n"
    "  document --document NAME (\"kphost print\" unless given), --pages pages (1 unless given)\n"
    "  of the sample page, EndDoc and DeleteDC. The DC hands its document events to the\n"
    "  user-interface plug-in, which builds the job data and hands it to the render plug-in\n"
    "  (by escape; with --host32, where the application runs in the 32-bit print host and the\n"
    "  document is spooled as a metafile and despooled after it, through the job-information\n"
    "  file, or with --shared, on a printer shared on the network whose server despools the\n"
    "  metafiles, through a separate data job); the stand-in Unidrv core driver renders the\n"
    "  document through the render plug-in's hooks. --answer REPLY (repeatable) answers the\n"
    "  job's message boxes in order (ok, cancel, abort, retry, ignore, yes or no, with\n"
    "  +dontshow), or @FILE with one reply a line (also \"dialog ok\", \"dialog cancel\" and\n"
    "  \"file PATH\" for the job's dialogs and file dialogs, \"type ID TEXT\" before a dialog's line\n"
    "  for the text the user types into its item ID). The job goes to the file of --out,\n"
    "  or through the language monitor to the port --port, a Standard TCP/IP port of the device\n"
    "  at --device HOST:PORT or a local port writing to --to FILE; --show lists the document\n"
    "  events with their answers, the private escapes with the job data's items (passwords as\n"
    "  ***), what was despooled and the message boxes answered, then the job as show does, then\n"
    "  per sheet the page transforms and the frames around its pages. --owner NAME and\n"
    "  --account ID add the application's own job data once the document started (the job\n"
    "  information, the job-time owner prompt and the job attribute record): by escape (KQDj),\n"
    "  or with --job-data FILE in the 32-bit print host through the job-information file in\n"
    "  the user's temporary folder (the block also kept in FILE); --show then lists the job\n"
    "  header's owner and account lines, as it does after --answer (the job-time prompts'\n"
    "  answers reach them). With --numbered\n"
    "  each page carries its number (a line \"page N\" in the device font) and --show ends\n"
    "  with the order the sheets leave in (pages a job stores are sent again by copy, in\n"
    "  reverse, by manual-duplex pass, per poster tile or as booklet sides), with the\n"
    "  blank separator sheets and the new-section commands between them. --special-pages\n"
    "  hands the plug-in the job's special pages with the application's job data (KQDj; with\n"
    "  --job-data in the job-information file), as the SpecialPagesSummary of its feature/option pairs:\n"
    "  \"sample\" the host's (a front cover and an insert after page 1), or FILE's bytes; with\n"
    "  --set pfsst_QPIF_SpecialPages=ON the plug-in writes them as an XML job ticket in front\n"
    "  of the PJL job header, which --show lists line by line (\"ticket: ...\")\n"
    "  --fax-destinations N (1 to 9) prints through the sample's fax variant (data/fax) and\n"
    "  hands the plug-in a send list of N destinations after the document starts, as the\n"
    "  user-interface plug-in does: the plug-in writes a job per destination, the document's\n"
    "  own spool job and a RAW job on the same printer for every further one, each with its\n"
    "  header, its destination page and the document's pages; --out FILE takes the first,\n"
    "  FILE's name with -2, -3, ... the others, --port sends them in turn, and --show lists\n"
    "  each with the texts of its destination page. With --set JobType=Fax, --fax-file FILE\n"
    "  leaves FILE in the user's temporary folder as the job's one-time fax file (the per-user\n"
    "  setting FileNameOneTime names it), which the job reads into its header and deletes;\n"
    "  --fax-cover installs the host's own fax library, which answers with three destinations and\n"
    "  a cover sheet that the job data hands to the render plug-in (item 8195), and with --core ps\n"
    "  --cover-out FILE writes the cover's PostScript page to FILE. --core ps prints through the stand-in\n"
    "  PostScript core instead (the printer's page language set to PS): the user-interface\n"
    "  plug-in's DevMode builds the DEVMODE (--set takes the PostScript core's features), the\n"
    "  plug-in runs the document events and hands its pieces of PostScript to the core (KQDo),\n"
    "  which writes the document as a PostScript job with each piece at its point (the end of\n"
    "  the set-up, of each page's set-up, before showpage) into --out FILE; --show lists the\n"
    "  document events and escapes, then the pieces of the set-up and of each page; --png DIR\n"
    "  also renders each page of the job with Ghostscript (gs) into DIR as page1.png, ...\n";

std::string Usage() { return std::string("usage: ") + kPrintSynopsis + "\n" + kDescription; }

// Returns the exit code itself, so a caller can write `return Bad(...)`. Code 2 stands for a
// command line that cannot be used, where 1 stands for a run that failed.
int Bad(std::ostream& err, const std::string& what) {
  err << "kphost: print: " << what << "\n" << Usage();
  return 2;
}

// Replaces an existing file. The stream's state is tested once, after the write: a file that could
// not be opened makes the write fail as well, so both cases end in false.
bool WriteFile(const std::filesystem::path& path, const std::vector<BYTE>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

}  // namespace

namespace {

// A password or passcode of the model ("*Security: Encrypt").
bool IsSecretFeature(Kppf::CDeviceModelMgr& model, const std::string& feature) {
  // Only the first value of the attribute is looked at. A feature without the attribute, or one
  // the model cannot answer for, counts as not secret.
  std::vector<std::string> security;
  return model.GetFeatureAttribute(feature, "*Security:", security) == S_OK && !security.empty() &&
         security.front() == "Encrypt";
}

// The settings type the job-time prompts save the user's answers with, and
// the storage kind of the features they ask for (kept per user, outside the
// DEVMODE).
constexpr int32_t kSettingsTypeJobPrompt = 4;
constexpr int32_t kStorageKindPopup = 4;
// The printer's own settings (the printer-properties sheet's), and the
// storage kind of the features kept in its printer data.
constexpr int32_t kSettingsTypePrinter = 0;
constexpr int32_t kStorageKindPrinterData = 1;

// The current watermark's name: choosing it sets the whole watermark.
constexpr char kWatermarkNameFeature[] = "wmName";

// Chooses the watermark `name` (a predefined one of the sample or one the
// user saved; the empty name chooses none) in `model` as the watermark list
// of the printing preferences does: every watermark setting takes that
// watermark's value. False, with the reason on `err`, for a name no
// watermark has.
bool SelectWatermark(Kppf::CDeviceModelMgr& model, const std::string& name, std::ostream& err) {
  sheetui::CDataMgr dataMgr;
  dataMgr.SetDeviceModelMgr(&model);
  // Releases the watermark list on both ways out of the function. It is declared after `dataMgr`
  // and so is destroyed before it, while the data manager the list was fetched with still exists.
  struct Release {
    ~Release() { Kppf::CWaterMarkList::ReleaseInstances(); }
  } release;
  const std::u16string wide = Kppf::Utf8ToWide(name);
  Kppf::CWaterMarkList* list = Kppf::CWaterMarkList::GetInstance(&dataMgr);
  if (list != nullptr && list->Select(&dataMgr, wide) == S_OK) return true;
  err << "kphost: print: --set wmName: no watermark is named " << QuotedWatermarkText(wide) << "\n";
  return false;
}

// The sample model's own settings of --set (those the core driver does not
// hold), through the model over `devmode`: as the printing preferences
// leave them in the DEVMODE's section, and, for the features a job-time
// prompt asks for (the secure-print user ID and passcode), as the prompt
// keeps the user's answers: saved for the user of the printer, the
// passcode scrambled, never in the DEVMODE. False, with the reason on
// `err`, for a setting the model refuses.
bool ApplyModelSettings(HANDLE printer, const std::function<void(Kppf::CDeviceModelMgr&)>& bindCore, BYTE* section,
                        std::vector<BYTE>& devmode, const std::vector<std::pair<std::string, std::string>>& settings,
                        std::ostream& err) {
  // SampleDescription gets `err` itself, so only the missing section is reported here. A null
  // section means that the caller found no room for the plug-in's part in its DEVMODE.
  Kppf::CDeviceDescription_PlugIn* description = SampleDescription(printer, "print", err);
  if (!description || !section) {
    if (!section) err << "kphost: print: the DEVMODE has no section of the plug-in\n";
    return false;
  }
  Kppf::CDeviceModelMgr model;
  model.SetDeviceDescription(description);
  model.SetPrinter(printer);
  // The two cores need different helpers (SetCoreHelperUni or SetCoreHelperPS), so the caller
  // supplies the binding. It has to come before Initialize, as do the description, the printer and
  // both DEVMODE parts.
  bindCore(model);
  // The model gets raw pointers to the caller's bytes, and the options set below change the
  // DEVMODE through them. `devmode` must therefore not be resized while the model is in use.
  model.SetPublicDevmode(reinterpret_cast<DEVMODEW*>(devmode.data()));
  model.SetPrivateDevmode(reinterpret_cast<Kppf::PluginDevmodeHeader*>(section));
  bool ok = model.Initialize(true) == S_OK;
  if (!ok) err << "kphost: print: the device model cannot be initialised\n";
  // Settings are applied in the order given and the first refusal ends the work. A watermark
  // setting placed before wmName is replaced by the chosen watermark's own value, while one placed
  // after it stays.
  for (const auto& [feature, option] : settings) {
    if (!ok) break;
    if (feature == kWatermarkNameFeature) {
      ok = SelectWatermark(model, option, err);
      continue;
    }
    // A refused option is quoted in the message, except for a feature marked as encrypted: its
    // value is shown as ***, so a mistyped passcode does not end up on the error stream.
    if (model.SetCurrentOption(feature, option) != S_OK) {
      err << "kphost: print: neither the core driver nor the sample model has the option " << feature << "="
          << (IsSecretFeature(model, feature) ? std::string("***") : option) << "\n";
      ok = false;
    }
  }
  bool prompted = false, printerData = false;
  // A second pass finds out which stores the settings touched, so each store is saved at most
  // once, however many features belong to it. Features of other storage kinds need no save here,
  // as the DEVMODE carries them.
  for (const auto& [feature, option] : settings) {
    int32_t kind = 0;
    if (model.GetStorageKind(kind, feature) && kind == kStorageKindPopup) prompted = true;
    if (model.GetStorageKind(kind, feature) && kind == kStorageKindPrinterData) printerData = true;
  }
  // Nothing is saved after a refused setting, so a bad --set does not leave half of the user's
  // answers behind. The printer's properties below are saved only if this save worked.
  if (ok && prompted && !model.SaveSettings(printer, kSettingsTypeJobPrompt)) {
    err << "kphost: print: the job-time settings cannot be saved for the user\n";
    ok = false;
  }
  // The printer's own properties (such as its page language), saved as the
  // printer-properties sheet saves them.
  if (ok && printerData && !model.SaveSettings(printer, kSettingsTypePrinter)) {
    err << "kphost: print: the printer's properties cannot be saved\n";
    ok = false;
  }
  return ok;
}

// The message boxes of a job, each line as `kphost sheet` writes it and,
// below a box that a numbered message showed, the message's number and
// string ids: a message tells the debugger which it is just before its box
// is shown (Kppf::kCstMessageTrace).
class JobBoxes {
 public:
  // Remembers how many boxes and debugger texts exist already, so that what came before the job is
  // left out of its list.
  explicit JobBoxes(compat::System& sys)
      : sys_(sys), before_(sys.messageBoxes().Shown().size()), traced_(sys.debugOutput().Texts().size()) {
    // The callback adds one entry for each box shown, an empty one when no message was traced.
    // Lines() depends on this to pair entries with boxes by position. It holds `this`, which is
    // why the destructor takes it out again and the class cannot be copied.
    sys_.messageBoxes().SetOnShow([this](const compat::MessageBoxRecord&) { messages_.push_back(TracedMessage()); });
  }
  ~JobBoxes() { sys_.messageBoxes().SetOnShow(nullptr); }
  JobBoxes(const JobBoxes&) = delete;
  JobBoxes& operator=(const JobBoxes&) = delete;

  // The lines of the boxes shown since the job began, oldest first.
  std::vector<std::string> Lines() const {
    const std::vector<compat::MessageBoxRecord> shown = sys_.messageBoxes().Shown();
    std::vector<std::string> lines;
    // Box i belongs to entry i - before_. With two boxes shown before the job, before_ is 2 and
    // the job's first box, at index 2, takes messages_[0].
    for (size_t i = before_; i < shown.size(); ++i) {
      std::string line = MessageBoxLine(shown[i]);
      const size_t k = i - before_;
      if (k < messages_.size() && !messages_[k].empty()) line += "\n    " + messages_[k];
      lines.push_back(std::move(line));
    }
    return lines;
  }

 private:
  // The message of the box being shown: the debugger's latest text when it
  // came since the last box and is a message's; empty otherwise.
  std::string TracedMessage() {
    const std::vector<std::u16string> texts = sys_.debugOutput().Texts();
    const std::u16string_view prefix = Kppf::kCstMessageTrace;
    std::string message;
    // Only the newest text can belong to the box, and only when texts were added since the last
    // one. Without the size test, a second box without a message would repeat the first one's.
    if (texts.size() > traced_ && texts.back().starts_with(prefix)) {
      message = Kppf::WideToUtf8(texts.back().substr(prefix.size()));
      while (!message.empty() && message.back() == '\n') message.pop_back();
    }
    // Moved on for every box, whether or not a message was found, so that a text is matched with
    // one box at most.
    traced_ = texts.size();
    return message;
  }

  compat::System& sys_;
  size_t before_;
  size_t traced_;
  std::vector<std::string> messages_;
};

// Queues the --answer replies: message-box words for the job's boxes, or
// the lines of an @FILE (each a message-box word, "dialog ok", "dialog
// cancel" or "file PATH"). False, with the reason on `err`, for a reply
// that is none of these or a file that cannot be read.
bool QueueAnswers(compat::System& system, const std::vector<std::string>& answers, std::ostream& err) {
  // Replies are queued as they are read, so an error in a later --answer leaves the earlier ones
  // queued. Both callers give up the whole run with code 2 in that case.
  for (const std::string& answer : answers) {
    std::vector<std::string> lines;
    if (!answer.empty() && answer[0] == '@') {
      std::ifstream file(answer.substr(1));
      if (!file) {
        err << "kphost: print: --answer " << answer << ": cannot read " << answer.substr(1) << "\n";
        return false;
      }
      for (std::string line; std::getline(file, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        // Blank lines and lines that start with # are skipped, in files only. The trimming above
        // also takes trailing spaces off the text of a "type" line.
        if (!line.empty() && line[0] != '#') lines.push_back(line);
      }
    } else {
      lines.push_back(answer);
    }
    // "type ID TEXT" lines are what the user types in the next dialog.
    std::vector<std::pair<int, std::u16string>> typed;
    // The order of the tests matters: "type" lines are collected until a dialog line takes them,
    // and a line that fits no form is refused by the last branch. A "type" line with a bad item
    // number also ends up there.
    for (const std::string& line : lines) {
      int item = 0;
      size_t end = 0;
      // The ID starts at offset 5 and ends at the next space. It must be one to five digits, which
      // keeps std::stoi within range, and above zero. "type 1001 Anna" gives end 9, item 1001 and
      // the text "Anna"; the text may hold further spaces, since only the first space after the ID
      // counts.
      if (line.rfind("type ", 0) == 0 && (end = line.find(' ', 5)) != std::string::npos && end > 5 &&
          end - 5 <= 5 && line.find_first_not_of("0123456789", 5) == end &&
          (item = std::stoi(line.substr(5, end - 5))) > 0) {
        typed.emplace_back(item, compat::Utf8ToUtf16(line.substr(end + 1)));
      } else if (const auto reply = compat::ParseMessageBoxReply(line)) {
        system.messageBoxes().QueueReply(*reply);
      } else if (line == "dialog ok" || line == "dialog cancel") {
        // The collected texts become steps of this dialog in the order of their lines, ahead of
        // the button. They are typed before Cancel as well as before OK. Clearing `typed` keeps
        // them out of the next dialog.
        compat::testing::ModalScript script = compat::testing::ModalScript::Dialog();
        for (const auto& [id, text] : typed)
          script.Do("type " + std::to_string(id), compat::testing::steps::Type(id, text));
        typed.clear();
        system.uiScript().QueueAnswer(line == "dialog ok" ? script.PressOK() : script.PressCancel());
      } else if (line.rfind("file ", 0) == 0 && line.size() > 5) {
        system.uiScript().QueueAnswer(compat::testing::ChooseFile(compat::Utf8ToUtf16(line.substr(5))));
      } else {
        err << "kphost: print: --answer: '" << line
            << "' is no reply (ok, cancel, abort, retry, ignore, yes or no, with +dontshow; or in a file "
               "also 'dialog ok', 'dialog cancel', 'type ID TEXT' before them, or 'file PATH')\n";
        return false;
      }
    }
    // `typed` belongs to one --answer, so its lines cannot wait for a dialog named in another one.
    // A "type" line given directly, without a file, ends here too because nothing can follow it.
    if (!typed.empty()) {
      err << "kphost: print: --answer " << answer << ": 'type' lines without a 'dialog ok' or 'dialog cancel' after "
          << "them\n";
      return false;
    }
  }
  return true;
}

// The PostScript pieces of the job as --show lists them: where each was
// found, with the page number its blocks gave and its length.
// The application's start of its document: a printer DC for the sample
// printer with `devmode`, then StartDocW with `document`. Sets `failed` to
// the step that failed (and says StartDocW's error on `err`); `jobId` is
// the spool job StartDocW gave.
HDC StartSampleDocument(const std::vector<BYTE>& devmode, const std::u16string& document, std::ostream& err,
                        const char*& failed, DWORD& jobId) {
  // The DC is returned even when StartDocW fails, because the caller still has to delete it; it is
  // null only when CreateDCW failed. On success `failed` is left as it was, so callers pass it in
  // as null.
  const HDC dc = CreateDCW(reinterpret_cast<LPCWSTR>(u"WINSPOOL"), reinterpret_cast<LPCWSTR>(kSamplePrinter), nullptr,
                           reinterpret_cast<const DEVMODEW*>(devmode.data()));
  if (!dc) {
    failed = "CreateDCW (the driver refused the DC)";
    return dc;
  }
  DOCINFOW info{sizeof(DOCINFOW), reinterpret_cast<LPCWSTR>(document.c_str()), nullptr, nullptr, 0};
  const int started = StartDocW(dc, &info);
  // StartDocW answers with the spool job's number, which is above zero. Otherwise `jobId` is not
  // touched and keeps the caller's 0.
  if (started <= 0) {
    err << "kphost: print: StartDocW: error " << GetLastError() << "\n";
    failed = "StartDocW (the driver refused the document)";
  } else {
    jobId = static_cast<DWORD>(started);
  }
  return dc;
}

// False, having said so on `err`, when replies of --answer were left over.
bool AllRepliesUsed(size_t unusedReplies, std::ostream& err) {
  // A reply left over means that an expected box did not appear, so the run counts as failed even
  // if the job was printed.
  if (!unusedReplies) return true;
  err << "kphost: print: " << unusedReplies << " --answer " << (unusedReplies == 1 ? "reply was" : "replies were")
      << " not used (no message box asked for " << (unusedReplies == 1 ? "it" : "them") << ")\n";
  return false;
}

// Prints one summary line, the set-up's pieces and then those of each page. Every piece is shown
// with its number and with the place where the reader found it, so a piece that landed elsewhere
// shows as "not at its point".
void ListInjections(const ReadPostScriptJob& read, std::ostream& out) {
  const auto where = [](int found) {
    switch (found) {
      case PSINJECT_ENDSETUP: return "at the end of the set-up";
      case PSINJECT_ENDPAGESETUP: return "at the end of the page set-up";
      case PSINJECT_SHOWPAGE: return "before showpage";
      default: return "not at its point";
    }
  };
  const auto piece = [&where](const ReadInjection& p) {
    return "piece " + std::to_string(p.point) + " (page " + std::to_string(p.page) + ", " +
           std::to_string(p.text.size()) + " bytes) " + where(p.foundAt);
  };
  out << "PostScript job \"" << read.title << "\": " << read.pages.size() << (read.pages.size() == 1 ? " page" : " pages")
      << ", " << read.orientation << ", bounding box " << read.boundingBox[0] << " " << read.boundingBox[1] << " "
      << read.boundingBox[2] << " " << read.boundingBox[3] << "\n";
  out << "  set-up:" << (read.setUp.empty() ? " no pieces" : "") << "\n";
  for (const ReadInjection& p : read.setUp) out << "    " << piece(p) << "\n";
  for (const ReadPage& page : read.pages) {
    out << "  page " << page.ordinal << ":" << (page.pieces.empty() ? " no pieces" : "") << "\n";
    for (const ReadInjection& p : page.pieces) out << "    " << piece(p) << "\n";
  }
}

// kphost print --core ps: the user-interface plug-in under the stand-in
// PostScript core, whose render part writes the document as a PostScript
// job with the plug-in's pieces of PostScript at their points.
// The line of a fax job's cover sheet that job-data item 8195 carried
// (`item`: its whole record, the used length first, the page's bytes from
// offset 8); false, with the reason on `err`, when the job data carried
// none or the record does not hold its page.
bool ReportCoverSheet(const std::vector<BYTE>& item, const char* language, std::vector<BYTE>& page, std::ostream& out,
                      std::ostream& err) {
  if (item.empty()) {
    err << "kphost: print: --fax-cover: the job data carried no cover sheet (item 8195)\n";
    return false;
  }
  // The size is tested before 12 is subtracted, since the unsigned subtraction would wrap for a
  // shorter record. An item of 112 bytes may thus hold a page of up to 100 bytes, which are taken
  // from offsets 8 to 107.
  uint32_t used = 0;
  if (item.size() >= 12) std::memcpy(&used, item.data(), sizeof used);
  if (item.size() < 12 || used > item.size() - 12) {
    err << "kphost: print: --fax-cover: item 8195 of " << item.size() << " bytes does not hold its page\n";
    return false;
  }
  page.assign(item.begin() + 8, item.begin() + 8 + used);
  out << "fax cover sheet: job-data item 8195 of " << item.size() << " bytes, a " << language << " page of " << used
      << " bytes\n";
  return true;
}

// Returns 0 when the job was written, 2 for a reply of --answer that cannot be used and 1 for any
// other failure. The system, the plug-in and the DC live in the inner block; reading the job back,
// listing it and writing it work on the copies declared here.
int RunPostScriptPrint(const PrintOptions& options, std::ostream& out, std::ostream& err) {
  PrintDcLog log;
  std::vector<std::string> boxes;
  std::string job;
  std::string pageLanguage;
  const std::u16string document = compat::Utf8ToUtf16(options.document);
  {
    HostSystem system(options.root);
    compat::System& sys = system.get();
    // The user's registry kept by kphost watermark holds the watermarks the
    // user saved; it is read, never written back.
    if (!LoadKeptRegistry(sys.registry(), "print", err)) return 1;
    std::u16string uiListed;
    std::vector<std::u16string> files;
    if (!InstallSampleModel(sys, options.data, files, err)) return 1;
    if (!CopyUiPlugin(system, files, options.uiPlugin, "print", uiListed, err)) return 1;
    if (options.faxCover && !InstallHostFaxLibrary(sys, KP_HOST_FAX_LIBRARY_PATH, err)) return 1;
    CoreTables tables;
    std::string error;
    // This table also decides below which --set features belong to the core: a feature it does not
    // list is left to the sample model.
    if (!LoadCoreTables(options.data / "sample" / "KPSAMPLE_PSCRIPT.features", tables, error)) {
      err << "kphost: print: cannot read the PostScript core's features: " << error << "\n";
      return 1;
    }
    // The replies are queued before the plug-in is loaded, so they are in place for the first box
    // or dialog that asks.
    if (!QueueAnswers(sys, options.answers, err)) return 2;

    // The user-interface plug-in as the PostScript core loads it; its
    // DevMode builds the application's DEVMODE (the core's part and the
    // plug-in's section), with the core's options of --set.
    const char* failed = nullptr;
    StandInCoreHelperPS helper(tables);
    GiveSamplePrinter(helper);
    UiCoreDriver ui(kSamplePrinter, helper);
    // Prepare gives null on success and otherwise the name of the step that failed. The steps
    // taken so far are then printed as the explanation.
    failed = ui.Prepare(uiListed, true);
    if (failed) {
      err << "kphost: print: " << failed << " failed\n";
      for (const std::string& step : ui.Steps()) err << "  " << step << "\n";
      return 1;
    }
    // A copy of the driver's DEVMODE. The options of --set go into this copy only, and it is what
    // CreateDCW gets.
    std::vector<BYTE> devmode = ui.devmode();
    // The printer's own default DEVMODE is the one the plug-in's DevMode
    // builds, as the spooler keeps it for an installed printer: the DCs the
    // plug-in makes for itself on the printer (such as the one the
    // job-time watermark is drawn with) need one of the PostScript core.
    {
      PrinterHandle printer(OpenSamplePrinter(PRINTER_ALL_ACCESS, err));
      PRINTER_INFO_8W stored{reinterpret_cast<DEVMODEW*>(devmode.data())};
      // Level 8 sets the printer's default DEVMODE. It is stored before the options of --set are
      // applied, so the default keeps the plug-in's plain settings and the options reach the
      // document's DC alone.
      if (!printer.get() || !SetPrinterW(printer.get(), 8, reinterpret_cast<LPBYTE>(&stored), 0)) {
        err << "kphost: print: the printer's default DEVMODE cannot be stored\n";
        return 1;
      }
    }
    // The printer's page language is PostScript; the sample model's own
    // settings of --set follow.
    std::vector<std::pair<std::string, std::string>> modelSettings = {{"PDLKind", "PS"}};
    // The core's options are set at once, while the model's are collected and applied together
    // afterwards. Core features therefore take effect before model features, whatever their order
    // on the command line. PDLKind stands first in the list, so a --set PDLKind=... comes after
    // it.
    for (const std::string& setting : options.settings) {
      std::string feature, option;
      if (!SplitSetting(setting, feature, option)) return 1;
      if (tables.FindFeature(feature) == std::string::npos) {
        modelSettings.emplace_back(feature, option);
        continue;
      }
      const PRINT_FEATURE_OPTION pair{feature.c_str(), option.c_str()};
      DWORD written = 0;
      if (helper.SetOptions(reinterpret_cast<DEVMODEW*>(devmode.data()), static_cast<DWORD>(devmode.size()), FALSE,
                            &pair, 1, &written, nullptr) != S_OK) {
        err << "kphost: print: the PostScript core has no option " << setting << "\n";
        return 1;
      }
    }
    {
      // Full access, because ApplyModelSettings may save settings through this handle. The section
      // is passed as null when the DEVMODE ends at or before the section's offset, which that
      // function reports as a missing section.
      PrinterHandle printer(OpenSamplePrinter(PRINTER_ALL_ACCESS, err));
      if (!printer.get() ||
          !ApplyModelSettings(
              printer.get(), [&helper](Kppf::CDeviceModelMgr& m) { m.SetCoreHelperPS(&helper); },
              devmode.size() > ui.SectionOffset() ? devmode.data() + ui.SectionOffset() : nullptr, devmode,
              modelSettings, err))
        return 1;
    }
    // The printer's page language as a job's model reads it from the
    // printer's data.
    {
      PrinterHandle printer(OpenSamplePrinter(PRINTER_ACCESS_USE, err));
      Kppf::CDeviceDescription_PlugIn* description = SampleDescription(printer.get(), "print", err);
      if (!description) return 1;
      // A fresh model reads the value, so what is shown as the page language comes through a newly
      // initialised model and not from the one that just set it.
      Kppf::CDeviceModelMgr model;
      model.SetDeviceDescription(description);
      model.SetPrinter(printer.get());
      model.SetCoreHelperPS(&helper);
      model.SetPublicDevmode(reinterpret_cast<DEVMODEW*>(devmode.data()));
      model.SetPrivateDevmode(reinterpret_cast<Kppf::PluginDevmodeHeader*>(devmode.data() + ui.SectionOffset()));
      std::string pdl;
      // The comma operator drops the result of LoadSettings, so a user without saved job-time
      // answers does not fail here. Only a model that cannot be initialised or an option that
      // cannot be read counts.
      if (model.Initialize(true) != S_OK || (model.LoadSettings(printer.get(), kSettingsTypeJobPrompt, false),
                                             model.GetCurrentOption("PDLKind", pdl) != S_OK)) {
        err << "kphost: print: the printer's page language cannot be read\n";
        return 1;
      }
      pageLanguage = pdl;
    }
    auto driver = std::make_shared<HostPrintDriver>(ui.plugin(), tables, log);
    // Registered before the DC is created and taken out after the DC is deleted, so the DC has its
    // driver for its whole life.
    sys.printerDcs().RegisterDriver(kSampleDriver, driver);
    // Made only now, after the set-up, so that the list holds the boxes of the job itself.
    JobBoxes jobBoxes(sys);

    // The application: a printer DC, the document and its pages, the end.
    DWORD jobId = 0;
    const HDC dc = StartSampleDocument(devmode, document, err, failed, jobId);
    // `failed` carries the first failure through the rest of the sequence: each later step tests
    // it, so no page is started after an error and the first reason is the one reported.
    for (int page = 0; !failed && page < options.pages; ++page) {
      if (StartPage(dc) <= 0) {
        failed = "StartPage";
        break;
      }
      // The marks are added to the device behind the DC. A device of another type makes the cast
      // give null, which counts as a page that was not drawn. EndPage is called all the same,
      // since the page was started, and its failure is reported ahead of the drawing's.
      const bool drew = sys.printerDcs().Draw(dc, [&options, page](compat::PrinterDcDevice& device) {
        auto* ps = dynamic_cast<PostScriptDevice*>(&device);
        return ps && ps->driver().AddMarks(SamplePageMarks(ps->driver(), page + 1, options.document));
      });
      if (EndPage(dc) <= 0) failed = "EndPage";
      if (!failed && !drew) failed = "drawing the page";
    }
    // A document that failed is not ended with EndDoc, but its DC is still deleted whenever there
    // is one.
    if (!failed && EndDoc(dc) <= 0) failed = "EndDoc";
    if (dc) DeleteDC(dc);
    sys.printerDcs().UnregisterDriver(kSampleDriver);
    // The job's bytes must be copied before the block ends, as the spooler that holds them goes
    // with the system. If the spooler has no such job, `job` stays empty.
    if (const auto spooled = sys.spooler().FindJob(kSamplePrinter, jobId))
      job.assign(spooled->data.begin(), spooled->data.end());
    // Boxes, unused replies and script failures are all collected before Teardown, so the
    // plug-in's clean-up has no part in the job's result.
    boxes = jobBoxes.Lines();
    const size_t unusedReplies = sys.messageBoxes().PendingReplies();
    const std::vector<std::string> scriptFailures = sys.uiScript().TakeFailures();
    ui.Teardown();
    // Clears the settings before the returns below, so the failed runs that leave through them do
    // not skip it.
    std::fill(devmode.begin(), devmode.end(), BYTE{0});
    for (const std::string& failure : scriptFailures) err << "kphost: print: " << failure << "\n";
    // The reasons are reported in order of weight: a failed step first, then unused replies, then
    // script failures. A document that broke off early usually leaves replies unused, and that
    // alone would hide the cause.
    if (failed) {
      err << "kphost: print: " << failed << " failed\n";
      if (!log.refused.empty()) err << "  " << log.refused << "\n";
      return 1;
    }
    if (!AllRepliesUsed(unusedReplies, err)) return 1;
    if (!scriptFailures.empty()) return 1;
  }
  ReadPostScriptJob read;
  std::string error;
  // The result is kept and tested only after the listing. With --show, the document events and
  // boxes are therefore still printed for a job that does not read back, and only the list of
  // pieces is left out.
  const bool readBack = ReadPostScriptJobText(job, read, error);
  size_t pieces = read.setUp.size();
  for (const ReadPage& page : read.pages) pieces += page.pieces.size();
  out << "printed " << options.pages << (options.pages == 1 ? " page" : " pages")
      << " of the sample page through the stand-in PostScript core: a PostScript job of " << job.size() << " bytes with "
      << pieces << (pieces == 1 ? " piece" : " pieces") << " of the plug-in's PostScript\n";
  if (options.show) {
    out << "the printer's page language (PDLKind): " << pageLanguage << "\n";
    out << "document events and private escapes of the job:\n";
    for (const std::string& line : log.lines) out << "  " << line << "\n";
    if (!boxes.empty()) {
      out << "message boxes of the job and their answers:\n";
      for (const std::string& line : boxes) out << "  " << line << "\n";
    }
    if (readBack) ListInjections(read, out);
  }
  if (!readBack) {
    err << "kphost: print: the PostScript job does not read back: " << error << "\n";
    return 1;
  }
  // Written only after the job has been read back, so an existing file is not replaced by a job
  // that cannot be read.
  std::ofstream file(options.out, std::ios::binary | std::ios::trunc);
  file.write(job.data(), static_cast<std::streamsize>(job.size()));
  if (!file) {
    err << "kphost: print: cannot write " << options.out.string() << "\n";
    return 1;
  }
  out << "wrote the job to " << options.out.string() << "\n";
  if (options.faxCover) {
    std::vector<BYTE> cover;
    // The cover comes from the log that the print driver filled, not from the job. The PostScript
    // job is already written by now, so a missing cover fails the run but leaves that file in
    // place.
    if (!ReportCoverSheet(log.coverSheet, "PostScript", cover, out, err)) return 1;
    if (!options.coverOut.empty()) {
      if (!WriteFile(options.coverOut, cover)) {
        err << "kphost: print: cannot write " << options.coverOut.string() << "\n";
        return 1;
      }
      out << "wrote the cover sheet to " << options.coverOut.string() << "\n";
    }
  }
  if (!options.png.empty()) {
    // Ghostscript reads the job from the file itself. Closing the stream first writes out what is
    // still buffered; otherwise the end of the job could be missing from the pages.
    file.close();
    int pictures = 0;
    if (!RenderPostScriptPages(options.out, options.png, pictures, error)) {
      err << "kphost: print: --png: " << error << "\n";
      return 1;
    }
    out << "Ghostscript rendered " << pictures << (pictures == 1 ? " page" : " pages") << " into "
        << options.png.string() << "\n";
  }
  return 0;
}

}  // namespace

// Relies on the checks of PrintCommand, for example that exactly one of --out and --port is given:
// delivery at the end writes to the file if there is one and takes the port otherwise. Returns 0,
// 1 for a failure, 2 for an unusable reply, or the code of RunSend when sending fails.
int RunPrint(const PrintOptions& options, std::ostream& out, std::ostream& err) {
  if (options.postScript) return RunPostScriptPrint(options, out, err);
  std::vector<BYTE> job;
  std::vector<FaxSpoolJob> faxJobs;
  FeatureOptionPairs pairs;
  if (!options.specialPages.empty()) {
    std::vector<BYTE> value;
    std::string error;
    // Read before the system is set up, so a bad file ends the run before anything is installed.
    // The pair made from it is the only one added to `pairs`, which the report further down counts
    // on when it takes pairs.front().
    if (!LoadSpecialPagesValue(options.specialPages, value, error)) {
      err << "kphost: print: --special-pages: " << error << "\n";
      return 1;
    }
    pairs.push_back(SpecialPagesPair(value));
  }
  PrintDcLog log;
  std::vector<std::string> boxes;
  std::vector<compat::DespooledDocument> despooled;
  // The 32-bit print host: asked for, or the road of the job-information
  // file an application hands over itself.
  const bool host32 = options.host32 || !options.jobData.empty();
  const std::u16string document = compat::Utf8ToUtf16(options.document);
  std::u16string jobInfoFile;
  std::vector<BYTE> block;
  std::u16string faxFilePath;
  size_t faxFileBytes = 0;
  {
    HostSystem system(options.root);
    compat::System& sys = system.get();
    if (!LoadKeptRegistry(sys.registry(), "print", err)) return 1;
    std::u16string uiListed, listed;
    std::filesystem::path source;
    std::vector<std::u16string> files;
    if (!InstallSampleModel(sys, options.data, files, err)) return 1;
    if (!CopyUiPlugin(system, files, options.uiPlugin, "print", uiListed, err)) return 1;
    if (!CopyRenderPlugin(system, files, options.plugin, "print", listed, source, err)) return 1;
    // True for --fax-destinations only. A fax chosen by --set JobType=Fax, with --fax-file or
    // --fax-cover, leaves it false: such a job uses the ordinary sample tables, gets no send list
    // here and is delivered as a single job.
    const bool fax = options.faxDestinations > 0;
    if (fax && !InstallFaxVariant(sys, options.data, err)) return 1;
    if (options.faxCover && !InstallHostFaxLibrary(sys, KP_HOST_FAX_LIBRARY_PATH, err)) return 1;
    CoreTables tables;
    if (!(fax ? LoadFaxCoreTables(options.data, tables, err) : LoadSampleCoreTables(options.data, "print", tables, err)))
      return 1;
    if (!QueueAnswers(sys, options.answers, err)) return 2;
    if (options.shared) {
      // A printer shared on the network whose server despools the
      // metafiles itself.
      sys.spooler().EditPrinter(kSamplePrinter, [](compat::SpoolerPrinter& p) {
        // The attributes are replaced as a whole, not added to, so a flag the printer had before
        // is gone.
        p.attributes = PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_NETWORK;
      });
      PrinterHandle printer(OpenSamplePrinter(PRINTER_ALL_ACCESS, err));
      // The value 1 goes into the printer's driver data as a REG_DWORD. It has to be there before
      // the DC is created, like the attributes above.
      DWORD despooling = 1;
      if (!printer.get() ||
          SetPrinterDataExW(printer.get(), reinterpret_cast<LPCWSTR>(u"PrinterDriverData"),
                            reinterpret_cast<LPCWSTR>(u"EMFDespoolingSetting"), REG_DWORD,
                            reinterpret_cast<LPBYTE>(&despooling), sizeof despooling) != ERROR_SUCCESS) {
        err << "kphost: print: the printer cannot be shared\n";
        return 1;
      }
    }

    // The user-interface plug-in, as the core driver loads it for the
    // printer's document events; the spooler has it initialise the printer
    // once, when the printer is installed (this gives the printer its
    // identity, which names the key of its users' own settings).
    const char* failed = nullptr;
    StandInCoreHelperUni uiHelper(tables);
    GiveSamplePrinter(uiHelper);
    // This driver serves the user-interface plug-in and `setup` below serves the render plug-in.
    // Each has a helper of its own over the same core tables, and both stay loaded until the job
    // has been despooled.
    UiCoreDriver ui(kSamplePrinter, uiHelper);
    failed = ui.Prepare(uiListed, false);

    // The application's DEVMODE, as the printing preferences leave it:
    // the render plug-in's DevMode with the core driver's options of --set
    // and --copies, then the sample model's own settings of --set.
    StandInCoreHelperUni helper(tables);
    GiveSamplePrinter(helper);
    UnidrvCoreDriver setup(kSamplePrinter, helper);
    // Each step needs the ones before it, so the tests on `failed` skip everything after the first
    // failure and keep its name for the message.
    if (!failed && !setup.Load(listed)) failed = "loading the plug-in";
    if (!failed && setup.CreatePlugin() != S_OK) failed = "making the plug-in object";
    if (!failed && setup.QueryInfo() != S_OK) failed = "GetInfo";
    if (!failed && setup.Publish() != S_OK) failed = "PublishDriverInterface";
    if (!failed && setup.BuildDevmode() != S_OK) failed = "DevMode";
    std::vector<std::pair<std::string, std::string>> modelSettings;
    if (!options.faxFile.empty()) {
      // Puts the file into the user's temporary folder before the document starts. The path
      // returned here is used after the print to test that the job took the file away. The setting
      // that names the file comes first among the model's settings.
      if (!PlaceOneTimeFaxFile(options.faxFile, faxFilePath, faxFileBytes, err)) return 1;
      modelSettings.emplace_back(kOneTimeFaxFileFeature, kOneTimeFaxFileName);
    }
    for (const std::string& setting : options.settings) {
      std::string feature, option;
      // Stops when the set-up failed, since there is no DEVMODE to put an option into. The failure
      // itself is reported further down.
      if (failed) break;
      if (!SplitSetting(setting, feature, option)) return 1;
      // A feature the core's table lists is set at once; any other is left to the sample model,
      // which refuses it later if it does not know it either.
      if (tables.FindFeature(feature) == std::string::npos) {
        modelSettings.emplace_back(feature, option);
        continue;
      }
      if (setup.SetDevmodeOption(feature, option) != S_OK) {
        err << "kphost: print: the core driver has no option " << setting << "\n";
        return 1;
      }
    }
    if (!failed && fax &&
        setup.SetDevmodeOption(kFaxDestinationCountFeature, std::to_string(options.faxDestinations)) != S_OK)
      failed = "setting the fax destination count";
    // One copy is what the DEVMODE stands for without the option, so nothing is set for it.
    if (!failed && options.copies != 1 && setup.SetDevmodeCopies(static_cast<SHORT>(options.copies)) != S_OK)
      failed = "setting the copies";
    // Copied only after the core's options, the fax count and the copies are in, because a later
    // change to `setup` would not reach this copy. From here on the model's settings edit the
    // copy, and CreateDCW gets it.
    std::vector<BYTE> devmode = setup.devmode();
    PrinterHandle settingsPrinter(failed ? nullptr : OpenSamplePrinter(PRINTER_ACCESS_USE, err));
    if (!failed && !modelSettings.empty() &&
        !ApplyModelSettings(settingsPrinter.get(), [&helper](Kppf::CDeviceModelMgr& m) { m.SetCoreHelperUni(&helper); },
                            setup.SectionOf(devmode), devmode, modelSettings, err))
      return 1;

    // The steps of both drivers are printed, since the failure may have come from either plug-in.
    if (failed) {
      err << "kphost: print: " << failed << " failed\n";
      for (const std::string& step : setup.Steps()) err << "  " << step << "\n";
      for (const std::string& step : ui.Steps()) err << "  " << step << "\n";
      return 1;
    }
    auto driver = std::make_shared<HostPrintDriver>(ui.plugin(), tables, listed, log);
    sys.printerDcs().RegisterDriver(kSampleDriver, driver);
    // Switched on before the DC is created, so the whole document is spooled as a metafile. It is
    // switched off again before the spooler despools it.
    sys.printerDcs().SetPrintHost32(host32);
    JobBoxes jobBoxes(sys);

    // The application: a printer DC, the document and its pages, the end.
    std::vector<SamplePageCalls> drawn(static_cast<size_t>(options.pages));
    std::string jobDataError;
    DWORD jobId = 0;
    const HDC dc = StartSampleDocument(devmode, document, err, failed, jobId);
    // The application's own job data (an accounting tool of its own, the
    // special pages): by escape once the document has started, or, in the
    // 32-bit print host, as the job's job-information file that the
    // render plug-in reads when the job is despooled.
    const bool jobData = !options.owner.empty() || !pairs.empty();
    // With an owner the block holds the job information and any pairs; without one it holds the
    // pairs alone. The same bytes serve the escape, the job-information file and the copy for
    // --job-data.
    if (jobData)
      block = !options.owner.empty() ? BuildJobDataBlock(document, options.owner, options.account, pairs)
                                     : BuildFeatureOptionsBlock(pairs);
    // Placed between StartDocW and the first page: the name of the job-information file depends on
    // the job number, which exists only once the document has started.
    if (!failed && jobData) {
      if (!options.jobData.empty()) {
        HANDLE printer = nullptr;
        // OpenPrinterW takes a writable string, hence the local copy of the constant name.
        std::u16string name = kSamplePrinter;
        if (!OpenPrinterW(name.data(), &printer, nullptr)) {
          jobDataError = "the printer cannot be opened";
        } else {
          // JobInfoFilePath sets the error text itself when it fails, so only the write needs a
          // message here. `jobInfoFile` stays set after this and tells the check after despooling
          // which file should be gone.
          if (JobInfoFilePath(printer, jobId, jobInfoFile, jobDataError) && !WriteSystemFile(jobInfoFile, block))
            jobDataError = "the job-information file cannot be written";
          ClosePrinter(printer);
        }
      } else if (ExtEscape(dc, static_cast<int>(kEscJobData), static_cast<int>(block.size()),
                           reinterpret_cast<LPCSTR>(block.data()), 0, nullptr) != 1) {
        jobDataError = "the plug-in refused the job data (KQDj)";
      }
      // The document is already open, so it is aborted here. Setting `failed` then keeps the page
      // loop and EndDoc from running on the aborted document, while DeleteDC still takes place.
      if (!jobDataError.empty()) {
        AbortDoc(dc);
        err << "kphost: print: " << jobDataError << "\n";
        failed = "handing over the job data";
      }
    }
    // The fax's send list, once the document has started.
    if (!failed && fax) {
      // Sent before the first page and after the application's job data. Any answer other than 1
      // counts as a refusal and aborts the document, as above.
      std::vector<BYTE> list = BuildFaxSendList(options.faxDestinations);
      if (ExtEscape(dc, static_cast<int>(kEscFaxSendList), static_cast<int>(list.size()),
                    reinterpret_cast<LPCSTR>(list.data()), 0, nullptr) != 1) {
        AbortDoc(dc);
        failed = "handing over the fax send list";
      }
    }
    for (int page = 0; !failed && page < options.pages; ++page) {
      if (StartPage(dc) <= 0) {
        failed = "StartPage";
        break;
      }
      // A reference to this page's own element. In the 32-bit print host the drawing may be played
      // only when the job is despooled, after this loop has ended, so the callback captures the
      // element and copies `page` and `numbered`.
      SamplePageCalls& calls = drawn[static_cast<size_t>(page)];
      const bool numbered = options.numbered;
      const bool drew = sys.printerDcs().Draw(dc, [&calls, numbered, page](compat::PrinterDcDevice& device) {
        auto* render = dynamic_cast<HostRenderDevice*>(&device);
        if (!render) return false;
        calls = DrawSamplePage(render->driver());
        if (numbered) {
          // The number is drawn after the sample page. Its calls are joined to the page's, so one
          // failed call of either makes the page count as failed.
          const SamplePageCalls number = DrawPageNumber(render->driver(), page + 1);
          if (!number.calls.empty()) calls.calls += " " + number.calls;
          calls.allTrue = calls.allTrue && number.allTrue;
        }
        return calls.allTrue;
      });
      if (EndPage(dc) <= 0) failed = "EndPage (DrvSendPage)";
      // With the 32-bit print host the result of Draw says nothing about the page yet, so it is
      // left out here. The same check is made on `drawn` once the job has been despooled.
      if (!failed && !drew && !host32) {
        err << "kphost: print: page " << page + 1 << ": a drawing call failed: " << calls.calls << "\n";
        failed = "drawing the page";
      }
    }
    if (!failed && EndDoc(dc) <= 0) failed = "EndDoc (DrvEndDoc)";
    if (dc) DeleteDC(dc);
    // The job-information file the 32-bit print host left for the despool.
    if (host32 && jobId && !failed) {
      std::u16string name = kSamplePrinter, path;
      std::string error;
      HANDLE printer = nullptr;
      if (OpenPrinterW(name.data(), &printer, nullptr)) {
        if (JobInfoFilePath(printer, jobId, path, error)) {
          std::ifstream file(sys.MapPath(path), std::ios::binary);
          std::vector<BYTE> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
          if (file.is_open()) {
            // The log shows the file's name without its folder. A path without a backslash is
            // shown as it is.
            const size_t slash = path.find_last_of(u'\\');
            log.lines.push_back("job-information file " +
                                compat::Utf16ToUtf8(slash == std::u16string::npos ? path : path.substr(slash + 1)) +
                                " of job " + std::to_string(jobId) + ", a block of " + std::to_string(bytes.size()) +
                                " bytes:");
            for (const std::string& line : JobDataBlockLines(bytes.data(), bytes.size())) log.lines.push_back(line);
            // The lines for the log are made by now, so the raw block is cleared before its memory
            // is given back.
            std::fill(bytes.begin(), bytes.end(), BYTE{0});
          }
        }
        ClosePrinter(printer);
      }
    }
    // The spooler despools what the 32-bit print host spooled.
    sys.printerDcs().SetPrintHost32(false);
    if (host32) despooled = sys.printerDcs().Despool(kSamplePrinter);
    if (!failed && host32) {
      bool played = false;
      // Only the document's own job number counts. Other documents may be despooled along with it,
      // such as the separate data job of a shared printer, and their success must not stand in for
      // this one.
      for (const compat::DespooledDocument& d : despooled) played = played || (d.jobId == jobId && d.played);
      if (!played) failed = "despooling the job (the render plug-in did not print it)";
      // The drawing results are looked at only now, as Despool has played the pages. A page whose
      // callback did not run keeps the state its element was made with.
      for (size_t page = 0; !failed && page < drawn.size(); ++page) {
        if (!drawn[page].allTrue) {
          err << "kphost: print: page " << page + 1 << ": a drawing call failed: " << drawn[page].calls << "\n";
          failed = "drawing the page";
        }
      }
    }
    // The plug-in is expected to delete the file after reading it. Attributes that can still be
    // read mean that the file exists, so the job data did not reach the job.
    if (!failed && !jobInfoFile.empty() &&
        GetFileAttributesW(reinterpret_cast<LPCWSTR>(jobInfoFile.c_str())) != INVALID_FILE_ATTRIBUTES)
      failed = "reading the job-information file (the plug-in left it)";
    if (!failed && !faxFilePath.empty() && OneTimeFaxFileLeft(faxFilePath))
      failed = "reading the one-time fax file (the job left it)";
    sys.printerDcs().UnregisterDriver(kSampleDriver);
    // The bytes are copied out of the spooler while the system still exists. For a fax, `job` is
    // the document's own spool job, and `faxJobs` gathers the jobs found from the same number on
    // the printer.
    if (const auto spooled = sys.spooler().FindJob(kSamplePrinter, jobId)) job = spooled->data;
    if (fax) faxJobs = FaxSpoolJobs(kSamplePrinter, jobId);
    boxes = jobBoxes.Lines();
    // Replies and script failures are counted before the plug-ins are torn down, so what they do
    // while unloading does not change the result.
    const size_t unusedReplies = sys.messageBoxes().PendingReplies();
    const std::vector<std::string> scriptFailures = sys.uiScript().TakeFailures();
    ui.Teardown();
    std::fill(devmode.begin(), devmode.end(), BYTE{0});
    setup.Teardown();
    for (const std::string& failure : scriptFailures) err << "kphost: print: " << failure << "\n";
    // A failed run with --show still lists its message boxes, because a plug-in that refuses a job
    // often says why in one of them. The return skips delivery, so no file is written and nothing
    // is sent.
    if (failed) {
      err << "kphost: print: " << failed << " failed\n";
      if (!log.refused.empty()) err << "  " << log.refused << "\n";
      for (const std::string& step : log.steps) err << "  " << step << "\n";
      // The boxes that said why the job went no further.
      if (options.show && !boxes.empty()) {
        out << "message boxes of the job and their answers:\n";
        for (const std::string& line : boxes) out << "  " << line << "\n";
      }
      return 1;
    }
    if (!AllRepliesUsed(unusedReplies, err)) return 1;
    if (!scriptFailures.empty()) return 1;
    int hooked = 0, engine = 0;
    // Each logged drawing call adds to one of the two counts, depending on whether a hook of the
    // plug-in took it.
    for (const DrawingRoute& route : log.routes) (route.hooked ? hooked : engine) += 1;
    out << "printed " << options.pages << (options.pages == 1 ? " page" : " pages") << " of the sample page ("
        << hooked << " drawing calls through the plug-in's hooks, " << engine << " by the engine): a job of "
        << job.size() << " bytes\n";
    if (!options.specialPages.empty()) {
      out << "special pages of the job: " << (pairs.front().second.size() + 1) / 2 << " bytes of SpecialPagesSummary ("
          << (options.specialPages == kSampleSpecialPagesWord ? "the host's: a front cover and an insert"
                                                              : options.specialPages)
          << ") among the job data's feature/option pairs\n";
    }
    if (!options.owner.empty()) {
      out << "job data of " << options.owner << " (account " << options.account << "): " << block.size()
          << " bytes "
          << (options.jobData.empty() ? "sent by escape (KQDj) once the document started"
                                      : "read by the plug-in from the job-information file " +
                                            compat::Utf16ToUtf8(jobInfoFile) + ", deleted after it")
          << "\n";
      if (!options.jobData.empty()) {
        // The copy of the block is written only after the plug-in has read its own file and
        // deleted it, so it exists only for a job that was printed.
        std::ofstream file(options.jobData, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
        if (!file) {
          err << "kphost: print: cannot write " << options.jobData.string() << "\n";
          return 1;
        }
      }
    }
    if (fax && ReportFaxJobs(options.faxDestinations, faxJobs, out, err) != 0) return 1;
    if (options.faxCover) {
      std::vector<BYTE> cover;
      if (!ReportCoverSheet(log.coverSheet, "PCL XL", cover, out, err)) return 1;
    }
    if (!faxFilePath.empty())
      out << "fax destinations: " << faxFileBytes << " bytes of " << options.faxFile.string()
          << " read by the job from the one-time file " << compat::Utf16ToUtf8(faxFilePath)
          << " of the user's temporary folder, deleted after it\n";
  }

  if (options.show) {
    out << "document events and private escapes of the job:\n";
    for (const std::string& line : log.lines) out << "  " << line << "\n";
    if (!despooled.empty()) {
      out << "despooled:\n";
      for (const compat::DespooledDocument& d : despooled)
        out << "  job " << d.jobId << " \"" << compat::Utf16ToUtf8(d.document) << "\" (priority " << d.priority
            << "): " << (d.played ? "printed" : "not printed") << "\n";
    }
    if (!boxes.empty()) {
      out << "message boxes of the job and their answers:\n";
      for (const std::string& line : boxes) out << "  " << line << "\n";
    }
  }
  if (options.show) {
    pclxl::Job read;
    pclxl::ReadError error;
    // The listings below run even when reading failed, on whatever `read` holds by then. The error
    // follows after them, so the output shows what came before the trouble.
    const bool ok = pclxl::ReadJob(job, read, error);
    ListJob(read, out);
    ListPlacements(read, out);
    if (!options.specialPages.empty()) {
      if (read.ticket.empty()) {
        out << "no job ticket in front of the PJL job header\n";
      } else {
        out << "job ticket in front of the PJL job header: " << read.ticket.size() << " bytes\n";
      }
    }
    if (!options.owner.empty() || !options.answers.empty()) {
      out << "job owner and account lines of the job header:\n";
      for (const std::string& line : OwnerAccountLines(read)) out << "  " << line << "\n";
    }
    if (options.numbered) ListSheetOrder(read, out);
    if (!ok) {
      err << "kphost: print: the job does not read back: " << error.Text() << "\n";
      return 1;
    }
    if (!faxJobs.empty() && ShowFaxJobs(faxJobs, out, err) != 0) return 1;
  }

  // The jobs delivered: the one job, or a fax's job per destination.
  std::vector<std::vector<BYTE>> jobs;
  // `faxJobs` is filled only with --fax-destinations. Otherwise the list is empty and the single
  // job takes its place, so that both ways of delivery work on one list.
  for (const FaxSpoolJob& faxJob : faxJobs) jobs.push_back(faxJob.bytes);
  if (jobs.empty()) jobs.push_back(job);

  if (!options.out.empty()) {
    for (size_t k = 0; k < jobs.size(); ++k) {
      // Index 0 goes to the file of --out itself and the later ones to names with -2, -3 and so
      // on, so destination k + 1 matches the number in the name. Files already written stay when a
      // later one fails.
      const std::filesystem::path target = FaxJobFile(options.out, k);
      if (!WriteFile(target, jobs[k])) {
        err << "kphost: print: cannot write " << target.string() << "\n";
        return 1;
      }
      out << "wrote the job" << (jobs.size() > 1 ? " of destination " + std::to_string(k + 1) : "") << " to "
          << target.string() << "\n";
    }
    return 0;
  }
  // Through the language monitor: the job as a print file of the system's
  // folder, sent to the port.
  const std::filesystem::path file = options.root / "kphost-print.prn";
  // The error code is not looked at: if the folder could not be made, writing the file into it
  // fails below and is reported there.
  std::error_code ec;
  std::filesystem::create_directories(options.root, ec);
  // All jobs use the same file name in turn, so each is sent and removed before the next is
  // written. The file is removed even when sending failed, and the first failure ends the loop
  // with the code of RunSend.
  for (const std::vector<BYTE>& bytes : jobs) {
    if (!WriteFile(file, bytes)) {
      err << "kphost: print: cannot write " << file.string() << "\n";
      return 1;
    }
    SendOptions send;
    send.root = options.root;
    send.monitor = options.monitor;
    send.port = options.port;
    send.device = options.device;
    send.toFile = options.toFile;
    send.file = file;
    const int sent = RunSend(send, out, err);
    std::filesystem::remove(file, ec);
    if (sent != 0) return sent;
  }
  return 0;
}

// Works in two passes: the loop reads each option and checks its value alone, and the tests after
// it look at combinations, so the order of the options does not matter there. Returns 0 for
// --help, 2 for a bad command line and otherwise the code of RunPrint.
int PrintCommand(const std::vector<std::string>& args, const std::filesystem::path& plugin,
                 const std::filesystem::path& uiPlugin, const std::filesystem::path& monitor, std::ostream& out,
                 std::ostream& err) {
  PrintOptions options;
  options.plugin = plugin;
  options.uiPlugin = uiPlugin;
  options.monitor = monitor;
  // The options with a value that were seen, apart from --set and --answer, which may be repeated.
  // It serves to refuse duplicates and, later, to name an option that does not go with --core ps.
  // Flags are not entered here.
  std::vector<std::string> given;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      out << Usage();
      return 0;
    }
    if (arg == "--show") {
      options.show = true;
      continue;
    }
    if (arg == "--fax-cover") {
      options.faxCover = true;
      continue;
    }
    if (arg == "--numbered") {
      options.numbered = true;
      continue;
    }
    if (arg == "--host32" || arg == "--shared") {
      (arg == "--host32" ? options.host32 : options.shared) = true;
      continue;
    }
    // Every option that takes a value must be listed here and also have its own branch below. A
    // name added here without a branch would fall to the last `else` and be stored as the file of
    // --to.
    static const char* const kValued[] = {"--root",  "--data",    "--set",      "--pages",           "--copies",
                                          "--out",   "--port",    "--device",   "--to",              "--owner",
                                          "--account", "--job-data", "--fax-destinations", "--special-pages",
                                          "--document", "--answer", "--core", "--png",
                                          "--fax-file", "--cover-out"};
    bool known = false;
    for (const char* v : kValued) known = known || arg == v;
    if (!known) {
      if (!arg.empty() && arg[0] == '-') return Bad(err, "unknown option " + arg);
      return Bad(err, "unexpected argument '" + arg + "' (it takes no file)");
    }
    if (arg != "--set" && arg != "--answer") {
      for (const std::string& g : given)
        if (g == arg) return Bad(err, arg + " is given more than once");
      given.push_back(arg);
    }
    // A value that starts with two dashes is taken as the next option, so "--out --show" is
    // reported as a missing value and does not write to a file named "--show". A single dash in
    // front is let through to the option's own check.
    if (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1].rfind("--", 0) == 0)
      return Bad(err, arg + " needs a value");
    const std::string& value = args[++i];
    if (arg == "--root") {
      options.root = value;
    } else if (arg == "--data") {
      options.data = value;
    } else if (arg == "--set") {
      std::string feature, option;
      if (!SplitSetting(value, feature, option))
        return Bad(err, "--set takes FEATURE=OPTION (e.g. Resolution=1200dpi), not '" + value + "'");
      options.settings.push_back(value);
    } else if (arg == "--pages") {
      int pages = 0;
      // The whole text must be a number: for "12x" the parse stops at the x, so r.ptr is not the
      // end and the value is refused. "-3" parses but is below 1, and a number too large for an
      // int comes back as an error in r.ec.
      const auto r = std::from_chars(value.data(), value.data() + value.size(), pages);
      if (r.ec != std::errc() || r.ptr != value.data() + value.size() || pages < 1 || pages > kMostPages)
        return Bad(err, "--pages takes a number of pages from 1 to " + std::to_string(kMostPages) + ", not '" +
                            value + "'");
      options.pages = pages;
    } else if (arg == "--copies") {
      int copies = 0;
      const auto r = std::from_chars(value.data(), value.data() + value.size(), copies);
      if (r.ec != std::errc() || r.ptr != value.data() + value.size() || copies < 1 || copies > kMostCopies)
        return Bad(err, "--copies takes a number of copies from 1 to " + std::to_string(kMostCopies) + ", not '" +
                            value + "'");
      options.copies = copies;
    } else if (arg == "--out") {
      options.out = value;
    } else if (arg == "--port") {
      options.port = value;
    } else if (arg == "--device") {
      options.device = value;
    } else if (arg == "--owner" || arg == "--account") {
      // The length is counted in bytes, which equals characters here because the loop below admits
      // ASCII only.
      if (value.size() > kMostJobDataText)
        return Bad(err, arg + " takes at most " + std::to_string(kMostJobDataText) + " characters");
      // Only 0x20 to 0x7E pass. Each byte of a UTF-8 character outside ASCII is 0x80 or higher, so
      // accented letters are refused as well as control characters.
      for (const char c : value)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
          return Bad(err, arg + " takes printable ASCII characters only");
      (arg == "--owner" ? options.owner : options.account) = value;
    } else if (arg == "--job-data") {
      options.jobData = value;
    } else if (arg == "--fax-destinations") {
      int destinations = 0;
      const auto r = std::from_chars(value.data(), value.data() + value.size(), destinations);
      if (r.ec != std::errc() || r.ptr != value.data() + value.size() || destinations < 1 ||
          destinations > kMostFaxDestinations)
        return Bad(err, "--fax-destinations takes a number of destinations from 1 to " +
                            std::to_string(kMostFaxDestinations) + ", not '" + value + "'");
      options.faxDestinations = destinations;
    } else if (arg == "--fax-file") {
      options.faxFile = value;
    } else if (arg == "--cover-out") {
      options.coverOut = value;
    } else if (arg == "--special-pages") {
      options.specialPages = value;
    } else if (arg == "--document") {
      // The limit applies to UTF-16 units, the form StartDocW gets, and not to the bytes of the
      // argument. An "é" takes two bytes in UTF-8 but counts as one.
      if (compat::Utf8ToUtf16(value).size() > kMaxDocumentName)
        return Bad(err, "--document takes a name of at most " + std::to_string(kMaxDocumentName) + " characters");
      options.document = value;
    } else if (arg == "--answer") {
      // Kept as given; whether it is a usable reply is found out by QueueAnswers, once the system
      // is set up.
      options.answers.push_back(value);
    } else if (arg == "--png") {
      options.png = value;
    } else if (arg == "--core") {
      if (value != "unidrv" && value != "ps") return Bad(err, "--core takes unidrv or ps, not '" + value + "'");
      options.postScript = value == "ps";
    } else {
      // Reached only by --to, the one name of kValued without a branch of its own.
      options.toFile = value;
    }
  }
  if (options.root.empty() || options.data.empty()) return Bad(err, "--root DIR and --data DIR are needed");
  if (options.postScript) {
    // The PostScript core prints the document into a file, with the
    // document events and the plug-in's pieces of PostScript.
    for (const char* v : {"--port", "--device", "--to", "--owner", "--account", "--job-data", "--fax-destinations",
                          "--special-pages", "--copies", "--fax-file"})
      for (const std::string& g : given)
        if (g == v) return Bad(err, std::string(v) + " does not go with --core ps");
    // Flags are not in `given`, so they are tested by their fields. When several are set, the
    // message names the first of them in this order.
    if (options.host32 || options.shared || options.numbered)
      return Bad(err, std::string(options.host32 ? "--host32" : options.shared ? "--shared" : "--numbered") +
                          " does not go with --core ps");
    if (options.out.empty()) return Bad(err, "--core ps writes the job to --out FILE");
  }
  if (!options.png.empty() && !options.postScript) return Bad(err, "--png goes with --core ps");
  if (!options.faxFile.empty() || options.faxCover) {
    const std::string what = options.faxCover ? "--fax-cover" : "--fax-file";
    bool faxJob = false;
    // The setting is compared as written, so it has to be spelled exactly like this. It may stand
    // anywhere among the --set options.
    for (const std::string& setting : options.settings) faxJob = faxJob || setting == "JobType=Fax";
    if (!faxJob) return Bad(err, what + " goes with --set JobType=Fax");
    if (options.faxDestinations > 0) return Bad(err, what + " does not go with --fax-destinations");
    if (options.faxCover && !options.faxFile.empty()) return Bad(err, "--fax-file does not go with --fax-cover");
  }
  if (!options.coverOut.empty() && (!options.faxCover || !options.postScript))
    return Bad(err, "--cover-out goes with --fax-cover and --core ps");
  // True when just one of the two is missing; both or neither is accepted.
  if (options.owner.empty() != options.account.empty()) return Bad(err, "--owner and --account go together");
  if (!options.jobData.empty() && options.owner.empty()) return Bad(err, "--job-data goes with --owner and --account");
  // --job-data alone also makes RunPrint use the 32-bit print host, but it is not enough here:
  // --shared asks for --host32 by name.
  if (options.shared && !options.host32) return Bad(err, "--shared goes with --host32");
  const bool toPort = !options.port.empty();
  // The comparison catches both mistakes. With neither option it is true == true and with both it
  // is false == false; only when exactly one is given do the sides differ.
  if (options.out.empty() == !toPort) return Bad(err, "name either --out FILE or --port NAME");
  if (!toPort && (!options.device.empty() || !options.toFile.empty()))
    return Bad(err, "--device and --to go with --port");
  // The same kind of test: a port needs one of --device and --to, so both empty or both set is
  // refused.
  if (toPort && options.device.empty() == options.toFile.empty())
    return Bad(err, "--port takes either --device HOST:PORT or --to FILE");
  std::error_code ec;
  // The overload with an error code does not throw, so a folder that does not exist or cannot be
  // read gives this message.
  if (!std::filesystem::is_directory(options.data / "sample", ec))
    return Bad(err, "--data " + options.data.string() + " holds no sample model (no folder 'sample' in it)");
  return RunPrint(options, out, err);
}

}  // namespace kphost
