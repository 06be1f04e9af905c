// The rendering and image-quality attributes of PCL XL job headers: colour
// mode, print as gray, gray guarantee, smoothing of text, lines and bitmaps,
// sharpness correction, barcode mode, trapping, image enhancement,
// transparency processing, peeling prevention and the colour-balance values.
// Each writer maps the current option of a feature or two to the device's
// keyword; PBLK, RET and IREC also ask whether the constraint rules leave
// their feature selectable. None writes for PostScript or form jobs; all but
// FSCM and the colour balance leave fax jobs out too.
#pragma once

#include <string>

#include "framework/jobheader/job_attr_writer.h"

namespace Kppf {

// On/Off writers: "ON" or "OFF" for the options On and Off, no line for any
// other or an unreadable feature.
// TGRT of "TextSmoothing".
class CJobAttrWriter_TGRT : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

// GGRT of "LineSmoothing".
class CJobAttrWriter_GGRT : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

// DSHP of "MTFCorrection".
class CJobAttrWriter_DSHP : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

// AOTB of "BarcodeMode".
class CJobAttrWriter_AOTB : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

// UNPP of "PrintingPeelingPreventionMode".
class CJobAttrWriter_UNPP : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

// PBLK of "PrintAsGray" (QWL headers only): Off "OFF"; On "ON" while the
// feature is selectable, else "OFF"; no line for any other option.
class CJobAttrWriter_PBLK : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

// "@PJL SET RET=" of "ImageEnhancement", mapped as PBLK.
class CJobAttrWriter_RET : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

// IREC of "BitmapSmoothing": "ON" for On while selectable, "OFF" for every
// other option that can be read.
class CJobAttrWriter_IREC : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

// "@PJL SET RENDERMODE=" COLOR for "OutputColor" Auto, GRAYSCALE for Gray
// and for an unreadable colour.
class CJobAttrWriter_RENDERMODE : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

// FSCM of "TransparentProcessing": NORMAL, ROP or BOTH (Automatic); fax jobs
// get it too.
class CJobAttrWriter_FSCM : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

// TRAP of "Trapping": Off "OFF"; On "ON", except on Selvane devices for gray,
// high-resolution or bitmap-smoothed jobs, which get no line.
class CJobAttrWriter_TRAP : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

// GRGU of "GrayGuaranteed" on Perrin, PerrinV2, ZERO and DVHLED imagers;
// gray jobs (and, on DVHLED, standard jobs without guarantee printing and
// high-quality jobs) are sent "OFF".
class CJobAttrWriter_GRGU : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

// The colour-balance codes AJCH ... AJKL when "AdjustColorBalance" is On:
// each density (-3 to 3) sent as density + 3, in table order, up to the
// first density out of range. Monochrome jobs ("ColorSwitch" Mono) send the
// black rows only; fax jobs send 3 for the colour rows without reading them.
class CJobAttrWriter_AdjustColorBalance : public CJobAttrWriter {
 public:
  using CJobAttrWriter::CJobAttrWriter;
  void Write(std::string& out) override;
};

// A row of the colour-balance table: an attribute code and its density feature.
struct ColorBalanceRow {
  const char* code;
  const char* feature;
};
inline constexpr ColorBalanceRow kColorBalanceTable[] = {
    {"AJCH", "HighDensity_Cyan"},    {"AJCM", "MiddleDensity_Cyan"},    {"AJCL", "LowDensity_Cyan"},
    {"AJMH", "HighDensity_Magenta"}, {"AJMM", "MiddleDensity_Magenta"}, {"AJML", "LowDensity_Magenta"},
    {"AJYH", "HighDensity_Yellow"},  {"AJYM", "MiddleDensity_Yellow"},  {"AJYL", "LowDensity_Yellow"},
    {"AJKH", "HighDensity_Black"},   {"AJKM", "MiddleDensity_Black"},   {"AJKL", "LowDensity_Black"},
};
// The first black row: where monochrome jobs start and fax jobs start reading.
inline constexpr int kColorBalanceFirstBlackRow = 9;

}  // namespace Kppf
