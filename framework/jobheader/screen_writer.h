// The halftone-screen attributes of the job header (TSCR, GSCR, ISCR for
// text, graphics and image objects) and, on the Selvane platform, the
// matching tone curves (TTRC, GTRC, ITRC), from the rule table of the
// device's imager type (screen_rules.h). Barcode printing sends fixed
// screens; red-title printing on Selvane devices has a rule of its own. PCL
// XL jobs only; fax and form jobs get none of these lines.
#pragma once

#include <string>

#include "framework/jobheader/job_attr_writer.h"
#include "framework/jobheader/screen_rules.h"

namespace Kppf {

class CJobAttrWriter_TSCR : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;

  void Write(std::string& out) override;

  // Writes the values of the first of `count` rules that fits `key` (also
  // when they are all 0, which writes nothing); nothing when the platform
  // cannot be read or `count` is below 1.
  void WriteFirstMatch(std::string& out, const ScreenRule* rules, int count, const ScreenRule& key);

  void WriteForPerrin(std::string& out, ScreenRule key);
  void WriteForDVHLaser(std::string& out, ScreenRule key);
  void WriteForZERO(std::string& out, ScreenRule key);
  void WriteForMono(std::string& out, ScreenRule key);
  void WriteForMonoSelvane(std::string& out, ScreenRule key);
  void WriteForPerrinV2(std::string& out, ScreenRule key);
  void WriteForSelvaneTRC(std::string& out, ScreenRule key);

  // The screen key of the current settings (read with GetOptionOrDefault).
  ScreenRule BuildKey() const;

 private:
  void WriteTable(std::string& out, ScreenTable table, const ScreenRule& key);
  bool ReadCurrent(const char* feature, std::string& option) const;
};

}  // namespace Kppf
