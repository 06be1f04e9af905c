// kphost fonts: the sample printer's PDEV made by the render plug-in (as
// kphost plugin makes it), then the device fonts it offers, the name
// records of all its device fonts, the font substitution table in force
// with its source, and for --face which device font the substitution picks
// for a TrueType face of that name, with the scores that decided it.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

namespace kphost {

struct FontsOptions {
  std::filesystem::path root;  // the stand-in system's root folder
  std::filesystem::path data;  // the bundled sample model (data/)
  // The built render plug-in to copy under the name the driver lists;
  // empty when the tree does not build one.
  std::filesystem::path plugin;
  // A TrueType face name (UTF-8) to find a substitute for; empty for none.
  std::string face;
};

// The TrueType font --face stands for: its character set, pitch and family
// and weight (an upright Western font of variable pitch).
inline constexpr unsigned kFaceCharSet = 0;
inline constexpr unsigned kFacePitchAndFamily = 0x22;
inline constexpr unsigned kFaceWeight = 400;

// Returns the process exit code: 0 when the PDEV was made and shown, 1 when
// the plug-in is missing or a step failed (the reason on `err`).
int RunFonts(const FontsOptions& options, std::ostream& out, std::ostream& err);

}  // namespace kphost
