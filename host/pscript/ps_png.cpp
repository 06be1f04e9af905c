/*
 * Runs gs as a child process over a job file and counts the pictures it leaves in the folder. Old
 * pictures go first, then gs runs with its output caught in a scratch file, and its exit status
 * and words are judged before any page is counted. `pages` therefore stays 0 on every failure.
 */
#include "host/pscript/ps_png.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

extern char** environ;

namespace kphost {

bool RenderPostScriptPages(const std::filesystem::path& job, const std::filesystem::path& folder, int& pages,
                           std::string& error) {
  pages = 0;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = "cannot make " + folder.string() + ": " + ec.message();
    return false;
  }
  // Pictures of an earlier run would be counted as this job's.
  for (int n = 1; std::filesystem::remove(folder / ("page" + std::to_string(n) + ".png"), ec); ++n) {
  }
  const std::filesystem::path said = folder / "gs.out";
  std::vector<std::string> argv = {"gs",
                                   "-q",
                                   "-dSAFER",
                                   "-dBATCH",
                                   "-dNOPAUSE",
                                   "-sDEVICE=png16m",
                                   "-r72",
                                   "-sOutputFile=" + (folder / "page%d.png").string(),
                                   job.string()};
  // posix_spawnp wants a null-terminated array of char*. These point into the strings of argv,
  // which must stay unchanged until gs is started.
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Comes after the open of 1, so that standard error joins standard output in gs.out.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  // The error comes back as the return value and not in errno, hence strerror(spawned) below.
  const int spawned = posix_spawnp(&pid, "gs", &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    error = std::string("cannot run gs (Debian's ghostscript): ") + std::strerror(spawned);
    return false;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) {
    error = "cannot wait for gs";
    return false;
  }
  std::string output;
  {
    // Read only after waitpid, when gs has finished writing.
    std::ifstream in(said, std::ios::binary);
    output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::filesystem::remove(said, ec);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !output.empty()) {
    // A signal's number is added to 128 as shells do: an end by signal 9 is reported as 137.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // A child that cannot execute the program may exit with 127 instead of making posix_spawnp
    // fail, so a silent 127 is taken as gs missing.
    error = code == 127 && output.empty() ? "gs (Debian's ghostscript) was not found"
                                          : "gs exited with " + std::to_string(code) +
                                                (output.empty() ? std::string() : ": " + output);
    return false;
  }
  while (std::filesystem::exists(folder / ("page" + std::to_string(pages + 1) + ".png"))) ++pages;
  if (pages == 0) {
    error = "gs wrote no picture";
    return false;
  }
  return true;
}

}  // namespace kphost
