/*
 * Answers process-start and shell-open calls without running anything, and keeps records of them
 * that can be read back later. CreateProcessW resolves the program against the current System,
 * then takes any scripted failure from the desk, and records the launch on both outcomes;
 * ShellExecuteW records its arguments and returns a preset value. The desk's lists, scripted
 * results and id counter share one mutex, locked per method, so a series of desk calls is not
 * atomic. A launch refers to its two kernel objects weakly, which lets the desk tell whether they
 * are still alive.
 */
#include "compat/process.h"

#include "compat/shellapi.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>

#include "compat/testing/process.h"
#include "compat/testing/system.h"

namespace compat {

// The copy is made under the lock, so a caller can walk it while further launches are recorded.
std::vector<ProcessLaunch> ProcessDesk::Launches() const {
  std::lock_guard lock(mutex_);
  return launches_;
}

// Empties both lists but leaves the scripted failure, the shell result and the id counter, so
// process ids keep rising afterwards.
void ProcessDesk::Clear() {
  std::lock_guard lock(mutex_);
  launches_.clear();
  shellExecutions_.clear();
}

std::vector<ShellExecution> ProcessDesk::ShellExecutions() const {
  std::lock_guard lock(mutex_);
  return shellExecutions_;
}

void ProcessDesk::setShellExecuteResult(INT_PTR result) {
  std::lock_guard lock(mutex_);
  shellExecuteResult_ = result;
}

INT_PTR ProcessDesk::shellExecuteResult() const {
  std::lock_guard lock(mutex_);
  return shellExecuteResult_;
}

void ProcessDesk::Record(ShellExecution execution) {
  std::lock_guard lock(mutex_);
  shellExecutions_.push_back(std::move(execution));
}

void ProcessDesk::setFailure(DWORD error) {
  std::lock_guard lock(mutex_);
  failure_ = error;
}

DWORD ProcessDesk::failure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

// An index past the end reads as not open. So does a failed launch, whose weak reference was never
// set.
bool ProcessDesk::ProcessHandleOpen(size_t index) const {
  std::lock_guard lock(mutex_);
  return index < launches_.size() && !launches_[index].process.expired();
}

bool ProcessDesk::ThreadHandleOpen(size_t index) const {
  std::lock_guard lock(mutex_);
  return index < launches_.size() && !launches_[index].thread.expired();
}

void ProcessDesk::Record(ProcessLaunch launch) {
  std::lock_guard lock(mutex_);
  launches_.push_back(std::move(launch));
}

DWORD ProcessDesk::NextProcessId() {
  std::lock_guard lock(mutex_);
  // The step leaves room for the thread id, which is the process id plus one: process 104 has
  // thread 105, and the next process is 108.
  nextId_ += 4;
  return nextId_;
}

}  // namespace compat

namespace {

// What a process handle and its first thread's handle name: nothing runs.
class ProcessObject final : public compat::KernelObject {};
class ProcessThreadObject final : public compat::KernelObject {};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// The program a command line names: its quoted first part, else its first
// word.
std::u16string FirstWord(const std::u16string& line) {
  size_t at = 0;
  while (at < line.size() && IsBlank(line[at])) ++at;
  if (at < line.size() && line[at] == u'"') {
    const size_t end = line.find(u'"', at + 1);
    // For `"C:\a b" -x` the quotes stand at 0 and 7, so six characters from index 1 give `C:\a b`.
    return line.substr(at + 1, end == std::u16string::npos ? std::u16string::npos : end - at - 1);
  }
  // On an empty or all-blank line `at` equals the size, and substr then yields an empty string
  // instead of throwing.
  size_t end = at;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  return line.substr(at, end - at);
}

bool HasFolder(const std::u16string& name) {
  // The colon counts too, so a name like `C:tool` is tried as given and not searched for.
  return name.find_first_of(u"\\/:") != std::u16string::npos;
}

bool IsFile(compat::System& system, const std::u16string& path) {
  std::error_code ec;
  // With the error_code overload a missing path yields false rather than an exception.
  return std::filesystem::is_regular_file(system.MapPath(path), ec);
}

// The Windows path of the program, "" when it is not found.
std::u16string FindProgram(compat::System& system, const std::u16string& name) {
  if (name.empty()) return {};
  std::vector<std::u16string> candidates;
  if (HasFolder(name)) {
    candidates.push_back(name);
  } else {
    std::u16string current = system.currentDirectory();
    if (!current.empty() && current.back() != u'\\') current += u'\\';
    candidates.push_back(current + name);
    candidates.push_back(system.systemDirectory() + u"\\" + name);
  }
  // Both spellings are tried in one directory before the next, so `tool.exe` in the current
  // directory wins over a plain `tool` in the system directory.
  for (const std::u16string& candidate : candidates) {
    if (IsFile(system, candidate)) return candidate;
    if (IsFile(system, candidate + u".exe")) return candidate + u".exe";
  }
  return {};
}

}  // namespace

extern "C" BOOL CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, LPSECURITY_ATTRIBUTES,
                               LPSECURITY_ATTRIBUTES, BOOL bInheritHandles, DWORD dwCreationFlags, LPVOID,
                               LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW lpStartupInfo,
                               LPPROCESS_INFORMATION lpProcessInformation) {
  if ((!lpApplicationName && !lpCommandLine) || !lpStartupInfo || !lpProcessInformation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  compat::System& system = compat::System::Current();
  compat::ProcessDesk& desk = system.processes();
  compat::ProcessLaunch launch;
  launch.applicationName = lpApplicationName ? lpApplicationName : u"";
  launch.commandLine = lpCommandLine ? lpCommandLine : u"";
  launch.creationFlags = dwCreationFlags;
  launch.startupFlags = lpStartupInfo->dwFlags;
  launch.showWindow = lpStartupInfo->wShowWindow;
  launch.currentDirectory = lpCurrentDirectory ? lpCurrentDirectory : u"";
  launch.inheritHandles = bInheritHandles;
  // An application name is passed whole, so blanks in it do not cut it short.
  launch.program = FindProgram(system, lpApplicationName ? launch.applicationName : FirstWord(launch.commandLine));

  // A scripted failure takes precedence over a missing program.
  DWORD error = desk.failure();
  if (error == 0 && launch.program.empty()) error = ERROR_FILE_NOT_FOUND;
  if (error != 0) {
    launch.error = error;
    desk.Record(std::move(launch));
    SetLastError(error);
    return FALSE;
  }
  auto process = std::make_shared<ProcessObject>();
  auto thread = std::make_shared<ProcessThreadObject>();
  // The weak references must be taken before the moves below, which leave both local pointers
  // empty.
  launch.process = process;
  launch.thread = thread;
  launch.result = TRUE;
  launch.processId = desk.NextProcessId();
  lpProcessInformation->hProcess = compat::NewHandle(std::move(process));
  lpProcessInformation->hThread = compat::NewHandle(std::move(thread));
  lpProcessInformation->dwProcessId = launch.processId;
  lpProcessInformation->dwThreadId = launch.processId + 1;
  desk.Record(std::move(launch));
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

extern "C" HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                                   LPCWSTR lpDirectory, INT nShowCmd) {
  compat::ProcessDesk& desk = compat::System::Current().processes();
  compat::ShellExecution execution;
  execution.window = hwnd;
  execution.verb = lpOperation ? lpOperation : u"";
  execution.file = lpFile ? lpFile : u"";
  execution.parameters = lpParameters ? lpParameters : u"";
  execution.directory = lpDirectory ? lpDirectory : u"";
  execution.showCommand = nShowCmd;
  // Read once, so the recorded and returned values agree even if the setting changes in between.
  execution.result = desk.shellExecuteResult();
  const INT_PTR result = execution.result;
  desk.Record(std::move(execution));
  return reinterpret_cast<HINSTANCE>(result);
}
