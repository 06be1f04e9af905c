// The small rules that the document tabs, their dialogs and controls share:
//   - the exact test of a feature's current option;
//   - the offset by which the paper tab moves some controls up on a
//     device without finisher and coil punch;
//   - whether bidirectional communication is on;
//   - the passcode's minimum number of digits;
//   - the job-type input check: before a document tab may be left (and
//     after each batch of queued UI commands) the inputs that the current
//     "JobType" needs must be there; when one is missing, its numbered
//     message is shown and the dialog that holds it is opened with the
//     focus on the empty field.
//
// Every read goes through the page's data manager; option texts are
// compared byte for byte.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "compat/windows.h"

namespace Kppf {
class CSystemUIInfo;
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

class CCtrlBase;

// True when the feature's current option reads (S_OK) and equals `option`
// exactly (same length, case-sensitive); false for a feature the model does
// not know.
bool IsCurrentOption(Kppf::IDataMgr* dataMgr, const std::string& feature, const std::string& option);
// The same through the control's data manager.
bool IsCtrlCurrentOption(CCtrlBase* control, const std::string& feature, const std::string& option);

// How far the paper tab moves its dependent controls: dx horizontal and dy
// vertical steps (CCtrlBase::ShiftWindow).
struct CoilPunchOffset {
  int32_t dx = 0;
  int32_t dy = 0;
};

// The string whose number is the vertical offset.
inline constexpr UINT kCoilPunchOffsetString = 352501;

// True when the controls that depend on it must be moved: not under
// "PDLKind" "QWL", "Finisher" "None", "pfsst_FeatureSet" "VZ" and
// "CoilPunch" not "True"; dy is then the decimal number that string 352501
// starts with (an optional sign and the leading digits; 0 without any).
// `offset` is (0, 0) otherwise, and dx is always 0.
bool GetCoilPunchControlOffset(Kppf::IDataMgr* dataMgr, CoilPunchOffset& offset);
// The offset as CCtrlBase::ShiftWindow takes it.
inline POINT ToShift(const CoilPunchOffset& offset) { return POINT{offset.dx, offset.dy}; }

// True when the bidirectional-communication feature of the current feature
// set (GetBidiFeatureName) reads "On"; false when the set names none.
bool IsBidiCommunicationOn(Kppf::IDataMgr* dataMgr);

// The minimum passcode length, 0 to 12: "MinDigitPasscode" when its text is
// exactly one of "0" ... "12"; 0 for any other text ("04", " 4", "13", "")
// and when it cannot be read.
uint32_t GetMinPasscodeDigits(Kppf::IDataMgr* dataMgr);

// Opens the dialog `dialogName` with the focus on `focusControl`, owned by
// the window `ownerWindow` points to.
using JobTypeDialogOpener = std::function<void(Kppf::IDataMgr* dataMgr, Kppf::CSystemUIInfo* owner,
                                               HWND* ownerWindow, const std::string& dialogName,
                                               const std::string& focusControl)>;

// The job-type input check. True when the inputs of the current "JobType"
// are complete (a job type that needs none, or that cannot be read, passes).
// When one is missing: its message (strings of the data manager's "String"
// resource module, owned by *ownerWindow) is shown, the dialog holding the
// input is opened (OpenJobTypeDialog) and the answer is false whatever the
// dialog did. A "MailboxNumber" that cannot be read as a number answers
// false with no message and no dialog.
//   SaveToMailBox   "MailboxNumber" not 0 (42, D005 on its number); with
//                   "RetrieveDocType" "Manual", "RetrieveDocName" not empty
//                   (42 for the name, D005 on the name)
//   SamplePrint     "SecurePrintUserID" not empty (07, D003)
//   PrivateMailBox  the user ID (07, D092), then the passcode's byte count
//                   at least the minimum (55, D092 on the passcode)
//   PublicMailBox   the user ID (07, D093)
//   SecurePrint     the user ID (07, D002), then the passcode (55, D002)
//   Form            "FormName" not empty (41, D047)
bool CheckJobTypeInputs(Kppf::IDataMgr* dataMgr, Kppf::CSystemUIInfo* owner, HWND* ownerWindow);
// The same with the dialogs opened by `open`.
bool CheckJobTypeInputs(Kppf::IDataMgr* dataMgr, Kppf::CSystemUIInfo* owner, HWND* ownerWindow,
                        const JobTypeDialogOpener& open);

// Whether the job-type dialog runs through CUICmd_OpenDlg_JobType (which
// turns a cancelled secure or sample print without user ID into a normal
// print) rather than CUICmd_OpenDlg: only "DLG_D002_SecurePrint" and
// "DLG_D003_SamplePrint", only under "PDLKind" "QWL", and only when
// "JobType" "SamplePrint" or "SecurePrint" is both the default and the
// current option, customised or by the printer's preconfiguration.
bool UsesJobTypeCommand(Kppf::IDataMgr* dataMgr, const std::string& dialogName);
// True when "JobType" "SamplePrint" or "SecurePrint" is both the default
// and the current option, customised or by the printer's preconfiguration
// (read anew on every call).
bool IsProtectedJobTypeDefault(Kppf::IDataMgr* dataMgr);

// Makes the dialog by name (a modal CDspDlg, or nothing is shown), gives it
// *ownerWindow as its parent and `focusControl` as its first focus, and
// runs it through the command UsesJobTypeCommand chooses.
void OpenJobTypeDialog(Kppf::IDataMgr* dataMgr, Kppf::CSystemUIInfo* owner, HWND* ownerWindow,
                       const std::string& dialogName, const std::string& focusControl);

}  // namespace sheetui
