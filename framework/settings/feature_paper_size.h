// "PaperSize" and the regional default of every paper-like feature.
//
// The options of "PaperSize" are not the description's plain option list:
// each is one FormRecord, made from
//   - a paper option of the description matched to a spooler form (Fixed),
//   - a shared form or a per-user form of the forms database (Common,
//     Local; in DEVMODE-emulation forms mode also the other spooler forms),
//   - the one custom size "SpecifySize" (Custom).
// Every question about a paper option (size, imageable area, spooler form
// name, DEVMODE paper code, display text) is answered from those records,
// and the feature maps the public DEVMODE's paper fields (dmPaperSize,
// dmPaperWidth, dmPaperLength, dmFormName, dmFields) to a record and back.
//
// Units: lengths are micrometres; the public DEVMODE's paper width and
// length and the values of "CustomPageWidth"/"CustomPageLength" (and their
// limits) are tenths of a millimetre; conversions multiply or divide by 100,
// truncating toward zero.
//
// Results are S_OK or E_FAIL. Attribute answers point into the records or
// members of this object; the database records are rebuilt at every option
// enumeration, so a caller copies what it keeps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compat/spooler.h"
#include "compat/win_types.h"
#include "framework/model/form_record.h"
#include "framework/settings/feature.h"

namespace Kppf {

class IDeviceModelMgr;

// Option enumeration flags of "PaperSize" (0 means all of the first five).
inline constexpr DWORD kPaperListFixed = 0x01;
inline constexpr DWORD kPaperListCustom = 0x02;
inline constexpr DWORD kPaperListCommon = 0x04;
inline constexpr DWORD kPaperListLocal = 0x08;
inline constexpr DWORD kPaperListEmulatedForms = 0x10;
inline constexpr DWORD kPaperListAll = 0x1F;
// Leave the Fixed options unfiltered by "@CM_PaperSize".
inline constexpr DWORD kPaperListNoMacroFilter = 0x20;

// The custom size option keyword.
inline constexpr char kSpecifySize[] = "SpecifySize";

// "*MaxValue:" and "*MinValue:" of "CustomPageLength", then of
// "CustomPageWidth" (the manager's feature-attribute query), each the first
// value read as a decimal number (tenths of a millimetre) and, on success,
// all four multiplied by 100 (micrometres). False at the first value that
// cannot be read, in the order maxLength, minLength, maxWidth, minWidth;
// the outputs are then unchanged.
bool GetCustomSizeLimits(IDeviceModelMgr* manager, int32_t& maxWidth, int32_t& minWidth, int32_t& maxLength,
                         int32_t& minLength);

// A paper-like plug-in feature: everything is CFeature_PlugIn's except
// "DefaultOption" (and so "*FactoryDefault:"), which is the regional
// default paper.
class CFeature_PaperSize_Common : public CFeature_PlugIn {
 public:
  CFeature_PaperSize_Common(IFeatureOwner* manager, CDeviceModelContainer* models, const char* name,
                            DescriptionNodeRef node, bool needOptionUpdate = true);
  ~CFeature_PaperSize_Common() override;

  // "DefaultOption": GetRegionalDefaultPaper as kADT_ASCII, the size
  // counting the NUL, S_OK. Any other name: CFeature_PlugIn's answer.
  HRESULT ReadFeatureAttribute(const char* attribute, DWORD* type, const void** value, DWORD* size) override;

  // "Letter" when the user's country (LOCALE_ICOUNTRY, the telephone
  // country code) is in 1..2, 50..54, 56..59, 500..592 or 594..599; "A4"
  // otherwise and when the locale cannot be read.
  virtual const char* GetRegionalDefaultPaper();
};

// "PaperSize": abstract; the core drivers' variants say how a description
// option's size, imageable area and form name are read and how a custom
// size is written.
class CFeature_PaperSize : public CFeature_PaperSize_Common {
 public:
  CFeature_PaperSize(IFeatureOwner* manager, CDeviceModelContainer* models, const char* name,
                     DescriptionNodeRef node, bool needOptionUpdate = true);
  ~CFeature_PaperSize() override;

  // The option keywords of the records chosen by `flags` (0 means
  // kPaperListAll), rebuilt at every call (the database records are read
  // again), in the order Fixed, Common, Local, Custom, emulated Common:
  //   0x01 Fixed records (AddModelFormOptions);
  //   0x04 Common records within the custom size limits that are not other
  //        spooler forms, when the current "pfsst_DisplayUserSize" is "On";
  //   0x08 Local records within the limits;
  //   0x02 the Custom record;
  //   0x10 Common records within the limits that are other spooler forms,
  //        in DEVMODE-emulation forms mode and with "pfsst_DisplayUserSize"
  //        "On".
  // The array belongs to this object and lives until the next call.
  HRESULT EnumOptions(const char*** options, DWORD* count, DWORD flags) override;
  // For "FormID" (kADT_DWORD), "FormType" (kADT_INT), "FormName"
  // (kADT_UNICODE, size twice the length, no NUL counted), "PaperDimension"
  // (kADT_SIZE), "ImageableArea" (kADT_RECT in the order left, bottom,
  // right, top), "DisplayName" and "DisplayNameBase" the record of the
  // option answers (E_FAIL when no record has that keyword):
  //   - "SpecifySize" answers its size and area from UpdateCustomSize;
  //   - any other record's area is recomputed in place first
  //     (ComputeDatabaseFormImageableArea for Common, Local and Custom,
  //     ComputeModelFormImageableArea for Fixed, then ApplyMarginsSetting
  //     and ApplyUserMargins, their results not checked);
  //   - "DisplayName" of a Fixed or Common record in DEVMODE-emulation
  //     forms mode is its FormName; otherwise "DisplayNameBase";
  //   - "DisplayNameBase" of a Fixed or Custom record is the description's
  //     "DisplayName", of a Common or Local record its DisplayText.
  // Any other attribute: CFeature_PlugIn's answer.
  HRESULT GetOptionAttribute(const char* option, const char* attribute, DWORD* type, const void** value,
                             DWORD* size) override;
  // ReadOptionFromDevmode with no DEVMODE.
  HRESULT ReadOption(const char** option) override;
  // By the manager's last settings type:
  //   0 or 7 (none yet): GetMappedOptionFromDevmode;
  //   a DEVMODE given: the option of FindFormForDevmode, else
  //     GetMappedOptionFromDevmode;
  //   no DEVMODE, nothing stored through this object yet and type 3 or 4:
  //     as with the current DEVMODE;
  //   no DEVMODE otherwise: the option of FindSelectedForm, else as with
  //     the current DEVMODE.
  HRESULT ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) override;
  // Stores the option of the first pair: E_FAIL when no record has it.
  // "SelectedFormName" (and, when that could be set, "SelectedFormType")
  // are set first; then by type: Fixed through CFeature_PlugIn; Custom from
  // the DEVMODE's "CustomPageWidth"/"CustomPageLength" through
  // SetCustomSizeToDevmode; Common writes dmPaperSize = FormID and clears
  // dmFields 0x1000C; Local through WriteUserSizeToDevmode. Success marks
  // the selection as stored.
  HRESULT WriteOptions(DEVMODEW* devmode, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs, DWORD count,
                       DWORD* written, DWORD* result) override;
  // WriteOptions with no DEVMODE and the one pair (this feature, option).
  HRESULT WriteOption(const char* option, DWORD* result) override;

  // ---- Operations of the paper-size features, in this order.

  // Writes a custom size (micrometres) into the DEVMODE; `reserved` is the
  // conflict-result pointer of the WriteOptions call (may be null).
  virtual HRESULT SetCustomSizeToDevmode(DEVMODEW* devmode, DWORD size, int32_t width, int32_t length,
                                         DWORD* reserved) = 0;
  // The description's page size of `option`; S_OK or E_FAIL.
  virtual HRESULT GetModelPaperDimension(const char* option, FormSize& dimension) = 0;
  // The spooler form name the description gives `option`; false without.
  virtual bool GetOptionFormName(const char* option, std::u16string& name) = 0;
  // The option attribute "*dmPaperSize:" of "PaperSize" (manager) as a
  // decimal number; 0 when absent.
  virtual DWORD GetOptionDmPaperCode(const char* option);
  // The position of the option's form in `forms` (`count` entries):
  // "*dmPaperSize:" minus 1 when it is not 0; else the position of its form
  // name (ASCII case ignored), positions 118 and later searched first;
  // `count` when none.
  virtual DWORD FindSpoolerFormIndex(const char* option, const FORM_INFO_1W* forms, DWORD count);
  // The record named by "SelectedFormName" of the DEVMODE (null: the
  // current settings), local or not as the current "SelectedFormType"
  // says; null when the name is empty or no record has it.
  virtual const FormRecord* FindSelectedForm(const DEVMODEW* devmode, DWORD size);
  // "SelectedFormName" of the DEVMODE as UTF-16; empty when unreadable.
  virtual void GetSelectedFormName(std::u16string& name, const DEVMODEW* devmode, DWORD size);
  // The current "SelectedFormType" is "Local".
  virtual bool IsSelectedFormLocal();
  // CFeature_PlugIn::ReadOptionFromDevmode (the keyword map).
  virtual HRESULT GetMappedOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option);
  // A spooler form rectangle (left, top, right, bottom) in the record order
  // (left, bottom, right, top).
  virtual FormArea ToFormImageableArea(const RECTL& rect);
  // The current "DisplayOversizedPaper" could be read and is "Off".
  virtual bool IsOversizedPaperHidden();
  // To 1/72 inch: v = value * 10 / divisor; sign(v) * ((|v| * 720 / 254 +
  // (round ? 5 : 0)) / 10). With divisor 1000 `value` is micrometres.
  virtual int32_t MicrometresToPoints(int32_t value, int32_t divisor, bool round);
  // From 1/72 inch: sign(value) * ((|value| * 2540 / 72 + (round ? 5 : 0))
  // / 10) * multiplier / 10.
  virtual int32_t PointsToMicrometres(int32_t value, int32_t multiplier, bool round);
  // dmPaperSize of the DEVMODE (null: the current one); 0 when unreadable.
  virtual DWORD GetDevmodePaperCode(const DEVMODEW* devmode, DWORD size);
  // dmPaperLength / dmPaperWidth (tenths of a millimetre); S_OK or E_FAIL.
  virtual HRESULT GetDevmodePaperLength(const DEVMODEW* devmode, DWORD size, int32_t& length);
  virtual HRESULT GetDevmodePaperWidth(const DEVMODEW* devmode, DWORD size, int32_t& width);
  // dmFormName of the current DEVMODE, at most 256 characters; S_OK or
  // E_FAIL (then empty).
  virtual HRESULT GetDevmodeFormName(std::u16string& name);
  // ReadCustomSize, then ComputeCustomImageableArea.
  virtual bool UpdateCustomSize();
  // Fills m_customSize: GetCustomSizeFeatures when the manager serves a
  // user interface, else GetDevmodeCustomSize.
  virtual bool ReadCustomSize();
  // Fills m_customImageableArea from m_customSize.
  virtual bool ComputeCustomImageableArea() = 0;
  // The imageable area of a Common, Local or Custom record; here: true, no
  // change.
  virtual bool ComputeDatabaseFormImageableArea(FormRecord& record);
  // The imageable area of a Fixed record; here: true, no change.
  virtual bool ComputeModelFormImageableArea(FormRecord& record);
  // The whole sheet when margins are off; here: true, no change.
  virtual bool ApplyMarginsSetting(FormRecord& record);
  // The user's margins; here: true, no change.
  virtual bool ApplyUserMargins(FormRecord& record);
  // dmPaperWidth and dmPaperLength of the current DEVMODE times 100.
  virtual bool GetDevmodeCustomSize(int32_t& width, int32_t& length);
  // The current "CustomPageWidth" and "CustomPageLength" times 100.
  virtual bool GetCustomSizeFeatures(int32_t& width, int32_t& length);
  // dmPaperSize 256, dmPaperLength and dmPaperWidth (tenths of a
  // millimetre) through the public-DEVMODE model, then dmFields 0xE set and
  // 0x10000 cleared. Every step is tried; E_FAIL when the model is missing
  // or any field could not be written (a size the DEVMODE cannot hold).
  virtual HRESULT WriteUserSizeToDevmode(DEVMODEW* devmode, DWORD size, int32_t width, int32_t length,
                                         DWORD* reserved);
  // DMPAPER_USER (256).
  virtual DWORD GetUserPaperCode();
  // The core driver's paper code of a custom size.
  virtual DWORD GetCustomPaperCode() = 0;

 protected:
  // ---- The record lists.

  // Builds m_modelForms from the raw option list and the spooler's forms
  // unless it is already non-empty.
  void EnsureModelForms();
  // Fills m_databaseForms from the forms database unless `force` is false
  // and it is non-empty or was read from the database already (an empty
  // database is not read again until forced).
  void EnsureDatabaseForms(bool force);
  // The first record (model, then database) with that keyword; null.
  FormRecord* FindFormByOption(const char* option);
  // Unless `local`, the first model form of that name; then the first
  // database form of that name whose FormID is 256 exactly when `local`.
  FormRecord* FindFormByName(const std::u16string& name, bool local);
  // Whether the DEVMODE's paper fields stand for `record`.
  bool MatchesDevmode(const DEVMODEW* devmode, DWORD size, const FormRecord& record);
  // The first matching model form other than Custom, then the first
  // matching database form, then the last Custom model form if it matches.
  const FormRecord* FindFormForDevmode(const DEVMODEW* devmode, DWORD size);

  // ---- Listing helpers (append to `out`).
  void AddModelFormOptions(DWORD flags, std::vector<const char*>& out);
  // Records of `formType`; when `limited`, only those within the custom
  // size limits and, of those, the ones that are other spooler forms
  // exactly when `emulatedForms`.
  void AddFormOptions(uint32_t formType, bool limited, bool emulatedForms, std::vector<const char*>& out);

  // ---- Storing helpers.

  // "SelectedFormName" = name; when that succeeds "SelectedFormType" = the
  // type's name.
  HRESULT StoreSelectedForm(const std::u16string& name, uint32_t formType);
  // Sets or clears `bits` of the DEVMODE's dmFields (public-DEVMODE model);
  // E_FAIL when the model or the read fails.
  HRESULT UpdateDmFields(DEVMODEW* devmode, DWORD size, DWORD bits, bool set);

  // Set once a paper option was stored through this object; never cleared.
  bool m_selectionStored = false;
  // The custom size "SpecifySize" and its imageable area (left, bottom,
  // right, top).
  FormSize m_customSize;
  FormArea m_customImageableArea;
  // Common and Local forms (and in DEVMODE-emulation forms mode the other
  // spooler forms), rebuilt at every option enumeration.
  std::vector<FormRecord> m_databaseForms;
  // Set once m_databaseForms was read from the forms database.
  bool m_databaseFormsRead = false;
  // Fixed and Custom records in option order, kept once built.
  std::vector<FormRecord> m_modelForms;

 private:
  // The database's other spooler forms: one whose FormName equals a model
  // form's gives that model form its DisplayText; the others are appended
  // to m_databaseForms.
  void MergeSpoolerForms(const std::vector<FormRecord>& spoolerForms);

  // EnsureModelForms without the guards.
  void BuildModelForms();

  std::vector<const char*> m_listed;
  bool m_buildingModelForms = false;
};

}  // namespace Kppf
