/*
 * Runs the specialpages command: it lists the records and elements of a SpecialPagesSummary value,
 * applies list steps to it, or prints how a page text is parsed. SpecialPagesCommand picks the
 * part; show and the steps read an optional value file first and then work inside
 * WithSampleDataMgr. The steps share one SpecialPagesTab, which changes the list model of key 0,
 * writes the built value to the data manager and reads it back for the listing, so a step starts
 * from the state the one before it left.
 */
#include "host/specialpages.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "compat/windows.h"
#include "framework/constraints/cst_handler.h"
#include "framework/constraints/cst_rule.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/special_page_records.h"
#include "host/demo.h"
#include "host/sample_model.h"
#include "ui/entry/data_mgr.h"
#include "ui/specialpages/page_ranges.h"
#include "ui/specialpages/sp_constraint_checker.h"
#include "ui/specialpages/sp_constraint_mgr.h"
#include "ui/specialpages/sp_display_info_registry.h"
#include "ui/specialpages/sp_list_view_display_info.h"

namespace kphost {
namespace {

using sheetui::CSP_ListViewDisplayInfo;
using Map = CSP_ListViewDisplayInfo::ValueMap;

// Returns 2, the result for a wrong command line, so that a parser can report and leave in one
// statement. Failures met later, such as an unreadable value file, give 1 instead.
int Usage(std::ostream& err, const std::string& message) {
  err << "kphost: specialpages: " << message << "\n" << "usage: " << kSpecialPagesSynopsis << "\n";
  return 2;
}

// A text of the list as UTF-8 in double quotes, a quote and a backslash
// escaped.
std::string Quoted(const std::u16string& text) {
  std::string quoted = "\"";
  // Going byte by byte cannot split a character: in UTF-8 the bytes of a multi-byte character are
  // all 0x80 or above, so none of them equals a quote or a backslash. The text a"b comes out as
  // "a\"b".
  for (const char c : Kppf::WideToUtf8(text)) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// The records of a value, each field with the option its number names:
// one field per line (show), or all on the record's line (the steps).
class RecordLister {
 public:
  // Keeps references to the model and the stream, so both must outlive the lister.
  RecordLister(const CSP_ListViewDisplayInfo& model, std::ostream& out) : model_(model), out_(out) {}

  void Entry(size_t number, const Kppf::SpecialPageEntry& e) {
    Header(number, e);
    out_ << "\n";
    for (const std::string& field : Fields(e)) out_ << "  " << field << "\n";
  }

  // The record on one line, indented by `indent`.
  void EntryLine(size_t number, const Kppf::SpecialPageEntry& e, const char* indent) {
    out_ << indent;
    Header(number, e);
    const char* separator = ": ";
    for (const std::string& field : Fields(e)) {
      out_ << separator << field;
      separator = ", ";
    }
    out_ << "\n";
  }

 private:
  void Header(size_t number, const Kppf::SpecialPageEntry& e) {
    // A byte-sized number streamed as it is would print as a character, so the type and the length
    // go through int first.
    out_ << "record " << number << " at " << e.offset << ": " << KindName(e.type) << " (type " << int{e.type}
         << "), length " << int{e.length};
  }

  // Collects the lines in fields_ through Paper, Option and Number, in the order of the calls, and
  // returns a copy. The member is cleared on entry, so one lister can serve record after record.
  std::vector<std::string> Fields(const Kppf::SpecialPageEntry& e) {
    fields_.clear();
    // Both covers share their fields and option maps; the back cover differs in the feature names
    // printed, such as SPTray8Inserter2nd in place of SPTray8Inserter.
    const bool back = e.type == Kppf::kSPRecordBackCover;
    switch (e.type) {
      case Kppf::kSPRecordFrontCover:
      case Kppf::kSPRecordBackCover:
        Option("CoverOptions", CSP_ListViewDisplayInfo::kCoverOptionsMap, e.coverOptions);
        Paper(e, back);
        Option(back ? "BackCoverPrintingOptions" : "CoverPrintingOptions", CSP_ListViewDisplayInfo::kPrintingOptionsMap,
               e.printingOptions);
        Option(back ? "SPTray8Inserter2nd" : "SPTray8Inserter", CSP_ListViewDisplayInfo::kTrayMap, e.tray);
        Option("Units", CSP_ListViewDisplayInfo::kUnitsMap, e.units);
        break;
      case Kppf::kSPRecordInsert:
        Option("InsertOptions", CSP_ListViewDisplayInfo::kInsertOptionsMap, e.insertOptions);
        Paper(e, false);
        Option("SPTray8Inserter", CSP_ListViewDisplayInfo::kTrayMap, e.tray);
        Option("Units", CSP_ListViewDisplayInfo::kUnitsMap, e.units);
        Number("quantity", e.quantity);
        Number("page", e.page, e.page == 0 ? " (before the first page)" : "");
        break;
      // A type that is neither a cover nor an insert is listed with the fields of an exception, in
      // step with the default of KindName. The terminator would land here too, which is why
      // ListRecords leaves the last entry out.
      default:
        Paper(e, false);
        Option("ExceptionDuplex", CSP_ListViewDisplayInfo::kExceptionDuplexMap, e.exceptionDuplex);
        Option("Units", CSP_ListViewDisplayInfo::kUnitsMap, e.units);
        Number("first page", e.firstPage);
        Number("last page", e.lastPage);
        break;
    }
    // The lengths count tenths of a millimetre, so 2970 stands for 297 mm.
    Number("custom length", e.customLength, " (0.1 mm)");
    Number("custom width", e.customWidth, " (0.1 mm)");
    return fields_;
  }

  static const char* KindName(uint8_t type) {
    switch (type) {
      case Kppf::kSPRecordFrontCover:
        return "front cover";
      case Kppf::kSPRecordBackCover:
        return "back cover";
      case Kppf::kSPRecordInsert:
        return "insert";
      default:
        return "exception";
    }
  }

  // The paper size is a 16-bit number with a lookup of its own, while colour and type are bytes
  // looked up in a map. For a back cover "2nd" is added to all three feature names, giving
  // SPPaperSize2nd and so on.
  void Paper(const Kppf::SpecialPageEntry& e, bool back) {
    const std::string twin = back ? "2nd" : "";
    const std::string size = model_.OptionOfValue16(e.paperSize);
    std::string field = "SPPaperSize" + twin;
    field.append(": ").append(std::to_string(e.paperSize)).append(" ").append(size.empty() ? "(no option)" : size);
    fields_.push_back(field);
    Option(("SPPaperColor" + twin).c_str(), CSP_ListViewDisplayInfo::kPaperColorMap, e.paperColor);
    Option(("SPPaperType" + twin).c_str(), CSP_ListViewDisplayInfo::kPaperTypeMap, e.paperType);
  }

  // The number is printed even when the model knows no option for it: a 7 without a match under
  // Units reads "Units: 7 (no option)". The lookup takes a byte, so callers should pass values of
  // 0 to 255.
  void Option(const char* feature, Map map, unsigned value) {
    const std::string name = model_.OptionOfValue8(map, static_cast<uint8_t>(value));
    std::string field = feature;
    field.append(": ").append(std::to_string(value)).append(" ").append(name.empty() ? "(no option)" : name);
    fields_.push_back(field);
  }

  void Number(const char* label, unsigned value, const char* note = "") {
    std::string field = label;
    field.append(": ").append(std::to_string(value)).append(note);
    fields_.push_back(field);
  }

  const CSP_ListViewDisplayInfo& model_;
  std::ostream& out_;
  std::vector<std::string> fields_;
};

// Tests the size before reading, so a file above the limit is not brought into memory. A folder or
// a missing file is turned down first, and in both cases `value` keeps what it held. An empty file
// succeeds with an empty value, which ListRecords reports as an empty list.
bool ReadValueFile(const std::filesystem::path& file, std::vector<BYTE>& value, std::ostream& err) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    err << "kphost: specialpages: cannot read " << file.string() << " (no such file)\n";
    return false;
  }
  const auto size = std::filesystem::file_size(file, ec);
  if (ec || size > kMaxSpecialPagesValueFile) {
    err << "kphost: specialpages: " << file.string() << " is larger than " << kMaxSpecialPagesValueFile
        << " bytes\n";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  value.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in.eof() && in.fail()) {
    err << "kphost: specialpages: cannot read " << file.string() << "\n";
    return false;
  }
  return true;
}

// Put together with append: GCC's overflow check misreads operator+ on
// std::to_string results here.
std::string RangeText(const sheetui::PageRange& r) {
  const bool openStart = r.first == sheetui::PageRange::kOpenStart;
  // A number too large for 32 bits alone reads as the largest page, not an open end.
  const bool openEnd = r.last == sheetui::PageRange::kOpenEnd && r.first != r.last;
  // The dash appears for a real range or an open end, and a single page stands alone: 3 to 3 gives
  // "3", 3 to 5 gives "3-5", an open start up to 5 gives "-5", 3 with an open end gives "3-", and
  // open on both sides gives "-".
  std::string text;
  if (!openStart) text.append(std::to_string(r.first));
  if (openStart || openEnd || r.first != r.last) text.append("-");
  if (!openEnd && (openStart || r.first != r.last)) text.append(std::to_string(r.last));
  return text;
}

}  // namespace

namespace {

// The records of the value `model` holds, listed by `lister`'s way.
void ListRecords(const CSP_ListViewDisplayInfo& model, const std::vector<BYTE>& value, std::ostream& out,
                 bool oneLine) {
  const Kppf::SpecialPageRecordList& records = model.Records();
  const char* indent = oneLine ? "  " : "";
  // The size is tested before the entries, so a value too short to hold a record is called an
  // empty list and not a malformed one.
  if (value.size() <= Kppf::kSPRecordsOffset) {
    out << indent << "records: none (4 bytes or fewer: an empty list)\n";
  } else if (records.entries.empty()) {
    out << indent
        << "records: malformed (a type above 4, a record cut off by the size or shorter than its fields, or no "
           "terminator within the value)\n";
  } else {
    RecordLister lister(model, out);
    // The last entry marks the end of the list and supplies the offset printed below, so the loop
    // stops one short: two records make three entries. Here entries is not empty, so back() is
    // valid.
    for (size_t i = 0; i + 1 < records.entries.size(); ++i) {
      if (oneLine)
        lister.EntryLine(i + 1, records.entries[i], indent);
      else
        lister.Entry(i + 1, records.entries[i]);
    }
    out << indent << "end at " << records.entries.back().offset << "\n";
  }
}

}  // namespace

int RunSpecialPagesShow(const SpecialPagesOptions& options, std::ostream& out, std::ostream& err) {
  std::vector<BYTE> fileValue;
  // The file is read before the HostSystem is built, so a bad file ends the command with 1 without
  // the model being opened.
  if (!options.value.empty() && !ReadValueFile(options.value, fileValue, err)) return 1;
  const auto show = [&](sheetui::CDataMgr& dataMgr) {
    std::vector<BYTE> value;
    if (!options.value.empty()) {
      // The move empties fileValue, so this lambda can show the file in its first call only.
      value = std::move(fileValue);
      out << "SpecialPagesSummary (" << options.value.string() << "): " << value.size() << " bytes\n";
    } else {
      // As the special-pages list reads it: into zeroed room for the whole
      // value; what cannot be read is that empty list.
      value.assign(Kppf::kSpecialPagesSummarySize, 0);
      // size goes in as the room available and comes back as the length of the value.
      DWORD size = static_cast<DWORD>(value.size());
      HRESULT hr = dataMgr.GetStoredOption("SpecialPagesSummary", value.data(), &size);
      // A larger size returned with E_OUTOFMEMORY is taken as the room the value needs, and the
      // read is tried once more with a buffer of that length. If it still fails, the zeroed buffer
      // is listed.
      if (hr == E_OUTOFMEMORY && size > value.size()) {
        value.assign(size, 0);
        hr = dataMgr.GetStoredOption("SpecialPagesSummary", value.data(), &size);
      }
      if (hr == S_OK) {
        value.resize(size);
        out << "SpecialPagesSummary (current): " << value.size() << " bytes\n";
      } else {
        out << "SpecialPagesSummary (current): not set, " << value.size() << " zero bytes\n";
      }
    }

    CSP_ListViewDisplayInfo model;
    // Both listings below depend on this call: ListRecords takes the raw records from the model,
    // and the loop after it takes the list elements made from the same bytes.
    model.ParseSummary(&dataMgr, value);
    ListRecords(model, value, out, false);
    size_t number = 0;
    for (const std::unique_ptr<sheetui::CSPElement>& element : model.Elements()) {
      out << "element " << ++number << ": pages " << Quoted(element->GetPagesText(&dataMgr)) << ", kind "
          << Quoted(element->GetKindText(&dataMgr)) << ", settings " << Quoted(element->GetSettingsText(&dataMgr))
          << "\n";
    }
    return 0;
  };
  // Lives in this frame until the call returns, because the call works through the pointer taken
  // from it.
  HostSystem system(options.root);
  return WithSampleDataMgr(system.get(), options.data, PRINTER_ACCESS_USE, "specialpages", err, show);
}

// ---- the list's steps

namespace {

// The words StepsCommand accepts as steps. Act needs a branch for each of them: it has no test for
// "move-down" but treats whatever is left over as that step, so a word added here alone would move
// elements down.
const char* const kSteps[] = {"add-covers", "add-inserts", "add-exceptions", "edit",     "delete",
                              "delete-all", "undo",        "move-up",        "move-down", "open-tab",
                              "leave-tab"};

// The special-page features whose options the Add dialogs offer, as the
// special-page constraint manager asks them.
const char* const kSPDialogFeatures[] = {"CoverOptions", "CoverPrintingOptions", "ExceptionDuplex", "SPPaperSize",
                                         "SPPaperType"};

// The position of a name is its operation code, so the order of the table must follow the codes
// the model records. Anything outside 0 to 8 reads "unknown".
const char* OperationName(int32_t code) {
  static const char* const kNames[] = {"none",     "add covers", "add inserts", "add exceptions", "edit",
                                       "delete",   "delete all", "undo",        "move"};
  return code >= 0 && code <= 8 ? kNames[code] : "unknown";
}

const char* ResultText(int32_t code) {
  switch (code) {
    case sheetui::kSPPlaced:
      return "placed";
    case sheetui::kSPPageLimit:
      return "refused: the page list goes beyond the largest page or makes more than 250 inserts";
    case sheetui::kSPTooManyExceptions:
      return "refused: more than 250 exceptions would result";
    case sheetui::kSPNothingSelected:
      return "refused: nothing is selected";
    case sheetui::kSPWrongSelection:
      return "refused: the selection is not of the kind this edit works on";
    case sheetui::kSPSelectedNotFound:
      return "refused: the selected element is not in the list";
    default:
      return "refused";
  }
}

// The special-pages tab around the list model of key 0: its commands, the
// list view's selection and the write of the value after a change.
class SpecialPagesTab {
 public:
  SpecialPagesTab(sheetui::CDataMgr& dataMgr, std::ostream& out, std::ostream& err)
      : dataMgr_(dataMgr), out_(out), err_(err) {
    const int32_t key = 0;
    // This class uses the registry's model without deleting it; the destructor only resets it.
    // Since the key is fixed, two tabs alive at once would ask for the same key.
    model_ = sheetui::GetSPDisplayInfo(sheetui::GetSPDisplayInfoRegistry(), &key);
  }
  // The list view is destroyed: it resets the model.
  ~SpecialPagesTab() { model_->Reset(); }
  // A copy would hold the same model_, and its destructor would reset the list while the first tab
  // is still working on it.
  SpecialPagesTab(const SpecialPagesTab&) = delete;
  SpecialPagesTab& operator=(const SpecialPagesTab&) = delete;

  // The tab activated.
  void Load(const std::string& what) {
    // The list is filled from the value the data manager holds, so a value given on the command
    // line must be stored there before this call.
    model_->LoadSummary(&dataMgr_);
    out_ << what << "\n";
    Show();
  }

  // One step; false (the reason on `err`) when its --select or --set
  // cannot be applied.
  bool Run(size_t number, const SpecialPagesStep& step) {
    // Applies the selection, then the settings, then the command, since Act works on the state the
    // first two leave behind. A command that is refused or not offered still returns true: its
    // result is printed and the following step runs. Settings made before a refused one stay in
    // place.
    out_ << "step " << number << ": " << step.name;
    if (step.select) {
      out_ << " --select ";
      if (step.rows.empty()) out_ << "none";
      for (size_t i = 0; i < step.rows.size(); ++i) out_ << (i ? "," : "") << step.rows[i];
    }
    for (const auto& [feature, value] : step.settings) out_ << " --set " << feature << "=" << value;
    out_ << "\n";
    // Without --select the selection left by the step before stays as it is, whereas "--select
    // none" arrives as an empty list of rows and deselects everything.
    if (step.select && !Select(step.rows)) return false;
    for (const auto& [feature, value] : step.settings) {
      if (dataMgr_.SetCurrentOption(feature, value) != S_OK) {
        err_ << "kphost: specialpages: step " << number << ": the model refuses " << feature << "=" << value
             << "\n";
        return false;
      }
    }
    out_ << "result: " << Act(step.name) << "\n";
    Show();
    return true;
  }

 private:
  bool Select(const std::vector<size_t>& rows) {
    // All rows are checked before any element is touched, so a row beyond the end of the list
    // leaves the old selection whole.
    for (size_t row : rows) {
      if (row > model_->Elements().size()) {
        err_ << "kphost: specialpages: --select " << row << ": the list has " << model_->Elements().size()
             << (model_->Elements().size() == 1 ? " element" : " elements") << "\n";
        return false;
      }
    }
    size_t i = 0;
    for (const std::unique_ptr<sheetui::CSPElement>& e : model_->Elements()) {
      // Rows count from 1, hence the increment before the comparison. Every element gets a state,
      // so those not named are deselected, and a row named twice has no further effect.
      ++i;
      const bool selected = std::find(rows.begin(), rows.end(), i) != rows.end();
      e->SetSelectionState(selected ? sheetui::kSPSelected : sheetui::kSPNotSelected);
    }
    // Has to follow the loop, which would otherwise overwrite the states of elements it had not
    // reached yet.
    model_->LinkCoverSelection();
    return true;
  }

  // What the step's command does; its result as text.
  std::string Act(const std::string& name) {
    using namespace sheetui;
    if (name == "add-covers") return Dialog(kSPDialogAddCovers, kSPOperationAddCovers, true);
    if (name == "add-inserts") {
      // In this function a Can... test stands before the command it guards, so a command that is
      // not offered neither changes the list nor writes the value.
      if (!model_->CanAddInserts()) return "not offered (the list holds 250 inserts)";
      return Dialog(kSPDialogAddInserts, kSPOperationAddInserts, false);
    }
    if (name == "add-exceptions") {
      if (!model_->CanAddExceptions()) return "not offered (the list holds 250 exceptions)";
      return Dialog(kSPDialogAddExceptions, kSPOperationAddExceptions, false);
    }
    if (name == "edit") {
      if (!model_->CanEdit()) return "not offered (nothing selected, or elements of several kinds)";
      return Dialog(kSPDialogEdit, kSPOperationEdit, true);
    }
    if (name == "delete") {
      if (!model_->CanDelete()) return "not offered (nothing selected)";
      return Changed(model_->DeleteSelectedCommand(&dataMgr_), kSPOperationDelete);
    }
    if (name == "delete-all") {
      if (!model_->CanDeleteAll()) return "not offered (the list is empty)";
      return Changed(model_->DeleteAllCommand(&dataMgr_), kSPOperationDeleteAll);
    }
    if (name == "undo") {
      if (!model_->CanUndo(&dataMgr_)) return "not offered (nothing to undo)";
      // An undo is itself written back and recorded as the last operation, just like the change it
      // takes back.
      return Changed(model_->Undo(&dataMgr_), kSPOperationUndo);
    }
    if (name == "open-tab") {
      // The tab activated: the constraint manager refreshed, the list
      // reloaded from the value.
      CSPConstraintMgr::GetInstance()->Refresh(&dataMgr_);
      model_->LoadSummary(&dataMgr_);
      return "the special-page constraints refreshed, the list reloaded";
    }
    if (name == "leave-tab") {
      CSPConstraintChecker checker(&dataMgr_);
      // Must run before Conflicts, which reads the flags and option states from the data manager
      // as the check leaves them. The list is neither changed nor written by this step's own code.
      checker.EvaluateRules();
      return "the special pages checked\n" + Conflicts();
    }
    if (name == "move-up") {
      if (!model_->CanMoveUp(&dataMgr_)) return "not offered (only inserts at one page move among themselves)";
      return Changed(model_->MoveUp(), kSPOperationMove);
    }
    // Reached for "move-down", the one word of kSteps without a test above; StepsCommand lets no
    // other words through.
    if (!model_->CanMoveDown(&dataMgr_)) return "not offered (only inserts at one page move among themselves)";
    return Changed(model_->MoveDown(), kSPOperationMove);
  }

  // An Add dialog ended with OK in `context`: the edit of the selection
  // opens the dialog of its kind. On 0 the value is written, and the
  // operation recorded (for covers and edits only when the list changed);
  // any other code keeps the dialog open, which the user then cancels.
  std::string Dialog(int32_t context, int32_t operation, bool onlyWhenChanged) {
    using namespace sheetui;
    // The context is set around the model call and put back to none afterwards whatever the code,
    // so later steps do not run as if a dialog were still open.
    model_->SetDialogContext(&context);
    int32_t code = kSPPlaced;
    int32_t count = 0;
    // For an Add dialog the context alone picks the call below. For an edit the kind of the
    // selection picks it: covers go through AddCovers, the same call that adds them, inserts
    // through EditInserts, and any other kind through EditExceptions.
    const int32_t kind = context == kSPDialogEdit ? model_->GetSelectionKind(count) : 0;
    if (context == kSPDialogAddCovers || kind == kSPKindFrontCover || kind == kSPKindBackCover)
      code = model_->AddCovers(&dataMgr_);
    else if (context == kSPDialogAddInserts)
      code = model_->AddInserts(&dataMgr_);
    else if (context == kSPDialogAddExceptions)
      code = model_->AddExceptions(&dataMgr_);
    else if (kind == kSPKindInsert)
      code = model_->EditInserts(&dataMgr_);
    else
      code = model_->EditExceptions(&dataMgr_);
    const int32_t none = kSPDialogNone;
    model_->SetDialogContext(&none);
    std::string result = std::to_string(code) + " (" + ResultText(code) + ")";
    if (code == kSPPlaced) {
      result += Write();
      // Show cleared the list-changed flag at the end of the step before, so the flag tells of
      // what happened since then. Adding covers without any effect thus leaves the last operation
      // as it was.
      if (!onlyWhenChanged || model_->IsListChanged()) model_->SetLastOperation(&operation);
    }
    return result;
  }

  // Serves the commands that open no dialog. When the command reports no change, the value is not
  // written and the last operation keeps its old code.
  std::string Changed(bool changed, int32_t operation) {
    if (!changed) return "nothing changed";
    const std::string refused = Write();
    model_->SetLastOperation(&operation);
    return "changed" + refused;
  }

  // The tab's callers after every change: the value built and written.
  // Empty, or a note that the model refuses the value.
  std::string Write() {
    DWORD size = 0;
    // Sets size as well as returning the bytes, so it must come before the write. The bytes are
    // passed on at once and are not freed here.
    const BYTE* data = model_->BuildSummary(size);
    if (dataMgr_.SetStoredOption("SpecialPagesSummary", data, size) == S_OK) return {};
    return "; the model refuses the value built for SpecialPagesSummary";
  }

  // After the check: the conflict flags that read "True", then the
  // options of the Add dialogs' features that the rules now dim out or
  // hide; two lines, the last without its line end.
  std::string Conflicts() {
    std::string flags;
    for (const char* flag : sheetui::SPConstraintFlags()) {
      std::string value;
      // A flag that cannot be read is left out just like one that reads something other than
      // "True".
      if (dataMgr_.GetCurrentOption(flag, value) == S_OK && value == "True")
        flags += (flags.empty() ? "" : ", ") + std::string(flag);
    }
    std::string text = "conflict flags: " + (flags.empty() ? std::string("none reads True") : flags) + "\n";
    std::string options;
    for (const char* feature : kSPDialogFeatures) {
      // Made anew for each feature, so the states of one feature cannot show up under the name of
      // the next.
      Kppf::CCstOptionsInfo info;
      dataMgr_.GetConstrainedOptions(nullptr, 0, feature, info);
      for (const Kppf::CstOptionState& entry : info.GetList()) {
        // Options in any other state are passed over. An entry kept here reads as feature, dot,
        // option, then "hidden" or "dimmed".
        if (entry.state != Kppf::kCstDimOut && entry.state != Kppf::kCstHide) continue;
        options += (options.empty() ? "" : ", ") + std::string(feature) + "." + entry.option +
                   (entry.state == Kppf::kCstHide ? " hidden" : " dimmed");
      }
    }
    return text + "dimmed or hidden: " + (options.empty() ? std::string("nothing") : options);
  }

  // The list as the list view shows it (it then clears the list-changed
  // flag), the codes and the value.
  void Show() {
    const size_t count = model_->Elements().size();
    out_ << "list: ";
    if (count == 0)
      out_ << "empty\n";
    else
      out_ << count << (count == 1 ? " element\n" : " elements\n");
    size_t row = 0;
    for (const std::unique_ptr<sheetui::CSPElement>& e : model_->Elements()) {
      // The row printed is the number --select takes in the next step, counted from 1 in list
      // order. An insertion or a move can give an element another number, so a script must go by
      // the latest listing.
      out_ << "  " << ++row << ": pages " << Quoted(e->GetPagesText(&dataMgr_)) << ", kind "
           << Quoted(e->GetKindText(&dataMgr_)) << ", settings " << Quoted(e->GetSettingsText(&dataMgr_)) << ", "
           << (e->GetSelectionState() == sheetui::kSPSelected ? "selected" : "not selected")
           << (sheetui::CSPConstraintMgr::GetInstance()->IsElementDisabled(e.get()) ? ", uses a disabled option" : "")
           << "\n";
    }
    // Without this the next step's IsListChanged could still report a change made by this one, and
    // Dialog would record an operation that did nothing.
    model_->SetListChanged(false);
    const int32_t last = model_->GetLastOperation();
    out_ << "last operation: " << last << " (" << OperationName(last) << ")\n";
    out_ << "undo: " << (model_->CanUndo(&dataMgr_) ? "possible" : "not possible") << "\n";
    // The value as the setting holds it now.
    std::vector<BYTE> value(Kppf::kSpecialPagesSummarySize, 0);
    DWORD size = static_cast<DWORD>(value.size());
    // The value is read back from the data manager and not taken from the model, so the listing
    // shows what was really stored, even after a write that was refused.
    if (dataMgr_.GetStoredOption("SpecialPagesSummary", value.data(), &size) != S_OK || size > value.size()) {
      out_ << "value: not set\n";
      return;
    }
    value.resize(size);
    out_ << "value: " << value.size() << " bytes\n";
    // A second model parses the stored bytes, because parsing them into model_ would disturb the
    // list, with its selection, that the next step goes on from.
    CSP_ListViewDisplayInfo reader;
    reader.ParseSummary(&dataMgr_, value);
    ListRecords(reader, value, out_, true);
  }

  sheetui::CDataMgr& dataMgr_;
  std::ostream& out_;
  std::ostream& err_;
  CSP_ListViewDisplayInfo* model_ = nullptr;
};

}  // namespace

bool IsSpecialPagesStep(const std::string& word) {
  for (const char* step : kSteps)
    if (word == step) return true;
  return false;
}

int RunSpecialPagesSteps(const SpecialPagesStepsOptions& options, std::ostream& out, std::ostream& err) {
  std::vector<BYTE> fileValue;
  if (!options.value.empty() && !ReadValueFile(options.value, fileValue, err)) return 1;
  const auto run = [&](sheetui::CDataMgr& dataMgr) {
    std::string start = "start: SpecialPagesSummary of the printer";
    if (!options.value.empty()) {
      // Stored before the tab is made, because Load fills the list from the data manager. Without
      // --value the run starts from what the printer already holds.
      if (dataMgr.SetStoredOption("SpecialPagesSummary", fileValue.data(), static_cast<DWORD>(fileValue.size())) !=
          S_OK) {
        err << "kphost: specialpages: the model refuses " << options.value.string()
            << " as the value of SpecialPagesSummary\n";
        return 1;
      }
      start = "start: SpecialPagesSummary from " + options.value.string();
    }
    // Destroyed when the lambda returns, so the model is reset while the data manager still
    // exists.
    SpecialPagesTab tab(dataMgr, out, err);
    tab.Load(start);
    // The first step that cannot be applied ends the run with 1. The steps before it have been
    // written already, and nothing here takes them back.
    for (size_t i = 0; i < options.steps.size(); ++i)
      if (!tab.Run(i + 1, options.steps[i])) return 1;
    return 0;
  };
  HostSystem system(options.root);
  return WithSampleDataMgr(system.get(), options.data, PRINTER_ACCESS_USE, "specialpages", err, run);
}

// Works on the text alone, so it needs neither --root nor --data. A text that gives no range
// prints "no pages" and still returns 0.
int RunSpecialPagesPages(const std::string& text, std::ostream& out) {
  std::vector<sheetui::PageRange> ranges;
  sheetui::ParsePageRanges(text, ranges);
  if (ranges.empty()) out << "no pages\n";
  for (const sheetui::PageRange& r : ranges) out << RangeText(r) << "\n";
  return 0;
}

namespace {

// --select's list: "none", or numbers from 1 separated by commas.
bool ParseRows(const std::string& text, std::vector<size_t>& rows) {
  rows.clear();
  if (text == "none") return true;
  size_t at = 0;
  // The loop also runs with at equal to the size, so that "3," yields an empty last number and is
  // refused, as is an empty text. For "3,1" the commas are found at 1 and, for want of another, at
  // the size 3; at goes 0, 2, 4 and the loop ends with rows 3 and 1.
  while (at <= text.size()) {
    const size_t comma = std::min(text.find(',', at), text.size());
    const std::string number = text.substr(at, comma - at);
    // Checking for digits first keeps out signs and blanks, which stoul would accept, and six
    // digits at most keep it from overflowing and throwing.
    if (number.empty() || number.size() > 6 || number.find_first_not_of("0123456789") != std::string::npos)
      return false;
    const size_t row = std::stoul(number);
    if (row == 0) return false;
    rows.push_back(row);
    at = comma + 1;
  }
  return true;
}

// The options every part but pages takes: --root, --data, --value.
struct PlaceOption {
  // Ties a flag to the option field it fills. The value text, such as DIR, is used in messages
  // only; target points into the caller's options, which must outlive this entry; given reveals a
  // flag used twice.
  const char* flag;
  const char* value;
  std::filesystem::path* target;
  bool given = false;
};

// Reads `args[i]` (one of `known`) and its value; an error text, or empty.
std::string TakePlaceOption(const std::vector<std::string>& args, size_t& i, PlaceOption& option,
                            const std::string& part) {
  if (option.given) return part + ": " + args[i] + " is given more than once";
  // A word starting with "--" is not taken as a value, so "--root --data D" is reported as --root
  // without its value and not read as a folder named --data. On success i ends on the value, and
  // the caller's loop goes on behind it.
  if (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1].rfind("--", 0) == 0)
    return part + ": " + args[i] + " needs a value (" + option.value + ")";
  option.given = true;
  *option.target = args[++i];
  return {};
}

// The error text when --root or --data is missing, or --data holds no
// sample; empty when all is well.
std::string CheckPlaces(const PlaceOption (&known)[3], const std::filesystem::path& data, const std::string& part) {
  std::string missing;
  // Both required flags are gathered before reporting, so one message can read "--root DIR and
  // --data DIR are missing". --value stays optional, and the " and " in the text decides between
  // "is" and "are".
  for (const PlaceOption& o : known)
    if (!o.given && std::string(o.flag) != "--value")
      missing += (missing.empty() ? "" : " and ") + std::string(o.flag) + " " + o.value;
  if (!missing.empty())
    return part + ": " + missing + (missing.find(" and ") == std::string::npos ? " is" : " are") + " missing";
  std::error_code ec;
  // With ec given, a path that cannot be examined counts as having no sample folder instead of
  // throwing.
  if (!std::filesystem::is_directory(data / "sample", ec))
    return part + ": --data " + data.string() + " holds no sample model (no folder 'sample' in it)";
  return {};
}

int StepsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  SpecialPagesStepsOptions options;
  PlaceOption known[] = {
      {"--root", "DIR", &options.root}, {"--data", "DIR", &options.data}, {"--value", "FILE", &options.value}};
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Opens a new step that the --set and --select behind it attach to: in "add-covers --set A=B
    // delete --select 1" the setting belongs to add-covers and the selection to delete.
    if (IsSpecialPagesStep(a)) {
      options.steps.push_back({a, false, {}, {}});
      continue;
    }
    PlaceOption* place = nullptr;
    for (PlaceOption& o : known)
      if (a == o.flag) place = &o;
    if (place) {
      const std::string error = TakePlaceOption(args, i, *place, "steps");
      if (!error.empty()) return Usage(err, error);
      continue;
    }
    if (a == "--set" || a == "--select") {
      if (i + 1 >= args.size()) return Usage(err, a + " needs a value");
      const std::string& value = args[++i];
      // Steps are filled through steps.back(), so there must be one already. The place options
      // --root, --data and --value belong to no step and may stand anywhere.
      if (options.steps.empty()) return Usage(err, a + " comes after the step it belongs to");
      SpecialPagesStep& step = options.steps.back();
      if (a == "--set") {
        std::string feature, option;
        if (!SplitSetting(value, feature, option))
          return Usage(err, step.name + ": --set takes FEATURE=VALUE, not '" + value + "'");
        step.settings.emplace_back(feature, option);
      } else {
        // --select may be given once per step, while --set may be repeated; Run applies the
        // settings in the order given here.
        if (step.select) return Usage(err, step.name + ": --select is given more than once");
        if (!ParseRows(value, step.rows))
          return Usage(err, step.name + ": --select takes row numbers from 1 separated by commas, or none, not '" +
                                value + "'");
        step.select = true;
      }
      continue;
    }
    if (!a.empty() && a[0] == '-') return Usage(err, "unknown option " + a);
    return Usage(err, "unknown step '" + a + "' (add-covers, add-inserts, add-exceptions, edit, delete, delete-all, "
                      "undo, move-up, move-down)");
  }
  if (options.steps.empty())
    return Usage(err, "show or pages is missing, or a list step (such as add-inserts)");
  // Checked after the whole command line is read, because --root and --data may come behind the
  // steps.
  const std::string error = CheckPlaces(known, options.data, "steps");
  if (!error.empty()) return Usage(err, error);
  return RunSpecialPagesSteps(options, out, err);
}

}  // namespace

int SpecialPagesCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Help is looked for in all the arguments before anything else, so it wins over errors elsewhere
  // on the line and returns 0.
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") {
      out << "usage: " << kSpecialPagesSynopsis << "\n" << kSpecialPagesDescription;
      return 0;
    }
  if (args.empty()) return Usage(err, "show or pages is missing, or a list step (such as add-inserts)");
  if (args[0] == "pages") {
    if (args.size() < 2) return Usage(err, "pages: TEXT is missing");
    if (args.size() > 2) return Usage(err, "pages: it takes one TEXT (quote a list with blanks), not " +
                                               std::to_string(args.size() - 1));
    return RunSpecialPagesPages(args[1], out);
  }
  // The steps' options may come before the first step.
  if (IsSpecialPagesStep(args[0]) || args[0] == "--root" || args[0] == "--data" || args[0] == "--value")
    return StepsCommand(args, out, err);
  if (args[0] != "show")
    return Usage(err, "unknown part '" + args[0] + "' (show, pages or a list step such as add-inserts)");
  SpecialPagesOptions options;
  PlaceOption known[] = {
      {"--root", "DIR", &options.root}, {"--data", "DIR", &options.data}, {"--value", "FILE", &options.value}};
  // Starts at 1 because args[0] is the word show. StepsCommand gets the whole list instead, as its
  // first word may already be a step or one of its options.
  for (size_t i = 1; i < args.size(); ++i) {
    PlaceOption* option = nullptr;
    for (PlaceOption& o : known)
      if (args[i] == o.flag) option = &o;
    if (!option && !args[i].empty() && args[i][0] == '-') return Usage(err, "show: unknown option " + args[i]);
    if (!option) return Usage(err, "show: unexpected argument '" + args[i] + "'");
    const std::string error = TakePlaceOption(args, i, *option, "show");
    if (!error.empty()) return Usage(err, error);
  }
  const std::string error = CheckPlaces(known, options.data, "show");
  if (!error.empty()) return Usage(err, error);
  return RunSpecialPagesShow(options, out, err);
}

}  // namespace kphost
