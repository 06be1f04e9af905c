// Numbered constraint messages: each knows its box style, its caption and
// text string ids (resource texts of the string DLLs) and the inserts it
// fills in, turns feature and option names into the texts the user sees and
// shows one CMessage box.
//
// Most messages differ only in their ids and style; those are generated from
// the tables below (one row per message). Messages with behaviour of their
// own are written out.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "compat/windows.h"
#include "framework/constraints/cst_handler.h"
#include "framework/platform/data_mgr.h"

namespace Kppf {

class CMessage;

// A list of settings (the solutions or causes of a record).
using CstSettingList = std::vector<CstSolution>;
// The same as a linked list (messages 16 and 25).
using CstSettingLinkedList = std::list<CstSolution>;

// Message-box styles of the messages.
inline constexpr UINT kCstStyleWarningOk = 0x30;  // OK, exclamation icon
inline constexpr UINT kCstStyleOkCancel = 0x41;   // OK and Cancel, information icon
inline constexpr UINT kCstStyleYesNo = 0x44;      // Yes and No, information icon

// The text of one setting line: %1 the feature's display name, %2 the
// option's display text.
inline constexpr UINT kCstSettingLineId = 4106;

// The text a display name holds for `key`: a display name is the plain text,
// then pairs of key and text, each preceded by a CR. An empty key marks the
// text for messages. Without a matching key: the last empty-key text when
// there is one and it is not empty, else the plain text.
std::u16string SelectDisplayTextVariant(const std::u16string& text, const std::string& key);

// True for the button ids that confirm: OK (1) and Yes (6).
bool IsCstConfirmButton(int button);

// Each box a message shows tells the debugger, before it is shown, which
// message it is: this prefix, then "message N" ("a message without a number"
// for one of number 0), ", caption " and the caption's string id, and
// ", text " (", texts " for several) with the string ids of its paragraphs,
// ", and a text of its own" when a paragraph is not a string id.
inline constexpr char16_t kCstMessageTrace[] = u"Message box: ";

class CCstMessage {
 public:
  CCstMessage(IDataMgr* dataMgr, const std::u16string& stringDlls, HWND owner);
  virtual ~CCstMessage();

  // The button id; the base message shows nothing and answers 0.
  virtual int Show();
  virtual bool ConfirmChanges(const CstSettingList& settings);
  virtual bool ConfirmSetting(const std::string& feature, const std::string& option,
                              const CstSettingList& settings);
  // Appends the feature's display name and the option's display text and
  // answers true, or answers false (nothing appended) when the setting is
  // not to be named in messages.
  virtual bool AddSettingTexts(const std::string& feature, const std::string& option,
                               std::vector<std::u16string>& inserts);
  virtual void GetFeatureDisplayName(const std::string& feature, std::u16string& name);
  // "*MinLength:" ("0" when absent) and "*MaxLength:" of the feature; false
  // (maximum unchanged) when there is no maximum.
  virtual bool GetLengthLimits(const std::string& feature, std::u16string& minimum, std::u16string& maximum);
  virtual IDataMgr* GetDataMgr();
  virtual const std::u16string& GetStringDllList();
  virtual HWND GetOwnerWindow();
  // The message's number; 0 for a message without one.
  virtual int Number() const;
  // The boxes of this object report `number` in place of Number(): a
  // message that shows its box through another message.
  void ReportAs(int number) { m_reportedNumber = number; }

 protected:
  // One paragraph of a box: the text of a string id, or a literal text.
  struct Paragraph {
    UINT id = 0;
    std::vector<std::u16string> inserts;
    bool literal = false;
    std::u16string text;
  };
  static Paragraph Text(UINT id, std::vector<std::u16string> inserts = {});
  static Paragraph Literal(std::u16string text);

  // Builds and shows one box; with `withCheck` the check-box box with the
  // default result and the registry value name.
  int RunBox(UINT style, UINT caption, const std::vector<Paragraph>& paragraphs);
  int RunBoxWithCheck(UINT style, UINT caption, const std::vector<Paragraph>& paragraphs, int defaultResult,
                       const std::u16string& valueName);

  static void FillBox(CMessage& box, UINT caption, const std::vector<Paragraph>& paragraphs);
  // A string of the DLL list; empty when none holds it.
  std::u16string LoadText(UINT id);
  // The display name of `feature` for a layout control `key`.
  std::u16string GetFeatureDisplayNameForKey(const std::string& feature, const std::string& key);
  // The display text of an option for messages.
  std::u16string GetOptionDisplayText(const std::string& feature, const std::string& option);
  // A setting line (4106) for each entry AddSettingTexts reports.
  void AddSettingLines(const CstSettingList& settings, std::vector<Paragraph>& paragraphs);
  // The maximum length read as a decimal number, halved, as text.
  static std::u16string HalfLength(const std::u16string& maximum);

 private:
  // Tells the debugger the box about to be shown (kCstMessageTrace).
  void TraceBox(UINT caption, const std::vector<Paragraph>& paragraphs) const;

  IDataMgr* m_dataMgr;
  std::u16string m_stringDlls;
  HWND m_owner;
  int m_reportedNumber = -1;
};

// ---------------------------------------------------------------------------
// Messages with fixed ids and no inserts: Show.
template <int N, UINT Style, UINT Caption, UINT TextId>
class CCstFixedMessage : public CCstMessage {
 public:
  int Number() const override { return N; }
  using CCstMessage::CCstMessage;
  static constexpr UINT kStyle = Style;
  static constexpr UINT kCaption = Caption;
  static constexpr UINT kText = TextId;
  int Show() override { return RunBox(Style, Caption, {Text(TextId)}); }
};

// number, style, caption, text
#define KP_CST_FIXED_MESSAGES(X)           \
  X(31, kCstStyleOkCancel, 4061, 4062)     \
  X(44, kCstStyleOkCancel, 4113, 4114)     \
  X(50, kCstStyleWarningOk, 4107, 4108)    \
  X(51, kCstStyleWarningOk, 4109, 4110)    \
  X(68, kCstStyleWarningOk, 4043, 4044)    \
  X(70, kCstStyleWarningOk, 4045, 4046)    \
  X(75, kCstStyleWarningOk, 4036, 4037)    \
  X(76, kCstStyleWarningOk, 4028, 4029)    \
  X(78, kCstStyleOkCancel, 4032, 4033)     \
  X(79, kCstStyleWarningOk, 4034, 4035)    \
  X(80, kCstStyleWarningOk, 4073, 4074)    \
  X(81, kCstStyleWarningOk, 4071, 4072)    \
  X(87, kCstStyleWarningOk, 4047, 4048)    \
  X(104, kCstStyleWarningOk, 4119, 4120)   \
  X(106, kCstStyleWarningOk, 4144, 4145)   \
  X(107, kCstStyleWarningOk, 4150, 4151)   \
  X(108, kCstStyleWarningOk, 4152, 4153)   \
  X(109, kCstStyleWarningOk, 4154, 4155)   \
  X(110, kCstStyleWarningOk, 4156, 4157)   \
  X(111, kCstStyleWarningOk, 4148, 4149)   \
  X(112, kCstStyleWarningOk, 4166, 4167)   \
  X(113, kCstStyleWarningOk, 4158, 4159)   \
  X(114, kCstStyleWarningOk, 4164, 4165)   \
  X(115, kCstStyleWarningOk, 4160, 4161)   \
  X(116, kCstStyleWarningOk, 4162, 4163)

#define KP_CST_DECLARE_FIXED(n, style, caption, text) \
  using CCstMessage_##n = CCstFixedMessage<n, style, caption, text>;
KP_CST_FIXED_MESSAGES(KP_CST_DECLARE_FIXED)
#undef KP_CST_DECLARE_FIXED

// Messages whose caller gives the caption and text ids: ShowWith.
template <int N, UINT Style>
class CCstGivenMessage : public CCstMessage {
 public:
  int Number() const override { return N; }
  using CCstMessage::CCstMessage;
  static constexpr UINT kStyle = Style;
  virtual int ShowWith(UINT caption, UINT text) { return RunBox(Style, caption, {Text(text)}); }
};

// number, style
#define KP_CST_GIVEN_MESSAGES(X) \
  X(32, kCstStyleWarningOk)      \
  X(94, kCstStyleYesNo)          \
  X(102, kCstStyleOkCancel)

#define KP_CST_DECLARE_GIVEN(n, style) using CCstMessage_##n = CCstGivenMessage<n, style>;
KP_CST_GIVEN_MESSAGES(KP_CST_DECLARE_GIVEN)
#undef KP_CST_DECLARE_GIVEN

// What a message about one feature puts into its text.
enum class CstFeatureInserts {
  NameMinMax,      // display name, minimum, maximum length
  NameMinMaxHalf,  // display name, minimum, maximum, maximum halved
  NameMax,         // display name, maximum length
};

// Messages about one feature (a member) with fixed ids: Show.
template <int N, UINT Caption, UINT TextId, CstFeatureInserts Kind>
class CCstFeatureLengthMessage : public CCstMessage {
 public:
  int Number() const override { return N; }
  CCstFeatureLengthMessage(IDataMgr* dataMgr, const std::u16string& stringDlls, HWND owner,
                           const std::string& feature)
      : CCstMessage(dataMgr, stringDlls, owner), m_feature(feature) {}
  static constexpr UINT kCaption = Caption;
  static constexpr UINT kText = TextId;
  int Show() override { return RunBox(kCstStyleWarningOk, Caption, {Text(TextId, Inserts())}); }

 protected:
  std::vector<std::u16string> Inserts() {
    std::u16string name, minimum, maximum;
    GetFeatureDisplayName(m_feature, name);
    GetLengthLimits(m_feature, minimum, maximum);
    switch (Kind) {
      case CstFeatureInserts::NameMinMax: return {name, minimum, maximum};
      case CstFeatureInserts::NameMinMaxHalf: return {name, minimum, maximum, HalfLength(maximum)};
      case CstFeatureInserts::NameMax: return {name, maximum};
    }
    return {};
  }
  std::string m_feature;
};

// number, caption, text, inserts
#define KP_CST_FEATURE_LENGTH_MESSAGES(X)             \
  X(24, 4016, 4017, CstFeatureInserts::NameMinMaxHalf) \
  X(41, 4067, 4068, CstFeatureInserts::NameMinMax)     \
  X(54, 4024, 4025, CstFeatureInserts::NameMinMax)

#define KP_CST_DECLARE_FEATURE_LENGTH(n, caption, text, kind) \
  using CCstMessage_##n = CCstFeatureLengthMessage<n, caption, text, kind>;
KP_CST_FEATURE_LENGTH_MESSAGES(KP_CST_DECLARE_FEATURE_LENGTH)
#undef KP_CST_DECLARE_FEATURE_LENGTH

// Messages about a named object of a feature (a watermark or a saved
// setting): display name and name.
template <int N, UINT Style, UINT Caption, UINT TextId>
class CCstNamedMessage : public CCstMessage {
 public:
  int Number() const override { return N; }
  CCstNamedMessage(IDataMgr* dataMgr, const std::u16string& stringDlls, HWND owner, const std::string& feature,
                   const std::u16string& name)
      : CCstMessage(dataMgr, stringDlls, owner), m_feature(feature), m_name(name) {}
  int Show() override { return RunBox(Style, Caption, {Text(TextId, NameInserts())}); }

 protected:
  std::vector<std::u16string> NameInserts() {
    std::u16string display;
    GetFeatureDisplayName(m_feature, display);
    return {display, m_name};
  }
  std::string m_feature;
  std::u16string m_name;
};

// number, style, caption, text
#define KP_CST_NAMED_MESSAGES(X)            \
  X(30, kCstStyleOkCancel, 4020, 4021)      \
  X(57, kCstStyleWarningOk, 4099, 4105)

#define KP_CST_DECLARE_NAMED(n, style, caption, text) \
  using CCstMessage_##n = CCstNamedMessage<n, style, caption, text>;
KP_CST_NAMED_MESSAGES(KP_CST_DECLARE_NAMED)
#undef KP_CST_DECLARE_NAMED

// Applying a saved setting: the name paragraph, a setting line per change
// and, for 59, a closing paragraph with the name. 59 asks; 60 and 61 inform.
template <int N, UINT Style, UINT Caption, UINT TextId, UINT ClosingId, bool Asks>
class CCstSavedSettingMessage : public CCstNamedMessage<N, Style, Caption, TextId> {
 public:
  using CCstNamedMessage<N, Style, Caption, TextId>::CCstNamedMessage;
  bool ConfirmChanges(const CstSettingList& settings) override {
    std::vector<CCstMessage::Paragraph> paragraphs{this->Text(TextId, this->NameInserts())};
    this->AddSettingLines(settings, paragraphs);
    if (ClosingId != 0) paragraphs.push_back(this->Text(ClosingId, {this->m_name}));
    const int button = this->RunBox(Style, Caption, paragraphs);
    return Asks ? IsCstConfirmButton(button) : true;
  }
};

using CCstMessage_59 = CCstSavedSettingMessage<59, kCstStyleOkCancel, 4139, 4140, 4141, true>;
using CCstMessage_60 = CCstSavedSettingMessage<60, kCstStyleWarningOk, 4142, 4143, 0, false>;
using CCstMessage_61 = CCstSavedSettingMessage<61, kCstStyleWarningOk, 4146, 4147, 0, false>;

// Messages whose only insert is a text the caller passes: ShowWith(text).
template <int N, UINT Style, UINT Caption, UINT TextId>
class CCstTextMessage : public CCstMessage {
 public:
  int Number() const override { return N; }
  using CCstMessage::CCstMessage;
  virtual int ShowWith(const std::u16string& text) { return RunBox(Style, Caption, {Text(TextId, {text})}); }
};

using CCstMessage_98 = CCstTextMessage<98, kCstStyleWarningOk, 4077, 4078>;
using CCstMessage_Completed = CCstTextMessage<0, kCstStyleOkCancel, 23084, 23085>;

// ---------------------------------------------------------------------------
// Messages with behaviour of their own.

// A value outside the range of a numeric box.
class CCstMessage_01 : public CCstMessage {
 public:
  int Number() const override { return 1; }
  using CCstMessage::CCstMessage;
  // The label loses its range hint ("[" min "～" max "]" to the end) and its
  // first line feed becomes a space.
  virtual int ShowWith(const std::u16string& label, const std::u16string& minimum, const std::u16string& maximum);
};

// A text length outside the limits of the feature.
class CCstMessage_05 : public CCstMessage {
 public:
  int Number() const override { return 5; }
  CCstMessage_05(IDataMgr* dataMgr, const std::u16string& stringDlls, HWND owner, const std::string& feature);
  virtual int ShowWith(const std::u16string& label);

 private:
  std::string m_feature;
};

// A setting that is not allowed, and what prevents it.
class CCstMessage_07 : public CCstMessage {
 public:
  int Number() const override { return 7; }
  using CCstMessage::CCstMessage;
  // One setting line per feature of the list (its first entry).
  bool ConfirmSetting(const std::string& feature, const std::string& option,
                      const CstSettingList& settings) override;
};

// A setting of a job type that needs another value first: the setting, then
// one setting line naming the missing feature with a fixed text.
template <int N, UINT Caption, UINT TextId, UINT MissingTextId>
class CCstMissingValueMessage : public CCstMessage {
 public:
  int Number() const override { return N; }
  CCstMissingValueMessage(IDataMgr* dataMgr, const std::u16string& stringDlls, HWND owner,
                          const char* missingFeature)
      : CCstMessage(dataMgr, stringDlls, owner), m_missing(missingFeature) {}
  virtual bool ShowWith(const std::string& feature, const std::string& option) {
    std::vector<std::u16string> setting;
    if (!AddSettingTexts(feature, option, setting)) return false;
    std::u16string name;
    GetFeatureDisplayName(m_missing, name);
    return IsCstConfirmButton(RunBox(kCstStyleWarningOk, Caption,
                                      {Text(TextId, setting), Text(kCstSettingLineId, {name, LoadText(MissingTextId)})}));
  }

 private:
  std::string m_missing;
};

class CCstMessage_07_forNullUserID : public CCstMissingValueMessage<7, 4011, 4012, 4040> {
 public:
  CCstMessage_07_forNullUserID(IDataMgr* dataMgr, const std::u16string& stringDlls, HWND owner)
      : CCstMissingValueMessage(dataMgr, stringDlls, owner, "SecurePrintUserID") {}
};

class CCstMessage_42_forNullMailboxNumber : public CCstMissingValueMessage<42, 4038, 4039, 4041> {
 public:
  CCstMessage_42_forNullMailboxNumber(IDataMgr* dataMgr, const std::u16string& stringDlls, HWND owner)
      : CCstMissingValueMessage(dataMgr, stringDlls, owner, "MailboxNumber") {}
};

class CCstMessage_42_forNullDocName : public CCstMessage {
 public:
  int Number() const override { return 42; }
  using CCstMessage::CCstMessage;
  // `textId`'s text and the feature's name for the retrieve-type box, then a
  // setting line for the document name. True on OK/Yes.
  virtual bool ShowWith(UINT textId, const std::string& feature);
};

// A change that needs other settings changed.
class CCstMessage_08 : public CCstMessage {
 public:
  int Number() const override { return 8; }
  CCstMessage_08(IDataMgr* dataMgr, const std::u16string& stringDlls, HWND owner, UINT style);
  // The setting, the causes and the solutions of other features. True on
  // OK/Yes; false without a box when the setting is not reported.
  virtual bool ShowWith(const std::string& feature, const std::string& option, const CstSettingList& causes,
                        const CstSettingList& solutions);
  virtual int ShowBox();
  // The closing paragraph of two line feeds, for systems before Vista.
  virtual bool WantsClosingBreaks();

 protected:
  UINT m_style;
  std::vector<Paragraph> m_paragraphs;  // the box ShowWith built
};

class CCstMessage_08_WithCheck : public CCstMessage_08 {
 public:
  using CCstMessage_08::CCstMessage_08;
  void GetFeatureDisplayName(const std::string& feature, std::u16string& name) override;
  // With the printer's identity and a warning that the customisation does
  // not fix to Show: the check-box box (default OK) keyed by the identity.
  int ShowBox() override;
};

// An insert given by the caller (may be null) and a style.
class CCstMessage_10 : public CCstMessage {
 public:
  int Number() const override { return 10; }
  CCstMessage_10(IDataMgr* dataMgr, const std::u16string& stringDlls, HWND owner, const std::u16string* insert,
                 UINT style);
  virtual int ShowWith(UINT caption, UINT text);

 private:
  const std::u16string* m_insert;
  UINT m_style;
};

// Settings that were changed.
class CCstMessage_16 : public CCstMessage {
 public:
  int Number() const override { return 16; }
  CCstMessage_16(IDataMgr* dataMgr, const std::u16string& stringDlls, HWND owner,
                 const CstSettingLinkedList& settings = {});
  int Show() override;
  // The solutions other than the setting itself; always true.
  bool ConfirmSetting(const std::string& feature, const std::string& option,
                      const CstSettingList& settings) override;
  void GetFeatureDisplayName(const std::string& feature, std::u16string& name) override;
  virtual int ShowWith(UINT caption, UINT text, const CstSettingLinkedList& settings);

 private:
  CstSettingLinkedList m_settings;
};

class CCstMessage_25 : public CCstMessage {
 public:
  int Number() const override { return 25; }
  using CCstMessage::CCstMessage;
  // 0 without a box when the setting is not reported.
  virtual int ShowWith(UINT caption, UINT text, const std::string& feature, const std::string& option,
                       const CstSettingLinkedList& settings);
  virtual int ShowDefault(const std::string& feature, const std::string& option,
                          const CstSettingLinkedList& settings);
};

class CCstMessage_26 : public CCstMessage {
 public:
  int Number() const override { return 26; }
  using CCstMessage::CCstMessage;
  virtual int ShowWith(const std::string& feature, const std::string& option, const CstSettingLinkedList& settings);
};

// The maximum count of watermarks or saved settings.
class CCstMessage_29 : public CCstMessage {
 public:
  int Number() const override { return 29; }
  CCstMessage_29(IDataMgr* dataMgr, const std::u16string& stringDlls, HWND owner, const std::string& feature,
                 int32_t count);
  int Show() override;

 private:
  std::string m_feature;
  int32_t m_count;
};

// A list of settings shown through message 16 with ids of their own.
template <int N, UINT Caption, UINT TextId>
class CCstListMessage : public CCstMessage {
 public:
  int Number() const override { return N; }
  using CCstMessage::CCstMessage;
  virtual int ShowWith(const CstSettingLinkedList& settings) {
    CCstMessage_16 inner(GetDataMgr(), GetStringDllList(), GetOwnerWindow());
    inner.ReportAs(N);
    return inner.ShowWith(Caption, TextId, settings);
  }
};

using CCstMessage_34 = CCstListMessage<34, 4135, 4136>;
using CCstMessage_35 = CCstListMessage<35, 4137, 4138>;

// Deleting a watermark or saved setting.
class CCstMessage_36 : public CCstMessage {
 public:
  int Number() const override { return 36; }
  CCstMessage_36(IDataMgr* dataMgr, const std::u16string& stringDlls, HWND owner, const std::string& feature);
  // ShowWith the feature's current value.
  int Show() override;
  virtual int ShowWith(const std::u16string& text);

 private:
  std::string m_feature;
};

// Folder browsing of the background-form dialog.
class CCstMessage_48 : public CCstMessage {
 public:
  int Number() const override { return 48; }
  using CCstMessage::CCstMessage;
  int Show() override;
};

// A passcode shorter than the minimum digit count.
class CCstMessage_55 : public CCstMessage {
 public:
  int Number() const override { return 55; }
  using CCstMessage::CCstMessage;
  virtual int ShowWith(const std::string& feature, int32_t digits);
};

class CCstMessage_86 : public CCstMessage {
 public:
  int Number() const override { return 86; }
  using CCstMessage::CCstMessage;
  virtual int ShowWith(const std::string& feature, const std::u16string& text1, const std::u16string& text2);
};

// Caller's ids with the feature's display name.
class CCstMessage_90 : public CCstMessage {
 public:
  int Number() const override { return 90; }
  CCstMessage_90(IDataMgr* dataMgr, const std::u16string& stringDlls, HWND owner, const std::string& feature);
  virtual int ShowWith(UINT caption, UINT text);

 private:
  std::string m_feature;
};

class CCstMessage_96 : public CCstMessage {
 public:
  int Number() const override { return 96; }
  using CCstMessage::CCstMessage;
  virtual int ShowWith(const std::string& feature);
};

class CCstMessage_97 : public CCstMessage {
 public:
  int Number() const override { return 97; }
  using CCstMessage::CCstMessage;
  virtual int ShowWith(UINT caption, UINT text, const std::u16string& insert);
};

// The maximum number of common forms. True on OK/Yes.
class CCstMessage_99 : public CCstMessage {
 public:
  int Number() const override { return 99; }
  using CCstMessage::CCstMessage;
  bool ConfirmSetting(const std::string& feature, const std::string& option,
                      const CstSettingList& settings) override;
};

// The maximum number of shared or local forms. False without a box when
// ShareCustomForm cannot be read, else true after the box.
class CCstMessage_100 : public CCstMessage {
 public:
  int Number() const override { return 100; }
  using CCstMessage::CCstMessage;
  bool ConfirmSetting(const std::string& feature, const std::string& option,
                      const CstSettingList& settings) override;
};

// Makes the messages the constraint actions ask for, with the creator's
// data manager, DLL list and owner; each serves one use.
class CCstMessageCreator {
 public:
  CCstMessageCreator(IDataMgr* dataMgr, const std::u16string& stringDlls, HWND owner);
  virtual ~CCstMessageCreator();
  // "WARNING_113" -> 113, "WARNING_115" -> 115, else a plain CCstMessage.
  virtual std::unique_ptr<CCstMessage> CreateByKey(const std::string& key);
  // 5 -> 07, 4 -> 08 (Yes/No), 3 -> 08 with check (Yes/No), 2 -> 16 with
  // an empty list, else a plain CCstMessage. The extra key is not used here.
  virtual std::unique_ptr<CCstMessage> CreateByKind(int32_t kind, const std::string& extraKey);

 protected:
  IDataMgr* m_dataMgr;
  std::u16string m_stringDlls;
  HWND m_owner;
};

}  // namespace Kppf
