/*
 * Decides whether a colour profile file can be used and tells the user when it cannot. Check goes
 * from cheap to costly: path length against the model's limit, then opening and reading the file,
 * then the header codes, and the first failure sets the result. ShowProfileError turns such a
 * result into a warning that names the file.
 */
#include "ui/paper/icc_profile_check.h"

#include <cstring>
#include <utility>
#include <vector>

#include "framework/constraints/cst_messages.h"
#include "framework/platform/kp_file.h"
#include "framework/platform/text_conv.h"

namespace sheetui {

namespace {

// Compares four bytes without the literal's terminator, so the padding space in "RGB " counts.
bool CodeIs(const BYTE* at, const char (&code)[5]) { return std::memcmp(at, code, 4) == 0; }

// The first value of the setting's "*MaxLength:" as a decimal number.
bool ReadMaxLength(Kppf::IDeviceModelMgr* model, const std::string& variable, int64_t& limit) {
  if (!model) return false;
  std::vector<std::string> values;
  if (FAILED(model->GetFeatureAttribute(variable, "*MaxLength:", values)) || values.empty()) return false;
  const std::string& text = values.front();
  if (text.empty()) return false;
  int64_t n = 0;
  for (char c : text) {
    // The size test runs before the multiplication, so n can reach at most 100000000 * 10 + 9 =
    // 1000000009. A sign or a blank makes the whole value unreadable.
    if (c < '0' || c > '9' || n > 100000000) return false;
    n = n * 10 + (c - '0');
  }
  limit = n;
  return true;
}

}  // namespace

CCommCheckICCProFile::CCommCheckICCProFile(std::string pathVariable, std::u16string path,
                                           Kppf::IDeviceModelMgr* model)
    : m_pathVariable(std::move(pathVariable)), m_path(std::move(path)), m_model(model) {}

CCommCheckICCProFile::~CCommCheckICCProFile() = default;

// The order decides which code wins when several fields are wrong: a bad colour space is reported
// ahead of a bad connection space, and the device class comes last.
int32_t CheckIccHeader(const BYTE (&header)[kIccHeaderBytes]) {
  int32_t valid;
  if (CodeIs(header + 36, "acsp")) {
    valid = kIccValidAcsp;
  } else if (CodeIs(header + 36, "nicc")) {
    valid = kIccValidNicc;
  } else {
    return kIccBadSignature;
  }
  if (!CodeIs(header + 16, "RGB ")) return kIccBadDeviceOrSpace;
  if (!CodeIs(header + 20, "XYZ ") && !CodeIs(header + 20, "Lab ")) return kIccBadConnectionSpace;
  if (!CodeIs(header + 12, "mntr") && !CodeIs(header + 12, "scnr")) return kIccBadDeviceOrSpace;
  return valid;
}

bool CCommCheckICCProFile::Check() {
  const std::string utf8 = Kppf::WideToUtf8(m_path);
  int64_t limit = 0;
  const bool limited = ReadMaxLength(m_model, m_pathVariable, limit);
  // Counts UTF-8 bytes, not characters: "C:\é.icc" has 8 characters but 9 bytes, so a limit of 8
  // refuses it.
  if (utf8.empty() || (limited && static_cast<int64_t>(utf8.size()) > limit)) {
    m_result = kIccPathTooLong;
    return false;
  }
  Kppf::CKpFile file;
  if (!file.Open(m_path.c_str(), 0)) {
    m_result = kIccFileUnreadable;
    return false;
  }
  BYTE header[kIccHeaderBytes] = {};
  const DWORD got = file.Read(header, kIccHeaderBytes);
  file.Close();
  // The buffer was zeroed, so a file of 131 bytes would still look complete; the byte count is
  // what rejects it.
  if (got < kIccHeaderBytes) {
    m_result = kIccHeaderShort;
    return false;
  }
  m_result = CheckIccHeader(header);
  return m_result > 0;
}

std::u16string ProfileFileNameOf(const std::u16string& path) {
  const size_t slash = path.rfind(u'\\');
  if (slash == std::u16string::npos) return {};
  return path.substr(slash + 1);
}

std::u16string ProfileFileName(Kppf::IDataMgr* dataMgr, const std::string& feature) {
  const char* variable = feature == "ProfileMonitor"      ? "MonitorICCSetting"
                         : feature == "ProfileInputImage" ? "InputImageICCSetting"
                                                          : nullptr;
  std::u16string path;
  if (!dataMgr || !variable || FAILED(dataMgr->GetCurrentOptionW(variable, path))) return {};
  return ProfileFileNameOf(path);
}

int ShowProfileError(Kppf::IDataMgr* dataMgr, HWND owner, const std::u16string& path, int32_t code) {
  std::u16string name;
  // An empty path still shows the warning, with an empty insert.
  if (!path.empty()) {
    if (path.find(u'\\') == std::u16string::npos) return 0;
    name = ProfileFileNameOf(path);
  }
  UINT caption = 4093, text = 4094;
  if (code == kIccFileUnreadable) {
    caption = 4087;
    text = 4088;
  } else if (code == kIccPathTooLong) {
    caption = 4091;
    text = 4092;
  }
  std::u16string dlls;
  if (dataMgr) dataMgr->GetResourceDllName("String", dlls);
  Kppf::CCstMessage_10 message(dataMgr, dlls, owner, &name, MB_OK | MB_ICONWARNING);
  return message.ShowWith(caption, text);
}

}  // namespace sheetui
