// Saving and deleting stored forms from the custom paper-size dialog, seen
// in the stand-in spooler's forms and the user's registry store.
#include "ui/paper/custom_form_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/paper/custom_form_rules.h"
#include "ui/testing/custom_form_fixture.h"

namespace sheetui {
namespace {

using testing::CustomFormStoreTest;

bool Holds(const std::vector<std::u16string>& names, const std::u16string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Drives the save and delete routines through the option values, the way the dialog does, and
// checks the result in the stores and in the list of shown messages. Replies must be queued before
// the call that asks, since the message box is answered inside that call.
class CustomFormSaveTest : public CustomFormStoreTest {
 protected:
  // Sizes are tenths of a millimetre. A `share` of "On" sends the form to the spooler's store
  // (kFormTypeCommon) and "Off" to the user's store (kFormTypeLocal).
  void Boxes(const std::string& name, int32_t width, int32_t length, const char* share) {
    SetOption("CustomFormName", name);
    SetOption("CustomFormWidth", std::to_string(width));
    SetOption("CustomFormLength", std::to_string(length));
    SetOption("ShareCustomForm", share);
  }
  // Drops the focus item; tests that check it call SaveCustomForm themselves.
  CustomFormSaveResult Save() { return SaveCustomForm(&pageData_, forms_.get(), false, nullptr).result; }
  // The spooler's form `name`, its width and length in micrometres.
  bool SpoolerSize(const std::u16string& name, LONG& cx, LONG& cy) {
    // The outputs are written only on a match, so callers assert the result before they read the
    // sizes.
    for (const compat::SpoolerForm& f : sys_->spooler().Forms()) {
      if (f.name != name) continue;
      cx = f.size.cx;
      cy = f.size.cy;
      return true;
    }
    return false;
  }
};

TEST_F(CustomFormSaveTest, PortraitRuleSwapsALandscapeSize) {
  Boxes("Wide", 2970, 2100, "On");
  EXPECT_FALSE(CheckCustomFormPortrait(&pageData_, nullptr));
  // Message 87 is the only one so far; the count below stays at 1 because neither the swapped size
  // nor the square one brings up another.
  EXPECT_EQ(sys_->messageBoxes().Shown().size(), 1u);
  EXPECT_EQ(CurrentInt("CustomFormWidth"), 2100);
  EXPECT_EQ(CurrentInt("CustomFormLength"), 2970);
  EXPECT_TRUE(CheckCustomFormPortrait(&pageData_, nullptr));
  Boxes("Square", 2000, 2000, "On");
  EXPECT_TRUE(CheckCustomFormPortrait(&pageData_, nullptr));
  EXPECT_EQ(sys_->messageBoxes().Shown().size(), 1u);
  // Saving a landscape size stores nothing.
  Boxes("Wide", 2970, 2100, "On");
  EXPECT_EQ(Save(), CustomFormSaveResult::kNotPortrait);
  EXPECT_FALSE(Holds(SpoolerUserForms(), u"Wide"));
}

TEST_F(CustomFormSaveTest, NewNamesGoToTheStoreTheShareBoxChoosesAndAreSelected) {
  // Both options start in the state a successful save must change, so the checks for "Off" and
  // "Disable" below cannot pass by accident.
  SetOption("AddCustomForm", "On");
  SetOption("SaveCustomForm", "Enable");
  Boxes("Label", 1000, 2000, "On");
  ASSERT_EQ(Save(), CustomFormSaveResult::kAdded);
  LONG cx = 0, cy = 0;
  ASSERT_TRUE(SpoolerSize(u"Label", cx, cy));
  // The boxes hold tenths of a millimetre and the spooler micrometres, so 1000 becomes 100000.
  EXPECT_EQ(cx, 100000);
  EXPECT_EQ(cy, 200000);
  Kppf::FormRecord stored;
  ASSERT_TRUE(forms_->FindFormByName(u"Label", Kppf::kFormTypeCommon, stored));
  EXPECT_EQ(Current("CustomFormListView"), stored.OptionName);
  // A failed lookup in the save would select an empty key, so equality with the stored key is not
  // enough by itself.
  EXPECT_NE(stored.OptionName, "");
  EXPECT_EQ(Current("AddCustomForm"), "Off");
  EXPECT_EQ(Current("SaveCustomForm"), "Disable");
  // Adding a new name asks for no confirmation, so no message has been shown.
  EXPECT_TRUE(sys_->messageBoxes().Shown().empty());

  Boxes("Mine", 1200, 1800, "Off");
  ASSERT_EQ(Save(), CustomFormSaveResult::kAdded);
  // The per-user form must not also turn up in the spooler.
  EXPECT_FALSE(Holds(SpoolerUserForms(), u"Mine"));
  ASSERT_TRUE(forms_->FindFormByName(u"Mine", Kppf::kFormTypeLocal, stored));
  EXPECT_EQ(Current("CustomFormListView"), stored.OptionName);
  // A new forms list reads both from their stores.
  Kppf::CForm fresh;
  ASSERT_TRUE(fresh.Bind(pageData_.GetDeviceModelMgr()));
  EXPECT_TRUE(fresh.FindFormByName(u"Mine", Kppf::kFormTypeLocal, stored));
  EXPECT_EQ(stored.PaperDimension, (Kppf::FormSize{120000, 180000}));
  EXPECT_TRUE(fresh.FindFormByName(u"Label", Kppf::kFormTypeCommon, stored));
}

TEST_F(CustomFormSaveTest, AnExistingNameIsOverwrittenOnlyAfterConfirmation) {
  Boxes("Label", 1000, 2000, "On");
  ASSERT_EQ(Save(), CustomFormSaveResult::kAdded);
  Boxes("Label", 1500, 2500, "On");
  // This answers message 97, the overwrite question.
  sys_->messageBoxes().QueueReply(IDNO);
  EXPECT_EQ(Save(), CustomFormSaveResult::kDeclined);
  LONG cx = 0, cy = 0;
  ASSERT_TRUE(SpoolerSize(u"Label", cx, cy));
  // Still the first save's 1000 tenths, not the 1500 now in the boxes.
  EXPECT_EQ(cx, 100000);
  sys_->messageBoxes().QueueReply(IDYES);
  EXPECT_EQ(Save(), CustomFormSaveResult::kUpdated);
  ASSERT_TRUE(SpoolerSize(u"Label", cx, cy));
  EXPECT_EQ(cx, 150000);
  EXPECT_EQ(cy, 250000);
  // One question for the declined overwrite and one for the confirmed one; the first save asked
  // nothing.
  EXPECT_EQ(sys_->messageBoxes().Shown().size(), 2u);
  // The same name in the other store is a new form there.
  Boxes("Label", 1100, 2100, "Off");
  // The lookup goes by name and type together, so "Label" in the spooler does not count as
  // existing for the user's store.
  EXPECT_EQ(Save(), CustomFormSaveResult::kAdded);
  EXPECT_EQ(sys_->messageBoxes().Shown().size(), 2u);
}

TEST_F(CustomFormSaveTest, MarginsThatLeaveNoRoomKeepTheStoredForm) {
  // The other sizes' margins are 7.1 and 7.2 mm across, 7.3 and 7.4 mm down.
  struct Case {
    // Each limit is tried at and just above the margin sum. Across, 71 + 72 = 143, so 143 fails
    // and 144 passes; down, 73 + 74 = 147, so 147 fails and 148 passes. The second case passes on
    // width, which proves that the length test sets its own focus item.
    int32_t width, length;
    CustomFormSaveResult result;
    int32_t focus;
  } cases[] = {
      {143, 2000, CustomFormSaveResult::kNoRoom, kCustomFormWidthItem},
      {144, 147, CustomFormSaveResult::kNoRoom, kCustomFormLengthItem},
      {144, 148, CustomFormSaveResult::kUpdated, 0},
  };
  // The form must exist first, because the margins are checked only on the overwrite path.
  Boxes("Tiny", 1000, 2000, "Off");
  ASSERT_EQ(Save(), CustomFormSaveResult::kAdded);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.length));
    Boxes("Tiny", c.width, c.length, "Off");
    // A Yes is needed in the failing cases too, since the confirmation comes before the margins
    // check.
    sys_->messageBoxes().QueueReply(IDYES);
    const CustomFormSaveOutcome outcome = SaveCustomForm(&pageData_, forms_.get(), false, nullptr);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.focusItem, c.focus);
    Kppf::FormRecord stored;
    ASSERT_TRUE(forms_->FindFormByName(u"Tiny", Kppf::kFormTypeLocal, stored));
    // Stored widths are micrometres. The failing cases come first, so they still find the original
    // 100000; the last one finds 144 * 100 = 14400.
    EXPECT_EQ(stored.PaperDimension.width, c.result == CustomFormSaveResult::kUpdated ? c.width * 100 : 100000);
  }
  // Device mode and the PostScript core skip the test.
  for (bool device : {true, false}) {
    // Each pass turns on just one exemption: device mode with "PCL", then "PS" outside device
    // mode. The width of 100 is below the margin sum of 143 and would otherwise be refused.
    SetOption("PDLKind", device ? "PCL" : "PS");
    Boxes("Tiny", 100, 200, "Off");
    sys_->messageBoxes().QueueReply(IDYES);
    EXPECT_EQ(SaveCustomForm(&pageData_, forms_.get(), device, nullptr).result, CustomFormSaveResult::kUpdated);
  }
}

TEST_F(CustomFormSaveTest, DeleteAsksRemovesTheFormAndResetsTheBoxes) {
  Boxes("Gone", 1000, 2000, "On");
  ASSERT_EQ(Save(), CustomFormSaveResult::kAdded);
  Boxes("Mine", 1000, 2000, "Off");
  ASSERT_EQ(Save(), CustomFormSaveResult::kAdded);
  Kppf::FormRecord stored;
  ASSERT_TRUE(forms_->FindFormByName(u"Gone", Kppf::kFormTypeCommon, stored));
  // The last save left "Mine" selected, so "Gone" has to be selected by its key.
  SetOption("CustomFormListView", stored.OptionName);
  sys_->messageBoxes().QueueReply(IDNO);
  EXPECT_FALSE(DeleteSelectedCustomForm(&pageData_, forms_.get(), nullptr));
  EXPECT_TRUE(Holds(SpoolerUserForms(), u"Gone"));
  sys_->messageBoxes().QueueReply(IDYES);
  EXPECT_TRUE(DeleteSelectedCustomForm(&pageData_, forms_.get(), nullptr));
  EXPECT_FALSE(Holds(SpoolerUserForms(), u"Gone"));
  // The reset clears the selection and puts 210 x 297 mm in the boxes, not the deleted form's
  // size.
  EXPECT_EQ(Current("CustomFormListView"), "None");
  EXPECT_EQ(CurrentInt("CustomFormWidth"), 2100);
  EXPECT_EQ(CurrentInt("CustomFormLength"), 2970);

  ASSERT_TRUE(forms_->FindFormByName(u"Mine", Kppf::kFormTypeLocal, stored));
  SetOption("CustomFormListView", stored.OptionName);
  sys_->messageBoxes().QueueReply(IDYES);
  EXPECT_TRUE(DeleteSelectedCustomForm(&pageData_, forms_.get(), nullptr));
  // A newly bound list shows that the form has left the user's store and not just the list held in
  // forms_.
  Kppf::CForm fresh;
  ASSERT_TRUE(fresh.Bind(pageData_.GetDeviceModelMgr()));
  EXPECT_FALSE(fresh.FindFormByName(u"Mine", Kppf::kFormTypeLocal, stored));
  // Nothing selected, or a key no store knows: nothing is asked.
  const size_t shown = sys_->messageBoxes().Shown().size();
  SetOption("CustomFormListView", "None");
  EXPECT_FALSE(DeleteSelectedCustomForm(&pageData_, forms_.get(), nullptr));
  // This key passes the tests for an empty key and "None" and is stopped only by the failed
  // lookup.
  SetOption("CustomFormListView", "KPC_99");
  EXPECT_FALSE(DeleteSelectedCustomForm(&pageData_, forms_.get(), nullptr));
  EXPECT_EQ(sys_->messageBoxes().Shown().size(), shown);
}

// The printer's rights over the spooler's forms; a new forms list probes
// its access level under them.
class CustomFormRightsTest : public CustomFormSaveTest {
 protected:
  // Call it through ASSERT_NO_FATAL_FAILURE: a failed ASSERT in here only leaves this helper, and
  // the test would go on with the wrong rights. The list is rebuilt after the rights are set so
  // that its access level reflects them.
  void Rights(bool manageForms, bool changeForms) {
    const std::u16string printer = sys_->spooler().Snapshot().printers.at(0).name;
    compat::PrinterRights rights;
    rights.manageForms = manageForms;
    rights.changeForms = changeForms;
    ASSERT_TRUE(sys_->spooler().SetRights(printer, rights));
    forms_ = std::make_unique<Kppf::CForm>();
    ASSERT_TRUE(forms_->Bind(pageData_.GetDeviceModelMgr()));
  }
};

TEST_F(CustomFormRightsTest, ASharedFormThatMayNotChangeIsRefusedWithItsName) {
  // The form is saved under the initial rights, before they are narrowed, so that there is
  // something to refuse.
  Boxes("Label", 1000, 2000, "On");
  ASSERT_EQ(Save(), CustomFormSaveResult::kAdded);
  ASSERT_NO_FATAL_FAILURE(Rights(true, false));
  ASSERT_EQ(forms_->GetDatabaseAccessLevel(), Kppf::kFormAccessAddOnly);
  Boxes("Label", 1500, 2500, "On");
  const CustomFormSaveOutcome outcome = SaveCustomForm(&pageData_, forms_.get(), false, nullptr);
  EXPECT_EQ(outcome.result, CustomFormSaveResult::kNotOverwritable);
  EXPECT_EQ(outcome.focusItem, kCustomFormNameItem);
  const auto shown = sys_->messageBoxes().Shown();
  // A single message means the refusal came instead of the overwrite question, not after it.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].text.find(u"Label"), std::u16string::npos);
  LONG cx = 0, cy = 0;
  ASSERT_TRUE(SpoolerSize(u"Label", cx, cy));
  EXPECT_EQ(cx, 100000);
  // A per-user form of that name may always change.
  Boxes("Label", 1500, 2500, "Off");
  EXPECT_EQ(Save(), CustomFormSaveResult::kAdded);
  // The add before this asked nothing, so the reply is queued just for the overwrite.
  sys_->messageBoxes().QueueReply(IDYES);
  EXPECT_EQ(Save(), CustomFormSaveResult::kUpdated);
}

TEST_F(CustomFormRightsTest, ADeleteTheSpoolerRefusesLeavesTheFormStored) {
  Boxes("Kept", 1000, 2000, "On");
  ASSERT_EQ(Save(), CustomFormSaveResult::kAdded);
  ASSERT_NO_FATAL_FAILURE(Rights(false, false));
  ASSERT_EQ(forms_->GetDatabaseAccessLevel(), Kppf::kFormAccessNone);
  Kppf::FormRecord stored;
  ASSERT_TRUE(forms_->FindFormByName(u"Kept", Kppf::kFormTypeCommon, stored));
  SetOption("CustomFormListView", stored.OptionName);
  sys_->messageBoxes().QueueReply(IDYES);
  // True says that the user confirmed, not that the form is gone; the next two checks find it in
  // the spooler and in the list.
  EXPECT_TRUE(DeleteSelectedCustomForm(&pageData_, forms_.get(), nullptr));
  EXPECT_TRUE(Holds(SpoolerUserForms(), u"Kept"));
  EXPECT_TRUE(forms_->FindFormByName(u"Kept", Kppf::kFormTypeCommon, stored));
  // The boxes are reset all the same.
  EXPECT_EQ(Current("CustomFormListView"), "None");
}

}  // namespace
}  // namespace sheetui
