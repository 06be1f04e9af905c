// Test fixture of the custom paper-size dialog's stores: the margins
// fixture (ui/testing/margins_fixture.h) with the dialog's model variables
// as plain settings, and a forms list of its own over the stand-in
// spooler's forms of the sample printer and the current user's registry.
// "*MaxCommonForm:" 12 and "*MaxLocalForm:" 8 come from the sample, and so
// do the dialog's variables; the fixture widens the size ranges (1 to 3048
// by 1 to 4572) and makes the texts plain settings.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "compat/testing/spooler.h"
#include "framework/model/forms_database.h"
#include "framework/platform/text_conv.h"
#include "ui/testing/margins_fixture.h"

namespace sheetui::testing {

inline const char kCustomFormFixtureEntries[] = R"kp(
*Feature: CustomFormName
{
    *OEMDataType: TEMPORARY
    *InputType: Text
    *DataType: STR(64)
    *DefaultOption: ""
}
*Feature: CustomFormWidth
{
    *OEMDataType: TEMPORARY
    *InputType: Integer
    *DataType: WORD
    *MinValue: 1
    *MaxValue: 3048
    *DefaultOption: 2100
}
*Feature: CustomFormLength
{
    *OEMDataType: TEMPORARY
    *InputType: Integer
    *DataType: WORD
    *MinValue: 1
    *MaxValue: 4572
    *DefaultOption: 2970
}
*Feature: CustomFormListView
{
    *OEMDataType: TEMPORARY
    *InputType: Text
    *DataType: STR(32)
    *DefaultOption: "None"
}
*Feature: CustomFormSizeInfo
{
    *OEMDataType: TEMPORARY
    *InputType: Text
    *DataType: STR(128)
    *DefaultOption: ""
}
*Feature: SaveCustomForm
{
    *OEMDataType: TEMPORARY
    *InputType: Text
    *DataType: STR(8)
    *DefaultOption: "Disable"
}
)kp";

class CustomFormStoreTest : public MarginsPageTest {
 protected:
  std::string ExtraEntries() const override { return kCustomFormFixtureEntries; }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MarginsPageTest::SetUp());
    SetOption("PDLKind", "PCL");
    forms_ = std::make_unique<Kppf::CForm>();
    ASSERT_TRUE(forms_->Bind(pageData_.GetDeviceModelMgr()));
  }
  void TearDown() override {
    forms_.reset();
    MarginsPageTest::TearDown();
  }
  // The names of the spooler's forms that are not built in.
  std::vector<std::u16string> SpoolerUserForms() {
    std::vector<std::u16string> names;
    for (const compat::SpoolerForm& f : sys_->spooler().Forms())
      if (f.flags != FORM_BUILTIN) names.push_back(f.name);
    return names;
  }
  std::vector<std::u16string> StoredNames(DWORD which) {
    std::vector<Kppf::FormRecord> records;
    forms_->GetForms(records, which, false);
    std::vector<std::u16string> names;
    for (const Kppf::FormRecord& r : records) names.push_back(r.FormName);
    return names;
  }

  std::unique_ptr<Kppf::CForm> forms_;
};

}  // namespace sheetui::testing
