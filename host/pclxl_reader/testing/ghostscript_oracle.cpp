/*
 * Runs an external program to its end and returns its exit code and output, and builds on that to
 * turn PostScript text into a printer stream with gs. RunGhostscript writes the source file, puts
 * the command line together and hands it to RunProgram, which spawns the child, waits for it and
 * reads the captured output back through ReadBytes. Failures come back in a ProgramRun instead of
 * as exceptions from the spawn. ScratchFolder gives such runs a directory that lives as long as
 * the object.
 */
#include "host/pclxl_reader/testing/ghostscript_oracle.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>

// Handed to posix_spawnp so that the child gets this process's environment.
extern char** environ;

namespace kphost::pclxl::testing {

// The process id keeps test programs running at the same time apart, and the counter keeps folders
// within one process apart, even with the same prefix.
ScratchFolder::ScratchFolder(const std::string& prefix) {
  static int serial = 0;
  path_ = std::filesystem::temp_directory_path() /
          (prefix + "-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
  // A process id can come round again, so a folder left by an earlier run that was killed may have
  // this name. Its files must not pass for new output.
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
  // The overload with an error code does not throw; an exception leaving a destructor would end
  // the program.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string ProgramRun::Describe() const {
  if (!started) return "did not start: " + error;
  return "exit code " + std::to_string(exitCode) + ", output:\n" + output;
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

ProgramRun RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& scratch) {
  ProgramRun run;
  if (argv.empty()) {
    run.error = "no program";
    return run;
  }
  static int serial = 0;
  const std::filesystem::path outPath = scratch / ("run-" + std::to_string(++serial) + ".out");
  // posix_spawnp takes pointers to non-const characters, so the strings are copied. `args` points
  // into `all`, which must stay unchanged until the spawn.
  std::vector<std::string> all = argv;
  std::vector<char*> args;
  for (std::string& a : all) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The actions run in the order they were added, so descriptor 2 has to be copied after 1 is
  // opened on the file. Both then share one file position and do not overwrite each other.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  // The error number is the return value, not errno.
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    run.error = argv[0] + ": " + std::strerror(spawned);
    return run;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) {
    run.error = "waitpid failed";
    return run;
  }
  run.started = true;
  // A child that exits with 3 gives 3; one killed by signal 9 gives 137.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  const std::vector<uint8_t> out = ReadBytes(outPath);
  run.output.assign(out.begin(), out.end());
  // A shell's "command not found" is exit code 127 from the child.
  if (run.exitCode == 127 && run.output.empty()) run.error = argv[0] + " was not found";
  return run;
}

// The source takes its name from `output`: out/page.pxl is made from out/page.ps. `output`
// therefore needs another extension than .ps.
ProgramRun RunGhostscript(const std::string& device, const std::vector<std::string>& options,
                          const std::string& postscript, const std::filesystem::path& output) {
  const std::filesystem::path folder = output.parent_path();
  const std::filesystem::path source = folder / (output.stem().string() + ".ps");
  {
    // The inner block closes the stream, which flushes the text to disk before gs opens the file.
    std::ofstream ps(source, std::ios::binary);
    ps << postscript;
  }
  std::vector<std::string> argv = {"gs", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-q", "-sDEVICE=" + device};
  // gs handles its arguments in order, so the options have to stand before the source file to
  // apply to it.
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back("-sOutputFile=" + output.string());
  argv.push_back(source.string());
  return RunProgram(argv, folder);
}

}  // namespace kphost::pclxl::testing
