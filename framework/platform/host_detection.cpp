/*
 * Works out the Windows version class and whether a property sheet was opened by the system's
 * printer user interface. ClassifySheetHost is the entry for the second question: for kind 1 it
 * has MatchPrintUiTitle take a title from the window's parent chain and compare it with the text
 * GetPrintUiTitleText loads from the print-UI resources, then with fixed templates. The version
 * class or a fallback language decides which resource file is read. Yes-or-no version answers are
 * kept in process-wide atomics, filled on first use.
 */
#include "framework/platform/host_detection.h"

#include <atomic>
#include <cstdio>

#include "compat/fileapi.h"
#include "compat/module.h"
#include "compat/mui.h"
#include "compat/registry.h"
#include "compat/resource.h"
#include "compat/version.h"
#include "compat/window.h"
#include "framework/platform/proc_address.h"

namespace Kppf {
namespace {

constexpr int kTextChars = 260;             // title and text buffers, NUL included
constexpr UINT kLegacyTitleId = 18026;      // the text itself
constexpr UINT kTitlePatternId = 15382;     // a pattern around the printer name
constexpr char16_t kPrintUiLibrary[] = u"printui.dll";

// -1 not asked yet, else 0 or 1.
std::atomic<int> g_xpOrLater{-1};
std::atomic<int> g_vistaOrLater{-1};
std::atomic<int> g_win10OrLater{-1};

// The version is not stored with the answer, so each cache must be asked with the same major and
// minor throughout. Relaxed order is enough: the number is all that is shared, and two threads
// asking at once store the same result.
bool Cached(std::atomic<int>& cache, DWORD major, DWORD minor) {
  int v = cache.load(std::memory_order_relaxed);
  if (v < 0) {
    v = IsWindowsVersionAtLeast(major, minor) ? 1 : 0;
    cache.store(v, std::memory_order_relaxed);
  }
  return v == 1;
}

// `format` must take exactly one unsigned and give ASCII, since each byte is widened as it is.
// Output beyond 15 characters is cut.
std::u16string Format(const char* format, unsigned value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, format, value);
  return std::u16string(buffer, buffer + std::char_traits<char>::length(buffer));
}

std::u16string Directory(UINT (*get)(LPWSTR, UINT)) {
  WCHAR buffer[kTextChars] = {};
  const UINT n = get(buffer, kTextChars);
  // On success these calls return the length without the NUL, and for a buffer too small the size
  // needed, so 260 or more means nothing usable was written. Empty stands for failure.
  return n > 0 && n < kTextChars ? std::u16string(buffer, n) : std::u16string();
}

// The MUI fallback language of the desktop settings; false when it is not
// set or is not a hexadecimal language identifier.
bool ReadFallbackLanguage(unsigned& language) {
  WCHAR value[32] = {};
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, u"Control Panel\\Desktop", u"MultiUILanguageID", RRF_RT_REG_SZ, nullptr, value,
                   &size) != ERROR_SUCCESS)
    return false;
  unsigned id = 0;
  int digits = 0;
  for (const WCHAR* p = value; *p; ++p, ++digits) {
    const char16_t c = *p;
    int d = -1;
    if (c >= u'0' && c <= u'9') d = c - u'0';
    if (c >= u'a' && c <= u'f') d = c - u'a' + 10;
    if (c >= u'A' && c <= u'F') d = c - u'A' + 10;
    // Eight digits are the most that fit in 32 bits, so `id` cannot overflow: "00000411" is read
    // as 0x411, while a ninth digit or the "x" of "0x411" refuses the value.
    if (d < 0 || digits >= 8) return false;
    id = id * 16 + static_cast<unsigned>(d);
  }
  if (digits == 0 || id > 0xFFFF) return false;
  language = id;
  return true;
}

// The user's first preferred UI language name, through the entry point
// bound by name (older systems lack it).
bool FirstPreferredUiLanguage(std::u16string& name) {
  HMODULE kernel = GetModuleHandleW(u"Kernel32.dll");
  if (!kernel) return false;
  auto* fn = ProcAs<BOOL(DWORD, ULONG*, LPWSTR, ULONG*)>(GetProcAddress(kernel, "GetUserPreferredUILanguages"));
  if (!fn) return false;
  ULONG count = 0;
  ULONG size = 0;
  // The first call, without a buffer, only asks for the size in characters; the second fills the
  // list.
  if (!fn(MUI_LANGUAGE_NAME, &count, nullptr, &size) || count == 0 || size == 0) return false;
  std::u16string list(size, u'\0');
  if (!fn(MUI_LANGUAGE_NAME, &count, list.data(), &size) || count == 0) return false;
  // The names are separated by NULs, so copying as a C string keeps just the first: "ja-JP", NUL,
  // "en-US" gives "ja-JP".
  name.assign(list.c_str());
  return !name.empty();
}

// Frees the module on every return path of its scope. A copy would free it twice, so keep it a
// single local.
struct LibraryGuard {
  HMODULE module;
  ~LibraryGuard() {
    if (module) FreeLibrary(module);
  }
};

}  // namespace

bool IsWindowsVersionAtLeast(DWORD major, DWORD minor) {
  OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = sizeof info;
  info.dwMajorVersion = major;
  info.dwMinorVersion = minor;
  ULONGLONG mask = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
  mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
  // The minor version counts only when the major ones are equal, so 10.0 satisfies a request for
  // 6.1.
  return VerifyVersionInfoW(&info, VER_MAJORVERSION | VER_MINORVERSION, mask) != FALSE;
}

bool IsWindowsVistaOrLater() { return Cached(g_vistaOrLater, 6, 0); }

int GetWindowsVersionClass() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExW(&info)) return kWindowsUnknown;
  if (info.dwMajorVersion < 5) return kWindowsUnknown;
  if (info.dwMajorVersion == 5) {
    switch (info.dwMinorVersion) {
      case 0: return kWindows2000;
      case 1: return kWindowsXP;
      case 2: return kWindows2003;
      default: return kWindowsUnknown;
    }
  }
  // Windows reports 6.2 to a process whose manifest does not declare support for newer versions,
  // so such a process gets this class on Windows 10 too.
  if (info.dwMajorVersion == 6) return kWindowsVista;
  return Cached(g_win10OrLater, 10, 0) ? kWindows10 : kWindowsUnknown;
}

int ClassifySheetHost(HWND window, std::u16string_view driverName, int kind, int& detail) {
  detail = kTitleNotExamined;
  // Before XP the window overrides the request: any kind, even 0, becomes 2 outside the shell and
  // so answers 3. A kind 2 inside the shell becomes 1 and goes on to the title check.
  if (!Cached(g_xpOrLater, 5, 1)) {
    if (!IsShellTopLevelWindow(window)) {
      kind = 2;
    } else if (kind == 2) {
      kind = 1;
    }
  }
  switch (kind) {
    case 0: return 0;
    case 1: return MatchPrintUiTitle(window, driverName, detail) ? 1 : 2;
    case 2: return 3;
    case 3: return 4;
    case 4: return 5;
    default: return kSheetHostUnclassified;
  }
}

bool IsShellTopLevelWindow(HWND window) {
  if (!IsWindow(window)) return false;
  HWND top = window;
  // For an owned top-level window GetParent returns the owner, so the climb passes from a dialog
  // to the window that owns it.
  for (HWND up = GetParent(top); up; up = GetParent(top)) top = up;
  const auto module = reinterpret_cast<HMODULE>(GetWindowLongPtrW(top, GWLP_HINSTANCE));
  if (!module) return false;
  WCHAR path[kTextChars] = {};
  const DWORD n = GetModuleFileNameW(module, path, kTextChars);
  // A path that does not fit is cut and reported with the full buffer size, so that length is
  // refused as well.
  if (n == 0 || n >= static_cast<DWORD>(kTextChars)) return false;
  std::u16string_view name(path, n);
  // The folder goes first, so that a dot in a folder name is not taken for the start of the
  // extension.
  if (const size_t slash = name.find_last_of(u"\\/"); slash != std::u16string_view::npos) name.remove_prefix(slash + 1);
  if (const size_t dot = name.rfind(u'.'); dot != std::u16string_view::npos) name = name.substr(0, dot);
  return name == u"SHELL32";
}

bool MatchPrintUiTitle(HWND window, std::u16string_view driverName, int& detail) {
  std::u16string title;
  // Each step overwrites the title, so the last window that still has a parent wins. For page,
  // sheet and owner, the sheet's title stays and the owner's is never read.
  for (HWND w = window; w;) {
    const HWND parent = GetParent(w);
    if (!parent) break;
    WCHAR buffer[kTextChars] = {};
    const int n = GetWindowTextW(w, buffer, kTextChars);
    title.assign(buffer, n > 0 ? static_cast<size_t>(n) : 0);
    w = parent;
  }
  const auto holds = [&](std::u16string_view text) {
    // An empty text would be found at position 0 of any title, so it must not count as a match.
    if (text.empty()) return false;
    const size_t at = title.find(text);
    return at != std::u16string::npos && TitleHoldsTemplate(title, text, driverName, at);
  };
  std::u16string preferences;
  if (GetPrintUiTitleText(preferences) && holds(preferences)) {
    detail = kTitlePreferencesText;
    return true;
  }
  for (std::u16string_view t : kPrintingDefaultsTemplates) {
    if (holds(t)) {
      detail = kTitleDefaultsTemplate;
      return true;
    }
  }
  detail = kTitleNoMatch;
  return false;
}

bool TitleHoldsTemplate(std::u16string_view title, std::u16string_view titleTemplate, std::u16string_view driverName,
                        size_t position) {
  if (titleTemplate.empty() || driverName.find(titleTemplate) == std::u16string_view::npos) return true;
  if (position > title.size()) return false;
  // With the driver name "Printing Defaults X", the title "Printing Defaults X Properties" holds
  // the template only through the name and fails. In "Printing Defaults X Printing Defaults" the
  // search from 17 finds it again at 20.
  return title.find(titleTemplate, position + titleTemplate.size()) != std::u16string_view::npos;
}

bool GetPrintUiTitleText(std::u16string& text) {
  text.clear();
  std::u16string folder;
  std::u16string file;
  UINT id = 0;
  unsigned fallback = 0;
  if (ReadFallbackLanguage(fallback)) {
    const std::u16string windows = Directory(&GetWindowsDirectoryW);
    if (windows.empty()) return false;
    // Four digits with leading zeros name the folder: 0x411 gives "0411".
    folder = windows + u"\\MUI\\Fallback\\" + Format("%04x", fallback) + u"\\";
    file = std::u16string(kPrintUiLibrary) + u".mui";
    id = kLegacyTitleId;
  } else {
    const int versionClass = GetWindowsVersionClass();
    if (versionClass == kWindowsUnknown) return false;
    const std::u16string system = Directory(&GetSystemDirectoryW);
    if (system.empty()) return false;
    // Relies on the numeric order of WindowsVersionClass; a new class must be placed on the right
    // side of kWindows2003.
    if (versionClass <= kWindows2003) {
      folder = system + u"\\";
      file = kPrintUiLibrary;
      id = kLegacyTitleId;
    } else {
      std::u16string language;
      if (!FirstPreferredUiLanguage(language)) return false;
      folder = system + u"\\" + language + u"\\";
      file = std::u16string(kPrintUiLibrary) + u".mui";
      id = kTitlePatternId;
    }
  }
  const std::u16string path = folder + file;
  if (path.size() >= static_cast<size_t>(kTextChars)) return false;
  // A language file holds no code to run.
  LibraryGuard library{LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)};
  if (!library.module) return false;
  WCHAR buffer[kTextChars] = {};
  const int n = LoadStringW(library.module, id, buffer, kTextChars);
  if (n <= 0) return false;
  std::u16string found(buffer, static_cast<size_t>(n));
  if (id == kTitlePatternId) {
    // The printer name's insert leads ("%1 text") or trails ("text %1"):
    // drop it with its space.
    if (found[0] == u'%') {
      found = found.size() > 2 ? found.substr(2) : std::u16string();
    } else {
      // Three characters are the space and the insert: "text %1" becomes "text".
      found = found.size() > 3 ? found.substr(0, found.size() - 3) : std::u16string();
    }
  }
  if (found.empty()) return false;
  // Assigned only here, so every failure above leaves `text` empty as cleared at the start.
  text = std::move(found);
  return true;
}

// Sets the caches back to "not asked", so the next call queries the version again. The three
// stores are separate, so a call running meanwhile may see some reset and others not.
void ResetHostDetectionCaches() {
  g_xpOrLater.store(-1);
  g_vistaOrLater.store(-1);
  g_win10OrLater.store(-1);
}

}  // namespace Kppf
