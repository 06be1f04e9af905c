#include "ui/entry/pending_dialog_services.h"

#include <cstring>
#include <vector>

#include "framework/model/description_cache.h"
#include "framework/model/device_model_mgr.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/per_user_registry.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/vlk_info.h"

namespace sheetui {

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

// ---------------------------------------------------------------- saved settings

namespace {

// The first value of the feature's attribute as a decimal number; 0 when it
// cannot be read or is no number.
int32_t DecimalAttribute(Kppf::IDataMgr* dataMgr, const char* feature, const char* attribute) {
  std::vector<std::string> values;
  uint32_t number = 0;
  if (!dataMgr || FAILED(dataMgr->GetFeatureAttribute(feature, attribute, values)) || values.empty() ||
      !Kppf::ParseUnsignedDecimal(values.front().c_str(), number) || number > 0x7FFFFFFF) {
    return 0;
  }
  return static_cast<int32_t>(number);
}

}  // namespace

CFavoriteUIInfo::CFavoriteUIInfo(Kppf::IDataMgr* dataMgr, int32_t controlId) : m_controlId(controlId) {
  m_maxLength = DecimalAttribute(dataMgr, "SettingName", "*MaxLength:");
  m_minLength = DecimalAttribute(dataMgr, "SettingName", "*MinLength:");
  std::vector<std::string> options;
  if (dataMgr && SUCCEEDED(dataMgr->EnumOptions("SettingNameSelect", options, 0)) && !options.empty()) {
    m_maxCount = static_cast<int32_t>(options.size()) - 1;
  }
}

CDspFavoriteInfo::CDspFavoriteInfo(Kppf::IDataMgr* dataMgr, UINT resourceId, HANDLE printer)
    : m_regInfo(printer), m_uiInfo(dataMgr, static_cast<int32_t>(resourceId)) {}

// ---------------------------------------------------------------- document-properties files

CDocPropFile::CDocPropFile(HANDLE printer) : m_keyPath(Kppf::GetDriverRegistryRoot(printer) + u"\\TempFile") {}

std::u16string CDocPropFile::CreateTempFile(std::u16string& path, HWND owner) {
  path.clear();
  WCHAR folder[MAX_PATH] = {};
  const DWORD length = GetTempPathW(MAX_PATH, folder);
  if (length == 0 || length >= MAX_PATH) return path;
  WCHAR name[MAX_PATH] = {};
  if (GetTempFileNameW(folder, u"kp", 0, name) == 0) return path;
  // The owner's top-level window and its instance, as the clean-up that
  // deletes the files of windows that are gone reads them.
  HWND top = owner;
  while (top && GetParent(top)) top = GetParent(top);
  const auto window = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(top));
  const auto instance = static_cast<uint64_t>(top ? GetWindowLongPtrW(top, GWLP_HINSTANCE) : 0);
  BYTE record[16];
  std::memcpy(record, &window, 8);
  std::memcpy(record + 8, &instance, 8);
  if (!Kppf::CCurrentUserRegAccess(m_keyPath).SetBinary(name, record, sizeof record)) {
    DeleteFileW(name);
    return path;
  }
  path = name;
  return path;
}

}  // namespace sheetui
