/*
 * Implements the LoadLibrary family on a host whose own loader is dlopen. The exported functions
 * at the end check their arguments and pass on to one process-wide Loader, which keeps a table of
 * modules with reference counts. A load tries, in order, a fake image, a built-in, a fake module
 * and then a file in the driver directory; ELF files go to dlopen, other files to the registered
 * file loaders. What differs per System (fakes, hidden built-ins, the program's path) lives in
 * ModuleSettings and is asked on each look-up.
 */
#include "compat/module.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <link.h>
#include <sys/auxv.h>
#include <dlfcn.h>
#include <unordered_map>
#include <vector>

#include "compat/codepage.h"
#include "compat/handle_table.h"
#include "compat/mui.h"
#include "compat/sync.h"
#include "compat/testing/module.h"
#include "compat/testing/system.h"
#include "compat/timeapi.h"
#include "compat/version.h"

namespace compat {
namespace {

using DllMainFn = BOOL (*)(HINSTANCE, DWORD, LPVOID);

// LoadLibraryExW refuses flags outside this set. The Loader itself acts on the first two; the
// search path flag is merely handed on to file loaders within the flags.
constexpr DWORD kKnownFlags = DONT_RESOLVE_DLL_REFERENCES | LOAD_LIBRARY_AS_DATAFILE | LOAD_WITH_ALTERED_SEARCH_PATH;


bool IsSep(char16_t c) { return c == u'\\' || c == u'/'; }

// The key of a fake image module: upper case, backslashes.
std::u16string FakePathKey(std::u16string_view path) {
  // Both slash forms and any letter case meet in one key: "c:/drv/x.dll" becomes "C:\DRV\X.DLL".
  std::u16string key = UpcaseText(path);
  std::replace(key.begin(), key.end(), u'/', u'\\');
  return key;
}

// The key of a built-in or fake module: lower-case, without ".dll".
std::string NormalName(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  // "KERNEL32.DLL" and "kernel32" both give "kernel32", while "x.drv" keeps its extension. A name
  // that is just ".dll" is left whole rather than cut to nothing.
  if (out.size() > 4 && out.compare(out.size() - 4, 4, ".dll") == 0) out.resize(out.size() - 4);
  return out;
}

// The file name the platform looks for: "x" means "x.dll", "x." means "x".
std::u16string FileNameForm(std::u16string_view name) {
  std::u16string out(name);
  // A dot anywhere keeps ".dll" from being added: "my.drv" stays as it is, and the trailing dot of
  // "x." is the way to ask for a file without an extension.
  if (!out.empty() && out.back() == u'.') {
    out.pop_back();
  } else if (out.find(u'.') == std::u16string::npos) {
    out += u".dll";
  }
  return out;
}

// Answers the whole text when there is no separator, and an empty name when the path ends in one.
std::u16string FileNameOf(std::u16string_view path) {
  size_t i = path.size();
  while (i > 0 && !IsSep(path[i - 1])) --i;
  return std::u16string(path.substr(i));
}

// Splits at either slash and drops empty and "." parts, so "C:\a\\.\b" gives "C:", "a", "b". The
// drive stays as the first part.
std::vector<std::u16string> Components(std::u16string_view path) {
  std::vector<std::u16string> parts;
  size_t i = 0;
  while (i < path.size()) {
    size_t j = i;
    while (j < path.size() && !IsSep(path[j])) ++j;
    std::u16string part(path.substr(i, j - i));
    if (!part.empty() && part != u".") parts.push_back(std::move(part));
    i = j + 1;
  }
  return parts;
}

// Decides which sources a load may use: a bare name all of them, a driver directory path no
// built-ins, a system directory path no host files.
enum class Where { kBare, kDriverDirectory, kSystemDirectory };

struct Request {
  Where where;
  std::u16string fileName;
};

// True when the file lies directly in `dir`. `parts` still holds the file name, hence the extra
// one: "C:\drv\a.dll" has three parts against two for "C:\drv". Subdirectories do not match.
bool DirectoryIs(const std::vector<std::u16string>& parts, std::u16string_view dir) {
  const auto want = Components(dir);
  if (parts.size() != want.size() + 1) return false;
  for (size_t i = 0; i < want.size(); ++i)
    if (!EqualNoCase(parts[i], want[i])) return false;
  return true;
}

// Sorts a requested name into the forms that may be loaded; false refuses it.
bool Classify(std::u16string_view name, const System& sys, Request& req) {
  // Two dots are refused wherever they stand, even inside a file name such as "a..b.dll", so that
  // no path can climb out of the two directories.
  if (name.empty() || name.find(u"..") != std::u16string_view::npos) return false;
  bool plain = true;
  // A colon also disqualifies a bare name, so the drive-relative "C:x.dll" goes on to the full
  // path check and fails there.
  for (char16_t c : name) plain = plain && !IsSep(c) && c != u':';
  if (plain) {
    req = {Where::kBare, std::u16string(name)};
    return true;
  }
  // Only "X:\..." full paths, into the driver or the system directory.
  if (name.size() < 4 || name[1] != u':' || !IsSep(name[2])) return false;
  const auto parts = Components(name);
  if (parts.empty()) return false;
  const std::u16string file = parts.back();
  // Refuses names with a stream suffix such as "a.dll:x", and also "C:\.", where the drive is the
  // only part left.
  if (file.find(u':') != std::u16string::npos) return false;
  if (DirectoryIs(parts, sys.driverDirectory())) {
    req = {Where::kDriverDirectory, file};
    return true;
  }
  if (DirectoryIs(parts, sys.systemDirectory())) {
    req = {Where::kSystemDirectory, file};
    return true;
  }
  return false;
}

// The host path of a file of the driver directory, matched without case.
bool FindDriverFile(const System& sys, std::u16string_view fileName, std::filesystem::path& out) {
  const std::filesystem::path dir = sys.MapPath(sys.driverDirectory());
  const std::u16string want = FileNameForm(fileName);
  std::error_code ec;
  // The exact spelling is tried first. The scan after it takes the first entry that matches
  // without case, and directory order is unspecified, so files that differ only in case are told
  // apart only by exact spelling.
  const std::filesystem::path exact = dir / Utf16ToUtf8(want);
  if (std::filesystem::is_regular_file(exact, ec)) {
    out = exact;
    return true;
  }
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (EqualNoCase(Utf8ToUtf16(entry.path().filename().string()), want) && entry.is_regular_file(ec)) {
      out = entry.path();
      return true;
    }
  }
  return false;
}

bool IsElf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  char magic[4] = {};
  // The literal is split because "\x7fE" would be read as one longer hex escape. A file of fewer
  // than four bytes fails the read and counts as not ELF.
  return in.read(magic, 4) && std::memcmp(magic, "\x7f" "ELF", 4) == 0;
}

// Maps any address inside a loaded object to the object's load base, which then serves as its
// identity. `fileName` is written only on success.
const void* BaseOfAddress(const void* address, std::string* fileName = nullptr) {
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fbase) return nullptr;
  if (fileName) *fileName = info.dli_fname ? info.dli_fname : "";
  return info.dli_fbase;
}

const void* ProgramBase() {
  // AT_PHDR is the address of the main program's headers, which lie in the program's own mapping.
  // The value cannot change while the process runs, so it is looked up once.
  static const void* base = BaseOfAddress(reinterpret_cast<const void*>(getauxval(AT_PHDR)));
  return base;
}

const void* BaseOfHandle(void* dl) {
  link_map* map = nullptr;
  if (dlinfo(dl, RTLD_DI_LINKMAP, &map) != 0 || !map) return nullptr;
  // l_ld points at the object's dynamic section, an address inside it. Going through dladdr yields
  // the same kind of base that FromAddress compares with.
  return BaseOfAddress(map->l_ld);
}

enum class Kind {
  kProgram,   // the host program
  kBuiltin,   // provided by the stand-in
  kFake,      // registered by a test on a System
  kElf,       // an ELF file opened with dlopen
  kElfData,   // an ELF file loaded as a data file: not opened
  kForeign,   // an ELF object the process loaded by other means
  kImage,     // a file a module-file loader took
};

// One entry of the module table, owned by Loader::modules_. The key's prefix tells its origin:
// "builtin:", "fake:", "fakeimage:", "file:" or "data:". An entry goes away when its count falls
// to 0, unless it is pinned.
struct Module {
  HMODULE handle = nullptr;
  Kind kind = Kind::kElf;
  std::string key;
  std::string builtinName;  // kBuiltin: the key into the built-in table
  std::u16string windowsPath;
  uint64_t refs = 0;
  bool pinned = false;    // never unloaded
  bool attached = false;  // DllMain saw DLL_PROCESS_ATTACH
  // Set for kElf only; Remove closes it.
  void* dl = nullptr;
  const void* base = nullptr;
  DllMainFn dllMain = nullptr;
  ModuleExports exports;  // kFake
  std::shared_ptr<ModuleImage> image;
  std::filesystem::path hostPath;
  // kElf, kForeign: the name the host's dynamic loader knows the object by.
  std::string loaderName;
};

// The registered exports of a built-in. Its Module entry is made when somebody first asks for it.
struct Builtin {
  std::string displayName;
  ModuleExports exports;
};

// Returns nothing so that it can stand before a comma: `return Fail(e), nullptr;` sets the error
// and answers in one statement.
void Fail(DWORD error) { SetLastError(error); }

// The table of modules and its rules. Public methods take the mutex; the private ones that touch
// the table expect it to be held. Entries are reached by handle or by key, and both indexes change
// together in Add and Remove.
class Loader {
 public:
  Loader() {
    // Must be the first Add: serial 0 is what gives the program its special handle.
    program_ = Add(Kind::kProgram, "program");
    program_->pinned = true;
    RegisterKernel32();
  }

  HMODULE Program() const { return program_->handle; }

  void RegisterBuiltin(std::string_view name, ModuleExports exports) {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    std::string display(name);
    if (display.find('.') == std::string::npos) display += ".dll";
    // Registering a name again replaces its exports, also for handles already given out, because
    // ProcAddress looks them up here on each call.
    builtins_[NormalName(name)] = Builtin{std::move(display), std::move(exports)};
  }

  HMODULE Load(std::u16string_view name, DWORD flags) {
    System& sys = System::Current();
    // Comes before Classify because a fake image may be registered at a path outside both known
    // directories. It needs that full path; a bare name does not reach it.
    if (HMODULE h = LoadFakeImage(sys, name)) return h;
    Request req;
    if (!Classify(name, sys, req)) return Fail(ERROR_MOD_NOT_FOUND), nullptr;
    const std::string norm = NormalName(Utf16ToUtf8(req.fileName));
    std::lock_guard<std::recursive_mutex> g(mutex_);
    // A full path into the driver directory means the file there, even if a built-in has the same
    // name.
    if (req.where != Where::kDriverDirectory) {
      if (Module* m = VisibleBuiltin(sys, norm)) {
        // Built-ins are pinned, yet their references are counted so that each FreeLibrary has a
        // load to match.
        ++m->refs;
        return m->handle;
      }
    }
    ModuleExports fake;
    if (sys.modules().FindFakeModule(norm, fake)) {
      // The settings' serial keeps fakes of the same name on two Systems apart, each with its own
      // handle and exports.
      const std::string key = "fake:" + std::to_string(sys.modules().serial()) + ":" + norm;
      Module* m = Find(key);
      if (!m) {
        m = Add(Kind::kFake, key);
        // The exports are fixed at the first load. A changed fake is picked up only after the
        // module has been freed and loaded again.
        m->exports = std::move(fake);
        const std::u16string dir =
            req.where == Where::kDriverDirectory ? sys.driverDirectory() : sys.systemDirectory();
        m->windowsPath = dir + u"\\" + FileNameForm(req.fileName);
      }
      ++m->refs;
      return m->handle;
    }
    // The system directory holds only built-ins and fakes; no host file is looked for there.
    if (req.where == Where::kSystemDirectory) return Fail(ERROR_MOD_NOT_FOUND), nullptr;
    std::filesystem::path host;
    if (!FindDriverFile(sys, req.fileName, host)) return Fail(ERROR_MOD_NOT_FOUND), nullptr;
    return LoadFile(sys, host, flags);
  }

  // Finds a module without counting a reference or loading a file. Only a visible built-in may get
  // its entry here, since it counts as present all the time.
  HMODULE Handle(std::u16string_view name) {
    System& sys = System::Current();
    Request req;
    if (!Classify(name, sys, req)) return Fail(ERROR_MOD_NOT_FOUND), nullptr;
    const std::string norm = NormalName(Utf16ToUtf8(req.fileName));
    std::lock_guard<std::recursive_mutex> g(mutex_);
    if (req.where != Where::kDriverDirectory) {
      if (Module* m = VisibleBuiltin(sys, norm)) return m->handle;
    }
    if (Module* m = Find("fake:" + std::to_string(sys.modules().serial()) + ":" + norm)) return m->handle;
    if (req.where == Where::kSystemDirectory) return Fail(ERROR_MOD_NOT_FOUND), nullptr;
    const std::u16string want = FileNameForm(req.fileName);
    // The program is matched by bare file name only, using the path set on the current System.
    if (req.where == Where::kBare && EqualNoCase(FileNameOf(sys.modules().programPath()), want))
      return program_->handle;
    for (const auto& [h, m] : modules_) {
      // Data files are left out, so a file loaded only as data is not found by name. Built-ins and
      // fakes were already looked up by key above.
      if (m->kind != Kind::kElf && m->kind != Kind::kForeign && m->kind != Kind::kImage) continue;
      if (!EqualNoCase(FileNameOf(m->windowsPath), want)) continue;
      // A bare name matches a module from any directory, while a full path must match the whole
      // recorded path.
      if (req.where == Where::kDriverDirectory &&
          !EqualNoCase(m->windowsPath, sys.driverDirectory() + u"\\" + want))
        continue;
      return m->handle;
    }
    return Fail(ERROR_MOD_NOT_FOUND), nullptr;
  }

  FARPROC ProcAddress(HMODULE h, LPCSTR name) {
    // Names below 0x10000 are ordinals, which nothing here exports.
    if (!name || reinterpret_cast<uintptr_t>(name) < 0x10000) return Fail(ERROR_PROC_NOT_FOUND), nullptr;
    std::lock_guard<std::recursive_mutex> g(mutex_);
    // A null handle means the program, which has no exports here, so such a call ends in
    // ERROR_PROC_NOT_FOUND.
    Module* m = h ? ByHandle(h) : program_;
    if (!m) return Fail(ERROR_INVALID_HANDLE), nullptr;
    FARPROC proc = nullptr;
    switch (m->kind) {
      case Kind::kBuiltin: {
        const auto& exports = builtins_[m->builtinName].exports;
        if (auto it = exports.find(std::string_view(name)); it != exports.end()) proc = it->second;
        break;
      }
      case Kind::kFake:
        if (auto it = m->exports.find(std::string_view(name)); it != m->exports.end()) proc = it->second;
        break;
      case Kind::kElf:
        proc = reinterpret_cast<FARPROC>(dlsym(m->dl, name));  // object to function pointer: POSIX allows it
        break;
      case Kind::kForeign:
        // RTLD_NOLOAD yields a handle only if the object is still in the process. dlclose gives
        // back the reference this took, so the look-up leaves the count unchanged.
        if (void* dl = dlopen(m->hostPath.c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
          proc = reinterpret_cast<FARPROC>(dlsym(dl, name));
          dlclose(dl);
        }
        break;
      case Kind::kImage:
        proc = m->image->GetExport(name);
        break;
      case Kind::kProgram:
      case Kind::kElfData:
        break;
    }
    if (!proc) Fail(ERROR_PROC_NOT_FOUND);
    return proc;
  }

  BOOL Free(HMODULE h) {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    Module* m = ByHandle(h);
    // A count of 0 means that nobody loaded the module: the program, or one known only through
    // GetModuleHandle or an address. Freeing those is an error.
    if (!m || m->refs == 0) return Fail(ERROR_INVALID_HANDLE), FALSE;
    if (--m->refs > 0 || m->pinned) return TRUE;
    if (m->attached && m->dllMain) {
      // The count is already 0 during the detach call, so a FreeLibrary of the same handle from
      // within DllMain fails instead of unloading twice. The code must still be mapped here, hence
      // the call before Remove.
      m->attached = false;
      m->dllMain(m->handle, DLL_PROCESS_DETACH, nullptr);
    }
    Remove(m);
    return TRUE;
  }

  uint64_t References(HMODULE h) {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    Module* m = ByHandle(h);
    return m ? m->refs : 0;
  }

  bool FileName(HMODULE h, std::u16string& out) {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    Module* m = h ? ByHandle(h) : program_;
    if (!m) return false;
    // The program's path belongs to the current System and can change; other modules keep the path
    // recorded when they were added.
    out = m->kind == Kind::kProgram ? System::Current().modules().programPath() : m->windowsPath;
    return true;
  }

  HMODULE FromAddress(const void* address) {
    std::string fileName;
    const void* base = BaseOfAddress(address, &fileName);
    if (!base) return nullptr;
    std::lock_guard<std::recursive_mutex> g(mutex_);
    // The program is checked by its own base, because its entry in the table has none.
    if (base == ProgramBase()) return program_->handle;
    for (const auto& [h, m] : modules_)
      if (m->base == base && (m->kind == Kind::kElf || m->kind == Kind::kForeign)) return m->handle;
    // Loaded by other means: known from now on, and never unloaded by us.
    std::error_code ec;
    // Same canonical form and "file:" key as LoadFile uses, so a later LoadLibrary of this file
    // finds the entry. It then only counts a reference: DllMain is called for kElf modules alone.
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(fileName, ec);
    if (ec) return nullptr;
    const std::string key = "file:" + canonical.string();
    if (Module* known = Find(key)) return known->handle;
    const System& sys = System::Current();
    Module* m = Add(Kind::kForeign, key);
    m->pinned = true;
    m->base = base;
    m->hostPath = canonical;
    m->loaderName = fileName;
    m->windowsPath = sys.UnmapPath(canonical);
    // A host file that no Windows path maps to is given a path in the driver directory, so that
    // GetModuleFileNameW has something to answer.
    if (m->windowsPath.empty()) m->windowsPath = sys.driverDirectory() + u"\\" + Utf8ToUtf16(canonical.filename().string());
    return m->handle;
  }

  // GetModuleHandleExW's step after the look-up: a reference (`counted`)
  // or the pin. Null when the module is gone meanwhile.
  HMODULE Acquire(HMODULE h, bool counted, bool pin) {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    Module* m = ByHandle(h);
    // The mutex was released after the look-up, so another thread may have freed the module since.
    if (!m) return Fail(ERROR_MOD_NOT_FOUND), nullptr;
    if (pin) {
      m->pinned = true;
      // An RTLD_NODELETE open of an object already loaded, never closed:
      // the dynamic loader then keeps it until the process ends.
      if (!m->loaderName.empty()) dlopen(m->loaderName.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    } else if (counted) {
      ++m->refs;
    }
    return m->handle;
  }

  int AddLoader(ModuleFileLoader loader) {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    // Ids start at 1 and are not reused, so removing an old id twice does not hit a newer loader.
    const int id = ++nextLoaderId_;
    loaders_.emplace_back(id, std::move(loader));
    return id;
  }

  void RemoveLoader(int id) {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    std::erase_if(loaders_, [id](const auto& l) { return l.first == id; });
  }

  // Null for unknown handles and for modules that are not images. The shared pointer keeps the
  // image alive even if the module is freed meanwhile.
  std::shared_ptr<ModuleImage> Image(HMODULE h) {
    std::lock_guard<std::recursive_mutex> g(mutex_);
    Module* m = ByHandle(h);
    return m ? m->image : nullptr;
  }

 private:
  // Makes an entry with no references; the caller counts or pins it. The key must be new, since an
  // existing one would be redirected to the new entry.
  Module* Add(Kind kind, std::string key) {
    auto m = std::make_unique<Module>();
    m->kind = kind;
    m->key = std::move(key);
    // Handles are never reused, so a stale one names nothing. The program
    // has the classic image base.
    m->handle = reinterpret_cast<HMODULE>(nextSerial_ == 0 ? 0x400000 : 0x10000000 + nextSerial_ * 0x10000);
    ++nextSerial_;
    Module* raw = m.get();
    byKey_[raw->key] = raw;
    modules_[raw->handle] = std::move(m);
    return raw;
  }

  void Remove(Module* m) {
    // Only kElf entries hold a dlopen reference. The key has to leave byKey_ first, because
    // erasing from modules_ destroys the entry.
    if (m->dl) dlclose(m->dl);
    byKey_.erase(m->key);
    modules_.erase(m->handle);
  }

  Module* Find(const std::string& key) {
    auto it = byKey_.find(key);
    return it == byKey_.end() ? nullptr : it->second;
  }

  Module* ByHandle(HMODULE h) {
    auto it = modules_.find(h);
    return it == modules_.end() ? nullptr : it->second.get();
  }

  // Hiding depends on the System that asks, while the entry and its handle are shared by all
  // Systems, as the key carries no serial.
  Module* VisibleBuiltin(System& sys, const std::string& norm) {
    auto it = builtins_.find(norm);
    if (it == builtins_.end() || sys.modules().IsBuiltinHidden(norm)) return nullptr;
    const std::string key = "builtin:" + norm;
    Module* m = Find(key);
    if (!m) {
      m = Add(Kind::kBuiltin, key);
      m->builtinName = norm;
      m->pinned = true;
      m->windowsPath = sys.systemDirectory() + u"\\" + Utf8ToUtf16(it->second.displayName);
    }
    return m;
  }

  // Calls DllMain with DLL_PROCESS_ATTACH; a refusal is answered with the
  // detach call the platform makes too.
  bool Attach(Module* m) {
    // Set before the call, so that a LoadLibrary of the same file from inside DllMain only counts
    // a reference and does not attach again.
    m->attached = true;
    if (m->dllMain(m->handle, DLL_PROCESS_ATTACH, nullptr)) return true;
    m->dllMain(m->handle, DLL_PROCESS_DETACH, nullptr);
    m->attached = false;
    return false;
  }

  HMODULE LoadFile(const System& sys, const std::filesystem::path& host, DWORD flags) {
    std::error_code ec;
    // Links and different spellings of one host file lead to one entry.
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(host, ec);
    if (ec) return Fail(ERROR_MOD_NOT_FOUND), nullptr;
    const std::string fileKey = "file:" + canonical.string();
    const bool callDllMain = !(flags & (DONT_RESOLVE_DLL_REFERENCES | LOAD_LIBRARY_AS_DATAFILE));
    if (Module* m = Find(fileKey)) {
      ++m->refs;
      // A module first loaded with DONT_RESOLVE_DLL_REFERENCES has not been attached; the first
      // ordinary load catches up on that.
      if (callDllMain && m->kind == Kind::kElf && !m->attached && m->dllMain && !Attach(m)) {
        // The module was there before this call, so only this call's reference is taken back and
        // it stays loaded.
        --m->refs;
        return Fail(ERROR_DLL_INIT_FAILED), nullptr;
      }
      return m->handle;
    }
    const std::u16string windowsPath = sys.UnmapPath(host);
    if (!IsElf(host)) return LoadImage(canonical, fileKey, windowsPath, flags);
    if (flags & LOAD_LIBRARY_AS_DATAFILE) {
      // A separate key lets the same file be held as data and, later, as running code under two
      // handles. If it is already loaded as code, the check above has answered with that module.
      const std::string dataKey = "data:" + canonical.string();
      Module* m = Find(dataKey);
      if (!m) {
        m = Add(Kind::kElfData, dataKey);
        m->windowsPath = windowsPath;
        m->hostPath = canonical;
      }
      ++m->refs;
      return m->handle;
    }
    // RTLD_NOW makes unresolved symbols fail the load here instead of at a later call. RTLD_LOCAL
    // keeps one module's symbols from satisfying another's.
    void* dl = dlopen(canonical.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!dl) return Fail(ERROR_MOD_NOT_FOUND), nullptr;
    Module* m = Add(Kind::kElf, fileKey);
    m->dl = dl;
    m->base = BaseOfHandle(dl);
    m->hostPath = canonical;
    m->loaderName = canonical.string();
    m->windowsPath = windowsPath;
    m->dllMain = reinterpret_cast<DllMainFn>(dlsym(dl, "DllMain"));
    // Counted before DllMain runs, so code called from there sees a loaded module.
    m->refs = 1;
    if (callDllMain && m->dllMain && !Attach(m)) {
      // No earlier load exists to keep it, so a refused attach closes the file and its handle
      // becomes invalid.
      Remove(m);
      return Fail(ERROR_DLL_INIT_FAILED), nullptr;
    }
    return m->handle;
  }

  // Offers a non-ELF file to the loaders in the order they were registered. An image ends the
  // search with success, an error code ends it with that error, and neither passes the file to the
  // next loader.
  HMODULE LoadImage(const std::filesystem::path& canonical, const std::string& key, const std::u16string& windowsPath,
                    DWORD flags) {
    const ModuleFile file{canonical, windowsPath, flags};
    const auto loaders = loaders_;  // a loader may add or remove loaders
    for (const auto& [id, loader] : loaders) {
      DWORD error = 0;
      std::shared_ptr<ModuleImage> image = loader(file, error);
      if (image) {
        Module* m = Add(Kind::kImage, key);
        m->image = std::move(image);
        m->hostPath = canonical;
        m->windowsPath = windowsPath;
        m->refs = 1;
        return m->handle;
      }
      if (error != 0) return Fail(error), nullptr;
    }
    return Fail(ERROR_BAD_EXE_FORMAT), nullptr;
  }

  HMODULE LoadFakeImage(System& sys, std::u16string_view name) {
    std::shared_ptr<ModuleImage> image = sys.modules().FindFakeImageModule(name);
    // No error is set here, because Load goes on with the other sources.
    if (!image) return nullptr;
    const std::string key =
        "fakeimage:" + std::to_string(sys.modules().serial()) + ":" + Utf16ToUtf8(FakePathKey(name));
    std::lock_guard<std::recursive_mutex> g(mutex_);
    Module* m = Find(key);
    // A module that is still loaded keeps the image it got first, even if another is registered
    // for the path since.
    if (!m) {
      m = Add(Kind::kImage, key);
      m->image = std::move(image);
      m->windowsPath = std::u16string(name);
    }
    ++m->refs;
    return m->handle;
  }

  void RegisterKernel32();

  // Recursive because DllMain and file loaders run with it held and may load, find or free modules
  // on the same thread.
  std::recursive_mutex mutex_;
  std::unordered_map<HMODULE, std::unique_ptr<Module>> modules_;
  // Points into modules_ without owning. The entries are allocated singly, so these pointers
  // survive a rehash of that map.
  std::unordered_map<std::string, Module*> byKey_;
  std::map<std::string, Builtin> builtins_;
  std::vector<std::pair<int, ModuleFileLoader>> loaders_;
  int nextLoaderId_ = 0;
  uintptr_t nextSerial_ = 0;
  Module* program_ = nullptr;
};

// Runs in Loader's constructor, while the static in TheLoader() is still being initialised. It
// must therefore register on this object and not go through TheLoader(). A function missing from
// the list cannot be found by GetProcAddress.
void Loader::RegisterKernel32() {
  RegisterBuiltin("kernel32.dll",
                  {
                      {"CloseHandle", ExportOf(&CloseHandle)},
                      {"DeleteCriticalSection", ExportOf(&DeleteCriticalSection)},
                      {"DisableThreadLibraryCalls", ExportOf(&DisableThreadLibraryCalls)},
                      {"EnterCriticalSection", ExportOf(&EnterCriticalSection)},
                      {"FreeLibrary", ExportOf(&FreeLibrary)},
                      {"GetCurrentProcess", ExportOf(&GetCurrentProcess)},
                      {"GetCurrentProcessId", ExportOf(&GetCurrentProcessId)},
                      {"GetCurrentThreadId", ExportOf(&GetCurrentThreadId)},
                      {"GetLastError", ExportOf(&GetLastError)},
                      {"GetLocalTime", ExportOf(&GetLocalTime)},
                      {"GetModuleFileNameW", ExportOf(&GetModuleFileNameW)},
                      {"GetModuleHandleA", ExportOf(&GetModuleHandleA)},
                      {"GetModuleHandleExW", ExportOf(&GetModuleHandleExW)},
                      {"GetModuleHandleW", ExportOf(&GetModuleHandleW)},
                      {"GetNativeSystemInfo", ExportOf(&GetNativeSystemInfo)},
                      {"GetProcAddress", ExportOf(&GetProcAddress)},
                      {"GetSystemInfo", ExportOf(&GetSystemInfo)},
                      {"GetSystemTime", ExportOf(&GetSystemTime)},
                      {"GetSystemTimeAsFileTime", ExportOf(&GetSystemTimeAsFileTime)},
                      {"GetTickCount", ExportOf(&GetTickCount)},
                      {"GetTickCount64", ExportOf(&GetTickCount64)},
                      {"GetUserPreferredUILanguages", ExportOf(&GetUserPreferredUILanguages)},
                      {"GetVersionExA", ExportOf(&GetVersionExA)},
                      {"GetVersionExW", ExportOf(&GetVersionExW)},
                      {"InitializeCriticalSection", ExportOf(&InitializeCriticalSection)},
                      {"LeaveCriticalSection", ExportOf(&LeaveCriticalSection)},
                      {"LoadLibraryA", ExportOf(&LoadLibraryA)},
                      {"LoadLibraryExA", ExportOf(&LoadLibraryExA)},
                      {"LoadLibraryExW", ExportOf(&LoadLibraryExW)},
                      {"LoadLibraryW", ExportOf(&LoadLibraryW)},
                      {"SetLastError", ExportOf(&SetLastError)},
                      {"Sleep", ExportOf(&Sleep)},
                  });
}

Loader& TheLoader() {
  // Built at first use, so modules can be registered from static initialisers of other files
  // regardless of their order.
  static Loader* loader = new Loader;  // outlives static destructors that free modules
  return *loader;
}

std::atomic<uint64_t> g_settingsSerial{0};

}  // namespace

ModuleImage::~ModuleImage() = default;
// An image that does not override this has no exports, and GetProcAddress answers
// ERROR_PROC_NOT_FOUND for it.
FARPROC ModuleImage::GetExport(std::string_view) { return nullptr; }

void RegisterBuiltinModule(std::string_view name, ModuleExports exports) {
  TheLoader().RegisterBuiltin(name, std::move(exports));
}

int RegisterModuleFileLoader(ModuleFileLoader loader) { return TheLoader().AddLoader(std::move(loader)); }
void UnregisterModuleFileLoader(int id) { TheLoader().RemoveLoader(id); }
std::shared_ptr<ModuleImage> GetModuleImage(HMODULE module) { return TheLoader().Image(module); }

uint64_t ModuleReferenceCount(HMODULE module) { return TheLoader().References(module); }

// fetch_add answers the old value, so the first settings get serial 1. Each object's serial is
// different, which keeps its fakes apart in the Loader's keys.
ModuleSettings::ModuleSettings()
    : serial_(g_settingsSerial.fetch_add(1) + 1), programPath_(u"C:\\Program Files\\kphost\\kphost.exe") {}

// Affects later look-ups only; a handle obtained before still resolves its exports.
void ModuleSettings::HideBuiltin(std::string_view name, bool hidden) {
  std::lock_guard<std::mutex> g(mutex_);
  if (hidden) {
    hidden_.insert(NormalName(name));
  } else {
    hidden_.erase(NormalName(name));
  }
}

bool ModuleSettings::IsBuiltinHidden(std::string_view name) const {
  std::lock_guard<std::mutex> g(mutex_);
  return hidden_.count(NormalName(name)) != 0;
}

void ModuleSettings::AddFakeModule(std::string_view name, ModuleExports exports) {
  std::lock_guard<std::mutex> g(mutex_);
  fakes_[NormalName(name)] = std::move(exports);
}

// Ends new loads of the fake. A module already loaded from it keeps its copy of the exports and
// can still be found until it is freed.
void ModuleSettings::RemoveFakeModule(std::string_view name) {
  std::lock_guard<std::mutex> g(mutex_);
  fakes_.erase(NormalName(name));
}

bool ModuleSettings::FindFakeModule(std::string_view name, ModuleExports& exports) const {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = fakes_.find(NormalName(name));
  if (it == fakes_.end()) return false;
  // Copied under the lock, so the caller may use the exports while the settings change.
  exports = it->second;
  return true;
}

bool ModuleSettings::AddFakeImageModule(std::u16string_view windowsPath, std::shared_ptr<ModuleImage> image) {
  // Asks for a drive path of at least four characters, such as "C:\x", but not for a particular
  // directory.
  const bool drivePath = windowsPath.size() > 3 && windowsPath[1] == u':' && IsSep(windowsPath[2]) &&
                         windowsPath.find(u"..") == std::u16string_view::npos;
  // A null image is refused because null is how FindFakeImageModule says "none".
  if (!drivePath || !image) return false;
  std::lock_guard<std::mutex> g(mutex_);
  fakeImages_[FakePathKey(windowsPath)] = {std::u16string(windowsPath), std::move(image)};
  return true;
}

std::shared_ptr<ModuleImage> ModuleSettings::FindFakeImageModule(std::u16string_view windowsPath) const {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = fakeImages_.find(FakePathKey(windowsPath));
  return it == fakeImages_.end() ? nullptr : it->second.second;
}

// While set, GetModuleFileNameW fails for every module, whichever handle is passed.
void ModuleSettings::setFileNamesFail(bool fail) {
  std::lock_guard<std::mutex> g(mutex_);
  fileNamesFail_ = fail;
}

bool ModuleSettings::fileNamesFail() const {
  std::lock_guard<std::mutex> g(mutex_);
  return fileNamesFail_;
}

std::u16string ModuleSettings::programPath() const {
  std::lock_guard<std::mutex> g(mutex_);
  return programPath_;
}

// Also changes the bare name under which GetModuleHandleW finds the program.
void ModuleSettings::setProgramPath(std::u16string path) {
  std::lock_guard<std::mutex> g(mutex_);
  programPath_ = std::move(path);
}

}  // namespace compat

namespace {

// Reads up to the terminator, so callers must rule out null first.
std::u16string_view View(LPCWSTR s) { return std::u16string_view(s); }

// Copies what fits, always terminated, and answers like GetModuleFileNameW. For "abc", size 4
// gives "abc" and 3; size 3 gives "ab" and also 3, but with ERROR_INSUFFICIENT_BUFFER. A result
// equal to `size` therefore means the text was cut.
template <class Char>
DWORD CopyTruncated(const std::basic_string<Char>& text, Char* buffer, DWORD size) {
  if (size == 0) return SetLastError(ERROR_INSUFFICIENT_BUFFER), 0;
  if (!buffer) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  if (text.size() < size) {
    std::memcpy(buffer, text.data(), text.size() * sizeof(Char));
    buffer[text.size()] = 0;
    return static_cast<DWORD>(text.size());
  }
  std::memcpy(buffer, text.data(), (size - 1) * sizeof(Char));
  buffer[size - 1] = 0;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}

}  // namespace

extern "C" {

HMODULE LoadLibraryW(LPCWSTR name) { return LoadLibraryExW(name, nullptr, 0); }

HMODULE LoadLibraryA(LPCSTR name) { return LoadLibraryExA(name, nullptr, 0); }

HMODULE LoadLibraryExW(LPCWSTR name, HANDLE file, DWORD flags) {
  // `file` is a reserved parameter and has to be null. LoadLibraryW relies on this line for its
  // null check.
  if (!name || file || (flags & ~compat::kKnownFlags)) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  return compat::TheLoader().Load(View(name), flags);
}

HMODULE LoadLibraryExA(LPCSTR name, HANDLE file, DWORD flags) {
  // Checked before the conversion, which needs a string to read.
  if (!name) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  std::u16string wide;
  wide = compat::AnsiToWide(name);
  return LoadLibraryExW(wide.c_str(), file, flags);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) { return compat::TheLoader().ProcAddress(module, name); }

BOOL FreeLibrary(HMODULE module) { return compat::TheLoader().Free(module); }

HMODULE GetModuleHandleW(LPCWSTR name) {
  if (!name) return compat::TheLoader().Program();
  return compat::TheLoader().Handle(View(name));
}

HMODULE GetModuleHandleA(LPCSTR name) {
  if (!name) return GetModuleHandleW(nullptr);
  std::u16string wide;
  wide = compat::AnsiToWide(name);
  return GetModuleHandleW(wide.c_str());
}

BOOL GetModuleHandleExW(DWORD flags, LPCWSTR name, HMODULE* module) {
  constexpr DWORD kKnown =
      GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS;
  // Cleared before the other checks, so each failure leaves the caller with a null handle.
  if (module) *module = nullptr;
  const bool pin = flags & GET_MODULE_HANDLE_EX_FLAG_PIN;
  const bool counted = !(flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT);
  // Pinning and leaving the count unchanged exclude each other and are refused together.
  if (!module || (flags & ~kKnown) || (pin && !counted)) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  HMODULE h = nullptr;
  if (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) {
    // With this flag `name` is not text but an address inside the wanted module.
    h = compat::TheLoader().FromAddress(reinterpret_cast<const void*>(name));
    // FromAddress sets no error of its own, unlike GetModuleHandleW in the other branch.
    if (!h) return SetLastError(ERROR_MOD_NOT_FOUND), FALSE;
  } else {
    h = GetModuleHandleW(name);
    if (!h) return FALSE;
  }
  h = compat::TheLoader().Acquire(h, counted, pin);
  if (!h) return FALSE;
  *module = h;
  return TRUE;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
  if (compat::System::Current().modules().fileNamesFail()) return SetLastError(ERROR_MOD_NOT_FOUND), 0;
  std::u16string path;
  if (!compat::TheLoader().FileName(module, path)) return SetLastError(ERROR_MOD_NOT_FOUND), 0;
  return CopyTruncated(path, buffer, size);
}

// The Loader calls DllMain only for process attach and detach, so there are no thread calls to
// turn off.
BOOL DisableThreadLibraryCalls(HMODULE) { return TRUE; }
}
