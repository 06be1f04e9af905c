// The job-time checks of an application's job: which job type the job
// prints as, and whether the settings that job type needs are complete
// before anything goes to the device. Each refusal shows one numbered
// message, owned by the window given, and fails the job. The checks read
// the job's settings through a data manager, which also supplies the
// message texts (its string modules).
//
// Settings that cannot be read count as their refusing value: a storage
// feature that cannot be read is not installed, an account setting that
// cannot be read is not the value a step asks for, and a user ID or
// passcode that cannot be read fails the secure-print check without a
// message.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "compat/windows.h"
#include "framework/platform/data_mgr.h"

namespace sheetui {

// The job types the checks know (entry 17 of the job information).
inline constexpr char kJobTypeNormalPrint[] = "NormalPrint";
inline constexpr char kJobTypeSaveToMailBox[] = "SaveToMailBox";
inline constexpr char kJobTypePrivateMailBox[] = "PrivateMailBox";
inline constexpr char kJobTypePublicMailBox[] = "PublicMailBox";
inline constexpr char kJobTypeDelayedPrint[] = "DelayedPrint";
inline constexpr char kJobTypeSamplePrint[] = "SamplePrint";
inline constexpr char kJobTypeSecurePrint[] = "SecurePrint";
inline constexpr char kJobTypeFax[] = "Fax";
inline constexpr char kJobTypeForm[] = "Form";

// What fixes the job type besides its setting: the option the printer's
// preconfiguration enforces for "JobType", and whether the driver's
// customisation locks the feature.
struct JobTypeLocks {
  std::optional<std::string> enforced;
  bool customizationLocked = false;
};

// The job type the job prints as. The enforced option wins and fixes the
// type; else the current "JobType" (false when it cannot be read), kept and
// fixed when customisation locks it; else a stored or mailbox job without
// the storage it needs, or an unknown type without fax hardware, prints as
// "NormalPrint". `fixed` is cleared first.
bool ResolveJobType(Kppf::IDataMgr* settings, const JobTypeLocks& locks, std::string& jobType, bool& fixed);

// Whether the job asks for the user's details before it goes: the account
// popup of the chosen side ("AccountMode" "Administrator" the _Admin key,
// else the _User key) reads "On", and the account data it asks for is
// needed: not with user and account IDs and no accounting ID, not for a
// fax job billed by billing ID, and for a fax job only with an accounting
// ID. False when the mode or the popup cannot be read.
bool IsAccountPopupRequired(Kppf::IDataMgr* settings, const std::string& jobType);

class CJobSettingsChecks {
 public:
  // Neither is owned; the data manager outlives the checks.
  CJobSettingsChecks(Kppf::IDataMgr* dataMgr, HWND owner);

  // The checks at the start of the document: the mailbox number and the
  // retrieved document's name of a mailbox job (108, 109), the form name
  // of a fixed form job (110), and with the account popup "Off" the stored
  // job-owner name (75) and the billing-ID password's length (55). 1 when
  // the job may go on, -1 when it fails.
  int ValidateJobSettings(const std::string& jobType, bool jobTypeFixed);

  // The secure, sample and mailbox print data: an empty user ID (107)
  // fails; a passcode shorter than the minimum fails a fixed job type (79)
  // and otherwise asks whether to print normally (78): OK sets `jobType`
  // to "NormalPrint" and goes on, Cancel fails.
  bool CheckSecurePrintData(std::string& jobType, bool jobTypeFixed);

  // A form job on a shared network printer: with a page language other
  // than "PCL" the user confirms (44) and `announce` tells the render side
  // (its answer must be above 0); with "PCL" it is refused (104). False
  // when the page language cannot be read.
  bool ConfirmSharedFormJob(const std::function<int()>& announce);

  // The chosen billing-ID password ("AccountMode" "Administrator" the
  // _Admin key, else the _User key) is shorter than GetMinDigitPasscode.
  bool IsBillingPasscodeShort();
  // The decimal number at the start of "MinDigitPasscode"; 0 when there is
  // none or it cannot be read.
  int GetMinDigitPasscode();

 private:
  bool IsAdministratorMode();
  bool Read(const char* feature, std::string& value);
  bool ReadText(const std::string& feature, std::u16string& value);
  // Shows message `Message` and answers its button.
  template <typename Message>
  int Show();

  Kppf::IDataMgr* dataMgr_;
  HWND owner_;
  std::u16string dlls_;
};

}  // namespace sheetui
