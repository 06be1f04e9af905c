#include "framework/settings/vlk_info.h"

#include <algorithm>
#include <limits>

#include "compat/profile.h"
#include "framework/model/device_model_mgr.h"
#include "framework/platform/kp_file.h"
#include "framework/platform/per_user_registry.h"
#include "framework/platform/printer_data.h"
#include "framework/platform/text_conv.h"

namespace Kppf {

namespace {

// The length key's value is WideToHex4 of at most ten decimal digits; a
// longer text is cut and then fails to parse.
constexpr DWORD kMaxSizeText = 256;

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// `folder` without trailing separators, "/" made "\" and ASCII letters folded.
std::u16string FolderKey(std::u16string_view folder) {
  while (!folder.empty() && IsSeparator(folder.back())) folder.remove_suffix(1);
  std::u16string key;
  key.reserve(folder.size());
  for (char16_t c : folder) {
    if (c == u'/') c = u'\\';
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    key += c;
  }
  return key;
}

bool TempFolder(std::u16string& folder) {
  char16_t buffer[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
  if (n == 0 || n > MAX_PATH) return false;
  folder.assign(buffer, n);
  if (folder.empty()) return false;
  if (!IsSeparator(folder.back())) folder += u'\\';
  return true;
}

}  // namespace

bool ResolveDocPropFile(const std::u16string& value, std::u16string& path) {
  if (value.empty()) return false;
  size_t cut = value.size();
  while (cut > 0 && !IsSeparator(value[cut - 1])) --cut;
  const std::u16string name = value.substr(cut);
  if (name.empty() || name == u"." || name == u"..") return false;
  for (char16_t c : name) {
    if (c < 0x20 || c == u':') return false;
  }
  std::u16string temp;
  if (!TempFolder(temp)) return false;
  if (cut > 0 && FolderKey(std::u16string_view(value).substr(0, cut)) != FolderKey(temp)) return false;
  path = temp + name;
  return true;
}

CVlkInfo::CVlkInfo(IDeviceModelMgr* manager) : manager_(manager) {}

CVlkInfo::~CVlkInfo() = default;

void CVlkInfo::ClearData() {
  data_.clear();
  dataSize_ = 0;
}

bool CVlkInfo::Load(HANDLE printer, int32_t type) {
  printer_ = printer;
  ClearData();
  switch (type) {
    case kVlkPrinterData:
      return LoadPrinterData();
    case kVlkPerUser:
      return LoadPerUser();
    case kVlkDocPropFile:
    case kVlkDocPropFileJob:
      return LoadDocPropFile();
    default:
      return true;
  }
}

bool CVlkInfo::LoadPrinterData() {
  ClearData();
  DWORD size = 0;
  const bool sizeRead = GetPrinterDataDword(printer_, storeName_, sizeValueName_, size);
  const bool dataRead = GetPrinterDataBinary(printer_, storeName_, dataValueName_, data_);
  if (sizeRead && dataRead) {
    dataSize_ = size;
    return true;
  }
  ClearData();
  return false;
}

bool CVlkInfo::LoadPerUser() {
  ClearData();
  DWORD size = 0;
  const bool sizeRead = GetPerPrinterDword(printer_, storeName_, sizeValueName_, size);
  const bool dataRead = GetPerPrinterBinary(printer_, storeName_, dataValueName_, data_);
  if (sizeRead && dataRead) {
    dataSize_ = size;
    return true;
  }
  return LoadPrinterData();
}

std::u16string CVlkInfo::DocPropFilePath() {
  if (!manager_) return {};
  std::u16string value;
  if (FAILED(manager_->GetCurrentOptionW(kDocPropFileFeature, value))) return {};
  std::u16string path;
  if (!ResolveDocPropFile(value, path)) return {};
  return path;
}

bool CVlkInfo::LoadDocPropFile() {
  const std::u16string path = DocPropFilePath();
  if (path.empty()) return LoadPerUser();
  const DWORD fileSize = FindFileSize(path.c_str());
  if (fileSize == 0) return LoadPerUser();

  const std::u16string sizeKey = WideToHex4(sizeValueName_);
  std::u16string text(std::min(fileSize, kMaxSizeText), u'\0');
  const DWORD n = GetPrivateProfileStringW(storeName_.c_str(), sizeKey.c_str(), u"NoData", text.data(),
                                           static_cast<DWORD>(text.size()), path.c_str());
  text.resize(n);
  if (text == u"NoData") return LoadPerUser();
  const std::string digits = WideToUtf8(Hex4ToWide(text));
  uint32_t size = 0;
  if (digits.empty() || !ParseUnsignedDecimal(digits.c_str(), size)) return LoadPerUser();
  // The bytes' text takes two digits per byte plus the check sum: a length
  // the file cannot hold is not read.
  if (uint64_t{size} * 2 + 2 > fileSize) return LoadPerUser();

  std::vector<BYTE> bytes(size);
  const std::u16string dataKey = WideToHex4(dataValueName_);
  BYTE none = 0;
  if (!GetPrivateProfileStructW(storeName_.c_str(), dataKey.c_str(), size ? bytes.data() : &none, size,
                                path.c_str())) {
    return LoadPerUser();
  }
  data_ = std::move(bytes);
  dataSize_ = size;
  return true;
}

bool CVlkInfo::Save(HANDLE printer, int32_t type) {
  if (!dataSet_) return true;
  printer_ = printer;
  switch (type) {
    case kVlkPrinterData:
      return SavePrinterData();
    case kVlkPerUser:
      return SavePerUser();
    case kVlkDocPropFile:
    case kVlkDocPropFileJob:  // Load reads the file for this type too
      return SaveDocPropFile();
    default:
      return true;
  }
}

bool CVlkInfo::SavePrinterData() {
  if (!SetPrinterDataDword(printer_, storeName_, sizeValueName_, dataSize_)) return false;
  std::vector<BYTE> copy = data_;  // the writer empties what it wrote
  return SetPrinterDataBinary(printer_, storeName_, dataValueName_, copy);
}

bool CVlkInfo::SavePerUser() {
  if (!SetPerPrinterDword(printer_, storeName_, sizeValueName_, dataSize_)) return false;
  std::vector<BYTE> copy = data_;
  return SetPerPrinterBinary(printer_, storeName_, dataValueName_, copy);
}

bool CVlkInfo::SaveDocPropFile() {
  const std::u16string path = DocPropFilePath();
  if (path.empty()) return false;
  if (data_.size() > std::numeric_limits<UINT>::max() / 2 - 1) return false;
  const std::u16string sizeKey = WideToHex4(sizeValueName_);
  const std::u16string sizeText = WideToHex4(Utf8ToWide(std::to_string(dataSize_)));
  if (!WritePrivateProfileStringW(storeName_.c_str(), sizeKey.c_str(), sizeText.c_str(), path.c_str())) {
    return false;
  }
  const std::u16string dataKey = WideToHex4(dataValueName_);
  const BYTE none = 0;  // a null buffer would delete the key
  return WritePrivateProfileStructW(storeName_.c_str(), dataKey.c_str(), data_.empty() ? &none : data_.data(),
                                    static_cast<UINT>(data_.size()), path.c_str()) != FALSE;
}

const std::vector<BYTE>& CVlkInfo::GetData() { return data_; }

void CVlkInfo::SetData(const std::vector<BYTE>& bytes) {
  data_ = bytes;
  dataSize_ = static_cast<DWORD>(bytes.size());
  dataSet_ = true;
}

}  // namespace Kppf
