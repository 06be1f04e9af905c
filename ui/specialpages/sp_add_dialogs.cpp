/*
 * Three dialogs, for covers, inserts and exceptions, work on one special pages list that they
 * reach through JobSpecialPages. Opening fills the settings, from list elements or from the
 * dialog's defaults, before the base OnInitDialog runs. OK hands the data manager to the list,
 * which places the elements or refuses with a code; a placed change is then written out by
 * WriteSpecialPagesSummary. Cancel leaves the list alone. The helpers at the top are shared by the
 * three, and the trace functions report each outcome to the debugger.
 */
#include "ui/specialpages/sp_add_dialogs.h"

#include <vector>

#include "compat/debugapi.h"
#include "compat/dialog.h"
#include "framework/constraints/cst_handler.h"
#include "framework/constraints/cst_messages.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/system_ui_info.h"
#include "framework/platform/text_conv.h"
#include "ui/controls/special_pages_controls.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/msg_info.h"
#include "ui/dialogs/ui_command.h"
#include "ui/specialpages/sp_element.h"
#include "ui/specialpages/sp_list_view_display_info.h"

namespace sheetui {

namespace {

constexpr char kOn[] = "On";
constexpr char kOff[] = "Off";
constexpr char kTrue[] = "True";
constexpr char kFalse[] = "False";
// Each dialog sets its own flag to "True" while it opens and back to "False" on OK or Cancel;
// Flags reads all three for the trace.
constexpr char kCoversOpen[] = "IsOpenAddCoversDialog";
constexpr char kInsertsOpen[] = "IsOpenAddInsertsDialog";
constexpr char kExceptionsOpen[] = "IsOpenAddExceptionsDialog";
// "On" means that the selected elements differ in that attribute. A dialog that starts from its
// defaults has compared nothing, so it sets them to "Off".
constexpr const char* kPaperFlags[] = {"SPPaperSizeNoChange", "SPPaperColorNoChange", "SPPaperTypeNoChange"};

// The message 90 of a page list the list model cannot take.
constexpr UINT kPageLimitCaption = 4049;
constexpr UINT kPageLimitText = 4050;

// The solutions of the request written in their order; nothing when the
// engine finds none.
void ApplySolved(Kppf::IDataMgr* dataMgr, const std::string& feature, const std::string& option) {
  // Each solution names its own feature, so one request can write several settings. When the
  // engine finds none, the requested option is not written either.
  Kppf::CFinalSolutionsInfo solutions;
  if (!dataMgr->SolveWithLayoutRules(nullptr, 0, feature, option, solutions)) return;
  for (const Kppf::CstSolution& solution : solutions.GetSolutions())
    dataMgr->SetCurrentOption(solution.feature, solution.option);
}

// Read anew from the list at each call. Without a list the answer is kSPDialogNone, so no dialog
// takes itself to be editing.
int32_t DialogContext() {
  const CSP_ListViewDisplayInfo* list = JobSpecialPages();
  return list ? list->GetDialogContext() : kSPDialogNone;
}

void LoadTitle(Kppf::IDataMgr* dataMgr, unsigned number, std::u16string& title) {
  // Loaded into a local first, so the title stays as it was when the string cannot be loaded.
  std::u16string text;
  if (dataMgr->LoadString(number, text)) title = text;
}

// The first value of the feature's "DefaultOption"; false without one.
bool DefaultOf(Kppf::IDataMgr* dataMgr, const std::string& feature, std::string& value) {
  std::vector<std::string> values;
  if (FAILED(dataMgr->GetFeatureAttribute(feature, "DefaultOption", values)) || values.empty()) return false;
  value = values[0];
  return true;
}

// `value` replaced by the default of `feature` when `noChange`; kept when
// the feature has none.
void DefaultWhen(Kppf::IDataMgr* dataMgr, bool noChange, const std::string& feature, std::string& value) {
  // The result can be ignored because DefaultOf assigns `value` only when it succeeds.
  if (noChange) DefaultOf(dataMgr, feature, value);
}

std::string Current(Kppf::IDataMgr* dataMgr, const std::string& feature) {
  std::string value;
  if (FAILED(dataMgr->GetCurrentOption(feature, value))) value.clear();
  return value;
}

// The dialog's defaults (CUICmd_Default_SP).
void RunDefaults(Kppf::IDataMgr* dataMgr, Kppf::CSystemUIInfo* owner, const std::string& name) {
  CUICmd_Default_SP(dataMgr, owner ? owner->GetUIMode() : 0, 0, name).Execute();
}

void ShowPageLimit(Kppf::IDataMgr* dataMgr, HWND owner, const std::string& feature) {
  std::u16string dlls;
  if (!dataMgr->GetResourceDllName("String", dlls)) dlls.clear();
  Kppf::CCstMessage_90(dataMgr, dlls, owner, feature).ShowWith(kPageLimitCaption, kPageLimitText);
}

// What the selected inserts or exceptions share of their paper: the
// reference is the first; a later one that differs sets the flag of the
// attribute (the size of two custom sizes by their width and length, their
// units by the units flag).
struct PaperFlags {
  bool size = false;
  bool color = false;
  bool type = false;
  bool units = false;

  void Compare(const CSPElement& reference, const CSPElement& other) {
    // Flags are only ever set, never cleared, so one differing element is enough whatever follows
    // it. After the sizes are known to differ, the custom measures no longer matter and are
    // skipped.
    if (!size) {
      if (other.GetPaperSize() != reference.GetPaperSize()) {
        size = true;
      } else if (other.GetPaperSize() == kSPSpecifySize) {
        // The measures are compared as plain numbers. Units are looked at only when both agree, so
        // a different width sets `size`, while equal width and length in different units set only
        // `units`.
        if (other.GetCustomWidth() != reference.GetCustomWidth() ||
            other.GetCustomLength() != reference.GetCustomLength()) {
          size = true;
        } else if (other.GetUnits() != reference.GetUnits()) {
          units = true;
        }
      }
    }
    if (other.GetPaperColor() != reference.GetPaperColor()) color = true;
    if (other.GetPaperType() != reference.GetPaperType()) type = true;
  }
};

// The paper of the reference, each attribute whose flag is set replaced by
// its feature's default.
struct Paper {
  std::string size;
  std::string color;
  std::string type;

  Paper(Kppf::IDataMgr* dataMgr, const CSPElement& reference, const PaperFlags& flags)
      : size(reference.GetPaperSize()), color(reference.GetPaperColor()), type(reference.GetPaperType()) {
    DefaultWhen(dataMgr, flags.size, "SPPaperSize", size);
    DefaultWhen(dataMgr, flags.color, "SPPaperColor", color);
    DefaultWhen(dataMgr, flags.type, "SPPaperType", type);
  }
};

const char* OnOff(bool on) { return on ? kOn : kOff; }

// What the dialogs tell the debugger, one line each: "Special pages: "
// and `what`; for "list" the elements follow, one line each.
void Trace(const std::string& what) { OutputDebugStringW(Kppf::Utf8ToWide("Special pages: " + what + "\n").c_str()); }

// The three flags as the dialog left them.
std::string Flags(Kppf::IDataMgr* dataMgr) {
  std::string text;
  for (const char* flag : {kCoversOpen, kInsertsOpen, kExceptionsOpen}) {
    if (!text.empty()) text += ' ';
    text += std::string(flag) + "=" + Current(dataMgr, flag);
  }
  return text;
}

// The list as written: its elements with the texts the list shows, then
// the value's size.
void TraceList(Kppf::IDataMgr* dataMgr, CSP_ListViewDisplayInfo* list) {
  Trace("list: " + std::to_string(list->Elements().size()) + " elements");
  size_t row = 0;
  for (const std::unique_ptr<CSPElement>& e : list->Elements()) {
    Trace("  " + std::to_string(++row) + ": pages \"" + Kppf::WideToUtf8(e->GetPagesText(dataMgr)) + "\", kind \"" +
          Kppf::WideToUtf8(e->GetKindText(dataMgr)) + "\", settings \"" +
          Kppf::WideToUtf8(e->GetSettingsText(dataMgr)) + "\"");
  }
  std::vector<BYTE> value(8283);
  // `size` goes in as the capacity of the buffer; what it holds after the call is traced as the
  // length of the value.
  DWORD size = static_cast<DWORD>(value.size());
  if (SUCCEEDED(dataMgr->GetStoredOption("SpecialPagesSummary", value.data(), &size))) {
    Trace("SpecialPagesSummary: " + std::to_string(size) + " bytes");
  }
}

void TraceOpened(Kppf::IDataMgr* dataMgr, const std::string& name, const std::u16string& title) {
  Trace(name + " open: \"" + Kppf::WideToUtf8(title) + "\", " + Flags(dataMgr));
}

// The end of OK: placed (the list follows) or refused with `code`.
void TraceOk(Kppf::IDataMgr* dataMgr, const std::string& name, int32_t code, CSP_ListViewDisplayInfo* list) {
  if (code != kSPPlaced) {
    Trace(name + " OK refused: " + std::to_string(code) + ", the dialog stays open, " + Flags(dataMgr));
    return;
  }
  Trace(name + " OK: placed, " + Flags(dataMgr));
  TraceList(dataMgr, list);
}

void TraceCancel(Kppf::IDataMgr* dataMgr, const std::string& name) {
  Trace(name + " cancelled, the list kept, " + Flags(dataMgr));
}

}  // namespace

// ---------------------------------------------------------------- Add Covers

LRESULT CDlgAddCovers::OnInitDialog(CMsgInfo& message) {
  ApplyOption("DocProp", "OPEN");
  m_dataMgr->SetCurrentOption(kCoversOpen, kTrue);
  // Covers already in the list are shown again whether or not the dialog was opened for editing;
  // the defaults are for a list without covers.
  if (HasCovers()) {
    LoadFromCovers();
  } else {
    RunDefaults(m_dataMgr, m_owner, m_name);
    for (const char* flag : kPaperFlags) m_dataMgr->SetCurrentOption(flag, kOff);
  }
  if (IsEditingSelection()) SetTitleFromString(kSPTitleEditCovers);
  // Posted rather than sent, so the parent's refresh waits in the message queue and does not run
  // inside this handler.
  PostMessageW(GetParentInfo(), kMsgRefresh, 0, 0);
  const LRESULT result = CDspDlg::OnInitDialog(message);
  TraceOpened(m_dataMgr, m_name, m_title);
  return result;
}

LRESULT CDlgAddCovers::OnOK(CMsgInfo& message) {
  m_dataMgr->SetCurrentOption(kCoversOpen, kFalse);
  if (CSP_ListViewDisplayInfo* list = JobSpecialPages()) {
    const int32_t code = list->AddCovers(m_dataMgr);
    // The summary is written only after a placement, so a refusal leaves the stored setting as it
    // was.
    if (code == kSPPlaced) WriteSpecialPagesSummary(m_dataMgr, list);
    TraceOk(m_dataMgr, m_name, code, list);
  }
  PostMessageW(GetParentInfo(), kMsgRefresh, 0, 0);
  return CDspDlg::OnOK(message);
}

LRESULT CDlgAddCovers::OnCancel(CMsgInfo& message) {
  m_dataMgr->SetCurrentOption(kCoversOpen, kFalse);
  TraceCancel(m_dataMgr, m_name);
  return CDspDlg::OnCancel(message);
}

void CDlgAddCovers::ApplyOption(const std::string& feature, const std::string& option) {
  ApplySolved(m_dataMgr, feature, option);
}

// Options are strings, so numbers go to the engine as decimal text.
void CDlgAddCovers::ApplyOptionInt(const std::string& feature, int32_t value) {
  ApplyOption(feature, std::to_string(value));
}

bool CDlgAddCovers::IsEditingSelection() { return DialogContext() == kSPDialogEdit; }

bool CDlgAddCovers::HasCovers() {
  const CSP_ListViewDisplayInfo* list = JobSpecialPages();
  // The test for an empty list has to come first, since front() and back() are undefined on an
  // empty vector. Only the two ends are examined: this relies on a front cover being the first
  // element and a back cover the last.
  if (!list || list->Elements().empty()) return false;
  return list->Elements().front()->GetKind() == kSPKindFrontCover ||
         list->Elements().back()->GetKind() == kSPKindBackCover;
}

void CDlgAddCovers::LoadFromCovers() {
  CSP_ListViewDisplayInfo* list = JobSpecialPages();
  // OnInitDialog calls this only when HasCovers is true. The code below depends on that, because a
  // first element that is not a front cover is taken to mean that the last one is a back cover.
  if (!list || list->Elements().empty()) return;
  const CSPElement& first = *list->Elements().front();
  const CSPElement& last = *list->Elements().back();
  const auto loadFront = [this](const CSPElement& cover) {
    ApplyOption("SPPaperSize", cover.GetPaperSize());
    ApplyOption("SPPaperColor", cover.GetPaperColor());
    ApplyOption("SPPaperType", cover.GetPaperType());
    ApplyOption("SPTray8Inserter", cover.GetTray8Inserter());
    ApplyOption("CoverPrintingOptions", cover.GetPrintingOptions());
    ApplyOption("Units", cover.GetUnits());
    ApplyOptionInt("SPCustomPageWidth", cover.GetCustomWidth());
    ApplyOptionInt("SPCustomPageLength", cover.GetCustomLength());
  };
  // The back cover has its own set of settings, marked "2nd", with its printing options in
  // "BackCoverPrintingOptions", so loading it does not overwrite what loadFront requested for the
  // front.
  const auto loadBack = [this](const CSPElement& cover) {
    ApplyOption("SPPaperSize2nd", cover.GetPaperSize());
    ApplyOption("SPPaperColor2nd", cover.GetPaperColor());
    ApplyOption("SPPaperType2nd", cover.GetPaperType());
    ApplyOption("SPTray8Inserter2nd", cover.GetTray8Inserter());
    ApplyOption("BackCoverPrintingOptions", cover.GetPrintingOptions());
    ApplyOptionInt("SPCustomPageWidth2nd", cover.GetCustomWidth());
    ApplyOptionInt("SPCustomPageLength2nd", cover.GetCustomLength());
  };
  // A list with a single cover has the same element as first and last. A lone front cover fails
  // the test for a back cover and gives "FrontOnly"; a lone back cover gives "BackOnly". With both
  // present, the front cover's own cover options tell "Both" from "BothDifferent".
  const bool front = first.GetKind() == kSPKindFrontCover;
  if (front && last.GetKind() == kSPKindBackCover) {
    if (first.GetCoverOptions() == "BothDifferent") ApplyOption("CoverOptions", "BothDifferent");
    if (first.GetCoverOptions() == "Both") ApplyOption("CoverOptions", "Both");
    loadFront(first);
    loadBack(last);
  } else if (!front) {
    ApplyOption("CoverOptions", "BackOnly");
    loadBack(last);
  } else {
    ApplyOption("CoverOptions", "FrontOnly");
    loadFront(first);
  }
}

void CDlgAddCovers::SetTitleFromString(unsigned number) { LoadTitle(m_dataMgr, number, m_title); }

// ---------------------------------------------------------------- Add Inserts

LRESULT CDlgAddInserts::OnInitDialog(CMsgInfo& message) {
  ApplyOption("DocProp", "OPEN");
  m_dataMgr->SetCurrentOption(kInsertsOpen, kTrue);
  // The selection supplies values and flags together, while the other branch runs the defaults and
  // then clears the flags, so either way the paper flags match the values they go with.
  if (StartsFromSelection()) {
    LoadFromSelection();
  } else {
    RunDefaults(m_dataMgr, m_owner, m_name);
    for (const char* flag : kPaperFlags) m_dataMgr->SetCurrentOption(flag, kOff);
  }
  // Set before the trace below, which reports the title the dialog really has.
  if (IsEditingSelection()) SetTitleFromString(kSPTitleEditInserts);
  const LRESULT result = CDspDlg::OnInitDialog(message);
  TraceOpened(m_dataMgr, m_name, m_title);
  return result;
}

LRESULT CDlgAddInserts::OnOK(CMsgInfo&) {
  // A refused close returns before anything is changed: the open flag stays "True" and the list is
  // not touched.
  if (!CanClose()) return 0;
  m_dataMgr->SetCurrentOption(kInsertsOpen, kFalse);
  CSP_ListViewDisplayInfo* list = JobSpecialPages();
  if (!list) return 0;
  // The dialog context picks the operation: editing changes the selected inserts, otherwise new
  // ones are added. Both answer with the same kind of code, so the steps after it are shared.
  const int32_t code = IsEditingSelection() ? list->EditInserts(m_dataMgr) : list->AddInserts(m_dataMgr);
  if (code == kSPPlaced) WriteSpecialPagesSummary(m_dataMgr, list);
  TraceOk(m_dataMgr, m_name, code, list);
  // Only a placement ends the dialog. Every other code returns 0 without EndDialog, and
  // kSPPageLimit also brings up a message.
  if (code == kSPPlaced) {
    PostMessageW(GetParentInfo(), kMsgRefresh, 0, 0);
    return EndDialog(m_window, IDOK);
  }
  if (code == kSPPageLimit) ShowPageLimit(m_dataMgr, m_window, "InsertPages");
  return 0;
}

LRESULT CDlgAddInserts::OnCancel(CMsgInfo& message) {
  m_dataMgr->SetCurrentOption(kInsertsOpen, kFalse);
  TraceCancel(m_dataMgr, m_name);
  return CDspDlg::OnCancel(message);
}

void CDlgAddInserts::ApplyOption(const std::string& feature, const std::string& option) {
  ApplySolved(m_dataMgr, feature, option);
}

void CDlgAddInserts::ApplyOptionInt(const std::string& feature, int32_t value) {
  ApplyOption(feature, std::to_string(value));
}

bool CDlgAddInserts::IsEditingSelection() { return DialogContext() == kSPDialogEdit; }

bool CDlgAddInserts::StartsFromSelection() {
  const CSP_ListViewDisplayInfo* list = JobSpecialPages();
  if (!list) return false;
  // Editing starts from the selection however many elements it has. When adding, only a single
  // selected insert serves as a pattern; with two selected the dialog starts from its defaults.
  if (list->GetDialogContext() == kSPDialogEdit) return true;
  int32_t count = 0;
  // GetSelectionKind fills `count`, and && guarantees that it has run before `count` is read.
  return list->GetSelectionKind(count) == kSPKindInsert && count == 1;
}

void CDlgAddInserts::LoadFromSelection() {
  CSP_ListViewDisplayInfo* list = JobSpecialPages();
  if (!list) return;
  // The first selected element is the reference that later ones are compared with. It points into
  // an element owned by the list, so it is valid only while the list keeps that element.
  const CSPElement* reference = nullptr;
  PaperFlags flags;
  std::string pages;
  bool commonQuantity = true;
  size_t selected = 0;
  size_t fromInserter = 0;
  for (const std::unique_ptr<CSPElement>& element : list->Elements()) {
    if (element->GetSelectionState() != kSPSelected) continue;
    ++selected;
    if (!reference) {
      // When the first selected element is not an insert, nothing is loaded; one of another kind
      // further on is merely skipped.
      if (element->GetKind() != kSPKindInsert) return;
      reference = element.get();
    } else {
      if (element->GetKind() != kSPKindInsert) continue;
      flags.Compare(*reference, *element);
      if (element->GetInsertQuantity() != reference->GetInsertQuantity()) commonQuantity = false;
    }
    // A page below 1 adds nothing to the text. Inserts at pages 3 and 7 give "3, 7" and later
    // "After"; a single insert at page 0 leaves the text empty, which gives "Before".
    if (element->GetInsertPage() >= 1) {
      if (!pages.empty()) pages += ", ";
      pages += std::to_string(element->GetInsertPage());
    }
    if (element->GetTray8Inserter() == kOn) ++fromInserter;
  }
  if (!reference) return;
  const Paper paper(m_dataMgr, *reference, flags);
  ApplyOption("SPPaperSize", paper.size);
  ApplyOption("SPPaperColor", paper.color);
  ApplyOption("SPPaperType", paper.type);
  ApplyOption("SPPaperSizeNoChange", OnOff(flags.size));
  ApplyOption("SPPaperColorNoChange", OnOff(flags.color));
  ApplyOption("SPPaperTypeNoChange", OnOff(flags.type));
  // "On" needs every selected element to be an insert with the setting "On": two of two give "On",
  // one of two "Off".
  ApplyOption("SPTray8Inserter", OnOff(fromInserter == selected));
  // Quantities 2 and 2 load 2; quantities 2 and 5 load the feature's default, and without a
  // default the setting is left alone.
  if (commonQuantity) {
    ApplyOptionInt("InsertQuantity", reference->GetInsertQuantity());
  } else if (std::string quantity; DefaultOf(m_dataMgr, "InsertQuantity", quantity)) {
    ApplyOptionInt("InsertQuantity", ParseDecimal(quantity));
  }
  ApplyOption("InsertOptions", pages.empty() ? "Before" : "After");
  // When only the units differ there is no common value to show, so "Inches" is used instead of
  // the reference's units.
  ApplyOption("Units", flags.units ? "Inches" : reference->GetUnits());
  ApplyOption("InsertPages", pages);
  // Width and length come from the reference even when the sizes differ, since PaperFlags replaces
  // only size, color and type.
  ApplyOptionInt("SPCustomPageWidth", reference->GetCustomWidth());
  ApplyOptionInt("SPCustomPageLength", reference->GetCustomLength());
}

void CDlgAddInserts::SetTitleFromString(unsigned number) { LoadTitle(m_dataMgr, number, m_title); }

// ---------------------------------------------------------------- Add Exceptions

LRESULT CDlgAddExceptions::OnInitDialog(CMsgInfo& message) {
  ApplyOption("DocProp", "OPEN");
  m_dataMgr->SetCurrentOption(kExceptionsOpen, kTrue);
  if (StartsFromSelection()) {
    LoadFromSelection();
  } else {
    RunDefaults(m_dataMgr, m_owner, m_name);
    for (const char* flag : kPaperFlags) m_dataMgr->SetCurrentOption(flag, kOff);
    // Exceptions have a fourth flag, for duplex, which is not in kPaperFlags and so is cleared
    // separately.
    m_dataMgr->SetCurrentOption("ExceptionDuplexNoChange", kOff);
  }
  if (IsEditingSelection()) SetTitleFromString(kSPTitleEditExceptions);
  const LRESULT result = CDspDlg::OnInitDialog(message);
  TraceOpened(m_dataMgr, m_name, m_title);
  return result;
}

LRESULT CDlgAddExceptions::OnOK(CMsgInfo&) {
  if (!CanClose()) return 0;
  m_dataMgr->SetCurrentOption(kExceptionsOpen, kFalse);
  CSP_ListViewDisplayInfo* list = JobSpecialPages();
  if (!list) return 0;
  // As with inserts, the context chooses between changing the selected exceptions and adding new
  // ones, and the code alone decides whether the summary is written and the dialog ends.
  const int32_t code = IsEditingSelection() ? list->EditExceptions(m_dataMgr) : list->AddExceptions(m_dataMgr);
  if (code == kSPPlaced) WriteSpecialPagesSummary(m_dataMgr, list);
  TraceOk(m_dataMgr, m_name, code, list);
  if (code == kSPPlaced) {
    PostMessageW(GetParentInfo(), kMsgRefresh, 0, 0);
    return EndDialog(m_window, IDOK);
  }
  // Too many exceptions are reported with the same caption and text as the page limit of inserts,
  // only for the feature "ExceptionPages".
  if (code == kSPTooManyExceptions) ShowPageLimit(m_dataMgr, m_window, "ExceptionPages");
  return 0;
}

LRESULT CDlgAddExceptions::OnCancel(CMsgInfo& message) {
  m_dataMgr->SetCurrentOption(kExceptionsOpen, kFalse);
  TraceCancel(m_dataMgr, m_name);
  return CDspDlg::OnCancel(message);
}

void CDlgAddExceptions::ApplyOption(const std::string& feature, const std::string& option) {
  ApplySolved(m_dataMgr, feature, option);
}

void CDlgAddExceptions::ApplyOptionInt(const std::string& feature, int32_t value) {
  ApplyOption(feature, std::to_string(value));
}

bool CDlgAddExceptions::IsEditingSelection() { return DialogContext() == kSPDialogEdit; }

bool CDlgAddExceptions::StartsFromSelection() {
  const CSP_ListViewDisplayInfo* list = JobSpecialPages();
  if (!list) return false;
  // The same rule as for inserts: editing takes the whole selection, adding takes a pattern only
  // from exactly one selected exception.
  if (list->GetDialogContext() == kSPDialogEdit) return true;
  int32_t count = 0;
  return list->GetSelectionKind(count) == kSPKindException && count == 1;
}

void CDlgAddExceptions::LoadFromSelection() {
  CSP_ListViewDisplayInfo* list = JobSpecialPages();
  if (!list) return;
  const CSPElement* reference = nullptr;
  PaperFlags flags;
  bool duplexFlag = false;
  std::string pages;
  for (const std::unique_ptr<CSPElement>& element : list->Elements()) {
    if (element->GetSelectionState() != kSPSelected) continue;
    if (!reference) {
      if (element->GetKind() != kSPKindException) return;
      reference = element.get();
      // The list supplies the pages as text, one piece per exception, and later ones are joined
      // with a comma: "2-4" and "9" give "2-4, 9", which the page list syntax reads as two items.
      pages = list->GetExceptionPagesText(element.get());
      continue;
    }
    if (element->GetKind() != kSPKindException) continue;
    pages += ", " + list->GetExceptionPagesText(element.get());
    flags.Compare(*reference, *element);
    if (element->GetExceptionDuplex() != reference->GetExceptionDuplex()) duplexFlag = true;
  }
  if (!reference) return;
  const Paper paper(m_dataMgr, *reference, flags);
  std::string duplex = reference->GetExceptionDuplex();
  // Duplex is handled like the paper attributes: a value that differs within the selection is
  // replaced by the default, and its flag is requested as "On" below.
  DefaultWhen(m_dataMgr, duplexFlag, "ExceptionDuplex", duplex);
  ApplyOption("SPPaperSize", paper.size);
  ApplyOption("SPPaperColor", paper.color);
  ApplyOption("SPPaperType", paper.type);
  ApplyOption("ExceptionDuplex", duplex);
  ApplyOption("SPPaperSizeNoChange", OnOff(flags.size));
  ApplyOption("SPPaperColorNoChange", OnOff(flags.color));
  ApplyOption("SPPaperTypeNoChange", OnOff(flags.type));
  ApplyOption("ExceptionDuplexNoChange", OnOff(duplexFlag));
  ApplyOption("Units", flags.units ? "Inches" : reference->GetUnits());
  if (DialogContext() == kSPDialogAddExceptions) {
    // Adding, with the selected exception only as a pattern: its pages are
    // not the new ones.
    std::string defaultPages;
    // The request is made only when the setting does not already hold the default; a feature
    // without a default keeps its current pages.
    if (DefaultOf(m_dataMgr, "ExceptionPages", defaultPages) && Current(m_dataMgr, "ExceptionPages") != defaultPages)
      ApplyOption("ExceptionPages", defaultPages);
  } else {
    ApplyOption("ExceptionPages", pages);
  }
  ApplyOptionInt("SPCustomPageWidth", reference->GetCustomWidth());
  ApplyOptionInt("SPCustomPageLength", reference->GetCustomLength());
}

void CDlgAddExceptions::SetTitleFromString(unsigned number) { LoadTitle(m_dataMgr, number, m_title); }

}  // namespace sheetui
