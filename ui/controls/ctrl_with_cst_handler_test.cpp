#include "ui/controls/ctrl_with_cst_handler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/cst_handler_control.h"
#include "ui/dialogs/combo_box.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/static_text.h"
#include "ui/testing/control_teardown_fixture.h"

namespace sheetui {
namespace {

// The tab-margin setting whose "Custom" lets the handler's control follow
// the rules, and an item bound to a feature the model does not know.
constexpr char kEntries[] = R"kp(
*Feature: TabMarginShift
{
    *OEMDataType: TEMPORARY
    *DataType: STR(16)
    *DefaultOption: Off
    *Option: Off
    {
        *Value: 0
    }
    *Option: Custom
    {
        *Value: 1
    }
}
*Tab: TAB_T088_Handlers
{
    *Resource: RESDLL.TeardownRes.890
    *rcNameID: RESDLL.TestRes.6200
    *ComboBox: CMB_T088_Paper
    {
        *Resource: RESDLL.TeardownRes.894
        *Title: RESDLL.TeardownRes.907
        *Feature: PaperSize
    }
    *StaticText: ST_T088_Unknown
    {
        *Resource: RESDLL.TeardownRes.902
        *Feature: NoSuchFeature
    }
}
)kp";

using MarginCombo = CCtrlWithCstHandler<CComboBox, CCstHandler_TabMarginShift>;
using UnknownText = CCtrlWithCstHandler<CStaticText, CCstHandler_TabMarginShift>;

class CtrlWithCstHandlerTest : public testing::ControlTeardownTest {
 protected:
  std::string TeardownEntries() override { return kEntries; }
  void TearDown() override {
    ClosePage(page_);
    ControlTeardownTest::TearDown();
  }
  void Open() {
    page_ = OpenTeardownPage("TAB_T088_Handlers");
    ASSERT_NE(page_->GetWindow(), nullptr);
  }
  HWND Item(int id) { return GetDlgItem(page_->GetWindow(), id); }

  std::unique_ptr<testing::TestPage> page_;
};

// The control makes its handler when it is initialised, once, and its
// display information asks that handler: the handler's condition (the
// tab margin not "Custom") greys the control out whatever the rules say.
TEST_F(CtrlWithCstHandlerTest, InitializeMakesOneHandlerThatTheDisplayInformationAsks) {
  ASSERT_NO_FATAL_FAILURE(Open());
  const long before = COwnedCstHandler::LiveCount();
  MarginCombo combo(owner_.get(), &pageData_, page_->GetWindow(), "CMB_T088_Paper");
  EXPECT_EQ(combo.GetCstHandler(), nullptr);
  ASSERT_TRUE(combo.Initialize(nullptr));
  ASSERT_NE(combo.GetCstHandler(), nullptr);
  EXPECT_NE(dynamic_cast<CCstHandler_TabMarginShift*>(combo.GetCstHandler()), nullptr);
  ASSERT_NE(combo.GetDspInfo(), nullptr);
  EXPECT_EQ(combo.GetDspInfo()->GetConstraintSide(), combo.GetCstHandler());
  EXPECT_EQ(COwnedCstHandler::LiveCount(), before + 1);

  Kppf::ICstHandler* first = combo.GetCstHandler();
  EXPECT_TRUE(combo.Initialize(nullptr));
  EXPECT_EQ(combo.GetCstHandler(), first);
  EXPECT_EQ(COwnedCstHandler::LiveCount(), before + 1);

  combo.InitDisplay(nullptr);
  combo.Refresh(nullptr);
  EXPECT_FALSE(IsWindowEnabled(Item(894)));
  EXPECT_FALSE(IsWindowEnabled(Item(907)));
  ASSERT_EQ(pageData_.SetCurrentOption("TabMarginShift", "Custom"), S_OK);
  combo.Refresh(nullptr);
  EXPECT_TRUE(IsWindowEnabled(Item(894)));
  EXPECT_TRUE(IsWindowVisible(Item(894)));
}

// A control whose base initialisation fails (its feature is not in the
// model) makes no handler, and its page deletes it at once.
TEST_F(CtrlWithCstHandlerTest, AFailedBaseInitialisationMakesNoHandler) {
  ASSERT_NO_FATAL_FAILURE(Open());
  const long before = COwnedCstHandler::LiveCount();
  auto text = std::make_unique<UnknownText>(owner_.get(), &pageData_, page_->GetWindow(), "ST_T088_Unknown",
                                            "TAB_T088_Handlers", 0);
  UnknownText* raw = text.get();
  EXPECT_FALSE(raw->Initialize(nullptr));
  EXPECT_EQ(raw->GetCstHandler(), nullptr);
  EXPECT_EQ(COwnedCstHandler::LiveCount(), before);
  EXPECT_FALSE(IsWindowVisible(Item(902)));
  text.reset();
  page_->AddControl(std::make_unique<UnknownText>(owner_.get(), &pageData_, page_->GetWindow(), "ST_T088_Unknown",
                                                  "TAB_T088_Handlers", 0));
  EXPECT_EQ(page_->GetControlCount(), 0u);
  EXPECT_EQ(COwnedCstHandler::LiveCount(), before);
}

// What a control's teardown does, in the order it does it.
using Log = std::vector<std::string>;

class LoggingHandler : public CCstHandler_TabMarginShift {
 public:
  LoggingHandler(Kppf::IDataMgr* dataMgr, Log& log) : CCstHandler_TabMarginShift(dataMgr), log_(log) {}
  ~LoggingHandler() override { log_.push_back("handler deleted"); }
  int32_t GetFeatureState(const std::string& feature) override {
    log_.push_back("handler asked");
    return CCstHandler_TabMarginShift::GetFeatureState(feature);
  }

 private:
  Log& log_;
};

class LoggingInfo : public CDspInfo_Select {
 public:
  LoggingInfo(Kppf::IDataMgr* dataMgr, Kppf::ICstHandler* handler, Log& log)
      : CDspInfo_Select(dataMgr, handler), log_(log) {}
  ~LoggingInfo() override { log_.push_back("display information deleted"); }

 private:
  Log& log_;
};

class LoggingCombo : public MarginCombo {
 public:
  LoggingCombo(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name, Log& log)
      : MarginCombo(owner, dataMgr, dialog, name), log_(log) {}

 protected:
  std::unique_ptr<Kppf::ICstHandler> CreateCstHandler() override {
    return std::make_unique<LoggingHandler>(m_dataMgr, log_);
  }
  std::unique_ptr<CDspInfo> CreateHandlerDspInfo(const std::string&, Kppf::ICstHandler* handler) override {
    return std::make_unique<LoggingInfo>(m_dataMgr, handler, log_);
  }

 private:
  Log& log_;
};

// The handler goes first, then the display information that borrowed it,
// which does not ask it while it is being deleted; each once.
TEST_F(CtrlWithCstHandlerTest, TheHandlerIsDeletedBeforeTheDisplayInformationThatBorrowsIt) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Log log;
  auto combo = std::make_unique<LoggingCombo>(owner_.get(), &pageData_, page_->GetWindow(), "CMB_T088_Paper", log);
  ASSERT_TRUE(combo->Initialize(nullptr));
  combo->InitDisplay(nullptr);
  combo->Refresh(nullptr);
  ASSERT_NE(std::find(log.begin(), log.end(), "handler asked"), log.end()) << "the display information asks the handler";
  log.clear();
  combo.reset();
  EXPECT_EQ(log, (Log{"handler deleted", "display information deleted"}));
}

}  // namespace
}  // namespace sheetui
