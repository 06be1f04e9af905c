// Test fixture of the colour profile page: the page fixture
// (ui/testing/page_fixture.h) over the sample, whose profile page
// "CTAB_C002_ProFileSettings" the test opens as a sheet shows it (the page
// object from the custom-page factory, its window from the page's template
// with the property pages' procedure, its controls from the control
// factory). Profiles are made with lcms2 (an independent colour management
// library) and written into the system's colour folder, where the page's
// browse dialog starts.
#pragma once

#include <gtest/gtest.h>
#include <lcms2.h>

#include <memory>
#include <string>

#include "compat/combase.h"
#include "compat/prsht.h"
#include "compat/testing/file_dialog.h"
#include "compat/testing/message_box.h"
#include "compat/testing/ui_actions.h"
#include "compat/testing/ui_script.h"
#include "ui/dialogs/dsp_prop_page.h"
#include "ui/dialogs/dsp_tab.h"
#include "ui/entry/dsp_creator.h"
#include "ui/testing/page_fixture.h"

namespace sheetui::testing {

// The page template's items.
inline constexpr int kProfileChoiceDriver = 3891;
inline constexpr int kProfileChoiceFiles = 3892;
inline constexpr int kMonitorCombo = 3894;
inline constexpr int kMonitorBrowse = 3895;
inline constexpr int kInputImageCombo = 3897;
inline constexpr int kInputImageBrowse = 3898;

// An lcms2 sRGB profile with the device class, connection space and colour
// space asked for, as the bytes of its file.
inline std::string MakeIccProfile(cmsProfileClassSignature deviceClass = cmsSigDisplayClass,
                                  cmsColorSpaceSignature pcs = cmsSigXYZData,
                                  cmsColorSpaceSignature space = cmsSigRgbData) {
  cmsHPROFILE h = cmsCreate_sRGBProfile();
  cmsSetDeviceClass(h, deviceClass);
  cmsSetPCS(h, pcs);
  cmsSetColorSpace(h, space);
  cmsUInt32Number size = 0;
  std::string bytes;
  if (cmsSaveProfileToMem(h, nullptr, &size)) {
    bytes.assign(size, '\0');
    if (!cmsSaveProfileToMem(h, bytes.data(), &size)) bytes.clear();
  }
  cmsCloseProfile(h);
  EXPECT_FALSE(bytes.empty());
  return bytes;
}

class ProfilePageTest : public PageTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LoadPages());
    // The sheet's thread has COM, which the shell's file dialog needs.
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
  }
  void TearDown() override {
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
    page_.reset();
    CoUninitialize();
    PageTest::TearDown();
  }

  // The system's colour folder.
  std::u16string ColorFolder() { return sys_->systemDirectory() + u"\\spool\\drivers\\color"; }
  // `bytes` written as the file `name` of the colour folder: its path.
  std::u16string WriteProfile(const std::u16string& name, const std::string& bytes) {
    const std::u16string path = ColorFolder() + u"\\" + name;
    compat::testing::WriteHostFile(sys_.Host(path.c_str()), bytes);
    return path;
  }

  // The page from the custom-page factory with its window, as a sheet makes
  // it (not yet active).
  void OpenProfilePage() {
    page_ = CreateCustomPageByName(owner_.get(), &pageData_, true, "CTAB_C002_ProFileSettings");
    ASSERT_NE(page_, nullptr);
    std::u16string module;
    UINT id = 0;
    ASSERT_TRUE(pageData_.GetResource("CTAB_C002_ProFileSettings", "Resource", module, id));
    PROPSHEETPAGEW record{};
    record.dwSize = sizeof record;
    record.lParam = reinterpret_cast<LPARAM>(static_cast<CDspBasic*>(page_.get()));
    window_ = CreateDialogParamW(pageData_.LoadResourceModule(module, id, RT_DIALOG, 0), MAKEINTRESOURCEW(id),
                                 OwnerWindow(), &DspPageProc, reinterpret_cast<LPARAM>(&record));
    ASSERT_NE(window_, nullptr);
    // Shown, as the sheet shows its current page.
    ShowWindow(window_, SW_SHOW);
  }
  // The sheet's notification `code` to the page.
  LRESULT Notify(UINT code) {
    PSHNOTIFY notify{};
    notify.hdr.hwndFrom = OwnerWindow();
    notify.hdr.code = code;
    return SendMessageW(window_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
  }
  void Activate() {
    Notify(PSN_SETACTIVE);
    Pump();
  }
  void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }

  // The page's control of the layout name `name`.
  template <class T = CCtrlBase>
  T* Control(const std::string& name) {
    for (size_t i = 0; i < page_->GetControlCount(); ++i) {
      CCtrlBase* control = page_->GetControl(i);
      if (control->GetName() == name) return dynamic_cast<T*>(control);
    }
    return nullptr;
  }
  HWND Item(int id) { return GetDlgItem(window_, id); }
  // The rows of the combo box `id`, and its selected row (-1 for none).
  std::vector<std::u16string> ComboRows(int id) {
    std::vector<std::u16string> rows;
    const HWND box = Item(id);
    const LRESULT count = SendMessageW(box, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      WCHAR text[512] = {};
      SendMessageW(box, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      rows.emplace_back(reinterpret_cast<const char16_t*>(text));
    }
    return rows;
  }
  LRESULT ComboSelection(int id) { return SendMessageW(Item(id), CB_GETCURSEL, 0, 0); }
  std::u16string ItemText(int id) {
    WCHAR text[512] = {};
    GetWindowTextW(Item(id), text, 512);
    return reinterpret_cast<const char16_t*>(text);
  }

  void Set(const std::string& feature, const std::string& option) {
    ASSERT_EQ(pageData_.SetCurrentOption(feature, option), S_OK) << feature << "=" << option;
  }
  void SetPath(const std::string& feature, const std::u16string& path) {
    ASSERT_EQ(pageData_.SetCurrentOptionW(feature, path), S_OK) << feature;
  }
  std::string Current(const std::string& feature) {
    std::string option;
    return SUCCEEDED(pageData_.GetCurrentOption(feature, option)) ? option : "<none>";
  }
  std::u16string Path(const std::string& feature) {
    std::u16string path;
    return SUCCEEDED(pageData_.GetCurrentOptionW(feature, path)) ? path : u"<none>";
  }
  std::vector<compat::MessageBoxRecord> Boxes() { return sys_->messageBoxes().Shown(); }

  std::unique_ptr<CDspPropPage> page_;
  HWND window_ = nullptr;
};

}  // namespace sheetui::testing
