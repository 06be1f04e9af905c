// CDspBase: the base of every property page, modal dialog and property
// sheet of the user interface. It ties one layout item (a tab, dialog or
// page name of the layout data) to the data manager through which all
// settings are read and changed and to the sheet's UI context (the owner),
// and keeps the commands that wait for the page to be shown.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compat/windows.h"
#include "ui/dialogs/ui_command.h"

namespace Kppf {
class CSystemUIInfo;
class IDataMgr;
struct CstSolution;
}  // namespace Kppf

namespace sheetui {

class CDspBase {
 public:
  // Neither `owner` nor `dataMgr` is owned; both outlive the object.
  // `permission` is the owner's permission when the object was made; it is
  // handed on to what the object opens.
  CDspBase(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission);
  CDspBase(const CDspBase&) = delete;
  CDspBase& operator=(const CDspBase&) = delete;
  // Deletes the queued commands without running them.
  virtual ~CDspBase();

  // Makes the window side: a tab adds its property page (the page handle
  // or 0); a dialog answers 0 (it is made when it is opened).
  virtual INT_PTR Create() = 0;
  // The window that owns the modal dialogs and sheets this object opens.
  virtual void SetParentInfo(HWND parent);
  virtual const std::string& GetName();
  virtual Kppf::CSystemUIInfo* GetOwner();
  virtual Kppf::IDataMgr* GetDataMgr();
  virtual HWND GetParentInfo();
  // The permission given at construction.
  virtual bool GetPropertyKind();
  // A page's handle from the common property-sheet UI, 0 until set.
  virtual LONG_PTR GetContext();
  virtual void SetContext(LONG_PTR context);
  // Prepares the model before the controls of a page of the sheet show it,
  // for the page window `window` (tabs call it from WM_INITDIALOG with
  // `firstTime` set). With `firstTime` set it does nothing once the
  // settings are loaded: the first page of the sheet did the work. In this
  // order:
  //   1. `window` becomes the owner's window; the UI context (C) is the
  //      owner's for it, the printer the data manager's;
  //   2. the temporary document-properties files of gone windows are
  //      deleted (CDocPropFile::DeleteStaleFiles);
  //   3. the stored settings are loaded for the context, with the load mark
  //      (IDataMgr::LoadSettings(printer, C, true));
  //   4. the security-marking data, when the device-model manager holds a
  //      record for it, is loaded from the store of kind C;
  //   5. with bidirectional communication on, one device auto-configuration
  //      runs in mode 3 (the page initialisation) over the parent window;
  //   6. for an application's document properties (C = 3) the plug-in's
  //      features follow the application's public DEVMODE
  //      (CModifyDevmode::SyncToPluginFeatures), then ResetToPrinterDefaults;
  //   7. ApplyOpenRules;
  //   8. CheckHeaderFooterLimit;
  //   9. a decimal separator of the user's locale that is one character,
  //      whose UTF-8 form does not begin with a lead byte of the system's
  //      code page, becomes "DecimalComma", and the forms of the process-wide
  //      forms list are read again with it.
  // A read that fails leaves out the step that needs it; nothing is
  // reported. What the run did is kept (GetModelPreparation) and written to
  // the debugger, one line per entry.
  virtual void InitializeModel(bool firstTime, HWND window);
  // False exactly when "pfsst_UseToolTip" reads "Off" (also true when it
  // cannot be read).
  virtual bool IsToolTipEnabled();
  // Deletes every queued command and empties the queue.
  virtual void ClearCommands();

  // Appends `command` to the queue (the object owns it from then on).
  void AddCommand(std::unique_ptr<CUICommand> command);
  // Runs the queued commands, each once, in the order they were queued,
  // and deletes them. The queue is taken over before the first runs:
  // commands queued while they run (a command that opens a dialog pumps
  // messages) stay queued for the next run.
  void RunCommands();
  size_t CommandCount() const { return m_commands.size(); }

  // ---- The steps of InitializeModel ("setting" a feature is
  // IDataMgr::SetCurrentOption, "reading" it GetCurrentOption; a read that
  // fails leaves the step out).

  // For an application's document properties: each of "PaperSize",
  // "PaperType", "Resolution", "Duplex", "Collate", "Orientation",
  // "ColorMode", "InputBin", "AppZoomValue", "TTOption", "ICMMethod" and
  // "ICMIntent" whose current option C differs from the printer's default D
  // (GetPrinterDefaultOption; empty when there is none) and whose rules fire
  // for C (IDataMgr::ApplyRulesAndClear: a state other than 0) is set to D
  // (unless D is empty), then the change to C is solved
  // (SolveWithLayoutRules): a solve that works sets its solutions in order;
  // one that fails on a customised driver with its locked-feature warning
  // set calls for message 113, shown once after the list over the parent
  // window.
  void ResetToPrinterDefaults();
  // The printer's default of `feature`: the customised default when the
  // feature's default is customised; else, when the printer's information
  // at level 2 has a DEVMODE, the feature's option in it (false when it
  // names none); else the first "DefaultOption" of the feature.
  bool GetPrinterDefaultOption(const std::string& feature, std::string& option);
  // The opening rules. One solutions record S serves both solves: the
  // solutions of "AllProp" = "OPEN" are set in order; then, on a document
  // sheet only: QueueJobTypeMessage, WM_APP+2 posted to the owner's window
  // (the queued messages show once the page is visible), CheckLeafwisePrint,
  // SelectAutoInputBin, and the solve of "DocProp" = "OPEN" into S. When
  // that fails with S's locked-feature warning set, the first feature of S
  // that customisation holds and whose rules (IDataMgr::ApplyRulesWithMacros
  // for its current option) name a printer property among the first causes,
  // else among the second (the switch values), brings message 114 over the
  // parent window, takes the owner's permission away and ends the opening
  // rules here; without such a feature nothing of S is set. Otherwise the
  // solutions of S are set in order. Then CheckSecurePasscode,
  // CheckMarginEntries and the poster check of "DocProp" / "OPEN".
  void ApplyOpenRules();
  // Unless customisation holds "JobType" on a customised driver: when
  // IsSamplePrintWithOneCopy or IsSecureJobWithoutUserID, message 16 naming
  // ("JobType", "NormalPrint") is queued (it changes no setting).
  void QueueJobTypeMessage();
  // "PDLKind" is "QWL", "JobType" "SamplePrint" and "Copies" "1".
  bool IsSamplePrintWithOneCopy();
  // False when "JobType" is held at "SamplePrint" or at "SecurePrint" by
  // customisation, when either is both the customised default and the
  // current option, or when either is the preconfiguration's default or
  // enforced option and the current one. Otherwise true exactly when
  // "PDLKind" is "QWL", "JobType" "SamplePrint" or "SecurePrint" and
  // "SecurePrintUserID" reads empty.
  bool IsSecureJobWithoutUserID();
  // With "PDLKind" "QWL" and "LeafwisePrint" "On": when the output paper
  // (O) is not among the options of "@CM_OutputPaperSize_CanSelectPaperSize"
  // it goes back to its default and "LeafwisePrint" becomes "Off"; when O
  // is "SameAsPaperSize" and the current "PaperSize" is among the options
  // of "@CM_PaperSize_ForcePaperType_CannotSelectBy_BypassPaperType", the
  // paper goes back to its default. A macro that cannot be evaluated stops.
  void CheckLeafwisePrint();
  // "InputBin" becomes "Auto" when "PDLKind" is not "PS", the settings kind
  // is 3 (an application's document properties), "PaperTraySelectionMethod"
  // is "Application" and "DefaultSource" "FormSource".
  void SelectAutoInputBin();
  // True when a feature of `features` is a printer property ("*Featuretype:"
  // of first value "PRINTER_PROPERTY"), other than "PDLKind" and the names
  // beginning "pfsst_".
  bool HasPrinterPropertyCause(const std::vector<Kppf::CstSolution>& features);
  // A secure print whose passcode has fewer characters than the minimum
  // (GetMinPasscodeDigits) becomes a normal print, unless the printer's
  // preconfiguration enforces a job type.
  void CheckSecurePasscode();
  // Unless "PDLKind" is "PS": the forms are read again; a margin entry 1 to
  // 6 with a paper whose left plus right margin reaches (paper width + 50) /
  // 100, or top plus bottom (length + 50) / 100 (tenths of a millimetre
  // against micrometres rounded), is reset to its defaults.
  void CheckMarginEntries();
  // Unless "PDLKind" is "PS": when the settings kind is 3 or the user cannot
  // open the printer with PRINTER_ALL_ACCESS, and "HeaderFooterLimit" is
  // "On", "IsEnableChangeHF" becomes "True".
  void CheckHeaderFooterLimit();

  // What the last run of InitializeModel did (a run that returned at once
  // records nothing).
  struct ModelPreparation {
    // A setting whose option at the end differs from the one at the start
    // (an option that could not be read is empty); the options of a secret
    // feature are "***".
    struct Change {
      std::string feature;
      std::string before;
      std::string after;
      bool operator==(const Change&) const = default;
    };
    // A numbered message: queued for WM_APP+2, or shown with the button
    // that closed it.
    struct Message {
      int number = 0;
      bool queued = false;
      int answer = 0;
      bool operator==(const Message&) const = default;
    };
    bool ran = false;
    std::vector<Change> changes;  // in feature order
    std::vector<Message> messages;  // in order
  };
  const ModelPreparation& GetModelPreparation() const { return m_preparation; }

 protected:
  Kppf::CSystemUIInfo* m_owner;
  Kppf::IDataMgr* m_dataMgr;
  std::string m_name;
  bool m_permission;
  HWND m_parent = nullptr;
  LONG_PTR m_context = 0;
  std::vector<std::unique_ptr<CUICommand>> m_commands;

 private:
  // The "String" resource modules of the messages.
  std::u16string StringDlls();
  // Message `number` was shown with `answer`, or queued.
  void NoteMessage(int number, bool queued, int answer);
  // Compares the settings with `before` and writes what the run did to the
  // debugger.
  void FinishPreparation(const Kppf::SettingsSnapshot& before);

  ModelPreparation m_preparation;
};

}  // namespace sheetui
