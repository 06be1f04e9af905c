// The resolution and image-mode attributes of the job header: RESOLUTION,
// BITSPERPIXEL and IMAGEADAPT, and the DRDM (rendering mode) and DDQM
// (quality mode) codes, from the rule table of the device's imager type
// (resolution_rules.h). Barcode printing sends fixed values instead. PCL XL
// jobs only; fax and form jobs get none of these lines.
#pragma once

#include <string>

#include "framework/jobheader/job_attr_writer.h"
#include "framework/jobheader/resolution_rules.h"

namespace Kppf {

class CJobAttrWriter_RESOLUTION : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;

  void Write(std::string& out) override;

  // Writes the values of the first of `count` rules that fits `key`; nothing
  // when none fits or `count` is not positive.
  void WriteFirstMatch(std::string& out, const ResolutionRule* rules, int count, const ResolutionKey& key);

  void WriteForPerrin(std::string& out, ResolutionKey key);
  void WriteForDVH(std::string& out, ResolutionKey key);
  void WriteForZERO(std::string& out, ResolutionKey key);
  void WriteForPerrinV2(std::string& out, ResolutionKey key);
  void WriteForMono(std::string& out, ResolutionKey key);
  void WriteForSelvaneTRC(std::string& out, ResolutionKey key);

 private:
  void WriteTable(std::string& out, ResolutionTable table, const ResolutionKey& key);
  // The current option; false when it cannot be read.
  bool Read(const char* feature, std::string& option) const;
};

}  // namespace Kppf
