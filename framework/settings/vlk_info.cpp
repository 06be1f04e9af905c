/*
 * Holds a byte block with its length and moves the pair between memory and one of three stores:
 * printer data, a per-user key or an INI file. Load clears the pair and picks a reader by type; a
 * reader that finds no usable value hands over to the next store, with printer data last. Save has
 * no such fallback: it writes the chosen store or fails. Both directions look up the INI path
 * through DocPropFilePath at the time of the call, so they follow the manager's current option.
 */
#include "framework/settings/vlk_info.h"

#include <algorithm>
#include <limits>

#include "compat/profile.h"
#include "framework/model/device_model_mgr.h"
#include "framework/model/per_printer_key.h"
#include "framework/platform/kp_file.h"
#include "framework/platform/printer_data.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/doc_prop_file.h"

namespace Kppf {

namespace {

// The length key's value is WideToHex4 of at most ten decimal digits; a
// longer text is cut and then fails to parse.
constexpr DWORD kMaxSizeText = 256;

}  // namespace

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
  // One value may have been read without the other, so the bytes are dropped too and the pair
  // stays consistent.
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
  // LoadPrinterData clears first, so bytes read here without their length do not survive into the
  // fallback.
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
  // The call returns the count without the terminator, so this trims the buffer to the text
  // itself.
  text.resize(n);
  if (text == u"NoData") return LoadPerUser();
  const std::string digits = WideToUtf8(Hex4ToWide(text));
  uint32_t size = 0;
  if (digits.empty() || !ParseUnsignedDecimal(digits.c_str(), size)) return LoadPerUser();
  // The bytes' text takes two digits per byte plus the check sum: a length
  // the file cannot hold is not read.
  if (uint64_t{size} * 2 + 2 > fileSize) return LoadPerUser();

  // The limit above bounds this allocation by the file's size. It is computed in 64 bits because
  // doubling a length of 2147483648 would wrap to 0 in 32.
  std::vector<BYTE> bytes(size);
  const std::u16string dataKey = WideToHex4(dataValueName_);
  // For length 0 the vector's data() may be null, so one spare byte gives the call a valid
  // address.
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
  // Only SetData sets this flag and Load leaves it alone: data that was merely loaded is not
  // written back, while a Load after SetData makes Save write what was loaded.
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
  // The stored text needs 2 * n + 2 digits, which must fit a UINT: the largest n let through,
  // 2147483646, gives 4294967294.
  if (data_.size() > std::numeric_limits<UINT>::max() / 2 - 1) return false;
  const std::u16string sizeKey = WideToHex4(sizeValueName_);
  // Length 12 becomes "12" and is stored as "00310032", four hex digits per character.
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

// An empty block counts as set too, so a later Save stores length 0 instead of skipping the write.
void CVlkInfo::SetData(const std::vector<BYTE>& bytes) {
  data_ = bytes;
  dataSize_ = static_cast<DWORD>(bytes.size());
  dataSet_ = true;
}

}  // namespace Kppf
