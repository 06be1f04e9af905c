// kp-fuzz-link: sheetui_core kppf
// The layout handler on any description text: every text that reads
// initialises a handler, and every operation of it on every indexed name
// ends with an answer or with the invalid-argument error that names the
// operation; nothing else escapes, every walk ends, and no reference is read
// past its text (the sanitizers watch). The tab, dialog and custom-page
// factories then make (and delete) the object of every indexed name, and a
// sheet handler of each kind makes the pages of its hierarchy, without a
// common sheet to add them to: none of it throws. The model's current option of a
// feature is its own name when the name's length is even, none otherwise,
// so that switch blocks take cases, defaults and no branch.
#include <cstdint>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "compat/testing/system.h"
#include "framework/model/device_description_binary.h"
#include "framework/model/device_description_plugin_bin.h"
#include "framework/model/dxd_tree.h"
#include "framework/platform/resource_handler.h"
#include "framework/testing/fake_device_model_mgr.h"
#include "fuzz/fuzz_support.h"
#include "ui/dialogs/dsp_base.h"
#include "ui/dialogs/dsp_prop_page.h"
#include "ui/dialogs/layout_handler.h"
#include "ui/entry/data_mgr.h"
#include "ui/entry/dsp_creator.h"
#include "ui/entry/prop_sheet.h"

namespace {

using kpfuzz::Check;
using kpfuzz::WriteFile;

constexpr char16_t kMain[] = u"C:\\desc\\layout.dxd";
// EnumLayoutTree of a name costs a pass over the hierarchy per item it
// lists; it is asked for this many names.
constexpr size_t kTreeWalks = 64;

class EvenNamesModel : public Kppf::testing::StubDeviceModelMgr {
 public:
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    if (feature.size() % 2 != 0) return E_FAIL;
    option = feature;
    return S_OK;
  }
};

// Runs `call`; an invalid-argument error must carry `text`.
template <typename Call>
void Expecting(const char* text, Call&& call) {
  try {
    call();
  } catch (const std::invalid_argument& e) {
    Check(std::string_view(e.what()) == text);
  }
}

void AskEverything(sheetui::CLayoutHandler& handler) {
  std::list<std::string> list;
  handler.EnumResourceDlls(list);
  std::u16string text;
  for (const char* kind : {"String", "Layout", "Bitmap"}) handler.GetResourceDllName(kind, text);
  for (const char* hierarchy : {"DOCPROP", "DEVPROP", "Root"}) {
    Expecting("CRootInterpreter::EnumTopLevels", [&] { handler.EnumTopLevels(hierarchy, list); });
    Expecting("CRootInterpreter::EnumTabs", [&] { handler.EnumTabs(hierarchy, list); });
  }
  Check(handler.EnumLayoutTree("Root", list, false));
  Check(handler.EnumLayoutTree("Root", list, true));

  const std::vector<std::string> names = handler.IndexedNames();
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    // Every indexed name is known to every operation.
    std::list<std::string> children;
    Check(handler.EnumLayout(name, children, false));
    Check(handler.EnumLayout(name, children, true));
    for (const char* kind : {"Resource", "Title", "Name", "SubResource", "FavoriteName"}) {
      std::u16string module;
      UINT id = 1;
      const bool found = handler.GetResource(name, kind, module, id);
      Check(found || id == 0);  // a failed lookup leaves no id behind
    }
    std::u16string module;
    UINT id = 0;
    Expecting("CDXDInterpreter::GetResource", [&] {
      handler.GetResource(name, "Other", module, id);
      Check(false);
    });
    std::string feature;
    handler.GetFeature(name, feature);
    std::vector<std::string> features;
    Check(handler.GetFeatureList(name, features));
    const int32_t type = handler.GetLayoutTypeID(name);
    Check(type >= 1 && type <= 30);
    handler.GetLayoutAttrID("*HelpTopic:", name);
    Check(handler.GetLayoutLevel(name) >= 1);
    if (i < kTreeWalks) {
      std::list<std::string> below;
      Check(handler.EnumLayoutTree(name, below, i % 2 == 0));
    }
  }
  Expecting("CLayoutHandler::GetInterpreter()", [&] {
    std::string feature;
    handler.GetFeature(std::string("\x01no such item"), feature);
    Check(false);
  });
  Expecting("CLayoutHandler::GetLayoutTypeID()", [&] {
    handler.GetLayoutTypeID(std::string("\x01no such item"));
    Check(false);
  });
}

// The factories on every indexed name (the objects are made and deleted
// without windows), then the pages of both hierarchies as the sheet
// handlers make them at INIT.
void MakeEverything(sheetui::CLayoutHandler& handler, Kppf::IDeviceModelMgr& model) {
  sheetui::CDataMgr dataMgr;
  dataMgr.SetDeviceModelMgr(&model);
  dataMgr.SetLayoutHandler(&handler);
  Kppf::CSystemUIInfo owner(nullptr, nullptr, nullptr, Kppf::CSystemUIInfo::kDocumentSettings);
  const std::vector<std::string> names = handler.IndexedNames();
  for (size_t i = 0; i < names.size() && i < kTreeWalks; ++i) {
    sheetui::CreateTabByName(&owner, &dataMgr, true, names[i]);
    sheetui::CreateDialogByName(&owner, &dataMgr, true, names[i]);
    sheetui::CreateCustomPageByName(&owner, &dataMgr, true, names[i]);
  }
  for (const int32_t mode : {sheetui::kUiModeDocument, sheetui::kUiModeDevice}) {
    sheetui::CPropSheet sheet(nullptr, nullptr, nullptr, mode, &dataMgr);
    sheet.BuildPages();
    for (size_t i = 0; i < sheet.GetPageCount(); ++i) Check(sheet.GetPage(i) != nullptr);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Larger descriptions only slow the run down without reaching new code.
  if (size > 16 * 1024) return 0;
  kpfuzz::RunSystem("layout-data", {u"C:\\desc"});
  Check(WriteFile(kMain, std::string_view(reinterpret_cast<const char*>(data), size)));
  Kppf::DeviceDescriptionBinary binary;
  try {
    Kppf::CDxdTree tree(kMain);
    if (!binary.Build(tree)) return 0;
  } catch (const std::invalid_argument&) {
    return 0;  // the reader's own errors (its fuzz target checks them)
  }
  Kppf::CDeviceDescription_PlugIn_bin description(std::move(binary));
  EvenNamesModel model;
  // The resource-module lists are kept once per process: each input starts
  // afresh.
  Kppf::CResourceAccess::ReleaseModules();
  sheetui::CLayoutHandler handler;
  Check(handler.Initialize(&description, &model));
  AskEverything(handler);
  MakeEverything(handler, model);
  return 0;
}
