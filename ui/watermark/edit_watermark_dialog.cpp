/*
 * Runs the watermark editor on the data manager's current options, which hold the values being
 * edited. The constructor records the name at opening and sets the open marker, OnInitDialog fills
 * in defaults for a new watermark, and OnOK checks the name and bitmap, resets what the chosen
 * kind does not use and stores the result in the list. A refused OK returns 0 and leaves the
 * dialog open. The destructor clears the marker however the dialog ended.
 */
#include "ui/watermark/edit_watermark_dialog.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "compat/debugapi.h"
#include "compat/dialog.h"
#include "compat/print_core.h"
#include "framework/constraints/cst_messages.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/text_conv.h"
#include "ui/tabs/job_type_inputs.h"
#include "ui/watermark/water_mark_list.h"
#include "ui/watermark/watermark_preview.h"
#include "ui/watermark/watermark_selection.h"

namespace sheetui {
namespace {

constexpr char kOpenMarker[] = "IsOpenWatermarkDialog";
constexpr char kIsNew[] = "IsNewWatermark";
constexpr char kName[] = "wmName";
constexpr char kOldName[] = "wmOldName";
constexpr char kType[] = "wmType";
constexpr char kText[] = "wmText";
constexpr char kBitmap[] = "wmBitmap";
constexpr char kFont[] = "wmLogfont";
// The feature whose display name the messages show and whose constraint
// rules run on OK.
constexpr char kWatermark[] = "Watermark";

constexpr UINT kDefaultName = 21089;
constexpr UINT kDefaultText = 21091;

std::u16string ReadW(Kppf::IDataMgr* dataMgr, const char* feature) {
  std::u16string value;
  // A failed read counts as empty, whatever the call left in the string.
  if (FAILED(dataMgr->GetCurrentOptionW(feature, value))) value.clear();
  return value;
}

// The font's "DefaultOption" as the description gives it: bytes are
// written as the stored value, a text as the option.
void ResetFontToDefault(Kppf::IDataMgr* dataMgr) {
  DWORD type = 0, size = 0;
  const void* data = nullptr;
  // Without a default in the description the font stays as it is.
  if (FAILED(dataMgr->GetFeatureAttributeA(kFont, "DefaultOption", &type, &data, &size)) || !data) return;
  if (type == kADT_ASCII) {
    const char* text = static_cast<const char*>(data);
    // The text ends at its first null or at the attribute's size, so a value without a terminator
    // is not read past its end.
    dataMgr->SetCurrentOption(kFont, std::string(text, strnlen(text, size)));
  } else {
    dataMgr->SetStoredOption(kFont, static_cast<const BYTE*>(data), size);
  }
}

// What the editor tells the debugger, one line each: "Watermark editor: "
// and what happened.
void Trace(const std::string& what) {
  OutputDebugStringW(Kppf::Utf8ToWide("Watermark editor: " + what + "\n").c_str());
}

}  // namespace

CDlgEditWatermark::CDlgEditWatermark(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name,
                                     bool permission)
    : CDlgEditWatermark(owner, dataMgr, name, permission, Kppf::CWaterMarkList::GetInstance(dataMgr)) {}

CDlgEditWatermark::CDlgEditWatermark(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name,
                                     bool permission, Kppf::CWaterMarkList* list)
    : CDspDlg(owner, dataMgr, name, permission), m_list(list) {
  // Taken here because OnInitDialog replaces wmName for a new watermark. CheckName later compares
  // against it to tell a rename from saving under the same name.
  std::u16string current;
  if (SUCCEEDED(m_dataMgr->GetCurrentOptionW(kName, current))) m_dataMgr->SetCurrentOptionW(kOldName, current);
  m_dataMgr->SetCurrentOption(kOpenMarker, "True");
}

CDlgEditWatermark::~CDlgEditWatermark() { m_dataMgr->SetCurrentOption(kOpenMarker, "False"); }

LRESULT CDlgEditWatermark::OnInitDialog(CMsgInfo& message) {
  if (IsCurrentOption(m_dataMgr, kIsNew, "True")) {
    // Select comes before the text and name below, so that the defaults it brings cannot replace
    // them.
    if (m_list) m_list->Select(m_dataMgr, u"");
    const std::u16string dlls = StringModuleNames(m_dataMgr);
    std::u16string text, name;
    m_dataMgr->LoadStringFromDlls(dlls, kDefaultText, text);
    m_dataMgr->LoadStringFromDlls(dlls, kDefaultName, name);
    m_dataMgr->SetCurrentOptionW(kText, text);
    m_dataMgr->SetCurrentOptionW(kName, name);
  }
  // Follows the defaults, so the preview starts from the final values, and the marker is already
  // "True" from the constructor.
  InitWatermarkPreview(m_dataMgr);
  std::string kind;
  m_dataMgr->GetCurrentOption(kType, kind);
  Trace(std::string(IsCurrentOption(m_dataMgr, kIsNew, "True") ? "a new watermark" : "editing") + ", name " +
        QuotedUtf8(ReadW(m_dataMgr, kName)) + " (opened as " + QuotedUtf8(ReadW(m_dataMgr, kOldName)) + "), kind " + kind +
        ", text " + QuotedUtf8(ReadW(m_dataMgr, kText)) + "; IsOpenWatermarkDialog " +
        (IsCurrentOption(m_dataMgr, kOpenMarker, "True") ? "True" : "not True"));
  return CDspDlg::OnInitDialog(message);
}

void CDlgEditWatermark::FocusItem(int id) {
  if (!m_window) return;
  if (HWND item = GetDlgItem(m_window, id)) SetFocus(item);
}

// Says whether the name may be stored, showing the message itself when not. It uses m_list
// unchecked, so OnOK tests for null first.
bool CDlgEditWatermark::CheckName(const std::u16string& name) {
  const std::u16string dlls = StringModuleNames(m_dataMgr);
  // Comes before the limit and overwrite questions: a predefined name is refused even when there
  // is room.
  if (m_list->IsPreDefined(name)) {
    Kppf::CCstMessage_81(m_dataMgr, dlls, m_window).Show();
    return false;
  }
  // Unsigned, as the list counts.
  const bool full = m_list->GetTotalCount() >= m_list->GetCapacity(m_dataMgr);
  const bool stored = m_list->IsUserDefined(name);
  auto limitReached = [&] {
    Kppf::CCstMessage_29(m_dataMgr, dlls, m_window, kWatermark, WatermarkMessageCount(m_list->GetMaxUserCount(m_dataMgr)))
        .Show();
  };
  auto overwriteConfirmed = [&] {
    if (Kppf::IsCstConfirmButton(Kppf::CCstMessage_30(m_dataMgr, dlls, m_window, kWatermark, name).Show()))
      return true;
    FocusItem(kNameItem);
    return false;
  };
  if (IsCurrentOption(m_dataMgr, kIsNew, "False")) {
    // Editing: the entry of the old name stays, so a name not stored yet
    // adds one.
    if (full && !name.empty() && !stored) {
      limitReached();
      FocusItem(kNameItem);
      return false;
    }
    // Saving under the name it was opened with asks nothing. Changing "A" to a stored "B" asks
    // before "B" is overwritten.
    if (name != ReadW(m_dataMgr, kOldName) && stored && !overwriteConfirmed()) return false;
  } else {
    // Reached for any value of IsNewWatermark other than "False". A full list refuses here even a
    // stored name, before the overwrite question.
    if (full) {
      limitReached();
      return false;
    }
    if (stored && !overwriteConfirmed()) return false;
  }
  return true;
}

// Puts the attributes that the chosen kind does not use back to fixed values, so that leftovers
// from trying another kind are not stored.
void CDlgEditWatermark::ResetUnusedAttributes() {
  std::string kind;
  m_dataMgr->GetCurrentOption(kType, kind);
  if (kind == "Text") {
    m_dataMgr->SetCurrentOptionW(kBitmap, u"");
    m_dataMgr->SetCurrentOptionInt("wmScale", 100);
    m_dataMgr->SetCurrentOption("wmTimeFormat", "DateAndTime");
    return;
  }
  // Text watermarks have returned above; the other kinds store the default text instead of what
  // was typed.
  std::u16string text;
  m_dataMgr->LoadString(kDefaultText, text);
  m_dataMgr->SetCurrentOptionW(kText, text);
  if (kind == "TimeStamp") {
    m_dataMgr->SetCurrentOptionW(kBitmap, u"");
    m_dataMgr->SetCurrentOptionInt("wmScale", 100);
    return;
  }
  // Kinds other than "Text" and "TimeStamp" end here. wmBitmap and wmScale are kept, as a bitmap
  // uses them.
  m_dataMgr->SetCurrentOption("wmBorder", "Off");
  m_dataMgr->SetCurrentOptionInt("wmAngle", 0);
  m_dataMgr->SetCurrentOption("wmTimeFormat", "DateAndTime");
  m_dataMgr->SetCurrentOptionInt("wmColor", 0);
  ResetFontToDefault(m_dataMgr);
}

LRESULT CDlgEditWatermark::OnOK(CMsgInfo&) {
  if (!CanClose()) return 0;
  if (!m_list) return 0;
  const std::u16string name = ReadW(m_dataMgr, kName);
  if (!CheckName(name)) {
    Trace("OK refused for the name " + QuotedUtf8(name) + "; the dialog stays open");
    return 0;
  }
  // Checked before the reset below, so a refusal for a missing file leaves the typed values
  // untouched.
  if (IsCurrentOption(m_dataMgr, kType, "Bitmap") && ReadW(m_dataMgr, kBitmap).empty()) {
    Kppf::CCstMessage_80(m_dataMgr, StringModuleNames(m_dataMgr), m_window).Show();
    FocusItem(kBitmapItem);
    Trace("OK refused: a bitmap watermark without a file; the dialog stays open");
    return 0;
  }
  // Must precede SaveAsUser, which is given the data manager and not the single values.
  ResetUnusedAttributes();
  if (FAILED(m_list->SaveAsUser(m_dataMgr, name))) {
    // Not stored (a name the store refuses): said so, and the dialog stays.
    Trace("OK refused: " + QuotedUtf8(name) + " could not be stored; the dialog stays open");
    Kppf::CCstMessage_96(m_dataMgr, StringModuleNames(m_dataMgr), m_window).ShowWith(kName);
    FocusItem(kNameItem);
    return 0;
  }
  m_dataMgr->ExecuteConstraintActionWithMessages(kWatermark, "None", m_dataMgr->GetConstraintSide(), m_window);
  // Tested after the constraint rules have run, so it sees the options they leave. A bitmap on PS
  // does not keep "Transparency" and becomes "Background"; text and time stamps keep it.
  if (IsCurrentOption(m_dataMgr, "PDLKind", "PS") && IsCurrentOption(m_dataMgr, "WatermarkOptions", "Transparency") &&
      IsCurrentOption(m_dataMgr, kType, "Bitmap")) {
    m_dataMgr->SetCurrentOption("WatermarkOptions", "Background");
  }
  // Cleared before the preview is set up again, so this time InitWatermarkPreview runs with the
  // editor marked as closed.
  m_dataMgr->SetCurrentOption(kOpenMarker, "False");
  InitWatermarkPreview(m_dataMgr);
  std::string kind;
  m_dataMgr->GetCurrentOption(kType, kind);
  Trace("stored " + QuotedUtf8(name) + " (" + kind + ") as a user watermark; the list holds " +
        std::to_string(m_list->GetTotalCount()) + " of " + std::to_string(m_list->GetCapacity(m_dataMgr)));
  return EndDialog(m_window, IDOK);
}

}  // namespace sheetui
