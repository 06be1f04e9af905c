// The predefined watermarks: the options of the description's list feature
// "WaterMarkDefaultList", each describing one watermark by attribute
// keywords. CWaterMarkPreDef lists their names, tells whether a name is
// predefined and applies one by writing its attributes into the watermark
// settings of a data manager ("wmName" and the fourteen settings of
// watermark_info.h).
//
// The attributes of an option and the setting each feeds:
//   "*Name:" wmName (also the listed name), "*Type:" wmType, "*Text:"
//   wmText, "*Bitmap:" wmBitmap, "*TimeFormat:" wmTimeFormat, "*Color:"
//   wmColor, "*Angle:" wmAngle, "*Density:" wmDensity, "*Scale:" wmScale,
//   "*Position:" wmPosition, "*Horizontal:" wmHorizontal, "*Vertical:"
//   wmVertical, "*IsRepeatOnWholePage:" wmRepeatOnWholePage, "*Border:"
//   wmBorder.
// The font (one LOGFONTW into wmLogfont) comes from "*FontHeight:",
// "*FontWidth:", "*FontEscapement:", "*FontOrientation:" (decimal),
// "*FontWeight:" (a symbol), "*FontItalic:", "*FontUnderline:",
// "*FontStrikeOut:" (flags: 1 only for exactly "True"), "*FontCharSet:",
// "*FontOutPrecision:" (symbols), "*FontClipPrecision:" (symbols joined by
// "|"), "*FontQuality:" (a symbol), "*FontPitchAndFamily:" (symbols joined
// by "|") and "*FontFaceName:" (at most 31 units; a longer name is cut).
// Symbols are the GDI names of weights, character sets, precisions,
// qualities, pitches and families with their Windows values; a text that is
// no symbol reads as a decimal number. The byte-wide fields take the low
// byte.
//
// One store per device description (see GetInstance): its name list is read
// when it is made and never again.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "compat/windows.h"
#include "compat/wingdi.h"

namespace Kppf {

class CDeviceDescription_PlugIn;
class IDataMgr;

class CWaterMarkPreDef {
 public:
  // The list feature whose options are the predefined watermarks.
  static constexpr const char* kListFeature = "WaterMarkDefaultList";

  // The store of the device description behind `dataMgr` (its device-model
  // manager's), made with `dataMgr` at the first call for that description
  // and kept until ReleaseInstances or process exit. A data manager without
  // a description shares one store with the others that have none. Null for
  // a null `dataMgr`.
  static CWaterMarkPreDef* GetInstance(IDataMgr* dataMgr);
  // Frees every store (the module's unload; tests between their systems).
  static void ReleaseInstances();
  // The description GetInstance keys `dataMgr`'s store by (may be null).
  static CDeviceDescription_PlugIn* DescriptionOf(IDataMgr* dataMgr);

  // Reads the name list of `listFeature`: for each option in order its
  // "*Name:" as UTF-16; a name already listed is passed over (only the
  // first option of a name is listed and applied), and an option whose
  // name cannot be read or is empty is not listed. A feature that cannot be
  // listed gives no names.
  CWaterMarkPreDef(IDataMgr* dataMgr, std::string listFeature = kListFeature);
  CWaterMarkPreDef(const CWaterMarkPreDef&) = delete;
  CWaterMarkPreDef& operator=(const CWaterMarkPreDef&) = delete;
  virtual ~CWaterMarkPreDef() = default;

  // True when `name` is in the name list (exact comparison).
  virtual bool IsExist(const std::u16string& name);
  // Writes the watermark `name` into the settings of `dataMgr`, in this
  // order: wmName, wmType, wmText, wmBitmap, wmTimeFormat, wmLogfont (the 92
  // bytes ReadLogFont builds), wmColor, wmAngle, wmDensity, wmScale,
  // wmPosition, wmHorizontal, wmVertical, wmRepeatOnWholePage, wmBorder,
  // each from its keyword (texts as they stand, unchecked; the single
  // writes are not checked). S_OK, or E_FAIL (nothing written) when the
  // name is not predefined.
  virtual HRESULT Apply(IDataMgr* dataMgr, const std::u16string& name);
  virtual DWORD GetCount();
  // The same number, through GetCount.
  virtual DWORD GetNameCount();
  virtual const std::vector<std::u16string>& GetNameList();
  // Clears `font`, then fills it from the font keywords of `option`.
  virtual void ReadLogFont(IDataMgr* dataMgr, const std::string& option, LOGFONTW& font);
  // Splits `text` at every "|", skips empty pieces, reads each piece as it
  // stands (blanks are not removed) with GetSymbolValue, and ORs the values.
  virtual uint32_t ParseFlags(const std::string& text);
  // The value of a symbol, else `text` read as a decimal number the way the
  // C library's atoi reads it (leading blanks, a sign, digits; no digits
  // give 0; a number beyond 32 bits saturates).
  virtual uint32_t GetSymbolValue(const std::string& text);
  // The attribute's text for `option`: its first value (GetOptionAttribute),
  // else, for a watermark keyword, the first "DefaultOption" of the setting
  // it feeds, else "".
  virtual std::string GetAttributeText(IDataMgr* dataMgr, const std::string& option, const std::string& attribute);
  // True when GetAttributeText is exactly "True".
  virtual bool GetAttributeBool(IDataMgr* dataMgr, const std::string& option, const std::string& attribute);
  // As GetAttributeText, as UTF-16: the option's attribute through
  // GetOptionAttributeA (a UTF-16 or a UTF-8 answer), else the default.
  virtual std::u16string GetAttributeW(IDataMgr* dataMgr, const std::string& option, const std::string& attribute);
  // GetAttributeText read as a decimal number (AtoiText).
  virtual int32_t GetAttributeInt(IDataMgr* dataMgr, const std::string& option, const std::string& attribute);

  // The option keyword that defines `name`; empty when it is not listed.
  std::string OptionOf(const std::u16string& name) const;

 private:
  std::string m_listFeature;
  std::vector<std::u16string> m_names;
  std::map<std::u16string, std::string> m_options;
};

// The atoi reading of a text: leading white space, an optional sign, the
// digits up to the first other character; 0 without digits; beyond the
// signed 32-bit range the nearest end of it.
int32_t AtoiText(const std::string& text);

}  // namespace Kppf
