/*
 * Models a Windows machine whose drives and shares are folders under one host directory. Current()
 * hands out the installed System, or a default built on first use. MapPathText turns Windows paths
 * into host paths and UnmapPath goes back. Settings are copied in and out under one mutex that
 * isn't recursive, so a method that needs another locking method calls it without holding the
 * lock.
 */
#include "compat/testing/system.h"

#include <cstdlib>
#include <unistd.h>
#include <vector>

#include "compat/codepage.h"
#include "compat/combase.h"
#include "compat/fileapi.h"
#include "compat/kernel.h"
#include "compat/message_box.h"
#include "compat/module.h"
#include "compat/registry.h"
#include "compat/spooler.h"
#include "compat/testing/activation_context.h"
#include "compat/testing/chooser_dialog.h"
#include "compat/testing/combase.h"
#include "compat/testing/gdi.h"
#include "compat/testing/debug_output.h"
#include "compat/testing/file_dialog.h"
#include "compat/testing/graphics_engine.h"
#include "compat/testing/html_help.h"
#include "compat/testing/kernel.h"
#include "compat/testing/menu.h"
#include "compat/testing/message_box.h"
#include "compat/testing/module.h"
#include "compat/testing/msxml.h"
#include "compat/testing/printer_dc.h"
#include "compat/testing/process.h"
#include "compat/testing/registry.h"
#include "compat/testing/spooler.h"
#include "compat/testing/ui_script.h"
#include "compat/testing/wincrypt.h"
#include "compat/wincrypt.h"

namespace compat {
namespace {

// Not an owner: whoever installs a System keeps it alive while it is in use. Null selects the
// default.
std::atomic<System*> g_current{nullptr};
std::once_flag g_defaultOnce;
std::unique_ptr<System> g_default;

bool IsSep(char16_t c) { return c == u'\\' || c == u'/'; }

}  // namespace

System::System(std::filesystem::path root)
    : root_(std::move(root)),
      spooler_(std::make_unique<Spooler>(*this)),
      registry_(std::make_unique<Registry>(*this)),
      objects_(std::make_unique<ObjectNamespace>()),
      modules_(std::make_unique<ModuleSettings>()),
      crypto_(std::make_unique<CryptoProviders>()),
      com_(std::make_unique<ComRuntime>()),
      messageBoxes_(std::make_unique<MessageBoxDesk>()),
      graphicsEngine_(std::make_unique<GraphicsEngine>()),
      uiScript_(std::make_unique<testing::UiScript>()),
      display_(std::make_unique<DisplayDevice>()),
      activationContexts_(std::make_unique<ActivationContexts>()),
      htmlHelp_(std::make_unique<HtmlHelpDesk>()),
      debugOutput_(std::make_unique<DebugOutput>()),
      menus_(std::make_unique<MenuDesk>()),
      fileDialogs_(std::make_unique<FileDialogDesk>()),
      choosers_(std::make_unique<ChooserDesk>()),
      processes_(std::make_unique<ProcessDesk>()),
      printerDcs_(std::make_unique<PrinterDcs>()) {
  // Registration needs com_, so it waits for the constructor body.
  RegisterFileDialogClasses(*com_);
  RegisterXmlClasses(*com_);
  if (const char* reply = std::getenv("KP_MESSAGE_BOX_REPLY"))
    messageBoxes_->SetStandingReply(ParseMessageBoxReply(reply));
  // With an error code, a failure to create these folders doesn't throw; it is ignored and
  // construction goes on.
  std::error_code ec;
  for (const char16_t* dir : {u"C:\\Windows\\Temp", u"C:\\Windows\\System32\\spool\\drivers\\x64\\3"})
    std::filesystem::create_directories(MapPath(dir), ec);
}

System::~System() {
  // Clears the current pointer only if it still names this object, so destroying an older System
  // leaves a newer installed one in place. The exchange overwrites its first argument on failure,
  // hence the local copy.
  System* self = this;
  g_current.compare_exchange_strong(self, nullptr);
}

System& System::Current() {
  if (System* s = g_current.load()) return *s;
  // Threads that arrive together wait for a single construction. If it throws, the flag stays
  // unset and the next call tries again.
  std::call_once(g_defaultOnce, [] {
    std::filesystem::path root;
    // An empty variable counts as unset. The fallback folder includes the user id, for example
    // kp-system-1000, so users don't share a root.
    if (const char* env = std::getenv("KP_SYSTEM_ROOT"); env && *env) {
      root = env;
    } else {
      root = std::filesystem::temp_directory_path() / ("kp-system-" + std::to_string(getuid()));
    }
    g_default = std::make_unique<System>(root);
  });
  return *g_default;
}

// Returns the previous System, possibly null, so that a caller can put it back later.
System* System::Install(System* system) { return g_current.exchange(system); }

namespace {

// Appends the components of `path` to the host path `out` (see MapPath);
// `count` is how many components `out` has below the root.
void AppendComponents(std::string& out, size_t& count, std::u16string_view path) {
  size_t i = 0;
  while (i < path.size()) {
    size_t j = i;
    bool ascii = true;
    while (j < path.size() && !IsSep(path[j])) {
      ascii = ascii && path[j] < 0x80;
      ++j;
    }
    const std::u16string_view part = path.substr(i, j - i);
    // Steps over the separator. After the last component this may pass the end, which just stops
    // the loop.
    i = j + 1;
    // Doubled, leading and trailing separators yield empty parts, which are dropped here.
    if (part.empty() || part == u".") continue;
    if (part == u"..") {
      // The drive's folder stays. Names hold no '/', so the last one starts
      // after the last '/', which was put before it.
      if (count > 1) {
        // For "C:\a\..\..\b" the first ".." removes a, the second finds count at 1 and does
        // nothing, and the result is C/b under the root.
        out.resize(out.rfind('/'));
        --count;
      }
      continue;
    }
    if (!out.empty() && out.back() != '/') out += '/';
    // ASCII characters are the same single bytes in UTF-8, so the conversion is needed only for
    // other names.
    if (ascii) {
      for (const char16_t c : part) out += static_cast<char>(c);
    } else {
      out += Utf16ToUtf8(part);
    }
    ++count;
  }
}

}  // namespace

std::filesystem::path System::MapPath(std::u16string_view path) const {
  return std::filesystem::path(MapPathText(path));
}

std::string System::MapPathText(std::u16string_view path) const {
  std::string out = root_.native();
  out.reserve(out.size() + path.size() + 8);
  size_t count = 0;
  const auto drive = [&](char16_t letter) {
    // Clearing bit 0x20 makes a letter upper case, 'c' (0x63) becoming 'C' (0x43), so both
    // spellings reach one folder.
    const char16_t upper = static_cast<char16_t>(letter & ~0x20);
    AppendComponents(out, count, std::u16string_view(&upper, 1));
  };
  if (path.size() >= 2 && IsSep(path[0]) && IsSep(path[1])) {
    // UNC: \\server\share\rest
    AppendComponents(out, count, u"UNC");
    AppendComponents(out, count, path.substr(1));
  } else if (path.size() >= 2 && path[1] == u':' &&
             ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z'))) {
    drive(path[0]);
    AppendComponents(out, count, path.substr(2));
  } else if (!path.empty() && IsSep(path[0])) {
    // A path with a leading separator but no drive takes only the drive letter from the current
    // directory.
    const std::u16string cwd = currentDirectory();
    drive(cwd[0]);
    AppendComponents(out, count, path);
  } else {
    const std::u16string cwd = currentDirectory();
    drive(cwd[0]);
    // The current directory goes in first so that ".." can climb through it: "..\c" from C:\a\b
    // gives C/a/c.
    AppendComponents(out, count, std::u16string_view(cwd).substr(2));
    AppendComponents(out, count, path);
  }
  return out;
}

std::u16string System::UnmapPath(const std::filesystem::path& hostPath) const {
  const auto rel = hostPath.lexically_normal().lexically_relative(root_.lexically_normal());
  // An empty result or a leading ".." means the host path isn't below the root, and the answer is
  // an empty string.
  if (rel.empty() || *rel.begin() == "..") return {};
  auto it = rel.begin();
  std::u16string out;
  const std::string first = it->string();
  if (first == "UNC") {
    // One backslash only, because the loop puts another before the server name: UNC/srv/share
    // becomes \\srv\share.
    out = u"\\";
  } else if (first.size() == 1) {
    out = Utf8ToUtf16(first) + u":";
  } else {
    return {};
  }
  ++it;
  // A bare drive folder gets its backslash here, C becoming "C:\".
  if (it == rel.end()) return out + u"\\";
  for (; it != rel.end(); ++it) out += u"\\" + Utf8ToUtf16(it->string());
  return out;
}

std::u16string System::userName() const {
  std::lock_guard<std::mutex> g(mutex_);
  return userName_;
}
void System::setUserName(std::u16string name) {
  std::lock_guard<std::mutex> g(mutex_);
  userName_ = std::move(name);
}
std::u16string System::computerName() const {
  std::lock_guard<std::mutex> g(mutex_);
  return computerName_;
}
void System::setComputerName(std::u16string name) {
  std::lock_guard<std::mutex> g(mutex_);
  computerName_ = std::move(name);
}
LocaleSettings System::locale() const {
  std::lock_guard<std::mutex> g(mutex_);
  return locale_;
}
void System::setLocale(const LocaleSettings& locale) {
  std::lock_guard<std::mutex> g(mutex_);
  locale_ = locale;
}
OsVersionSettings System::osVersion() const {
  std::lock_guard<std::mutex> g(mutex_);
  return osVersion_;
}
void System::setOsVersion(const OsVersionSettings& version) {
  std::lock_guard<std::mutex> g(mutex_);
  osVersion_ = version;
}
void System::setFileWriteFault(std::optional<FileWriteFault> fault) {
  std::lock_guard<std::mutex> g(mutex_);
  // A new fault replaces the old one along with whatever budget and failures it had left.
  if (fault) {
    writeFaultPath_ = fault->path;
    writeFault_ = ActiveWriteFault{fault->bytesBeforeFull, fault->failures};
  } else {
    writeFaultPath_.clear();
    writeFault_.reset();
  }
}

// Returns how many of count bytes may be written to hostPath. With 10 bytes left, two writes of 6
// are allowed 6 and then 4, and later ones 0 until the fault ends.
DWORD System::AllowFileWrite(const std::filesystem::path& hostPath, DWORD count) {
  std::u16string faultPath;
  {
    std::lock_guard<std::mutex> g(mutex_);
    if (!writeFault_) return count;
    faultPath = writeFaultPath_;
  }
  // Resolved outside the lock: the path's mapping reads the current
  // directory under it.
  const std::filesystem::path faultHost = ResolvePath(faultPath).lexically_normal();
  if (faultHost != hostPath.lexically_normal()) return count;
  std::lock_guard<std::mutex> g(mutex_);
  // The fault may have been removed by another thread while the lock was released.
  if (!writeFault_) return count;
  ActiveWriteFault& fault = *writeFault_;
  if (count <= fault.bytesLeft) {
    fault.bytesLeft -= count;
    return count;
  }
  // Less than count at this point, so it fits a DWORD.
  const DWORD allowed = static_cast<DWORD>(fault.bytesLeft);
  fault.bytesLeft = 0;
  // Each shortened write uses up one failure, and the last one lifts the fault. A count that
  // starts at 0 is never decremented, so that fault stays until it is replaced or cleared.
  if (fault.failuresLeft != 0 && --fault.failuresLeft == 0) {
    writeFault_.reset();
    writeFaultPath_.clear();
  }
  return allowed;
}

std::u16string System::windowsDirectory() const { return u"C:\\Windows"; }
std::u16string System::systemDirectory() const { return u"C:\\Windows\\System32"; }
std::u16string System::driverDirectory() const { return u"C:\\Windows\\System32\\spool\\drivers\\x64\\3"; }
// userName() takes the mutex itself, so it must not be held here.
std::u16string System::localAppDataPath() const { return u"C:\\Users\\" + userName() + u"\\AppData\\Local"; }
std::u16string System::personalPath() const { return u"C:\\Users\\" + userName() + u"\\Documents"; }
std::u16string System::commonDocumentsPath() const {
  std::lock_guard<std::mutex> g(mutex_);
  return commonDocumentsPath_;
}
void System::setCommonDocumentsPath(std::u16string path) {
  std::lock_guard<std::mutex> g(mutex_);
  commonDocumentsPath_ = std::move(path);
}
std::u16string System::tempPath() const {
  std::lock_guard<std::mutex> g(mutex_);
  return tempPath_;
}
void System::setTempPath(std::u16string path) {
  // Ensures a trailing backslash; even an empty path becomes a single one.
  if (path.empty() || path.back() != u'\\') path += u'\\';
  std::lock_guard<std::mutex> g(mutex_);
  tempPath_ = std::move(path);
}
std::u16string System::currentDirectory() const {
  std::lock_guard<std::mutex> g(mutex_);
  return currentDirectory_;
}
void System::setCurrentDirectory(std::u16string path) {
  // MapPathText reads the first character and skips two, so a shorter value must not be stored.
  if (path.size() < 2 || path[1] != u':') return;  // only drive paths
  std::lock_guard<std::mutex> g(mutex_);
  currentDirectory_ = std::move(path);
}

namespace {

std::u16string UpperAscii(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return out;
}

}  // namespace

// Looks in the stored variables first, then derives a few well-known ones from the current
// settings. Names ignore ASCII case because keys are stored in upper case.
std::optional<std::u16string> System::environmentVariable(std::u16string_view name) const {
  const std::u16string key = UpperAscii(name);
  {
    std::lock_guard<std::mutex> g(mutex_);
    // A stored nullopt is returned too, so a variable that was removed hides its derived value.
    if (auto it = environment_.find(key); it != environment_.end()) return it->second;
  }
  if (key == u"WINDIR" || key == u"SYSTEMROOT") return windowsDirectory();
  if (key == u"TEMP" || key == u"TMP") {
    std::u16string path = tempPath();
    // "C:\Temp\" is reported as "C:\Temp".
    if (path.size() > 3 && path.back() == u'\\') path.pop_back();  // "C:\" keeps its backslash
    return path;
  }
  if (key == u"USERNAME") return userName();
  if (key == u"COMPUTERNAME") return computerName();
  if (key == u"USERPROFILE") return u"C:\\Users\\" + userName();
  return std::nullopt;
}

void System::setEnvironmentVariable(std::u16string_view name, std::optional<std::u16string> value) {
  std::lock_guard<std::mutex> g(mutex_);
  // Storing nullopt keeps the entry instead of erasing it, which is how TEMP, for one, can be made
  // to look unset.
  environment_[UpperAscii(name)] = std::move(value);
}

std::u16string System::commandLine() const {
  {
    std::lock_guard<std::mutex> g(mutex_);
    // A line that was set wins even when empty; otherwise the quoted program path stands in, read
    // after the lock is released.
    if (commandLine_) return *commandLine_;
  }
  return u"\"" + modules().programPath() + u"\"";
}

void System::setCommandLine(std::u16string line) {
  std::lock_guard<std::mutex> g(mutex_);
  commandLine_ = std::move(line);
}

}  // namespace compat
