// Display information: what one control shows of the one feature (or model
// variable) it is bound to, and the way its changes go back. Every control
// owns one; it reads the device model and the constraint engine only through
// the data manager and writes only through it.
//
//   CDspInfo             display name and display state only
//   CDspInfo_Select      an option list with a state per option
//   CDspInfo_SelectText  options plus a free text (edit combo boxes)
//   CDspInfo_Text        a free text with its length limits
//   CDspInfo_Value       a number with its range
//
// CreateDspInfo chooses the class from what the model says about the feature.
// Feature-specific classes derive from these and replace single operations.
//
// A control's refresh calls SetFeature (rebinding), UpdateState,
// UpdateOptions and SyncFromModel, in this order; a user's change goes
// through SelectIndex or ApplyValue (with the constraint engine's
// consequences and warnings), or through SetText / SetValue /
// SetSelectedIndex followed by ApplyToModel (a plain write). A result named
// "changed" is true when the held data changed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kppf {
class CCstMessageCreator;
class ICstHandler;
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

// Display states of a control.
constexpr int32_t kDspStateNormal = 0;
constexpr int32_t kDspStateChecked = 5;
constexpr int32_t kDspStateDisabled = 6;
constexpr int32_t kDspStateHidden = 7;

// Option states of an option entry.
constexpr int32_t kOptionStateNormal = 0;
constexpr int32_t kOptionStateSilentChange = 1;  // selectable; others follow silently
constexpr int32_t kOptionStateChange = 2;        // selectable; others change with a warning
constexpr int32_t kOptionStateSelection = 3;     // selectable; a selection change with a warning
constexpr int32_t kOptionStateNotAllowed = 4;
constexpr int32_t kOptionStateDimmed = 6;
constexpr int32_t kOptionStateHidden = 7;

class CDspInfo {
 public:
  // Neither is owned. Without `cstHandler` the data manager's main
  // constraint handler is asked.
  CDspInfo(Kppf::IDataMgr* dataMgr, Kppf::ICstHandler* cstHandler);
  CDspInfo(const CDspInfo&) = delete;
  CDspInfo& operator=(const CDspInfo&) = delete;
  virtual ~CDspInfo();

  // Binds the feature: the same name changes nothing (false); another one
  // is stored with its display name (empty when it has none) and display
  // state 0 (true).
  virtual bool SetFeature(const std::string& name);
  // The display state from the constraint handler's state of the feature:
  // NORMAL and SHOW give 0, CHECKED 5, DIMOUT 6, HIDE 7; any other answer
  // keeps the state. Without a constraint handler the feature is normal.
  virtual bool UpdateState();
  // False here.
  virtual bool UpdateOptions();
  // SetFeature, UpdateState and UpdateOptions, always all three: changed
  // when any of them changed something.
  virtual bool Update(const std::string& name);
  // False here.
  virtual bool SyncFromModel();
  virtual bool ApplyToModel();
  // False here.
  virtual bool ApplyValue(Kppf::CCstMessageCreator* creator, int32_t value);
  virtual bool SelectIndex(Kppf::CCstMessageCreator* creator, uint32_t position);

  virtual const std::string& GetFeatureName();
  virtual const std::u16string& GetDisplayText();
  virtual int32_t GetState();

  // What a control asks of every class; the base answers 0 and empty texts
  // and ignores the setters.
  virtual uint32_t GetOptionCount();
  virtual const std::string& GetOptionName(uint32_t index);
  virtual const std::u16string& GetOptionText(uint32_t index);
  virtual int32_t GetOptionState(uint32_t index);
  virtual uint32_t GetSelectedIndex();
  virtual void SetSelectedIndex(uint32_t index);
  virtual uint32_t CountVisibleOptions(uint32_t count);
  virtual uint32_t VisibleToIndex(uint32_t position);
  virtual uint32_t FindOptionByText(const std::u16string& text);
  virtual uint32_t NextSelectableIndex();
  virtual uint32_t GetMaxLength();
  virtual uint32_t GetMinLength();
  virtual const std::u16string& GetText();
  virtual void SetText(const std::u16string& text);
  virtual int32_t GetMaxValue();
  virtual int32_t GetMinValue();
  virtual int32_t GetValue();
  virtual void SetValue(int32_t value);

  virtual Kppf::IDataMgr* GetDataMgr();
  // The handler given at creation, else the data manager's.
  virtual Kppf::ICstHandler* GetConstraintSide();

 protected:
  Kppf::IDataMgr* m_dataMgr;
  Kppf::ICstHandler* m_cstHandler;
  std::string m_featureName;
  std::u16string m_displayText;
  int32_t m_state = kDspStateNormal;
  const std::string m_emptyName;
  const std::u16string m_emptyText;
};

// One entry of an option list: the option keyword, its display text and its
// option state.
struct DspOption {
  std::string name;
  std::u16string text;
  int32_t state = kOptionStateNormal;
};

class CDspInfo_Select : public CDspInfo {
 public:
  using CDspInfo::CDspInfo;

  // The base; when the feature stays the same the options are reloaded
  // anyway unless its "NeedOptionUpdate" reads false.
  bool SetFeature(const std::string& name) override;
  // Each entry's state from the first constrained-option record of its
  // option; an option without one becomes normal.
  bool UpdateOptions() override;
  // The entry of the current option (entry 0 when it is not listed).
  bool SyncFromModel() override;
  // Writes the selected entry's option when it is not current (no
  // constraint resolution).
  bool ApplyToModel() override;
  // Selects the entry at the visible `position` and applies it with the
  // constraint engine; false when it is selected already.
  bool SelectIndex(Kppf::CCstMessageCreator* creator, uint32_t position) override;

  // Out-of-range indexes answer an empty name or text and state 0.
  uint32_t GetOptionCount() override;
  const std::string& GetOptionName(uint32_t index) override;
  const std::u16string& GetOptionText(uint32_t index) override;
  int32_t GetOptionState(uint32_t index) override;
  uint32_t GetSelectedIndex() override;
  // Stores the index only (no model write).
  void SetSelectedIndex(uint32_t index) override;
  // Entries among the first `count` that are not hidden.
  uint32_t CountVisibleOptions(uint32_t count) override;
  // The index of the entry at `position` (from 0) counted over the entries
  // that are not hidden; 0 when there are not that many.
  uint32_t VisibleToIndex(uint32_t position) override;
  // The first entry whose display text equals `text` exactly; 0 when none.
  uint32_t FindOptionByText(const std::u16string& text) override;
  // The first entry after the selected one, wrapping to entry 0, whose
  // state is normal or silent-change; the selected index when there is none.
  uint32_t NextSelectableIndex() override;

  virtual void AddOption(const std::string& name, const std::u16string& text, int32_t state);
  // Empties a non-empty list and selects entry 0.
  virtual void ClearOptions();
  // Loads the list anew and takes it when it differs by length, name or
  // text (states do not count); the selected index stays. False when the
  // load fails or nothing differs.
  virtual bool ReloadOptions();
  // The feature's options in the model's order, each with its display name
  // (empty when it has none) and state 0, appended to `list`. False when
  // the options cannot be read.
  virtual bool LoadOptions(std::vector<DspOption>& list);

 protected:
  std::vector<DspOption> m_options;
  uint32_t m_selected = 0;
};

class CDspInfo_SelectText : public CDspInfo_Select {
 public:
  using CDspInfo_Select::CDspInfo_Select;

  // The Select binding; on a change the text is emptied and the lengths
  // read anew from "*MaxLength:" and "*MinLength:".
  bool SetFeature(const std::string& name) override;
  // The model's text; the selected index is the option count (nothing
  // selected) unless the text changed and an entry shows it.
  bool SyncFromModel() override;
  // Writes the held text when the model's differs.
  bool ApplyToModel() override;

  uint32_t GetMaxLength() override;
  uint32_t GetMinLength() override;
  const std::u16string& GetText() override;
  void SetText(const std::u16string& text) override;

 protected:
  uint32_t m_maxLength = 0;
  uint32_t m_minLength = 0;
  std::u16string m_text;
};

class CDspInfo_Text : public CDspInfo {
 public:
  using CDspInfo::CDspInfo;

  bool SetFeature(const std::string& name) override;
  bool SyncFromModel() override;
  bool ApplyToModel() override;

  uint32_t GetMaxLength() override;
  uint32_t GetMinLength() override;
  const std::u16string& GetText() override;
  void SetText(const std::u16string& text) override;

 protected:
  uint32_t m_maxLength = 0;
  uint32_t m_minLength = 0;
  std::u16string m_text;
};

class CDspInfo_Value : public CDspInfo {
 public:
  using CDspInfo::CDspInfo;

  // On a change the range is read anew: "*MaxValue:" (its text's length is
  // the maximum digits) and "*MinValue:" (raising the digits when its text
  // is longer).
  bool SetFeature(const std::string& name) override;
  bool SyncFromModel() override;
  bool ApplyToModel() override;
  // Stores `value` and applies it with the constraint engine; false when it
  // is held already. The range is the edit box's to check.
  bool ApplyValue(Kppf::CCstMessageCreator* creator, int32_t value) override;

  // The maximum and minimum digits.
  uint32_t GetMaxLength() override;
  uint32_t GetMinLength() override;
  int32_t GetMaxValue() override;
  int32_t GetMinValue() override;
  int32_t GetValue() override;
  void SetValue(int32_t value) override;

 protected:
  uint32_t m_maxDigits = 0;
  uint32_t m_minDigits = 0;
  int32_t m_maxValue = 0;
  int32_t m_minValue = 0;
  int32_t m_value = 0;
};

// The class for `feature`: with options, CDspInfo_SelectText when it also
// has "*MaxLength:", else CDspInfo_Select; without options, CDspInfo_Value
// for "*MaxValue:", else CDspInfo_Text for "*MaxLength:", else CDspInfo. The
// object is not bound yet (its first SetFeature binds it). Null when memory
// runs out.
std::unique_ptr<CDspInfo> CreateDspInfo(Kppf::IDataMgr* dataMgr, const std::string& feature,
                                        Kppf::ICstHandler* cstHandler);

// A signed decimal number as the layout keys hold them: leading blanks, an
// optional sign, the digits up to the first other character; no digits
// give 0 and values beyond 32 bits are clamped.
int32_t ParseDecimal(const std::string& text);

}  // namespace sheetui
