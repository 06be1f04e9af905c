// Who owns the job and whom to charge: the job owner (JOAU), the owner's
// password (JOEP, or JOAP on devices without "CapSupport_ENCRIPTPIN"), the
// billing account and its password (ACID, ACEP), the login user (LUNA) and
// the computer name (CNAM), for every PDL kind.
//
// Sources, first that applies: a text handed in from outside the driver for
// the job (gated job-information entries 27 to 30 and 32), the account
// record (entry 16), the account settings, the job's user and host names.
// Passwords reach the header only in the scrambled text form the device
// decodes. Never log what these writers read.
#pragma once

#include <string>

#include "framework/jobheader/job_attr_writer.h"

namespace Kppf {

class CJobAttrWriter_JOAU : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;

  // Gated entry 27; true when it gave a text and the line was written.
  bool WriteOwnerOverride(std::string& out);
  // "@" user "\" host, "@" entered name, or the empty value, by the
  // owner-name policy of the role in "AccountMode".
  void WriteFromSettings(std::string& out);
  // The owner name of the record's group, or the login user name.
  void WriteFromAccountRecord(std::string& out);
  // The name checked against the device's limit and characters.
  void WriteCheckedOwner(std::string& out, std::u16string name, bool loginName);
};

class CJobAttrWriter_JOEP : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;

  // Gated entry 28 under JOEP; true when it wrote.
  bool WritePasswordOverride(std::string& out);
  // The role's password, scrambled, under JOEP or JOAP; nothing when empty.
  void WriteFromSettings(std::string& out);
  // The record group's owner password; empty under "BillingID".
  void WriteFromAccountRecord(std::string& out);
};

// Left out for fax (4) and form (6) jobs.
class CJobAttrWriter_ACID : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;

  // Gated entries 29 (ACID) and 30 (ACEP); true when they wrote.
  bool WriteAccountIdOverride(std::string& out);
  bool WriteAccountPasswordOverride(std::string& out);
};

// Left out for form (6) jobs.
class CJobAttrWriter_LUNA : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;

  // Gated entry 32; true when it wrote.
  bool WriteUserOverride(std::string& out);
};

class CJobAttrWriter_CNAM : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

}  // namespace Kppf
