// CVlkInfo: the security-marking data of one printer and user, a block of
// bytes the driver keeps without interpreting it, with its length. It is
// loaded from and saved to one of three stores chosen by a store type:
//   1     printer data "PrinterDriverData\VLKInfo": "VLKInfoSize" (REG_DWORD,
//         the length) and "VLKInfo" (REG_BINARY, the bytes);
//   2     the same two values under the per-printer user key, sub key
//         "VLKInfo";
//   3, 4  the document-settings INI file named by the feature
//         "DocPropFileName", section "VLKInfo": key WideToHex4("VLKInfoSize")
//         holding WideToHex4 of the length's decimal digits, and key
//         WideToHex4("VLKInfo") holding the bytes in the form of the Struct
//         functions (hexadecimal digits and a check-sum byte).
// Loading falls back from the INI file to the user key and from there to
// printer data, so the nearest store that has a value answers.
//
// The INI file is the one ResolveDocPropFile (doc_prop_file.h) gives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compat/windows.h"

namespace Kppf {

class IDeviceModelMgr;

inline constexpr char16_t kVlkStoreName[] = u"VLKInfo";
inline constexpr char16_t kVlkDataValueName[] = u"VLKInfo";
inline constexpr char16_t kVlkSizeValueName[] = u"VLKInfoSize";
// The feature whose current option names the document-settings file.
inline constexpr char kDocPropFileFeature[] = "DocPropFileName";

// Store types of Load and Save.
inline constexpr int32_t kVlkPrinterData = 1;
inline constexpr int32_t kVlkPerUser = 2;
inline constexpr int32_t kVlkDocPropFile = 3;
inline constexpr int32_t kVlkDocPropFileJob = 4;

class CVlkInfo {
 public:
  // `manager` (not owned, may be null: the INI stores are then never used)
  // answers "DocPropFileName".
  explicit CVlkInfo(IDeviceModelMgr* manager);
  CVlkInfo(const CVlkInfo&) = delete;
  CVlkInfo& operator=(const CVlkInfo&) = delete;
  virtual ~CVlkInfo();

  // Remembers `printer`, empties the data (length 0), then reads by type:
  //   1: both values from printer data; true only when both reads succeed.
  //   2: both values from the user key; when either fails, as type 1.
  //   3, 4: from the INI file; as type 2 when the file cannot be named, is
  //      empty or missing, its length key is missing ("NoData") or does not
  //      decode to an unsigned decimal number, the length exceeds what the
  //      file can hold, or the bytes do not read back (length or check sum).
  //   other: nothing is read; true.
  // An empty binary value counts as a failed read. After a failure the data
  // is empty and its length 0.
  virtual bool Load(HANDLE printer, int32_t type);
  // Without SetData since construction: writes nothing and returns true (no
  // data of the caller is pending). Otherwise remembers `printer` and
  // writes by type:
  //   1, 2: the length (REG_DWORD) then, when that succeeded, the bytes
  //      (REG_BINARY); true only when both were written.
  //   3, 4: the length key then, when that succeeded, the bytes key of the
  //      INI file; false when the file cannot be named or a write fails.
  //   other: nothing is written; true.
  // The held data is never changed by a save, whatever its outcome.
  virtual bool Save(HANDLE printer, int32_t type);
  virtual const std::vector<BYTE>& GetData();
  // Replaces the data with a copy of `bytes`, its length with their count,
  // and marks the holder as set.
  virtual void SetData(const std::vector<BYTE>& bytes);

  // True after SetData: a Save will write.
  bool IsDataSet() const { return dataSet_; }
  // The printer of the last Load or Save; null before.
  HANDLE GetPrinter() const { return printer_; }

 private:
  bool LoadPrinterData();
  bool LoadPerUser();
  bool LoadDocPropFile();
  bool SavePrinterData();
  bool SavePerUser();
  bool SaveDocPropFile();
  // The resolved document-settings file, or "" when there is none.
  std::u16string DocPropFilePath();
  void ClearData();

  HANDLE printer_ = nullptr;
  IDeviceModelMgr* manager_;
  std::vector<BYTE> data_;
  DWORD dataSize_ = 0;
  bool dataSet_ = false;
  std::u16string storeName_ = kVlkStoreName;
  std::u16string dataValueName_ = kVlkDataValueName;
  std::u16string sizeValueName_ = kVlkSizeValueName;
};

}  // namespace Kppf
