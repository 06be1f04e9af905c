// Test fixture of the special pages' list, buttons and pictures: the page
// fixture (ui/testing/page_fixture.h) with a special-pages tab of its own,
// TAB_T010_SpecialPages, whose controls the plug-in's factory makes by
// their layout names, and the three Add dialogs with OK and Cancel only
// (templates 990, 991, 992): their classes run without controls, and a
// test's scripted user changes the list inside them as a control would. The tab's
// template, the dialogs' and the move buttons' arrows are in a resource
// module of the test's (KPSPTEST.DLL); the column titles and the delete
// questions come from the sample's strings.
//
// The job's list model (key 0 of the registry) starts empty, with the
// option maps of the sample loaded, and is let go after each test with
// the registry; the process-wide move-focus flag starts false and is
// cleared again at the end.
//
// The tab's items and their windows (template 970):
//   LST_T010_SpecialPagesSummary     971 list view
//   BTN_T010_SpecialPagesEdit        972    BTN_T010_SpecialPagesDelete     973
//   BTN_T010_SpecialPagesDeleteAll   974    BTN_T010_SpecialPagesUndo       975
//   BTN_T010_IncreasePageOrder       976    BTN_T010_DecreasePageOrder      977
//   BTN_T010_AddCovers               978    BTN_T010_AddInserts             979
//   BTN_T010_AddExceptions           980    BTN_T010_SpecialPagesHelp       981
//   BMP_T010_AddCovers               982    BMP_T010_AddInserts             983
//   BMP_T010_AddExceptions           984
// The move buttons show arrows 54446 (up) and 54447 (down) while they can
// move: red, with magenta corners; the inactive arrows 54448 and 54449 are
// grey with magenta corners.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compat/common_controls.h"
#include "compat/testing/message_box.h"
#include "compat/testing/system.h"
#include "compat/testing/ui_script.h"
#include "compat/wingdi.h"
#include "ui/controls/special_pages_controls.h"
#include "ui/dialogs/msg_info.h"
#include "ui/specialpages/sp_display_info_registry.h"
#include "ui/testing/page_fixture.h"
#include "ui/testing/special_pages_helpers.h"

namespace sheetui::testing {

inline const char kSpecialPagesControlsEntries[] = R"kp(
*Feature: RESDLL
{
    *Option: SPRes
    {
        *Name: "KPSPTEST.DLL"
    }
}
*Feature: SPSummaryList
{
    *OEMDataType: TEMPORARY
}
*Feature: SPEditButton
{
    *OEMDataType: TEMPORARY
}
*Feature: SPDeleteButton
{
    *OEMDataType: TEMPORARY
}
*Feature: SPDeleteAllButton
{
    *OEMDataType: TEMPORARY
}
*Feature: SPUndoButton
{
    *OEMDataType: TEMPORARY
}
*Feature: SPHelpButton
{
    *OEMDataType: TEMPORARY
}
*Feature: SPMoveUp
{
    *OEMDataType: TEMPORARY
    *Bitmap: RESDLL.SPRes.54446
}
*Feature: SPMoveDown
{
    *OEMDataType: TEMPORARY
    *Bitmap: RESDLL.SPRes.54447
}
*Feature: OpenAddCovers
{
    *OEMDataType: TEMPORARY
    *Action: OpenDialog
    {
        *Target: DLG_D035_AddCovers
    }
}
*Feature: OpenAddInserts
{
    *OEMDataType: TEMPORARY
    *Action: OpenDialog
    {
        *Target: DLG_D036_AddInserts
    }
}
*Feature: OpenAddExceptions
{
    *OEMDataType: TEMPORARY
    *Action: OpenDialog
    {
        *Target: DLG_D037_AddExceptions
    }
}
*Tab: TAB_T010_SpecialPages
{
    *Resource: RESDLL.SPRes.970
    *rcNameID: RESDLL.StringRes.6200
    *ListBox: LST_T010_SpecialPagesSummary
    {
        *Resource: RESDLL.SPRes.971
        *Feature: SPSummaryList
    }
    *PushButton: BTN_T010_SpecialPagesEdit
    {
        *Resource: RESDLL.SPRes.972
        *Feature: SPEditButton
    }
    *PushButton: BTN_T010_SpecialPagesDelete
    {
        *Resource: RESDLL.SPRes.973
        *Feature: SPDeleteButton
    }
    *PushButton: BTN_T010_SpecialPagesDeleteAll
    {
        *Resource: RESDLL.SPRes.974
        *Feature: SPDeleteAllButton
    }
    *PushButton: BTN_T010_SpecialPagesUndo
    {
        *Resource: RESDLL.SPRes.975
        *Feature: SPUndoButton
    }
    *PushButton: BTN_T010_IncreasePageOrder
    {
        *Resource: RESDLL.SPRes.976
        *Feature: SPMoveUp
    }
    *PushButton: BTN_T010_DecreasePageOrder
    {
        *Resource: RESDLL.SPRes.977
        *Feature: SPMoveDown
    }
    *PushButton: BTN_T010_AddCovers
    {
        *Resource: RESDLL.SPRes.978
        *Feature: OpenAddCovers
    }
    *PushButton: BTN_T010_AddInserts
    {
        *Resource: RESDLL.SPRes.979
        *Feature: OpenAddInserts
    }
    *PushButton: BTN_T010_AddExceptions
    {
        *Resource: RESDLL.SPRes.980
        *Feature: OpenAddExceptions
    }
    *PushButton: BTN_T010_SpecialPagesHelp
    {
        *Resource: RESDLL.SPRes.981
        *Feature: SPHelpButton
    }
    *ClickBitmap: BMP_T010_AddCovers
    {
        *Resource: RESDLL.SPRes.982
        *Feature: OpenAddCovers
    }
    *ClickBitmap: BMP_T010_AddInserts
    {
        *Resource: RESDLL.SPRes.983
        *Feature: OpenAddInserts
    }
    *ClickBitmap: BMP_T010_AddExceptions
    {
        *Resource: RESDLL.SPRes.984
        *Feature: OpenAddExceptions
    }
}
*Dialog: DLG_D035_AddCovers
{
    *Resource: RESDLL.SPRes.990
    *rcNameID: RESDLL.StringRes.6200
}
*Dialog: DLG_D036_AddInserts
{
    *Resource: RESDLL.SPRes.991
    *rcNameID: RESDLL.StringRes.6200
}
*Dialog: DLG_D037_AddExceptions
{
    *Resource: RESDLL.SPRes.992
    *rcNameID: RESDLL.StringRes.6200
}
)kp";

// The colours of the arrows.
inline constexpr COLORREF kArrowRed = RGB(200, 0, 0);
inline constexpr COLORREF kArrowGrey = RGB(128, 128, 128);
inline constexpr COLORREF kMagenta = RGB(255, 0, 255);

// A bitmap resource of `w` x `h` pixels of `colour` with magenta corners:
// a 24-bit device-independent bitmap without file header, bottom-up, rows
// padded to 4 bytes, in hexadecimal.
inline std::string ArrowResource(int id, int w, int h, COLORREF colour) {
  const int stride = (w * 3 + 3) / 4 * 4;
  std::vector<uint8_t> bytes;
  const auto put32 = [&bytes](uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  put32(40);
  put32(static_cast<uint32_t>(w));
  put32(static_cast<uint32_t>(h));
  bytes.insert(bytes.end(), {1, 0, 24, 0});
  for (int i = 0; i < 6; ++i) put32(0);
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const bool corner = (x == 0 || x == w - 1) && (y == 0 || y == h - 1);
      const COLORREF c = corner ? kMagenta : colour;
      bytes.insert(bytes.end(), {GetBValue(c), GetGValue(c), GetRValue(c)});
    }
    for (int pad = w * 3; pad < stride; ++pad) bytes.push_back(0);
  }
  static const char digits[] = "0123456789abcdef";
  std::string text = "RESOURCE BITMAP " + std::to_string(id) + " HEX\n";
  for (size_t i = 0; i < bytes.size(); ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
    text += (i % 32 == 31) ? '\n' : ' ';
  }
  return text + "\nEND\n";
}

// The arrows' size.
inline constexpr int kArrowWidth = 8;
inline constexpr int kArrowHeight = 6;

// An Add dialog's template: OK and Cancel.
inline std::string AddDialogTemplate(int id) {
  return "RESOURCE DIALOG " + std::to_string(id) +
         " LINES END_DIALOG\n"
         "DIALOG 0 0 220 90\n"
         "CAPTION \"add\"\n"
         "STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME\n"
         "FONT 9 \"Segoe UI\"\n"
         "CONTROL 1 Button \"OK\" 109 69 50 14 STYLE BS_DEFPUSHBUTTON | WS_TABSTOP\n"
         "CONTROL 2 Button \"Cancel\" 163 69 50 14 STYLE WS_TABSTOP\n"
         "END_DIALOG\n";
}

inline std::string SpecialPagesControlsModule() {
  return std::string("KPRESOURCE 1\n") + ArrowResource(54446, kArrowWidth, kArrowHeight, kArrowRed) +
         ArrowResource(54447, kArrowWidth, kArrowHeight, kArrowRed) +
         ArrowResource(54448, kArrowWidth, kArrowHeight, kArrowGrey) +
         ArrowResource(54449, kArrowWidth, kArrowHeight, kArrowGrey) +
         "RESOURCE DIALOG 970 LINES END_DIALOG\n"
         "DIALOG 0 0 300 220\n"
         "STYLE DS_CONTROL | WS_CHILD | WS_VISIBLE\n"
         "FONT 9 \"Segoe UI\"\n"
         "CONTROL 971 SysListView32 \"\" 5 5 200 100 STYLE WS_TABSTOP\n"
         "CONTROL 972 Button \"edit\" 210 5 50 14 STYLE BS_PUSHBUTTON | WS_TABSTOP\n"
         "CONTROL 973 Button \"delete\" 210 20 50 14 STYLE BS_PUSHBUTTON | WS_TABSTOP\n"
         "CONTROL 974 Button \"all\" 210 35 50 14 STYLE BS_PUSHBUTTON | WS_TABSTOP\n"
         "CONTROL 975 Button \"undo\" 210 50 50 14 STYLE BS_PUSHBUTTON | WS_TABSTOP\n"
         "CONTROL 976 Button \"\" 210 65 20 14 STYLE BS_PUSHBUTTON | WS_TABSTOP\n"
         "CONTROL 977 Button \"\" 235 65 20 14 STYLE BS_PUSHBUTTON | WS_TABSTOP\n"
         "CONTROL 978 Button \"covers\" 5 110 50 14 STYLE BS_PUSHBUTTON | WS_TABSTOP\n"
         "CONTROL 979 Button \"inserts\" 60 110 50 14 STYLE BS_PUSHBUTTON | WS_TABSTOP\n"
         "CONTROL 980 Button \"exceptions\" 115 110 50 14 STYLE BS_PUSHBUTTON | WS_TABSTOP\n"
         "CONTROL 981 Button \"help\" 210 80 50 14 STYLE BS_PUSHBUTTON | WS_TABSTOP\n"
         "CONTROL 982 Static \"\" 5 130 30 20 STYLE SS_NOTIFY\n"
         "CONTROL 983 Static \"\" 40 130 30 20 STYLE SS_NOTIFY\n"
         "CONTROL 984 Static \"\" 75 130 30 20 STYLE SS_NOTIFY\n"
         "END_DIALOG\n" +
         AddDialogTemplate(990) + AddDialogTemplate(991) + AddDialogTemplate(992);
}

class SpecialPagesControlsTest : public PageTest {
 protected:
  static constexpr char kTab[] = "TAB_T010_SpecialPages";

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LoadPages(kSpecialPagesControlsEntries));
    compat::testing::WriteHostFile(sys_.Host(dir_ + u"KPSPTEST.DLL"), SpecialPagesControlsModule());
    ReleaseSPDisplayInfoRegistry();
    CButton_SP_Move::SetMoveFocusPending(false);
    model_ = JobSpecialPages();
    ASSERT_NE(model_, nullptr);
    model_->LoadOptionValueMaps(&pageData_);
  }
  void TearDown() override {
    ClosePage(page_);
    ReleaseSPDisplayInfoRegistry();
    CButton_SP_Move::SetMoveFocusPending(false);
    PageTest::TearDown();
  }

  // The tab with the factory's controls, shown.
  void OpenTab() {
    page_ = OpenPage(kTab);
    ASSERT_NE(page_, nullptr);
    ASSERT_NE(page_->GetWindow(), nullptr);
    for (size_t i = 0; i < page_->GetControlCount(); ++i) page_->GetControl(i)->InitDisplay(nullptr);
    Pump();
  }
  // Gives the job's list `elements` (in order), as a change of the list
  // does: the model changed, its value written to "SpecialPagesSummary".
  void SetList(std::vector<std::unique_ptr<CSPElement>> elements) {
    CSP_ListViewDisplayInfo::ClearElements(model_->Elements());
    for (auto& e : elements) model_->Elements().push_back(std::move(e));
    model_->SetListChanged(true);
    ASSERT_EQ(WriteSpecialPagesSummary(&pageData_, model_), S_OK);
  }
  // Refreshes the tab as a posted refresh would, then runs what is posted.
  void Refresh() {
    SendMessageW(page_->GetWindow(), kMsgRefresh, 0, 0);
    Pump();
  }
  void Pump() { compat::testing::PumpMessages(); }

  template <class T>
  T* Control(const std::string& name) {
    for (size_t i = 0; i < page_->GetControlCount(); ++i)
      if (page_->GetControl(i)->GetName() == name) return dynamic_cast<T*>(page_->GetControl(i));
    return nullptr;
  }
  HWND Item(int id) { return GetDlgItem(page_->GetWindow(), id); }
  HWND List() { return Item(971); }

  // The rows of the list: each row's three texts joined by " | ", a "*"
  // after a selected row and a "^" after the focused one.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    const int count = static_cast<int>(SendMessageW(List(), LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
      std::string line;
      for (int sub = 0; sub < 3; ++sub) {
        WCHAR text[256] = {};
        LVITEMW item{};
        item.iSubItem = sub;
        item.pszText = text;
        item.cchTextMax = 256;
        SendMessageW(List(), LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        if (sub) line += " | ";
        line += Kppf::WideToUtf8(text);
      }
      const auto state = static_cast<UINT>(
          SendMessageW(List(), LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED | LVIS_FOCUSED));
      if (state & LVIS_SELECTED) line += " *";
      if (state & LVIS_FOCUSED) line += " ^";
      rows.push_back(line);
    }
    return rows;
  }
  // The row texts as the elements give them.
  std::string RowOf(const CSPElement& e) {
    return Kppf::WideToUtf8(e.GetPagesText(&pageData_)) + " | " + Kppf::WideToUtf8(e.GetKindText(&pageData_)) +
           " | " + Kppf::WideToUtf8(e.GetSettingsText(&pageData_));
  }
  // The list the stored "SpecialPagesSummary" holds, read by a model of
  // its own.
  std::string StoredList() {
    std::vector<BYTE> value(8283);
    DWORD size = static_cast<DWORD>(value.size());
    if (FAILED(pageData_.GetStoredOption("SpecialPagesSummary", value.data(), &size))) return "(unreadable)";
    value.resize(size);
    CSP_ListViewDisplayInfo reader;
    reader.LoadOptionValueMaps(&pageData_);
    reader.ParseSummary(&pageData_, value);
    return DescribeSPList(reader.Elements());
  }
  std::vector<compat::MessageBoxRecord> Boxes() { return sys_->messageBoxes().Shown(); }
  size_t ModalsRun() { return sys_->uiScript().Modals().size(); }
  bool Enabled(int id) { return IsWindowEnabled(Item(id)) != FALSE; }

  std::unique_ptr<TestPage> page_;
  CSP_ListViewDisplayInfo* model_ = nullptr;
};

}  // namespace sheetui::testing
