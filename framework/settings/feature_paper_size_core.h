// The two concrete "PaperSize" features, one per core driver: they say how
// a paper option's page size, imageable area and spooler form name come out
// of the core driver's data and how a custom size goes into a DEVMODE.
//
//   CFeature_PaperSize_PS   the PostScript printer description, read through
//                           the GPD/PPD model under the feature's core
//                           keyword with the option mapped by the keyword
//                           map; custom sizes become a PostScript custom
//                           page ("%CustomPageSize").
//   CFeature_PaperSize_Uni  the Unidrv description's paper entries of the
//                           plug-in's own "PaperSize" options, in the
//                           description's master units; custom sizes become
//                           a user-defined paper (dmPaperSize 256).
//
// Lengths are micrometres unless a comment says otherwise. An imageable
// area (FormArea) is left, bottom, right, top, each from the top-left
// corner of the sheet. A failing area step leaves the previous values.
#pragma once

#include <cstdint>
#include <string>

#include "framework/settings/feature_paper_size.h"

namespace Kppf {

// The core driver's paper code of a PostScript custom page.
inline constexpr DWORD kPsCustomPaperCode = 0x7FFF;

class CFeature_PaperSize_PS : public CFeature_PaperSize {
 public:
  CFeature_PaperSize_PS(IFeatureOwner* manager, CDeviceModelContainer* models, const char* name,
                        DescriptionNodeRef node, bool needOptionUpdate = true);
  ~CFeature_PaperSize_PS() override;

  // ("PageSize", "CustomPageSize") and ("%CustomPageSize", "<w> <h> 0 0
  // ShortEdge") into the DEVMODE through the GPD/PPD model (conflict
  // resolution on, `reserved` as its result), w and h the size in points,
  // rounded. The model's answer; E_FAIL without that model.
  HRESULT SetCustomSizeToDevmode(DEVMODEW* devmode, DWORD size, int32_t width, int32_t length,
                                 DWORD* reserved) override;
  // "PaperDimension" of the mapped PPD option.
  HRESULT GetModelPaperDimension(const char* option, FormSize& dimension) override;
  // "DisplayName" of the mapped PPD option.
  bool GetOptionFormName(const char* option, std::u16string& name) override;
  // The first position whose form name equals GetOptionFormName (ASCII case
  // ignored), positions 0 to count - 1; `count` when none. The option's
  // "*dmPaperSize:" is not used.
  DWORD FindSpoolerFormIndex(const char* option, const FORM_INFO_1W* forms, DWORD count) override;
  // From "HWMargins" of "SpecifySize" (m1, m2, m3, m4): left m1, bottom
  // length - m4, right width - m1, top m4. Only the first and the fourth
  // value count: the right margin is the left one, the bottom the top one.
  // False, no change, when the margins cannot be read.
  bool ComputeCustomImageableArea() override;
  bool ComputeDatabaseFormImageableArea(FormRecord& record) override;
  // "ImageableArea" of the mapped PPD option, its four values taken as
  // left, bottom, right, top. False, no change, when it cannot be read.
  bool ComputeModelFormImageableArea(FormRecord& record) override;
  // kPsCustomPaperCode.
  DWORD GetCustomPaperCode() override;

 private:
  // The GPD/PPD model's attribute of (core keyword, mapped option).
  HRESULT GetMappedPpdAttribute(const char* option, const char* attribute, DWORD* type, const void** value,
                                DWORD* size);
  // The area within HWMargins of a sheet of `width` by `length`.
  bool AreaFromHardwareMargins(int32_t width, int32_t length, FormArea& area);
};

class CFeature_PaperSize_Uni : public CFeature_PaperSize {
 public:
  CFeature_PaperSize_Uni(IFeatureOwner* manager, CDeviceModelContainer* models, const char* name,
                         DescriptionNodeRef node, bool needOptionUpdate = true);
  ~CFeature_PaperSize_Uni() override;

  // WriteUserSizeToDevmode.
  HRESULT SetCustomSizeToDevmode(DEVMODEW* devmode, DWORD size, int32_t width, int32_t length,
                                 DWORD* reserved) override;
  // "*PageDimensions:" of the option ("(width, length)" in master units).
  HRESULT GetModelPaperDimension(const char* option, FormSize& dimension) override;
  // The option's "*rcRegisterNameID:" (the name its form is registered
  // under); false when absent.
  bool GetOptionFormName(const char* option, std::u16string& name) override;
  // CFeature_PaperSize's answer, but "SpecifySize" when that succeeds and
  // the DEVMODE's paper code is 256.
  HRESULT GetMappedOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) override;
  // From "*CustPrintableOriginX:" (x), "*CustPrintableOriginY:" (y) and
  // "*MaxPrintableWidth:" (m) of "SpecifySize": left x, or (width - m) / 2
  // when m < width - 2x (the printable width is centred); bottom length -
  // y, right width - left, top y. False, no change, when any is absent.
  bool ComputeCustomImageableArea() override;
  // The same rule for a database form, absent values counting 0 and the
  // widths compared unsigned; always true.
  bool ComputeDatabaseFormImageableArea(FormRecord& record) override;
  // "*PrintableOrigin:" (x, y) and "*PrintableArea:" (w, h) of the option:
  // left x, bottom y + h, right x + w, top y. False, no change, when either
  // is absent.
  bool ComputeModelFormImageableArea(FormRecord& record) override;
  // The whole sheet when the current "Margins" is "None"; false when it
  // cannot be read.
  bool ApplyMarginsSetting(FormRecord& record) override;
  // When the current "SpecifyMargins" is "On": the entry's "_Left",
  // "_Right", "_Top" and "_Bottom" (tenths of a millimetre, unreadable ones
  // 0) give left 100 L, bottom length - 100 T, right width - 100 R, top
  // 100 B. False when "SpecifyMargins" cannot be read.
  bool ApplyUserMargins(FormRecord& record) override;
  // GetUserPaperCode (256).
  DWORD GetCustomPaperCode() override;

  // ---- Operations of the Unidrv variant, in this order.

  // The custom size's printable origin and widest printable width
  // (GetCustomSizeGpdValue of their attributes).
  virtual int32_t GetCustPrintableOriginX();
  virtual int32_t GetCustPrintableOriginY();
  virtual int32_t GetMaxPrintableWidth();
  // The attribute of option "SpecifySize" as a decimal number in master
  // units, converted; 0 when absent.
  virtual int32_t GetCustomSizeGpdValue(const char* attribute);
  // "MarginsEntryN" whose "_PaperSize" is the record's option, when the
  // current "SpecifyMarginsPaperSize" is "On" (N from 1 up to 99, stopping
  // at the first entry that cannot be read); otherwise "Margins".
  virtual std::string FindMarginsEntry(const FormRecord& record);

  // The master units per inch: "*MasterUnits:" ("(x, y)", the first number
  // serves both directions), 1200 when it cannot be read; kept once read
  // (a value of 0 is read again at the next use).
  uint32_t GetMasterUnits();
  // Master units to micrometres: v * 254 / (units / 100), integer
  // divisions, the divisor first. False when the units give a divisor of
  // 0 (below 100 per inch).
  bool ToMicrometres(int64_t value, int32_t& micrometres);

  // "(a, b)": a is the number between the first "(" and the next ",", b
  // the one between that "," and the next ")", each read as atoi does.
  // False when a delimiter is missing.
  static bool ParseCoordinatePair(const std::string& text, int32_t& a, int32_t& b);

 private:
  // An attribute of one of this feature's options, through the manager, as
  // its first text value.
  bool OptionValue(const char* option, const char* attribute, std::string& value);
  // A "(x, y)" option attribute, converted.
  bool OptionPair(const char* option, const char* attribute, int32_t& a, int32_t& b);
  // A decimal attribute of "SpecifySize", converted; false when absent.
  bool CustomSizeValue(const char* attribute, int32_t& value);

  uint32_t m_masterUnits = 0;
};

}  // namespace Kppf
