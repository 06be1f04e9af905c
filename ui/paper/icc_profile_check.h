// The test of a colour profile file the user chose or the settings hold:
// the path must fit the `*MaxLength:` of its setting (in UTF-8 bytes), the
// file must open and start with an ICC header of an RGB monitor or scanner
// profile. Header fields read (132 bytes from the file's start, four-byte
// codes compared byte for byte): device class at 12 ("mntr" or "scnr"),
// colour space at 16 ("RGB "), connection space at 20 ("XYZ " or "Lab "),
// signature at 36 ("acsp" or "nicc").
#pragma once

#include <cstdint>
#include <string>

#include "framework/model/device_model_mgr.h"
#include "framework/platform/data_mgr.h"

namespace sheetui {

// Results of CCommCheckICCProFile::Check.
enum IccProfileResult : int32_t {
  kIccUntested = 0,
  kIccValidAcsp = 1,
  kIccValidNicc = 2,
  kIccFileUnreadable = -2,
  kIccHeaderShort = -3,
  kIccBadSignature = -5,
  kIccBadDeviceOrSpace = -6,
  kIccBadConnectionSpace = -7,
  kIccPathTooLong = -10,  // also an empty path
};

inline constexpr size_t kIccHeaderBytes = 132;

class CCommCheckICCProFile {
 public:
  // `pathVariable` names the setting whose `*MaxLength:` limits the path.
  CCommCheckICCProFile(std::string pathVariable, std::u16string path, Kppf::IDeviceModelMgr* model);
  virtual ~CCommCheckICCProFile();

  // True for results 1 and 2; false with a negative result otherwise. A
  // setting without a readable `*MaxLength:` sets no limit on the length.
  bool Check();
  int32_t Result() const { return m_result; }

 private:
  std::string m_pathVariable;
  std::u16string m_path;
  Kppf::IDeviceModelMgr* m_model;
  int32_t m_result = kIccUntested;
};

// The result of the checks of a 132-byte ICC header (1, 2, -5, -6 or -7).
int32_t CheckIccHeader(const BYTE (&header)[kIccHeaderBytes]);

// The text after the last "\" of `path`; empty when the path is empty or
// holds no "\".
std::u16string ProfileFileNameOf(const std::u16string& path);

// The file name shown for "ProfileMonitor" (from "MonitorICCSetting") or
// "ProfileInputImage" (from "InputImageICCSetting"); empty for any other
// feature or an unreadable path.
std::u16string ProfileFileName(Kppf::IDataMgr* dataMgr, const std::string& feature);

// Tells the user that the profile at `path` failed with `code`: message 10,
// warning with OK, the file name as insert; caption and text 4087/4088 for
// -2, 4091/4092 for -10, 4093/4094 for any other code. A path that is not
// empty but holds no "\" shows nothing. The box's answer, or 0 when nothing
// was shown.
int ShowProfileError(Kppf::IDataMgr* dataMgr, HWND owner, const std::u16string& path, int32_t code);

}  // namespace sheetui
