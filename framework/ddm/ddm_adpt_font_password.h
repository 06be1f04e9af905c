// DDM adapters of two font sizes kept as option text, of two ids that stand
// for ids of the description data, and of the password and passcode
// features. None of them has a value list.
#pragma once

#include "framework/ddm/ddm_adapter.h"

namespace Kppf {

// Id 385: "FontSetupNotAppFontSize" in tenths of a point. The read takes the
// option text as a floating-point number times 10, truncated toward zero
// ("10.5" reads 105); an unreadable option succeeds and leaves the value
// alone. The write stores value / 10, rounded to single precision, as "%.1f"
// (95 stores "9.5").
class CDdmAdpt_DefaultFontSize : public CDdmAdapter {
 public:
  using CDdmAdapter::CDdmAdapter;
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  void GetIds(std::vector<WORD>& ids) override;
};

// Id 359: "HFFontSize" as a decimal integer, both ways.
class CDdmAdpt_HeaderLFHeight : public CDdmAdapter {
 public:
  using CDdmAdapter::CDdmAdapter;
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  void GetIds(std::vector<WORD>& ids) override;
};

// Id 298: the text of id 297, read with the manager's GetStringPtr and
// written in the ANSI code page with its SetStringA.
class CDdmAdpt_StampNameList : public CDdmAdapter {
 public:
  using CDdmAdapter::CDdmAdapter;
  void GetIds(std::vector<WORD>& ids) override;
  HRESULT GetString(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, std::u16string& text) override;
  HRESULT SetString(DEVMODEW* devmode, DWORD devmodeSize, WORD id, const std::u16string& text) override;
};

// Id 301: the value of id 1855, both ways, through the manager.
class CDdmAdpt_StampColor : public CDdmAdapter {
 public:
  using CDdmAdapter::CDdmAdapter;
  HRESULT SetValue(DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t value) override;
  HRESULT GetValue(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, int32_t* value) override;
  void GetIds(std::vector<WORD>& ids) override;
};

// Eight password and passcode ids, each bound to one feature. Values cross
// this interface only in the scrambled text form of EncodeSecureValue: a
// write is unscrambled and stored as the plain option text (the settings
// store that keeps the feature protects it at rest). Passwords are
// write-only here: a read answers the empty text with success. A non-empty
// text that does not unscramble to a value is refused and changes nothing.
// The text size is that of the scrambled form of "*MaxLength:" bytes plus
// a terminator: 2 x (4 x ((n + 2) / 3) + 1) bytes, 0 without the attribute.
class CDdmAdpt_Password : public CDdmAdapter {
 public:
  using CDdmAdapter::CDdmAdapter;
  void GetIds(std::vector<WORD>& ids) override;
  DWORD GetValueSize(WORD id, int32_t* typeCode) override;
  HRESULT GetString(const DEVMODEW* devmode, DWORD devmodeSize, WORD id, std::u16string& text) override;
  HRESULT SetString(DEVMODEW* devmode, DWORD devmodeSize, WORD id, const std::u16string& text) override;
  bool GetTypeInfo(WORD id, std::string& feature, int32_t* kind, DWORD* byteSize) override;

  // The feature of an id; empty for an id outside the list.
  static std::string FeatureOf(WORD id);
};

}  // namespace Kppf
