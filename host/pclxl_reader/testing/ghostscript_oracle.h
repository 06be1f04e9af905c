// Ghostscript as a producer of real PCL XL streams for the reader's
// calibration: PostScript pages in, pxlmono or pxlcolor output out. A gs
// that is missing or fails is a failed run, never a skipped one.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kphost::pclxl::testing {

// A folder of its own under the system's temporary folder, removed with
// the object.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct ProgramRun {
  bool started = false;
  int exitCode = -1;   // 128 + signal when it was killed
  std::string output;  // standard output and error together
  std::string error;   // why it did not start
  bool Succeeded() const { return started && exitCode == 0; }
  std::string Describe() const;
};

// Runs `argv` (argv[0] looked up on PATH) with standard input from
// /dev/null and standard output and error into a file of `scratch`.
ProgramRun RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& scratch);

// gs -dBATCH -dNOPAUSE -dSAFER -q -sDEVICE=<device> <options>
// -sOutputFile=<output> <postscript>: writes `postscript` (the text of a
// PostScript program) to a file beside `output` first.
ProgramRun RunGhostscript(const std::string& device, const std::vector<std::string>& options,
                          const std::string& postscript, const std::filesystem::path& output);

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);

}  // namespace kphost::pclxl::testing
