// CUICommand: one user-level action on the settings (open a dialog whose
// changes can be undone as a whole, put a page's features back to their
// defaults, show a message once the page is visible). Controls run the
// commands they make at once; a page keeps commands in its queue and runs
// them, in the order they were queued, when it gets WM_APP+2.
//
// The family:
//   CUICmd_ShowMessage        a numbered constraint message shown;
//   CUICmd_SettingsBackup     a snapshot of every option, and its restore;
//   CUICmd_OpenDlg            runs a modal dialog: the settings are backed
//                             up first and restored when it is cancelled;
//     ..._JobType             a cancelled job-type dialog without its user
//                             ID (or form name) falls back to NormalPrint;
//     ..._CustomPaperSize     a cancelled paper dialog applies the paper
//                             settings again through the constraint engine;
//     ..._EmailJobConfirmation, ..._SpecifyURL
//                             a cancelled dialog without an address turns
//                             its feature off through the constraint engine;
//     CUICmd_OpenPropSheet    the same for a dialog-hosted property sheet,
//                             which may start on the page the action names;
//   CUICmd_DefaultBase        the feature-list filters of the defaults;
//     CUICmd_Default          the features of a page (and of what lies below
//                             it) back to their defaults, in at most two
//                             passes with the constraint consequences; its
//                             variants for the special pages, the watermark
//                             editor, and two feature exceptions;
//     CUICmd_DefaultAll       every feature of the sheet's kind back to its
//                             default without constraints, then the
//                             document-open actions.
// A command is made by its caller, run once and deleted; none owns the
// dialog or data manager it is given.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "compat/windows.h"
#include "framework/platform/data_mgr.h"

namespace Kppf {
class CCstMessage;
}  // namespace Kppf

namespace sheetui {

class CDspDlg;
class CDspPropSheet;

class CUICommand {
 public:
  CUICommand() = default;
  CUICommand(const CUICommand&) = delete;
  CUICommand& operator=(const CUICommand&) = delete;
  virtual ~CUICommand() = default;

  // Carries the action out; what it answers is the command's own (a
  // dialog's end code, a message box's button).
  virtual INT_PTR Execute() = 0;
};

// A numbered constraint message shown when the command runs (a page queues
// it to show it over the visible page, WM_APP+2).
class CUICmd_ShowMessage : public CUICommand {
 public:
  // Takes `message` (may be null: nothing is shown).
  explicit CUICmd_ShowMessage(std::unique_ptr<Kppf::CCstMessage> message);
  ~CUICmd_ShowMessage() override;

  // The message's Show: the button that closed it; 0 without a message.
  INT_PTR Execute() override;
  Kppf::CCstMessage* GetMessage() const { return m_message.get(); }

 private:
  std::unique_ptr<Kppf::CCstMessage> m_message;
};

// A snapshot of the current options and their restore.
class CUICmd_SettingsBackup : public CUICommand {
 public:
  // `dataMgr` is not owned.
  explicit CUICmd_SettingsBackup(Kppf::IDataMgr* dataMgr);
  ~CUICmd_SettingsBackup() override;

  // A new snapshot (IDataMgr::BackupSettings) replaces the one held. 1.
  INT_PTR Execute() override;
  // Every option that differs from the snapshot is set back to it
  // (IDataMgr::RestoreSettings): 1. Without a snapshot nothing is done: 0.
  virtual INT_PTR Restore();
  // Frees the snapshot.
  void Reset();
  bool HasSnapshot() const { return m_snapshot != nullptr; }

 private:
  Kppf::IDataMgr* m_dataMgr;
  std::unique_ptr<Kppf::SettingsSnapshot> m_snapshot;
};

// Runs a modal dialog whose changes are undone as a whole when the user
// cancels it.
class CUICmd_OpenDlg : public CUICommand {
 public:
  // Neither is owned; `dialog` may be null (nothing is opened then).
  CUICmd_OpenDlg(CDspDlg* dialog, Kppf::IDataMgr* dataMgr);
  // Frees a snapshot still held.
  ~CUICmd_OpenDlg() override;

  // 0 without a dialog. Otherwise the settings are backed up, BeforeOpen
  // runs, the dialog runs (CDspDlg::Open); when it answers IDCANCEL the
  // backup is restored (every change made inside, by the user or by the
  // constraint engine) and OnCancelled runs; the snapshot is freed and the
  // dialog's answer (IDOK, IDCANCEL, -1) is answered.
  INT_PTR Execute() override;

 protected:
  // After the backup, before the dialog runs: nothing here.
  virtual void BeforeOpen();
  // After the restore of a cancelled dialog: nothing here.
  virtual void OnCancelled();

  CDspDlg* m_pDlg;
  CUICmd_SettingsBackup m_backup;
  Kppf::IDataMgr* m_dataMgr;
};

// A job-type dialog ("DLG_D002_SecurePrint", "DLG_D003_SamplePrint",
// "DLG_D047_CreateBackgroundForm"). Cancelled, after the restore: the value
// that the job type needs ("FormName" for the background-form dialog,
// "SecurePrintUserID" for the secure and sample print dialogs; none for any
// other name) is read, and when it is empty (or none is read) "JobType"
// becomes "NormalPrint".
class CUICmd_OpenDlg_JobType : public CUICmd_OpenDlg {
 public:
  CUICmd_OpenDlg_JobType(CDspDlg* dialog, Kppf::IDataMgr* dataMgr, std::string dialogName);

 protected:
  void OnCancelled() override;

 private:
  std::string m_dialogName;
};

// A paper-size dialog ("DLG_D052_CustomForm",
// "DLG_D007_AdvancedPaperSelection"). Cancelled, after the restore, each
// through the constraint engine with its messages over `messageWindow`:
// "PaperSize" its current option (when it has one); "IsCustomDlgReadyToClose"
// "True", then set back to "False" without constraints; "OutputPaperSize"
// its current option (when it has one).
class CUICmd_OpenDlg_CustomPaperSize : public CUICmd_OpenDlg {
 public:
  CUICmd_OpenDlg_CustomPaperSize(CDspDlg* dialog, Kppf::IDataMgr* dataMgr, HWND messageWindow);

 protected:
  void OnCancelled() override;

 private:
  HWND m_messageWindow;
};

// The e-mail job confirmation dialog. Cancelled, after the restore, with an
// empty "EMailAddress": the consequences of "MailNotify" "Off"
// (IDataMgr::SolveWithLayoutRules) are set, in the order the engine gives
// them, when it finds them.
class CUICmd_OpenDlg_EmailJobConfirmation : public CUICmd_OpenDlg {
 public:
  CUICmd_OpenDlg_EmailJobConfirmation(CDspDlg* dialog, Kppf::IDataMgr* dataMgr);

 protected:
  void OnCancelled() override;
};

// The URL dialog. Cancelled, after the restore, with an empty "SpecifyURL":
// the consequences of "LaunchWebBrowser" "Off" are set as above.
class CUICmd_OpenDlg_SpecifyURL : public CUICmd_OpenDlg {
 public:
  CUICmd_OpenDlg_SpecifyURL(CDspDlg* dialog, Kppf::IDataMgr* dataMgr);

 protected:
  void OnCancelled() override;
};

// A dialog-hosted property sheet opened by the control bound to `feature`:
// before it runs, a third value of the feature's "*Action:" names the page
// it starts on (CDspPropSheet::SelectStartPage).
class CUICmd_OpenPropSheet : public CUICmd_OpenDlg {
 public:
  CUICmd_OpenPropSheet(CDspPropSheet* sheet, Kppf::IDataMgr* dataMgr, std::string feature);

 protected:
  void BeforeOpen() override;

 private:
  CDspPropSheet* m_sheet;
  std::string m_feature;
};

// The command that runs the dialog `name` that a control opens (its window
// `messageWindow` owns the constraint messages of the paper-size dialogs):
// the job-type command for the job-type dialogs, the paper-size command for
// the paper-size dialogs, CUICmd_OpenDlg for every other name.
std::unique_ptr<CUICommand> CreateOpenDialogCommand(const std::string& name, CDspDlg* dialog,
                                                    Kppf::IDataMgr* dataMgr, HWND messageWindow);

// An ordered list of feature names.
using FeatureList = std::vector<std::string>;

// What the defaults commands (and the favorites) share: the data manager,
// the sheet's mode, and the filters of their feature lists. A failed read
// of an attribute counts as the attribute being absent.
class CUICmd_DefaultBase : public CUICommand {
 public:
  // The header and footer features that a user who may not change them
  // keeps (MatchHeaderFooterSettings).
  static const std::vector<std::string>& HeaderFooterFeatures();

  // `sheetMode` is the UI context's mode (1 document settings, 2 device
  // settings); `flag` the callers' second mode value (0 for a page's
  // defaults, 1 for the defaults of everything), kept as given; `page` the
  // layout name of the page or dialog whose features are defaulted (empty
  // for everything). `dataMgr` is not owned.
  CUICmd_DefaultBase(Kppf::IDataMgr* dataMgr, int32_t sheetMode, int32_t flag, std::string page);

  // Removes every feature for which IsInvocationFeature holds.
  virtual void RemoveFeaturesIf(FeatureList& features);
  // Keeps only the features for which IsStoredFeatureWithData holds.
  virtual void KeepFeaturesIf(FeatureList& features);
  // Keeps only the features for which IsKeywordMapped holds.
  virtual void KeepStoredFeatures(FeatureList& features);
  // True with a "*GPDKeywordMap:" or "*PPDKeywordMap:", else with an
  // "*OEMDataType:" other than "TEMPORARY".
  virtual bool IsKeywordMapped(const std::string& feature);
  // Every feature in order to its default: "SpecialPagesSummary" empties
  // the job's special-pages list (when it held elements: last change 6,
  // all deleted, and its summary stored as the feature's value); a string
  // feature with a size gets SetDefaultText; any other SetDefaultOption,
  // with the constraint consequences when `constrained`.
  virtual void ApplyDefaults(const FeatureList& features, bool constrained);
  // True when "*DataType:", split at "(", "," and ")", is "STR" followed by
  // at least one more part (a size).
  virtual bool IsStringArray(const std::string& feature);
  // The same for "BYTE".
  virtual bool IsByteArray(const std::string& feature);
  // The feature's value as wide text becomes its "DefaultOption" (from
  // UTF-8), or empty without one.
  virtual void SetDefaultText(const std::string& feature);
  // When the first "DefaultOption" differs from the current option: with
  // `constrained` the change through the constraint engine without
  // messages (IDataMgr::TrySolveConstraintAction with the data manager's
  // constraint side), else a plain write.
  virtual void SetDefaultOption(const std::string& feature, bool constrained);
  // As IsKeywordMapped, but the excluded "*OEMDataType:" is "NODATA".
  virtual bool IsStoredFeatureWithData(const std::string& feature);
  // True when "*InvocationFeature:" is "True".
  virtual bool IsInvocationFeature(const std::string& feature);

  // When the model variable "IsEnableChangeHF" reads "True", the first
  // occurrence of each header and footer feature leaves the list.
  void MatchHeaderFooterSettings(FeatureList& features);
  // On the document sheet (mode 1) the features whose "*Featuretype:" is
  // "PRINTER_PROPERTY" leave the list; on any other only those stay.
  void RemovePrinterPropertyFeatures(FeatureList& features);
  // The features whose "*OEMDataType:" is "EXTERNAL" leave the list.
  void RemoveExternalFeatures(FeatureList& features);

  Kppf::IDataMgr* GetDataMgr() const { return m_dataMgr; }
  int32_t GetSheetMode() const { return m_sheetMode; }
  int32_t GetFlag() const { return m_flag; }
  const std::string& GetPage() const { return m_page; }

 protected:
  // The first value of the feature's attribute `key`; false when it has
  // none.
  bool FirstAttribute(const std::string& feature, const char* key, std::string& value);
  // Whether "*DataType:" is `kind` with a size.
  bool IsSizedType(const std::string& feature, const char* kind);

  Kppf::IDataMgr* m_dataMgr;
  int32_t m_sheetMode;
  int32_t m_flag;
  std::string m_page;
};

// The defaults of a page or dialog.
class CUICmd_Default : public CUICmd_DefaultBase {
 public:
  CUICmd_Default(Kppf::IDataMgr* dataMgr, int32_t sheetMode, int32_t flag, std::string page);

  // CollectFeatures; then at most two passes: the features not at their
  // default (CollectChangedFeatures) are set to it with the constraint
  // consequences; a pass that finds none ends. 1.
  INT_PTR Execute() override;
  // `page` first; unless "PDLKind" is "QWL": when `page` is a tab of either
  // sheet, the items below it in the layout hierarchy follow; for the insert
  // and exception dialogs the special pages' paper dialog comes first.
  virtual void CollectPages(const std::string& page, std::list<std::string>& pages);
  // For each direct child of `page` in description order: a menu, tree or
  // tree node first gives its own children's features; then every feature
  // the child may be bound to (all branches of its "*Switch:" blocks) is
  // appended unless present. Then the extra features of the page. An item
  // the layout data does not hold gives only its extra features.
  virtual void CollectFeaturesOfPage(const std::string& page, FeatureList& features);
  // Appends to `changed` the features that have a "DefaultOption" and a
  // readable current option other than its first value; the count
  // appended.
  virtual size_t CollectChangedFeatures(const FeatureList& features, FeatureList& changed);
  // The features of the pages of CollectPages(the command's page), then
  // RemovePrinterPropertyFeatures, KeepFeaturesIf and
  // MatchHeaderFooterSettings.
  virtual void CollectFeatures(FeatureList& features);

 protected:
  // Whether `page` is a tab of "DOCPROP" or "DEVPROP" of this command's
  // data manager (the list is made when first needed, again while empty).
  bool IsSheetTab(const std::string& page);

 private:
  std::vector<std::string> m_tabs;
  // The pages CollectFeaturesOfPage is walking: a menu that lies in itself
  // is walked once.
  std::vector<std::string> m_walking;
};

// The defaults of the special pages' Add dialogs: the features of the
// dialog's pages, less the external ones when the dialog is a tab of a
// sheet, filtered by the sheet's mode and kept as CollectFeatures keeps
// them (the header and footer settings are not matched), less
// "OpenAdvancedPaperSelection" (and "InsertPages" and "ExceptionPages"
// while several elements are edited); then the two passes.
class CUICmd_Default_SP : public CUICmd_Default {
 public:
  using CUICmd_Default::CUICmd_Default;
  INT_PTR Execute() override;
};

// The defaults of the watermark editor opened from the watermark tab: the
// page and every item below it in the layout hierarchy, whatever the page
// language.
class CUICmd_Default_T014 : public CUICmd_Default {
 public:
  using CUICmd_Default::CUICmd_Default;
  void CollectPages(const std::string& page, std::list<std::string>& pages) override;
};

// The defaults of a page whose external features keep their values.
class CUICmd_Default_FuncID1646 : public CUICmd_Default {
 public:
  using CUICmd_Default::CUICmd_Default;
  void CollectFeatures(FeatureList& features) override;
};

// The defaults of the print-position page, whose picture keeps its value.
class CUICmd_Default_PrintPosition : public CUICmd_Default {
 public:
  using CUICmd_Default::CUICmd_Default;
  void CollectFeatures(FeatureList& features) override;
};

// The defaults of everything the sheet shows.
class CUICmd_DefaultAll : public CUICmd_DefaultBase {
 public:
  CUICmd_DefaultAll(Kppf::IDataMgr* dataMgr, int32_t sheetMode, int32_t flag);

  // CollectAllFeatures, their defaults without constraints, then
  // ApplyDocumentOpenActions. 1.
  INT_PTR Execute() override;
  // Every feature of the model, less the invocation features, kept as
  // KeepFeaturesIf keeps them, filtered by the sheet's mode, less the
  // external ones, "DecimalComma" and "IsEnableChangeHF", then
  // MatchHeaderFooterSettings.
  virtual void CollectAllFeatures(FeatureList& features);
  // On the document sheet only: the consequences of ("DocProp", "OPEN")
  // (IDataMgr::SolveWithLayoutRules) are set, in the order the engine
  // gives them.
  virtual void ApplyDocumentOpenActions();
};

}  // namespace sheetui
