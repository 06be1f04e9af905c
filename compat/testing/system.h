// The state of the stand-in system: settings (ANSI code page, user, locale),
// the clock, the folder on disk below which Windows paths are mapped, and the
// spooler. One System is current per process; a test makes its own
// (compat/testing/test_system.h) and the host program installs one whose
// root folder persists between runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "compat/testing/clock.h"
#include "compat/win_types.h"

namespace compat {

class ActivationContexts;
class ChooserDesk;
class ComRuntime;
class CryptoProviders;
class DisplayDevice;
class DebugOutput;
class FileDialogDesk;
class GraphicsEngine;
class HtmlHelpDesk;
class MenuDesk;
class MessageBoxDesk;
class ModuleSettings;
class ObjectNamespace;
class ProcessDesk;
class PrinterDcs;
class Registry;
class Spooler;
namespace testing {
class UiScript;
}

// Locale values that GetLocaleInfoW answers for LOCALE_USER_DEFAULT.
struct LocaleSettings {
  DWORD country = 1;       // LOCALE_ICOUNTRY: 1 USA, 81 Japan, 49 Germany, ...
  DWORD measure = 1;       // LOCALE_IMEASURE: 0 metric, 1 US
  DWORD paperSize = 1;     // LOCALE_IPAPERSIZE: DMPAPER_ code, 1 Letter, 9 A4
  LANGID language = 0x0409;
  // The user's preferred UI language, a language name that
  // GetUserPreferredUILanguages answers; empty for none.
  std::u16string uiLanguage = u"en-US";
  // LOCALE_SDECIMAL: the user's decimal separator (one or more units).
  std::u16string decimalSeparator = u".";
  // The C runtime's name of the user's locale, which _wcreate_locale(.., "")
  // opens (such as "de_DE"); empty: the name `language` stands for.
  std::string crtLocaleName = "";
  // LOCALE_IDATE: 0 month/day/year, 1 day/month/year, 2 year/month/day;
  // below 0 the locale does not answer it.
  int dateOrder = 0;
};

// The Windows version that GetVersionExA/W answer.
struct OsVersionSettings {
  DWORD major = 10;
  DWORD minor = 0;
  DWORD build = 19045;
  DWORD platformId = 2;  // VER_PLATFORM_WIN32_NT
  std::u16string servicePack;  // szCSDVersion, "" for none
  // The version VerifyVersionInfoW compares with when it differs from the
  // one GetVersionExA/W answer (a program that the system reports an older
  // version to); major 0 means major/minor.
  DWORD verifiedMajor = 0;
  DWORD verifiedMinor = 0;
  // The processor that GetNativeSystemInfo reports (PROCESSOR_ARCHITECTURE_
  // value of compat/version.h: 0 x86, 9 x64, 12 ARM64). GetSystemInfo
  // reports the same: the stand-in runs no emulated programs.
  WORD processorArchitecture = 9;
  // GetVersionExA/W fail (ERROR_NOT_SUPPORTED) while this is set: a test's
  // way to reach a caller's fallback.
  bool versionQueryFails = false;
};

// A full disk on one file, for tests: the first `bytesBeforeFull` bytes
// that WriteFile is given for the file (over all its handles, counted from
// when the fault was set) are written; a write that goes beyond them writes
// what is left of them and fails with ERROR_DISK_FULL. With `failures`
// non-zero the fault goes away after that many failed writes, as when the
// user has made room; 0 keeps it until it is cleared.
struct FileWriteFault {
  std::u16string path;  // a Windows path, resolved as CreateFileW does
  uint64_t bytesBeforeFull = 0;
  DWORD failures = 0;
};

class KP_API System {
 public:
  // `root` is the folder on disk that stands for the drives: "C:\x" is
  // root/"C"/"x". It is created when missing.
  explicit System(std::filesystem::path root);
  ~System();
  System(const System&) = delete;
  System& operator=(const System&) = delete;

  // The current system. When none was installed, a default one is made on
  // first use below $KP_SYSTEM_ROOT, or below the user's temporary folder.
  static System& Current();
  // Makes `system` current (null restores the default) and returns the one
  // that was current before.
  static System* Install(System* system);

  const std::filesystem::path& root() const { return root_; }

  // Maps a Windows path ("C:\dir\file", "c:/dir", "\dir" on drive C:) onto
  // the host's file system below root(). Drive letters are case-insensitive
  // and stored as upper-case folder names. A path without a drive is taken
  // relative to the current directory, which is "C:\" unless changed. A
  // ".." never climbs above the drive's folder. UNC paths ("\\server\share")
  // map below root()/"UNC".
  std::filesystem::path MapPath(std::u16string_view windowsPath) const;
  // MapPath's host path as its native text.
  std::string MapPathText(std::u16string_view windowsPath) const;
  // The reverse of MapPath for paths inside root(); empty otherwise.
  std::u16string UnmapPath(const std::filesystem::path& hostPath) const;

  // Settings. Each is read and written under the system's lock.
  UINT ansiCodePage() const { return ansiCodePage_.load(); }
  void setAnsiCodePage(UINT cp) { ansiCodePage_.store(cp); }
  std::u16string userName() const;
  void setUserName(std::u16string name);
  std::u16string computerName() const;
  void setComputerName(std::u16string name);
  LocaleSettings locale() const;
  void setLocale(const LocaleSettings& locale);
  OsVersionSettings osVersion() const;
  void setOsVersion(const OsVersionSettings& version);

  // Well-known folders, as Windows paths. The temporary path ends in "\".
  std::u16string windowsDirectory() const;   // "C:\Windows"
  std::u16string systemDirectory() const;    // "C:\Windows\System32"
  std::u16string tempPath() const;           // "C:\Windows\Temp\" by default
  void setTempPath(std::u16string path);
  std::u16string driverDirectory() const;    // "...\spool\drivers\x64\3"
  // The current user's local application-data folder, a folder no other
  // user writes to: "C:\Users\<userName()>\AppData\Local" (no trailing
  // "\"). It follows setUserName; nothing creates it in advance.
  std::u16string localAppDataPath() const;
  // The current user's documents folder, "C:\Users\<userName()>\Documents"
  // (no trailing "\"); nothing creates it in advance.
  std::u16string personalPath() const;
  // The documents folder of all users, "C:\Users\Public\Documents" unless
  // set; an empty path makes it unavailable.
  std::u16string commonDocumentsPath() const;
  void setCommonDocumentsPath(std::u16string path);
  std::u16string currentDirectory() const;   // "C:\"
  void setCurrentDirectory(std::u16string path);

  // Environment variables (compat/environment.h); names are compared without
  // regard to the case of ASCII letters. Unless set, "windir" and
  // "SystemRoot" answer windowsDirectory(), "TEMP" and "TMP" tempPath()
  // without its final "\", "USERNAME" userName(), "COMPUTERNAME"
  // computerName() and "USERPROFILE" "C:\Users\<userName()>".
  std::optional<std::u16string> environmentVariable(std::u16string_view name) const;
  // Sets a variable; nullopt removes it, a derived one included.
  void setEnvironmentVariable(std::u16string_view name, std::optional<std::u16string> value);
  // The process command line that GetCommandLineW answers. Unless set, the
  // program path (ModuleSettings::programPath) in double quotes.
  std::u16string commandLine() const;
  void setCommandLine(std::u16string line);

  // The full-disk fault of one file (FileWriteFault); nullopt clears it.
  void setFileWriteFault(std::optional<FileWriteFault> fault);
  // Used by WriteFile: how many of `count` bytes for the file at the host
  // path `hostPath` may be written; fewer than `count` means the disk is
  // full after them. Counts the bytes and the failures against the fault.
  DWORD AllowFileWrite(const std::filesystem::path& hostPath, DWORD count);

  Clock& clock() { return clock_; }
  Spooler& spooler() { return *spooler_; }
  // The registry hives (compat/registry.h).
  Registry& registry() { return *registry_; }
  // Named events, mutexes and semaphores (compat/kernel.h).
  ObjectNamespace& objectNamespace() { return *objects_; }
  // Hidden built-in modules, fake outside libraries, the program's path
  // (compat/module.h).
  ModuleSettings& modules() { return *modules_; }
  const ModuleSettings& modules() const { return *modules_; }
  // The installed CryptoAPI providers and their key containers
  // (compat/wincrypt.h).
  CryptoProviders& cryptoProviders() { return *crypto_; }
  // The COM classes and the threads' COM initialisation (compat/combase.h).
  ComRuntime& com() { return *com_; }
  // The replies and the record of message boxes (compat/message_box.h).
  // A new System takes its standing reply from the environment variable
  // KP_MESSAGE_BOX_REPLY (ParseMessageBoxReply); without it boxes need
  // scripted replies.
  MessageBoxDesk& messageBoxes() { return *messageBoxes_; }
  // The graphics engine's record of its drawing functions, their results
  // and its palettes (compat/testing/graphics_engine.h).
  GraphicsEngine& graphicsEngine() { return *graphicsEngine_; }
  // The scripted user of the window manager: its failure record, message
  // trace and scripted answers (compat/testing/ui_script.h).
  testing::UiScript& uiScript() { return *uiScript_; }
  // The screen: its resolution, GDI objects and what was drawn
  // (compat/testing/gdi.h).
  DisplayDevice& display() { return *display_; }
  // The activation contexts made and each thread's activations
  // (compat/testing/activation_context.h).
  ActivationContexts& activationContexts() { return *activationContexts_; }
  // The record of HTML Help calls and its viewer (compat/testing/html_help.h).
  HtmlHelpDesk& htmlHelp() { return *htmlHelp_; }
  // The texts sent to the debugger (compat/testing/debug_output.h).
  DebugOutput& debugOutput() { return *debugOutput_; }
  // The menus, those alive and those shown (compat/testing/menu.h).
  MenuDesk& menus() { return *menus_; }
  // The record of file dialogs shown (compat/testing/file_dialog.h).
  FileDialogDesk& fileDialogs() { return *fileDialogs_; }
  // The record of colour and font choosers shown (compat/testing/chooser_dialog.h).
  ChooserDesk& choosers() { return *choosers_; }
  // The record of process starts (compat/testing/process.h).
  ProcessDesk& processes() { return *processes_; }
  // The drivers of printer DCs, the 32-bit print host and the documents it
  // kept (compat/testing/printer_dc.h).
  PrinterDcs& printerDcs() { return *printerDcs_; }

 private:
  std::filesystem::path root_;
  std::atomic<UINT> ansiCodePage_{1252};
  mutable std::mutex mutex_;
  std::u16string userName_ = u"user";
  std::u16string computerName_ = u"KPHOST";
  LocaleSettings locale_;
  OsVersionSettings osVersion_;
  std::u16string tempPath_ = u"C:\\Windows\\Temp\\";
  std::u16string currentDirectory_ = u"C:\\";
  std::u16string commonDocumentsPath_ = u"C:\\Users\\Public\\Documents";
  // Upper-cased name -> value; nullopt marks a removed derived variable.
  std::map<std::u16string, std::optional<std::u16string>> environment_;
  std::optional<std::u16string> commandLine_;
  struct ActiveWriteFault {
    uint64_t bytesLeft;
    DWORD failuresLeft;  // 0: no end
  };
  std::optional<ActiveWriteFault> writeFault_;
  std::u16string writeFaultPath_;
  Clock clock_;
  std::unique_ptr<Spooler> spooler_;
  std::unique_ptr<Registry> registry_;
  std::unique_ptr<ObjectNamespace> objects_;
  std::unique_ptr<ModuleSettings> modules_;
  std::unique_ptr<CryptoProviders> crypto_;
  std::unique_ptr<ComRuntime> com_;
  std::unique_ptr<MessageBoxDesk> messageBoxes_;
  std::unique_ptr<GraphicsEngine> graphicsEngine_;
  std::unique_ptr<testing::UiScript> uiScript_;
  std::unique_ptr<DisplayDevice> display_;
  std::unique_ptr<ActivationContexts> activationContexts_;
  std::unique_ptr<HtmlHelpDesk> htmlHelp_;
  std::unique_ptr<DebugOutput> debugOutput_;
  std::unique_ptr<MenuDesk> menus_;
  std::unique_ptr<FileDialogDesk> fileDialogs_;
  std::unique_ptr<ChooserDesk> choosers_;
  std::unique_ptr<ProcessDesk> processes_;
  // Last: its DCs' devices may still reach the rest when they go.
  std::unique_ptr<PrinterDcs> printerDcs_;
};

}  // namespace compat
