#include "ui/entry/pending_dialog_services.h"

#include <new>
#include <stdexcept>

#include "framework/model/device_model_mgr.h"
#include "framework/platform/data_mgr.h"
#include "framework/settings/vlk_info.h"
#include "ui/dialogs/dsp_prop_page.h"
#include "ui/dialogs/dsp_prop_sheet.h"
#include "ui/dialogs/dsp_tab.h"

namespace sheetui {

namespace {

// Layout type codes of the sheets' items.
constexpr int32_t kTypeTab = 1;
constexpr int32_t kTypeDialog = 2;
constexpr int32_t kTypePropSheet = 3;
constexpr int32_t kTypePropPage = 4;

// The item's type code; 0 for a name the layout data does not hold.
int32_t LayoutType(Kppf::IDataMgr* dataMgr, const std::string& name) {
  try {
    return dataMgr->GetLayoutTypeID(name);
  } catch (const std::invalid_argument&) {
    return 0;
  }
}

template <class Object>
std::unique_ptr<Object> Make(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, bool permission,
                             const std::string& name) {
  return std::unique_ptr<Object>(new (std::nothrow) Object(owner, dataMgr, name, permission));
}

}  // namespace

std::unique_ptr<CDspBase> CreateTabByName(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, bool permission,
                                          const std::string& name) {
  if (!dataMgr || LayoutType(dataMgr, name) != kTypeTab) return nullptr;
  return Make<CDspTab>(owner, dataMgr, permission, name);
}

std::unique_ptr<CDspBase> CreateDialogByName(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, bool permission,
                                             const std::string& name) {
  if (!dataMgr) return nullptr;
  switch (LayoutType(dataMgr, name)) {
    case kTypePropSheet: {
      std::unique_ptr<CDspPropSheet> sheet = Make<CDspPropSheet>(owner, dataMgr, permission, name);
      if (sheet) sheet->CreatePages();
      return sheet;
    }
    case kTypeDialog: return Make<CDspDlg>(owner, dataMgr, permission, name);
    default: return nullptr;
  }
}

std::unique_ptr<CDspPropPage> CreateCustomPageByName(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr,
                                                     bool permission, const std::string& name) {
  if (!dataMgr || LayoutType(dataMgr, name) != kTypePropPage) return nullptr;
  return Make<CDspPropPage>(owner, dataMgr, permission, name);
}

// ---------------------------------------------------------------- security marking

CVlkHandler::CVlkHandler(HANDLE printer, Kppf::IDeviceModelMgr* manager) : m_printer(printer), m_manager(manager) {}

CVlkHandler::~CVlkHandler() = default;

bool CVlkHandler::IsInteractionEnabled() {
  std::string value;
  return m_manager && SUCCEEDED(m_manager->GetGlobalAttribute("*CapSupport_ENABLE_VLK_INTERACTION:", value)) &&
         value == "True";
}

bool CVlkHandler::ValidateOnApply() {
  Kppf::CVlkInfo info(m_manager);
  info.Load(m_printer, Kppf::kVlkPerUser);
  return info.GetData().empty();
}

// ---------------------------------------------------------------- job type

bool CheckJobTypeInputs(Kppf::IDataMgr* dataMgr, Kppf::CSystemUIInfo*, HWND) {
  if (!dataMgr) return true;
  std::string jobType;
  if (FAILED(dataMgr->GetCurrentOption("JobType", jobType))) return true;
  if (jobType != "SecurePrint" && jobType != "SamplePrint") return true;
  std::u16string userId;
  return SUCCEEDED(dataMgr->GetCurrentOptionW("SecurePrintUserID", userId)) && !userId.empty();
}

}  // namespace sheetui
