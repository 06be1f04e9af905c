// Small questions and rules about the current settings that many callers
// share, so that every caller applies the same rule: whether a watermark or
// a header/footer item is chosen, the device's tray numbers, the bidi
// feature name, the mailbox bin rule, and whether an option can still be
// chosen on a customised driver.
//
// They read current options by exact keyword through the device-model
// manager or the data manager (both borrowed). A read that fails counts as
// the empty text; each function says which way that falls. Nothing here
// keeps state, throws or logs.
#pragma once

#include <cstdint>
#include <string>

#include "compat/win_types.h"

namespace Kppf {

class IDataMgr;
class IDeviceModelMgr;

// The code page for text sent to the device: the "*CodePage:" attribute (its
// first text as a positive decimal number) of the current option of
// "pfsst_FeatureSet", else GetACP.
UINT GetModelCodePage(IDeviceModelMgr& manager);

// "wmName" reads (as UTF-16) and is not empty.
bool IsWatermarkSelected(IDeviceModelMgr& manager);
// Any of "HFUserNameToPrint", "HFUserIDToPrint", "HFDocNameToPrint",
// "HFPageNumberToPrint", "HFDateToPrint", "HFTimeToPrint" is "On".
bool IsAnyHeaderFooterItemOn(IDeviceModelMgr& manager);
// The global attribute "*CapSupport_CFIN_DEFAULTOUTBIN_CENTER:" is "True".
bool IsCenterTrayDefaultOutput(IDeviceModelMgr& manager);
// "WarningDisplaying" is "Show".
bool IsWarningDisplayOn(IDeviceModelMgr& manager);

// The feature's current option (through the data manager) reads and equals
// `option`.
bool IsOptionSelected(IDataMgr& dataMgr, const std::string& feature, const std::string& option);

// The feature that carries the device's bidirectional information for the
// current "pfsst_FeatureSet": "GetTrayInfomation" (so spelt) for "KP" and
// "ZVB", "BiDirectionalCommunication" for "VZ"; S_OK. E_FAIL, `name`
// unchanged, for any other or an unreadable feature set.
HRESULT GetBidiFeatureName(IDataMgr& dataMgr, std::string& name);

// The device's number of the tray at `index` of the tray list, by the
// current "TrayComposition": 0 is 1; with "4TrayHC" 1 and 2 stay, 3 and 4
// are index + 2, from 5 on index + 1; with any other composition 1 to 4
// stay, from 5 on index + 1. The index itself when the composition cannot
// be read.
DWORD MapTrayNumber(IDataMgr& dataMgr, DWORD index);

// Applies the feature/option pairs of `buffer` (`length` bytes of
// NUL-terminated narrow texts: feature, option, feature, option, ...) with
// SetCurrentOption, in order, ignoring failures of single settings. The walk
// ends at an empty feature name, at the end of the buffer, and at a text
// that has no NUL inside the buffer (that pair is not applied). A null
// buffer applies nothing.
void ApplyFeatureOptionPairs(IDeviceModelMgr& manager, DWORD length, const BYTE* buffer);

// Moves the job to the mailbox output method `requested` (with its bin) when
// "SpecifyMailboxBin" is "System" and `requested` differs from the current
// "OutputMethod", contains "MailBin", and either the current output method
// contains "MailBin" or the current "OutputBin" is "TopTray" or
// "CenterTray". Then "OutputMethod" becomes `requested` and "OutputBin" the
// same text with its fourth character made "n" (a "MailBin" method becomes
// the "MainBin" bin of the same number). True only when both settings
// succeed; false, changing nothing, when the rule does not apply.
bool ApplyMailboxBinRule(IDeviceModelMgr& manager, const std::string& requested);

// Whether `option` of `feature` can be chosen without touching a setting the
// administrator fixed. Always true on a driver that is not customised and
// when the option is already current. False when the feature is locked
// ("NotChange") at another option; when the constraint side's explanation
// of the change is NOTALLOW, DIMOUT or HIDE and one of its causes is a
// locked feature at its fixed option; or when the solved change contains a
// locked feature at its fixed option. True otherwise.
bool CanSelectOptionWithoutConflict(IDataMgr& dataMgr, const std::string& feature, const std::string& option);

}  // namespace Kppf
