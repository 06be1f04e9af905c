// Customisation of a driver package for one customer: per feature, what its
// "*CustomizeFlag:" says and which option it defaults to (CCustomizeInfo);
// for the whole driver, whether it is a customised build (CDriverCustomizeInfo),
// decided from the description and mirrored in the printer-data value
// "CustomizedDriver" so that code without a description can ask.
//
// Both classes answer through the device-model manager when they have one,
// else through a lite access object (CDMLiteAccess), which reads the
// description without a model; both pointers are borrowed and may be null.
// The access object is asked through
//   HRESULT CDMLiteAccess::GetFeatureAttribute(const std::string& feature,
//       const std::string& keyword, std::vector<std::string>& values);
//   HRESULT CDMLiteAccess::GetGlobalAttribute(const std::string& keyword,
//       std::string& value);
// Texts are narrow UTF-8; feature and option keywords are compared exactly.
// Nothing here throws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compat/win_types.h"

namespace Kppf {

class IDeviceModelMgr;
class CDMLiteAccess;

// The customise flags of one feature as a bit set. A fresh state is 0.
class CCustomizeState {
 public:
  static constexpr int32_t kNone = 1;               // "None": nothing customised
  static constexpr int32_t kDefaultCustomized = 2;  // the default option is customised
  static constexpr int32_t kNotChangeable = 4;      // the feature is held at that default

  CCustomizeState() = default;
  virtual ~CCustomizeState() = default;

  // Applies one "*CustomizeFlag:" text, compared exactly: "None" sets the
  // flags to kNone, "DefaultOption" adds kDefaultCustomized, "NotChange"
  // adds kDefaultCustomized and kNotChangeable; any other text leaves the
  // flags unchanged.
  void Parse(const std::string& text);

  int32_t GetFlags() const { return m_flags; }
  void SetFlags(int32_t flags) { m_flags = flags; }
  bool IsDefaultCustomized() const { return (m_flags & kDefaultCustomized) != 0; }
  bool IsNotChangeable() const { return (m_flags & kNotChangeable) != 0; }

 private:
  int32_t m_flags = 0;
};

// Answers the customisation questions about single features. Cheap to make;
// callers build one on the stack whenever they need it.
class CCustomizeInfo {
 public:
  // Either pointer may be null; the manager is preferred when both are
  // given. Neither is owned.
  CCustomizeInfo(IDeviceModelMgr* manager, CDMLiteAccess* access);
  virtual ~CCustomizeInfo();

  // The texts of `attribute` of `feature`, appended to `values`. With the
  // manager: its GetFeatureAttribute. Else with the access object: the name
  // "DefaultOption" is asked as the keyword "*DefaultOption:", any other
  // name as given. Else E_FAIL.
  HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                              std::vector<std::string>& values);

  // True when the feature's "*CustomizeFlag:" can be read and has a value;
  // `state` then gets the first value applied (CCustomizeState::Parse).
  // False otherwise, `state` unchanged.
  bool GetCustomizeState(const std::string& feature, CCustomizeState& state);

  // Whether the feature's flags mark it not changeable (held at its default)
  // or its default customised. False when the flags cannot be read.
  bool IsNotChangeable(const std::string& feature);
  bool IsDefaultCustomized(const std::string& feature);

  // The first text of the feature's "DefaultOption" (which the models answer
  // with the customised default where the description has one). False, and
  // `option` unchanged, when there is none.
  bool GetDefaultOption(const std::string& feature, std::string& option);

  // True when the feature is not changeable, has a default option, and
  // `option` equals it.
  bool IsFixedToOption(const std::string& feature, const std::string& option);

  // True when `option` equals both the feature's default option and the
  // manager's current option of the feature. Always false without a manager.
  bool IsDefaultAndCurrentOption(const std::string& feature, const std::string& option);

 private:
  IDeviceModelMgr* m_manager;
  CDMLiteAccess* m_access;
};

// Whether the driver is a customised build, and its printer-data mirror.
class CDriverCustomizeInfo {
 public:
  // The customised kind.
  static constexpr int32_t kNotCustomized = 0;
  static constexpr int32_t kCustomizedByProductId = 1;  // a non-empty "*PDCTID:"
  static constexpr int32_t kCustomizedByFlag = 2;       // "*CustomizedDriver:" of "True"

  // Manager and access object may be null (the manager is preferred); with
  // neither, the answer comes from the printer data of `printer`. Nothing
  // is owned; the printer handle is never closed here.
  CDriverCustomizeInfo(IDeviceModelMgr* manager, CDMLiteAccess* access, HANDLE printer);
  virtual ~CDriverCustomizeInfo();

  // A global attribute of the description: the manager's GetGlobalAttribute,
  // else the access object's GetGlobalAttribute, else E_FAIL.
  HRESULT GetAttribute(const std::string& keyword, std::string& value);

  // Determines the customised kind. With a manager or an access object: 1
  // when "*PDCTID:" reads as a non-empty text, else 2 when
  // "*CustomizedDriver:" reads as "True", else 0; always known, true. With
  // neither: the DWORD "CustomizedDriver" of the printer data; when it
  // cannot be read, false and the flag stays unknown (kind 0).
  bool ReadCustomizedDriverFlag();

  // Whether the kind is non-zero; reads the flag first when it is not known
  // yet. `known` (may be null) tells whether the flag could be determined.
  bool IsCustomizedDriver(bool* known = nullptr);

  // The customised kind (0 while the flag is unknown).
  int32_t GetCustomizedKind() const { return m_customizedKind; }

  // When the flag is known or can be read, writes the kind (0, 1 or 2) as
  // the REG_DWORD "CustomizedDriver" directly under "PrinterDriverData".
  // True when the value was written.
  bool StoreCustomizedDriverFlag();

 private:
  IDeviceModelMgr* m_manager;
  CDMLiteAccess* m_access;
  HANDLE m_printer;
  uint8_t m_known = 0;
  int32_t m_customizedKind = kNotCustomized;
};

// The printer-data value that mirrors the customised kind.
inline constexpr char16_t kCustomizedDriverValueName[] = u"CustomizedDriver";

}  // namespace Kppf
