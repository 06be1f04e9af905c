// The colour-processing attributes of the job header (TCPR, GCPR, ICPR for
// text, graphics and image objects, and the companion codes TUCR, GUCR,
// IUCR), from the rule table of the device's imager type
// (colour_process_rules.h). Barcode printing of colour jobs sends fixed
// numbers; red-title printing on Selvane devices has a table of its own.
// PCL XL jobs only; fax and form jobs get none of these lines.
#pragma once

#include <string>

#include "framework/jobheader/colour_process_rules.h"
#include "framework/jobheader/job_attr_writer.h"

namespace Kppf {

class CJobAttrWriter_TCPR : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;

  void Write(std::string& out) override;

  // Writes the values of the first of `count` rules that fits `key` (also
  // when they are all 0, which writes nothing); nothing when `count` is
  // below 1. The companion codes go out on every platform.
  void WriteFirstMatch(std::string& out, const ColorProcessRule* rules, int count, const ColorProcessRule& key);

  void WriteForPerrin(std::string& out, ColorProcessRule key);
  void WriteForZERO(std::string& out, ColorProcessRule key);
  void WriteForSelvaneTRC(std::string& out, ColorProcessRule key);
  void WriteForRedTitle(std::string& out, ColorProcessRule key);

  // The colour key of the current settings (read with GetOptionOrDefault).
  ColorProcessRule BuildKey() const;

 private:
  void WriteTable(std::string& out, ColorProcessTable table, const ColorProcessRule& key);
};

}  // namespace Kppf
