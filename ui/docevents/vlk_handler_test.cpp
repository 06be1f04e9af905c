#include "ui/docevents/vlk_handler.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/manager/device_model_mgr.h"
#include "framework/settings/vlk_info.h"
#include "ui/docevents/render_send_data.h"
#include "ui/docevents/unidrv_page_output.h"
#include "ui/testing/doc_event_fixture.h"

namespace {

using sheetui::CVlkHandler;
using sheetui::testing::DocEventTest;

// Security-marking data that counts how often it is read.
class CountingVlkInfo : public Kppf::CVlkInfo {
 public:
  CountingVlkInfo() : CVlkInfo(nullptr) {}
  const std::vector<BYTE>& GetData() override {
    ++reads;
    return CVlkInfo::GetData();
  }
  int reads = 0;
};

// A model whose options a test sets, with that data.
class ScriptedModel : public Kppf::CDeviceModelMgr {
 public:
  Kppf::CVlkInfo* GetVlkInfo() override { return &vlk; }
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    const auto it = options.find(feature);
    if (it == options.end()) return E_FAIL;
    option = it->second;
    return S_OK;
  }
  HRESULT GetGlobalAttribute(const std::string& name, std::string& value) override {
    ++attributeReads;
    if (name != "*CapSupport_ENABLE_VLK_INTERACTION:") return E_FAIL;
    value = "True";
    return S_OK;
  }
  CountingVlkInfo vlk;
  int attributeReads = 0;
  std::map<std::string, std::string> options;
};

class VlkHandlerTest : public DocEventTest {
 protected:
  void SetUp() override { Prepare(); }
};

// The step reads the data only when it may need it; the gate is closed, so
// nothing fills the value the items wait for and no item is added, however
// much data there is.
TEST_F(VlkHandlerTest, TheSealmarkStepReadsTheDataOnlyWhenNeededAndAddsNoItemWhileTheGateIsClosed) {
  struct Case {
    const char* what;
    const char* sealmarking;  // null: cannot be read
    std::vector<BYTE> data;
    std::vector<BYTE> stored;
    int reads;
  } cases[] = {
      {"Off, no stored block", "Off", {1, 2}, {}, 0},
      {"unreadable, no stored block", nullptr, {1, 2}, {}, 0},
      {"On", "On", {1, 2}, {}, 1},
      {"Off with a stored block", "Off", {}, {9, 9}, 1},
      {"On with data and a stored block", "On", {1, 2}, {9, 9}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedModel model;
    if (c.sealmarking) model.options["Sealmarking"] = c.sealmarking;
    model.options["PDLKind"] = "PCL";
    model.vlk.SetData(c.data);
    model.vlk.reads = 0;
    sheetui::CRenderSendData data;
    SetLastError(0);
    EXPECT_EQ(sheetui::RunSealmarkStep(printer_, model, c.stored, data), 1);
    EXPECT_EQ(model.vlk.reads, c.reads);
    EXPECT_EQ(data.itemCount(), 0u);
    EXPECT_EQ(GetLastError(), 0u);
  }
}

TEST_F(VlkHandlerTest, TheGateStaysClosedWhateverTheModelSays) {
  ScriptedModel model;
  CVlkHandler handler(printer_, &model);
  EXPECT_FALSE(handler.IsInteractionEnabled());
  EXPECT_EQ(model.attributeReads, 1) << "the attribute is read, and decides nothing";
  EXPECT_FALSE(CVlkHandler(printer_, nullptr).IsInteractionEnabled());
}

// The printer's name is always stored; the page language only for the
// kinds the interaction knows, under its own names.
TEST_F(VlkHandlerTest, ThePrinterInformationNamesThePageLanguageTheInteractionKnows) {
  struct Case {
    const char* pdl;
    const char* name;  // "" stops after the printer name
  } cases[] = {{"QWL", "MUNDA"}, {"PCL", "PCLXL"}, {"TRNL", "TRNL"}, {"PS", ""}, {"XPS", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pdl);
    ScriptedModel model;
    model.options["PDLKind"] = c.pdl;
    CVlkHandler handler(printer_, &model);
    EXPECT_EQ(handler.LoadPrinterInfo(), 0u);
    EXPECT_TRUE(handler.printerInfoRead());
    EXPECT_EQ(handler.printerName(), "KP Sample");
    EXPECT_EQ(handler.languageName(), c.name);
    EXPECT_EQ(handler.OpenSettings(), 2);
    EXPECT_FALSE(handler.Refresh());
  }
}

TEST_F(VlkHandlerTest, ApplyingIsAllowedOnlyWithoutSecurityMarkingData) {
  ScriptedModel model;
  model.options["PDLKind"] = "PCL";
  CVlkHandler handler(printer_, &model);
  EXPECT_EQ(handler.ValidateOnApply(), 1);
  model.vlk.SetData({5});
  EXPECT_EQ(handler.ValidateOnApply(), -1);
  // A printer whose information cannot be read.
  model.vlk.SetData({});
  CVlkHandler lost(nullptr, &model);
  EXPECT_EQ(lost.ValidateOnApply(), -1);
}

}  // namespace
