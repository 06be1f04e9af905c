// Device switches of the job header: letterhead duplex (DDPM), eco mode
// (EMOD), faster monochrome documents (BSPM), complementary colour
// conversion (FCMS), sharpness (TDFT, GDFT, IDFT) and gradation correction
// (GREN). DDPM, BSPM, FCMS and the sharpness lines are written on devices of
// the Selvane platform only, and on those that do not name their platform
// ("pfsst_DevicePF" unreadable); GREN on the Perrin imagers and on those that
// do not name their imager.
#pragma once

#include "framework/jobheader/job_attr_writer.h"

namespace Kppf {

// "DDPM" = AUTO, ON or OFF for "LetterheadDuplex" Auto, Enable, Disable;
// PostScript, PCL and TRNL jobs that are neither fax nor form jobs.
class CJobAttrWriter_DDPM : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

// "EMOD" = ON or OFF for "LeafwisePrint" On, Off; QWL jobs only, of any job
// type.
class CJobAttrWriter_EMOD : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

// "BSPM" = OFF for "MonochromeDocumentFaster" False, ON for any other
// value; not on monochrome imagers or for grey output. PCL and TRNL jobs
// that are neither fax nor form jobs.
class CJobAttrWriter_BSPM : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

// "FCMS" = ON when "ImageAdjustmentMode" is ComplementaryColorConversion,
// else no line. PCL, QWL and TRNL jobs other than form jobs.
class CJobAttrWriter_FCMS : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

// "TDFT", "GDFT", "IDFT", in this order, all = 0, 1, 2 or 3 for
// "SharpnessAdjustment" Off, Low, Mid, High. PCL and TRNL jobs that are
// neither fax nor form jobs.
class CJobAttrWriter_TDFT : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

// "GREN" = OFF for guaranteed or high-resolution printing, else ON for
// "GradationCorrection" On and OFF for any other value. PCL, QWL and TRNL
// jobs other than form jobs.
class CJobAttrWriter_GREN : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

}  // namespace Kppf
