// Job-header writers of the paper handling of a job: the input tray (INPT)
// and tray substitution (SPSE), the sheets put between pages or jobs
// (SLIPSHEET with its feeder line, SPRT, TABD), feeding and output (the
// PAPERDIRECTION variable, FACE, PSMD, SBKP) and the paper colour, which goes
// out as a block of PJL comments.
//
// Each writer first tests the job's PDL kind and job type: "not PS, Fax,
// Form" below means nothing for PostScript jobs and for fax and form jobs. A
// setting that cannot be read leaves the line out unless a default is said
// at the writer.
#pragma once

#include <string>

#include "framework/jobheader/job_attr_writer.h"

namespace Kppf {

// Not PS, Fax, Form: INPT with the tray of "InputBin", only on devices whose
// "pfsst_DeviceType" reads Printer and never when "PaperType" reads None (an
// unreadable paper type does not stop it).
class CJobAttrWriter_INPT : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  ~CJobAttrWriter_INPT() override = default;
  void Write(std::string& out) override;
};

// Not PS, Fax, Form: SPRT with the tray of "Separators" (NONE for
// NoSeparators).
class CJobAttrWriter_SPRT : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  ~CJobAttrWriter_SPRT() override = default;
  void Write(std::string& out) override;
};

// Not PS, Fax, Form: SPSE SMH while a tab margin shift is active
// ("TabMarginShift" other than NoShift; unreadable counts as NoShift), else
// the substitution rule of "SubstituteTray".
class CJobAttrWriter_SPSE : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  ~CJobAttrWriter_SPSE() override = default;
  void Write(std::string& out) override;
};

// Not PS, Fax, Form: the SET variable SLIPSHEET. OFF for more than one copy
// ("Copies" other than 1; unreadable does not stop it); otherwise QWL jobs
// follow the transparency interleave ("OHPInsertEnabled", "OHPInsertPrint"),
// PCL jobs the separator sheets ("SeparatorOptions"), and TRNL jobs get
// nothing. BLANK and COPY are followed by the feeder line.
class CJobAttrWriter_SLIPSHEET : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  ~CJobAttrWriter_SLIPSHEET() override = default;
  void Write(std::string& out) override;

  // SLIPSHEETFEEDER with the tray of "OHPPaperTray", when it has one.
  void WriteFeeder(std::string& out);
};

// Not PS, Fax, Form: TABD OFF for "InterposerPaperType" Others, LEFT for
// TabStock.
class CJobAttrWriter_TABD : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  ~CJobAttrWriter_TABD() override = default;
  void Write(std::string& out) override;
};

// Not PS, Fax, Form: the SET variable PAPERDIRECTION, LEF or SEF from
// "BypassFeedOrientation" and the device's "pfsst_FeedDirection" (LR when
// unreadable): on an LR or RL device portrait is LEF, elsewhere SEF.
class CJobAttrWriter_PAPERDIRECTION : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  ~CJobAttrWriter_PAPERDIRECTION() override = default;
  void Write(std::string& out) override;
};

// Every PDL kind, not for fax or form jobs: FACE from "OutputOption" (UP,
// DOWN, UP_REVERSE, DOWN_REVERSE); Auto decides by WriteForAuto.
class CJobAttrWriter_FACE : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  ~CJobAttrWriter_FACE() override = default;
  void Write(std::string& out) override;

  // FACE UP for coil punching ("PunchHoleInMenu" CoilPunch or CoilPunchTab)
  // on tab paper Tab1 to Tab4, else OFF.
  void WriteForAuto(std::string& out);
  // The paper type of the job: "BypassPaperType" for PCL and QWL jobs fed
  // from Bypass, else "PaperType"; empty when it cannot be read.
  std::string GetEffectivePaperType();
};

// Not PS, Fax, Form: PSMD ON or OFF from "PaperSizeMismatch".
class CJobAttrWriter_PSMD : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  ~CJobAttrWriter_PSMD() override = default;
  void Write(std::string& out) override;
};

// Not PS, not for form jobs (fax jobs get it): SBKP ON for "SkipBlankPages"
// On, OFF for any other readable value; nothing on a platform
// ("pfsst_DevicePF") Selvane.
class CJobAttrWriter_SBKP : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  ~CJobAttrWriter_SBKP() override = default;
  void Write(std::string& out) override;
};

// Not PS, Fax, Form: for a known "PaperColor" the three comment lines
//   @PJL COMMENT QZQbegin
//   @PJL COMMENT OID_ATT_DEFAULT_MEDIUM_COLOUR "<colour name>";
//   @PJL COMMENT QZQend
// appended as they stand (no JOBATTR wrapping, no UTF-8 conversion: the
// names are fixed ASCII words), each with the line end.
class CJobAttrWriter_PAPERCOLOR : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  ~CJobAttrWriter_PAPERCOLOR() override = default;
  void Write(std::string& out) override;
};

}  // namespace Kppf
