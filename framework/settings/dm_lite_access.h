// CDMLiteAccess: reads and writes the feature values of one DEVMODE without
// building a device model. Four kinds of feature are reached:
//   - plug-in features kept in the private DEVMODE section ("OEMDM_MUST"):
//     the DEVMODE table, an integer at the feature's offset in the section;
//   - plug-in features kept in printer data ("PRINTERDATA"): the printer-data
//     table, a REG_SZ under "PrinterDriverData\DriverSettings";
//   - the fields of the public DEVMODE, through CDeviceModel_public;
//   - the core driver's GPD/PPD features, through the core helper and the
//     "*GPDKeywordMap:" (Unidrv) or "*PPDKeywordMap:" (PostScript, as
//     PostScriptCoreFlag says) of the plug-in feature and its options.
// A third table lists the plug-in features of kind "PUBDM".
//
// The DEVMODE and printer-data tables are the feature tables of the DEVMODE
// store and the printer-data store themselves (CPreservation::Initialize
// over the same description and printer, no cache written): the cached
// records of printer data when they are current and sound, otherwise the
// records built from the description by the stores' rules (features of a
// core keyword map are the core driver's and are not in them; the DEVMODE
// table is ordered by the *DMOrder: text). So the offsets used here are
// always those of the section the stores laid out.
//
// On a customised driver (CDriverCustomizeInfo) a feature whose
// "*CustomizeFlag:" holds "NotChange" is fixed to its customised default:
// reads answer that default and a write of another value is refused with
// S_FALSE, nothing written.
//
// Feature names, option names and value texts are narrow UTF-8 text and
// compared exactly. The DEVMODE, section, description and helper are
// borrowed and must outlive the object; changes go straight into the
// caller's DEVMODE and section. Nothing throws; a core-helper call that
// raises an access violation answers E_FAIL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compat/devmode.h"
#include "compat/print_core.h"
#include "compat/win_types.h"
#include "framework/model/device_description_plugin.h"
#include "framework/settings/plugin_devmode_section.h"

namespace Kppf {

// One feature of a table.
struct LiteFeatureEntry {
  std::string dmOrder;      // the *DMOrder: text; empty when the feature has none
  std::string name;         // the *Feature: node's text
  DescriptionNodeRef node;  // the *Feature: node
  uint32_t size = 0;        // bytes of the value
  uint32_t offset = 0;      // of the value in the section's data (DEVMODE table)
};

class CDMLiteAccess {
 public:
  // `section` is the plug-in's section in `devmode` (header first; values
  // follow it), or null; `coreHelper` the core driver's Unidrv or PostScript
  // helper, or null. Load must run before any value operation.
  CDMLiteAccess(HANDLE printer, CDeviceDescription_PlugIn* description, DEVMODEW* devmode,
                PluginDevmodeHeader* section, IPrintCoreHelper* coreHelper);
  CDMLiteAccess(const CDMLiteAccess&) = delete;
  CDMLiteAccess& operator=(const CDMLiteAccess&) = delete;
  virtual ~CDMLiteAccess();

  // Empties and fills the three tables (see above; the public table comes
  // from the description: every top-level "*Feature:" whose *OEMDataType:
  // is "PUBDM", sized by DataTypeSize). False without a description (tables
  // empty). May run again after the DEVMODE or section changed.
  virtual bool Load();

  // A number: for a feature fixed by customisation its customised default
  // text (for "InputBin" the default option's "*DdmMap:" when it has one);
  // otherwise the public DEVMODE's text of the feature. S_OK when that text
  // is a signed decimal number; E_FAIL otherwise (also for plug-in
  // features, which are not read here).
  virtual HRESULT GetIntValue(const std::string& feature, int32_t& value);
  // The option text of a feature, tried in turn:
  //   1. fixed by customisation: its customised default (E_FAIL without);
  //   2. DEVMODE table: the integer at its offset (widths 1 and 2 unsigned,
  //      4 signed, other sizes 0) matched against the decimal "*Value:" of
  //      its "*Option:" children in description order; the first match's
  //      text. E_FAIL without a section, when the value lies outside the
  //      section, or without a match;
  //   3. printer-data table: the stored REG_SZ (a secret feature's stored
  //      form is revealed), else its default option (the store's default:
  //      "*DefaultOption:", else the first "*Option:"); E_FAIL without;
  //   4. a public DEVMODE field: the public model's text; E_FAIL when the
  //      field gives no text;
  //   5. the core driver: the core option of the feature's keyword map,
  //      mapped back to the first option (EnumOptions order) whose own
  //      keyword map equals it. E_FAIL without helper, DEVMODE or match, or
  //      the helper's failure.
  // `text` is assigned only on success.
  virtual HRESULT GetValue(const std::string& feature, std::string& text);
  // CheckChangeable with the decimal text (S_FALSE when refused), then
  // SetValue with it; when that fails and the feature is in the DEVMODE
  // table, the number is written at its offset in the section with width
  // 1, 2 or 4 by its size (the low bytes, little-endian) and the answer is
  // S_OK. A feature of another size, no section, or a value outside the
  // section writes nothing and answers SetValue's failure.
  virtual HRESULT SetIntValue(const std::string& feature, int32_t value);
  // CheckChangeable (S_FALSE when refused); then the public model's write of
  // the field; when that fails, the core driver: one pair (the feature's
  // keyword map, the option's keyword map) given to SetOptions without
  // conflict resolution, whose status is the answer. E_FAIL without helper,
  // DEVMODE or keyword maps.
  virtual HRESULT SetValue(const std::string& feature, const std::string& text);
  // The option texts of a feature, appended: for "PaperSize" those of the
  // first top-level feature whose "*GPDKeywordMap:" is "PaperSize" (E_FAIL
  // without one); for a feature of the three tables those of its node in
  // description order; otherwise the public model's option list, else
  // (a plug-in feature of the core driver) the options of its node; E_FAIL
  // for an unknown feature.
  virtual HRESULT EnumOptions(const std::string& feature, std::vector<std::string>& options);
  // On a customised driver "*DefaultOption:" is answered by
  // "*CustomizedDefault:" when the feature has one; everything else is
  // GetFeatureAttributeRaw.
  virtual HRESULT GetFeatureAttribute(const std::string& feature, const std::string& keyword,
                                      std::vector<std::string>& values);
  // Only "*GPDKeywordMap:", "*DdmMap:" and "*PPDKeywordMap:": the text of
  // that child of the option (found under the feature by its text),
  // appended. E_FAIL otherwise, nothing appended.
  virtual HRESULT GetOptionAttribute(const std::string& feature, const std::string& option, const std::string& keyword,
                                     std::vector<std::string>& values);
  // The text of the description's first top-level record of `keyword`;
  // E_FAIL without one (`value` unchanged).
  virtual HRESULT GetGlobalAttribute(const std::string& keyword, std::string& value);
  virtual DEVMODEW* GetDevmode();
  // Whether the driver is a customised build: asked once of
  // CDriverCustomizeInfo (over this object) and remembered.
  virtual bool IsCustomizedDriver();
  // "*DefaultOption:", "*CustomizeFlag:", "*GPDKeywordMap:",
  // "*PPDKeywordMap:" and "*CustomizedDefault:" of the top-level feature
  // named `feature`: the text of its first child of that keyword, appended.
  // A missing "*DefaultOption:" gives the first "*Option:" text instead.
  // "*CustomizeFlag:" gives "None" when it is missing, when the feature is
  // not found and on a driver that is not customised. Any other keyword, a
  // missing feature or attribute: E_FAIL, nothing appended.
  virtual HRESULT GetFeatureAttributeRaw(const std::string& feature, const std::string& keyword,
                                         std::vector<std::string>& values);

  // Points the object at another DEVMODE and section (the tables stay;
  // Load again when the description or printer data changed).
  void SetDevmode(DEVMODEW* devmode, PluginDevmodeHeader* section);
  PluginDevmodeHeader* GetSection() const { return m_section; }

  // True on a driver that is not customised and for a feature that is not
  // fixed; a fixed feature accepts only its customised default text (for
  // "InputBin" the decimal form of the default option's "*DdmMap:" when it
  // has one, read as hexadecimal after "0x"/"0X", else decimal).
  bool CheckChangeable(const std::string& feature, const std::string& text);

  // Bytes of a *DataType: text: count x unit, the count being the decimal
  // number between the first "(" and the next ")" (1 without "("); the unit
  // by the text's beginning: "BOOL", "BYTE", "CHAR" 1; "WORD", "SHORT" 2;
  // "DWORD", "LONG", "FLOAT" 4; "DOUBLE" 8; "STR" 2 (UTF-16 units); any
  // other text (null too), and "BIT", 0.
  static uint32_t DataTypeSize(const char* text);

  // The tables, for the owner and tests.
  const std::vector<LiteFeatureEntry>& DevmodeTable() const { return m_devmodeTable; }
  const std::vector<LiteFeatureEntry>& PrinterDataTable() const { return m_printerDataTable; }
  const std::vector<LiteFeatureEntry>& PublicTable() const { return m_publicTable; }

 private:
  // The *Feature: node of `feature`; false when there is none.
  bool FindFeatureNode(const std::string& feature, DescriptionNodeRef& node);
  // The text of the first `keyword` child of `parent`, or null.
  const char* ChildText(const DescriptionNodeRef& parent, const char* keyword);
  static const LiteFeatureEntry* FindEntry(const std::vector<LiteFeatureEntry>& table, const std::string& feature);
  // On a customised driver: whether `feature` is held at its default.
  bool IsFixedByCustomization(const std::string& feature);
  // The customised default text; with `numeric` and "InputBin", replaced by
  // its default option's "*DdmMap:" in decimal. False when there is none.
  bool CustomizedDefault(const std::string& feature, bool numeric, std::string& text);
  // "*PPDKeywordMap:" or "*GPDKeywordMap:" by the core driver in use.
  static const char* CoreKeywordMap();
  // dmSize + dmDriverExtra of the DEVMODE; 0 without one.
  DWORD DevmodeBytes() const;
  // The feature data of the section that holds `width` bytes at `offset`;
  // null when the section is missing or too short.
  BYTE* SectionField(uint32_t offset, uint32_t width) const;
  HRESULT GetCoreValue(const std::string& feature, std::string& text);
  HRESULT SetCoreValue(const std::string& feature, const std::string& text);
  HRESULT GetPrinterDataValue(const LiteFeatureEntry& entry, std::string& text);
  HRESULT GetDevmodeTableValue(const LiteFeatureEntry& entry, std::string& text);

  CDeviceDescription_PlugIn* m_description;  // not owned
  HANDLE m_printer;
  DEVMODEW* m_devmode;             // not owned
  PluginDevmodeHeader* m_section;  // not owned
  IPrintCoreHelper* m_coreHelper;  // not owned
  std::vector<LiteFeatureEntry> m_devmodeTable;
  std::vector<LiteFeatureEntry> m_printerDataTable;
  std::vector<LiteFeatureEntry> m_publicTable;
  bool m_customized = false;
  bool m_customizedKnown = false;
};

}  // namespace Kppf
