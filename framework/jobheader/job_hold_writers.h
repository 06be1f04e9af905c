// Holding a job on the device instead of printing it at once: the retention
// lines of the job type (secure print with a passcode, sample print, delayed
// print at a time of day, storing into a mailbox, private and public
// mailboxes) and the user name the device files a held job under, for every
// PDL kind.
//
// Passcodes and mailbox passwords are sent only in the scrambled text form
// the device decodes, under HOLDENCRYPTKEY or HOLDKEY (by
// "CapSupport_ENCRYPTPIN", with a Y: the job-owner password asks a key of
// its own) and BOXENCRYPTKEY. Never log them.
//
// The delayed-print date comes from GetLocalTime (compat/timeapi.h), the
// clock the DATE and TIME comments use.
#pragma once

#include <string>

#include "framework/jobheader/job_attr_writer.h"

namespace Kppf {

class CJobAttrWriter_HOLD : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;

  // HOLD=STORE; with a passcode also HOLDTYPE=PRIVATE and the key.
  void WriteSecurePrint(std::string& out);
  // PRTM, the next time of day "DelayedPrintTime" names (hour in bits 8 to
  // 15, minute in bits 0 to 7), today when it has not passed yet.
  void WriteDelayedPrint(std::string& out);
  // HOLD=BOXSTORE, the mailbox password when the device takes it encoded,
  // and the mailbox number.
  void WriteMailboxStore(std::string& out);
  // HOLD=STORE, HOLDTYPE=PRIVATE, and the key when there is a passcode.
  void WritePrivateMailbox(std::string& out);

 private:
  void WritePasscodeKey(std::string& out, const std::string& passcode);
};

// USERNAME for secure-print, sample-print and mailbox (private, public)
// jobs only.
class CJobAttrWriter_USERNAME : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;

  // The secure-print user id of entry 18, quoted; nothing when empty.
  void WriteUserName(std::string& out);
};

}  // namespace Kppf
