// How tests and the host see process starts (compat/process.h,
// compat/shellapi.h): each System keeps a process desk
// (System::processes()) that records every CreateProcessW and ShellExecuteW
// call, can make the next process starts fail and chooses what
// ShellExecuteW answers.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "compat/handle_table.h"
#include "compat/process.h"

namespace compat {

// One CreateProcessW call.
struct ProcessLaunch {
  std::u16string applicationName;  // "" for null
  std::u16string commandLine;      // as given; "" for null
  // The Windows path of the program found; "" when none was found.
  std::u16string program;
  DWORD creationFlags = 0;
  DWORD startupFlags = 0;  // STARTUPINFOW.dwFlags
  WORD showWindow = 0;     // STARTUPINFOW.wShowWindow
  std::u16string currentDirectory;  // "" for null
  BOOL inheritHandles = FALSE;
  BOOL result = FALSE;
  DWORD error = 0;  // the last error of a failed call
  DWORD processId = 0;
  // The objects behind the two handles answered (empty when it failed).
  std::weak_ptr<KernelObject> process;
  std::weak_ptr<KernelObject> thread;
};

// One ShellExecuteW call; "" for each null text.
struct ShellExecution {
  HWND window = nullptr;
  std::u16string verb;
  std::u16string file;
  std::u16string parameters;
  std::u16string directory;
  INT showCommand = 0;
  INT_PTR result = 0;  // what the call answered
};

class KP_API ProcessDesk {
 public:
  std::vector<ProcessLaunch> Launches() const;
  // Forgets the process starts and the ShellExecuteW calls (not the
  // scripted answers).
  void Clear();
  // While not 0, every CreateProcessW call fails with this error (after
  // its arguments are checked) and is recorded.
  void setFailure(DWORD error);
  DWORD failure() const;
  // Whether a handle of launch `index` (of Launches()) is still open:
  // its process or its thread handle. False for an index not recorded.
  bool ProcessHandleOpen(size_t index) const;
  bool ThreadHandleOpen(size_t index) const;

  // The ShellExecuteW calls in call order.
  std::vector<ShellExecution> ShellExecutions() const;
  // What every later ShellExecuteW call answers (as its HINSTANCE): above
  // 32 success, 32 or less the platform's error codes (2 file not found,
  // 5 access denied, ...). 42 unless set.
  void setShellExecuteResult(INT_PTR result);
  INT_PTR shellExecuteResult() const;

  // Used by CreateProcessW.
  void Record(ProcessLaunch launch);
  DWORD NextProcessId();
  // Used by ShellExecuteW.
  void Record(ShellExecution execution);

 private:
  mutable std::mutex mutex_;
  std::vector<ProcessLaunch> launches_;
  std::vector<ShellExecution> shellExecutions_;
  INT_PTR shellExecuteResult_ = 42;
  DWORD failure_ = 0;
  DWORD nextId_ = 4000;
};

}  // namespace compat
