// Job-header writers of the output, the copies and the identification of a
// job: output bin and page order (OUTBIN, PODR), copies and collation
// (COPIES, QTY), banner sheet (BANR), notification address (JCRQ), the DATE,
// TIME and DNAME comments, tab margin shift and image extension (TABS,
// IEXT), automatic tray change (TRCH), the page-layout code (NLPP), the
// string code of the header (STRINGCODESET) and the host-address text of the
// job-owner helper library.
//
// Each writer first tests the job's PDL kind and job type; a writer left out
// by them reads nothing. A setting that cannot be read leaves the line out
// or gives the default said at the writer. None of them reads the page
// counts, so a header built without them (the form printer) is the same.
#pragma once

#include "framework/jobheader/job_attr_writer.h"

namespace Kppf {

// PCL XL only, not for fax or form jobs: "@PJL SET OUTBIN=<bin>" for a bin
// of the device's list, then PODR: "INVERSE" for SIDETRAY with "PageOrder"
// BackToFront, else "NORMAL".
class CJobAttrWriter_OUTBIN : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

// PCL XL only, not for form jobs: the SET lines COPIES and QTY from
// "Copies", "PJLCollate", "ElectronicSort" and "DeviceCollate". Collation
// off gives COPIES=<n>, QTY=1; device collation gives COPIES=1, QTY=<n>
// (unless "ElectronicSort" reads other than On); else 1 and 1.
class CJobAttrWriter_COPIES : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

// Devices with the banner capability, not for fax or form jobs: BANR OFF for
// held and stored jobs, else DEVICE, START or OFF from "BannerSheet".
class CJobAttrWriter_BANR : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

// JCRQ with the notification address of entry 21, when there is one.
class CJobAttrWriter_JCRQ : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

// PCL and TRNL only: "@PJL COMMENT DATE=MM/DD/YYYY" and
// "@PJL COMMENT TIME=HH:MM:SS" of the local clock (GetLocalTime).
class CJobAttrWriter_DATE : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

// Not for fax or form jobs: TABS OFF for "TabMarginShift" NoShift, else the
// leading decimal integer of "TabMarginShiftValue" (0 without digits).
class CJobAttrWriter_TABS : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

// PCL and TRNL only: "@PJL COMMENT DNAME=<document name>" from entry 2. The
// name comes from the printing application, so its control characters are
// dropped first; the rest is checked with text rule 9, and a name the check
// cuts stays cut in the entry. No line for an empty or blank name. The name
// is in UTF-8 when the device takes it.
class CJobAttrWriter_DNAME : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

// PCL XL only, not for form jobs: IEXT STANDARD or EXTEND from "Margins",
// or from "TabMarginShift" when the device has no "Margins".
class CJobAttrWriter_IEXT : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

// "@PJL SET STRINGCODESET=UTF8" for devices that take UTF-8 header text.
class CJobAttrWriter_STRINGCODESET : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

// The host-address text of entry 15, as the job-owner helper library made
// it, in one raw JOBATTR line; nothing when the entry is empty.
class CJobAttrWriter_HostAddress : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

// NLPP: for PCL XL, N2 for a booklet and P2 ... P16 for a poster (no line
// for another poster mode); else, and always for PostScript, "1" for up to
// one page per sheet (entry 8) and "N<pages>" otherwise.
class CJobAttrWriter_NLPP : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

// PCL XL only, not for fax or form jobs: TRCH ON for "InputBin" Auto, else
// OFF.
class CJobAttrWriter_TRCH : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

}  // namespace Kppf
