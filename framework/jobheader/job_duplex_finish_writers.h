// Job-header writers of two-sided printing and finishing: DUPLEX with its
// BINDING edge, FINISH, offset stacking (JOBOFFSET and OCSN), square-fold
// strength (SQFD), booklet trimming (TRMR), number-in-sequence printing
// (MDOC) and the rotation of mixed-size pages (MSDA).
//
// Each writer applies its own tests of PDL kind and job type, said at the
// writer. A setting that cannot be read ends the writer without a line or
// takes the default said at the writer.
#pragma once

#include <cstdint>
#include <string>

#include "framework/jobheader/job_attr_writer.h"

namespace Kppf {

// Not PS, Fax, Form: the SET variables DUPLEX and BINDING. Manual duplex on
// the device and in the job gives DUPLEX OFF alone; a job stored to a
// mailbox OFF and LONGEDGE; a booklet ON and SHORTEDGE; otherwise "Duplex"
// decides, and two-sided printing with mixed sizes enabled
// ("EnableMixSizePrint" True) binds on LONGEDGEADJ or SHORTEDGEADJ.
class CJobAttrWriter_DUPLEX : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  ~CJobAttrWriter_DUPLEX() override = default;
  void Write(std::string& out) override;
};

// Not PS, Fax, Form, and only with a readable "Finisher": the SET variable
// FINISH, ON when a finisher is fitted and any of staple, punch, fold or
// Z-fold is asked for, else NONE.
class CJobAttrWriter_FINISH : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  ~CJobAttrWriter_FINISH() override = default;
  void Write(std::string& out) override;
};

// Every PDL kind, not for fax or form jobs: the SET variable JOBOFFSET and
// the attribute OCSN. Offset stacking needs the large-stack output: with a
// finisher the paper type and sizes must be listed by the description's
// large-stack macros, and booklet finishing or folding rules it out
// altogether; then JOBOFFSET OFF and OCSN 0. Otherwise "OffsetStacking"
// decides (PostScript jobs take only the per-page and per-collate offsets).
class CJobAttrWriter_JOBOFFSET : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  ~CJobAttrWriter_JOBOFFSET() override = default;
  void Write(std::string& out) override;
};

// Every PDL kind, not for fax or form jobs: SQFD OFF for "SquareFold" Off,
// else LEVEL1 (Weaker) to LEVEL5 (Stronger) from "Strength".
class CJobAttrWriter_SQFD : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  ~CJobAttrWriter_SQFD() override = default;
  void Write(std::string& out) override;
};

// Every PDL kind, not for fax or form jobs: TRMR 0 for "BookletTrim" Off,
// else the trimmed length when it is above 0.
class CJobAttrWriter_TRMR : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  ~CJobAttrWriter_TRMR() override = default;
  void Write(std::string& out) override;

  // (larger paper dimension + 50) / 100 - "TrimWidth", truncating. The
  // paper is the current option of the feature that "StandardPaperSize"
  // names, measured by the "PaperDimension" of that option of "PaperSize".
  // 0 when a read fails or the dimension does not come as two values.
  int32_t GetTrimmedLength();
};

// Every PDL kind, not for fax or form jobs: MDOC with the current option of
// "NumberInSequence", on firmware that supports it.
class CJobAttrWriter_MDOC : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  ~CJobAttrWriter_MDOC() override = default;
  void Write(std::string& out) override;

  // Whether the "*Value:" of the current "ROMVersion" option is at least
  // that of the option Tamsin2c (a value that cannot be read counts as 0);
  // false when "ROMVersion" cannot be read.
  bool IsRomVersionSupported();
};

// Every PDL kind, fax jobs too, not form jobs; only on devices whose
// "pfsst_MixSizeSettingPattern" reads Second: MSDA OFF unless
// fit-to-orientation and mixed sizes are both on, then ROTSEFLAND or
// ROTLEFPORT from "BindPosition".
class CJobAttrWriter_MSDA : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  ~CJobAttrWriter_MSDA() override = default;
  void Write(std::string& out) override;
};

}  // namespace Kppf
