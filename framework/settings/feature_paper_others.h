// Paper features that are not the paper size itself: the output paper size
// (scaling onto another sheet), the papers of the per-paper margin entries,
// of the watermark preview and of the guided paper selection, and the two
// custom-size features whose "*MinValue:" and "*MaxValue:" are the limits
// every paper list applies to user forms. Booklet and special-page papers
// are plain CFeature_PaperSize_Common objects.
//
// Borrowed attributes: an option attribute of one of these features' paper
// options is the same attribute of the same option of "PaperSize", asked
// through the manager, except that "DisplayName" is asked as
// "DisplayNameBase" (the description's or the form's own text, never the
// name of an emulated spooler form).
//
// Lengths are in micrometres; the values of "CustomPageWidth" and
// "CustomPageLength" and their limits are in tenths of a millimetre. Option
// arrays and option texts handed out belong to the feature and stay valid
// until its next call of the same kind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/settings/feature.h"
#include "framework/settings/feature_paper_size.h"

namespace Kppf {

// Resource strings of the two extra options' display names.
constexpr UINT kSameAsPaperSizeStringId = 23052;
constexpr UINT kNotDefinedStringId = 35409;

// "OutputPaperSize": "SameAsPaperSize", the fixed papers that can be output,
// then the user forms within the custom size limits. The spooler form
// behind the stored option is remembered by a check sum of its name
// ("SelectedOutputFormCRC"), and the size of a selected per-user form by
// "SelectedLocalFormWidth" / "SelectedLocalFormLength" for the render side,
// which has no forms database.
class CFeature_OutputPaperSize : public CFeature_PaperSize_Common {
 public:
  CFeature_OutputPaperSize(IFeatureOwner* manager, CDeviceModelContainer* models, const char* name,
                           DescriptionNodeRef node, bool needOptionUpdate = true);
  ~CFeature_OutputPaperSize() override;

  // "SameAsPaperSize"; the PaperSize options of flags 0x21 without those of
  // "@CM_PaperSize_Fixed_CannotOutput" (evaluated for "PaperSize"; a failed
  // evaluation removes nothing); the list so far filtered by
  // "@CM_OutputPaperSize"; then the PaperSize options of flags 0x0C whose
  // "PaperDimension" reads and lies within the custom size limits
  // (inclusive). E_FAIL when a PaperSize enumeration or the limits fail.
  // Rebuilt at every call; `flags` is not read.
  HRESULT EnumOptions(const char*** options, DWORD* count, DWORD flags) override;
  // "DefaultOption": "SameAsPaperSize" when "@CM_OutputPaperSize" (empty
  // feature context) evaluates to a list that holds it, else the regional
  // default. Anything else: CFeature_PaperSize_Common.
  HRESULT ReadFeatureAttribute(const char* attribute, DWORD* type, const void** value, DWORD* size) override;
  // First hands a value of the feature named by "*InheritFrom:" over once
  // (that feature is then set to "INITIAL"); then the stored option, which
  // the render side answers as "SpecifySize" when it names a per-user form
  // ("KPL_..."); otherwise, when the stored form-name check sum no longer
  // matches the option's form, the feature falls back to its
  // "*FactoryDefault:" and that is answered.
  HRESULT ReadOption(const char** option) override;
  // CFeature_PlugIn's store; on S_OK the form-name check sum and, for a
  // per-user form, its size are stored too.
  HRESULT WriteOptions(DEVMODEW* devmode, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs, DWORD count,
                       DWORD* written, DWORD* result) override;
  HRESULT WriteOption(const char* option, DWORD* result) override;
  // "SameAsPaperSize": "DisplayName" is string 23052 (kADT_UNICODE, size
  // twice its length; empty while it cannot be loaded), "FormName" a single
  // backslash (size 2), any other attribute that of the current PaperSize
  // option. "PaperDimension" of "SpecifySize" on the render side while a
  // per-user form is stored: the stored per-user size (kADT_SIZE, 8 bytes).
  // Everything else is borrowed.
  HRESULT GetOptionAttribute(const char* option, const char* attribute, DWORD* type, const void** value,
                             DWORD* size) override;

  // The check sum kept for `option`: CRC-16 over the UTF-16 bytes of its
  // "FormName" (without a terminator) as a signed 16-bit value; 0 when the
  // name cannot be read.
  int16_t FormNameCrc(const char* option);

 private:
  void StoreOutputFormCrc(const char* option);
  // True when the stored check sum says the form was renamed or replaced
  // (the feature has then been set to its factory default).
  bool CheckOutputFormCrc(const char* option);
  void StoreLocalFormSize(const char* option);
  // True with `m_localFormSize` filled when the render side holds a
  // per-user form.
  bool GetLocalFormDimension();

  std::u16string m_sameAsDisplayText;
  int32_t m_localFormSize[2] = {0, 0};
  std::vector<std::string> m_optionTexts;
  std::string m_readOption;
  std::string m_currentPaper;
};

// "CustomPageWidth" and "CustomPageLength": "*MinValue:" and "*MaxValue:"
// come from the plug-in's description or from the PostScript core driver's
// custom page parameters, in tenths of a millimetre.
class CFeature_CustomSize : public CFeature_PlugIn {
 public:
  CFeature_CustomSize(IFeatureOwner* manager, CDeviceModelContainer* models, const char* name,
                      DescriptionNodeRef node, bool needOptionUpdate = false);
  ~CFeature_CustomSize() override;

  // "*MinValue:" / "*MaxValue:": decimal text, kADT_ASCII, the size without
  // the NUL. The source is chosen at every call: under Unidrv the
  // description; under PostScript the description when its global
  // "*DXDSpecVersion:" reads as 1.2 or later (1.2 - v < 0.0005), else the
  // core driver's "ParamCustomPageSize" of PageSize/CustomPageSize (also
  // when the version cannot be read). A text once held is kept. E_FAIL when
  // the chosen source fails. Anything else: CFeature_PlugIn.
  HRESULT ReadFeatureAttribute(const char* attribute, DWORD* type, const void** value, DWORD* size) override;

 private:
  bool ReadDescriptionLimits();
  bool ReadPpdLimits();

  std::string m_minValueText;
  std::string m_maxValueText;
};

// "MarginsEntry1_PaperSize" .. "MarginsEntry6_PaperSize": the paper a margin
// entry applies to. The stored value is not the option keyword but the
// paper's margin code as decimal text: 0 for "NotDefined", the "*DdmMap:"
// number of a description paper, or 20000 to 65535 for a shared user form
// (a check sum of its display name).
class CFeature_MarginsPaperSize : public CFeature_PaperSize_Common {
 public:
  CFeature_MarginsPaperSize(IFeatureOwner* manager, CDeviceModelContainer* models, const char* name,
                            DescriptionNodeRef node, bool needOptionUpdate = true);
  ~CFeature_MarginsPaperSize() override;

  // "NotDefined", this entry's fixed list (PaperSize options of flags 0x21
  // filtered by "@CM_" + this feature's name), then the PaperSize options of
  // flags 0x04 within the custom size limits. E_FAIL when a step fails.
  HRESULT EnumOptions(const char*** options, DWORD* count, DWORD flags) override;
  // "DefaultOption": "NotDefined" (size 11), except for
  // "MarginsEntry1_PaperSize", which has the regional default.
  HRESULT ReadFeatureAttribute(const char* attribute, DWORD* type, const void** value, DWORD* size) override;
  // The stored code turned back into an option; "NotDefined" when no option
  // has it.
  HRESULT ReadOption(const char** option) override;
  // The option's code text through CFeature_PlugIn::WriteOption.
  HRESULT WriteOption(const char* option, DWORD* result) override;
  // The pair for this feature (else the first) with its option turned into
  // its code, alone (count 1), straight to the plug-in model's SetOptions.
  HRESULT WriteOptions(DEVMODEW* devmode, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs, DWORD count,
                       DWORD* written, DWORD* result) override;
  // "DisplayName" of "NotDefined" is string 35409; everything else is
  // borrowed.
  HRESULT GetOptionAttribute(const char* option, const char* attribute, DWORD* type, const void** value,
                             DWORD* size) override;

  // The margin code of `option` as decimal text.
  std::string GetMarginCode(const char* option);
  // The code of a user form: CRC-16 over the UTF-16 bytes of its display
  // name up to its last "(" plus one zero unit, 20000 added when below
  // 20000; 0 when the name has no "(" after its first character.
  uint32_t GetFormCode(const char* option);
  // The option that a stored code text stands for ("NotDefined" for none).
  std::string GetOptionOfCode(const char* code);

 private:
  bool GetFixedList(std::vector<std::string>& list);
  bool GetCommonFormsInLimits(std::vector<std::string>& list);

  std::u16string m_notDefinedDisplayText;
  std::vector<std::string> m_optionTexts;
  std::string m_readOption;
  std::string m_codeText;
};

// "wmPreviewPaperSize" and "WayfindPaperSize": the PaperSize options of
// flags 0x0F without those of "@CM_PaperSize_LONGX" and without the first
// "SpecifySize". Values are stored as CFeature_PlugIn stores them; the
// attributes are borrowed.
class CFeature_PreviewPaperSizeBase : public CFeature_PaperSize_Common {
 public:
  CFeature_PreviewPaperSizeBase(IFeatureOwner* manager, CDeviceModelContainer* models, const char* name,
                                DescriptionNodeRef node, bool needOptionUpdate);
  ~CFeature_PreviewPaperSizeBase() override;

  HRESULT EnumOptions(const char*** options, DWORD* count, DWORD flags) override;
  HRESULT GetOptionAttribute(const char* option, const char* attribute, DWORD* type, const void** value,
                             DWORD* size) override;

 private:
  std::vector<std::string> m_optionTexts;
};

class CFeature_wmPreviewPaperSize : public CFeature_PreviewPaperSizeBase {
 public:
  CFeature_wmPreviewPaperSize(IFeatureOwner* manager, CDeviceModelContainer* models, const char* name,
                              DescriptionNodeRef node, bool needOptionUpdate = true);
};

class CFeature_WayfindPaperSize : public CFeature_PreviewPaperSizeBase {
 public:
  CFeature_WayfindPaperSize(IFeatureOwner* manager, CDeviceModelContainer* models, const char* name,
                            DescriptionNodeRef node, bool needOptionUpdate = true);
};

}  // namespace Kppf
