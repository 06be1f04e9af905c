/*
 * Implements an in-process print spooler twice over the same state: host methods that set up
 * printers, drivers, jobs, ports and forms, and the Win32 printing calls that programs make.
 * OpenPrinterW stores a PrinterHandle in the handle table; most later calls pass it to Resolve,
 * which takes the spooler's mutex and finds the printer again by serial. Query calls then go
 * through PackAll, which measures and writes records with one packing function. Documents run
 * StartDocPrinterW, page and write calls, then EndDocPrinter or AbortPrinter, with progress kept
 * on the handle and data in the job.
 */
#include "compat/spooler.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "compat/codepage.h"
#include "compat/handle_table.h"
#include "compat/testing/spooler.h"
#include "compat/testing/system.h"
#include "compat/timeapi.h"

namespace compat {

// Printer serials run parallel to state.printers: a handle names its printer
// by serial, so that it fails once the printer is gone.
struct Spooler::Shared {
  // Guards the state, the serials and the counter below, and also docJob and pageOpen of the
  // printer handles, which change only while a Resolved holds this lock. It is not recursive, so
  // code that holds it must not call a Spooler method that locks again.
  mutable std::mutex mutex;
  SpoolerState state;
  // serials[i] belongs to state.printers[i]. Code that adds, removes or replaces printers must
  // change both vectors together under one lock, or handles would reach the wrong printer.
  std::vector<uint64_t> serials;
  // Starts at 1, so serial 0, the default in PrinterHandle, matches no printer; that is how
  // Resolve turns down an XcvPort handle. The counter only goes up and lies outside the state, so
  // neither RemovePrinter nor Restore can bring an old serial back into use.
  uint64_t nextSerial = 1;

  // Null once the printer has been removed. The pointer goes into the vector, so it holds only
  // while the mutex is held and no printer is added or erased.
  SpoolerPrinter* FindBySerial(uint64_t serial) {
    for (size_t i = 0; i < serials.size(); ++i)
      if (serials[i] == serial) return &state.printers[i];
    return nullptr;
  }
  // Names compare without regard to case, and AddPrinter refuses a name found here. The index
  // serves both state.printers and serials, which is why callers that need the serial or erase use
  // it instead of FindByName.
  ptrdiff_t IndexOf(std::u16string_view name) const {
    for (size_t i = 0; i < state.printers.size(); ++i)
      if (EqualNoCase(state.printers[i].name, name)) return static_cast<ptrdiff_t>(i);
    return -1;
  }
  SpoolerPrinter* FindByName(std::u16string_view name) {
    const ptrdiff_t i = IndexOf(name);
    return i < 0 ? nullptr : &state.printers[static_cast<size_t>(i)];
  }
  const SpoolerPort* FindPort(std::u16string_view name) const {
    for (const auto& p : state.ports)
      if (EqualNoCase(p.name, name)) return &p;
    return nullptr;
  }
  SpoolerForm* FindForm(std::u16string_view name) {
    for (auto& f : state.forms)
      if (EqualNoCase(f.name, name)) return &f;
    return nullptr;
  }
  // Matches only drivers of this build's environment. A driver stored under another environment
  // does not count for AddPrinter, SetPrinterW or GetPrinterDriverW, even if its name fits.
  const SpoolerDriver* FindDriver(std::u16string_view name) const {
    for (const auto& d : state.drivers)
      if (EqualNoCase(d.name, name) && EqualNoCase(d.environment, kSpoolerEnvironment)) return &d;
    return nullptr;
  }
};

namespace {

// The key under which the calls without a key name (GetPrinterDataW, SetPrinterDataW,
// DeletePrinterDataW and GetPrinterDataA) keep their values. GetPrinterDataExW with this key name
// sees the same values.
constexpr char16_t kDriverDataKey[] = u"PrinterDriverData";
// A DEVMODEW must reach through dmFields: 64 bytes of device name, four WORDs up to offset 72, and
// a 4-byte dmFields give 76. dmSize and dmDriverExtra, from which CopyDevMode computes the length,
// lie before that end.
constexpr size_t kMinDevModeSize = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);

// The object behind an HPRINTER, in one of three kinds: a server (server set), a port (xcv set) or
// a printer (serial not 0). OpenPrinterW fixes the kind and the access; afterwards only the
// document fields change.
class PrinterHandle : public KernelObject {
 public:
  // Shared ownership keeps the mutex and the state alive for as long as a handle exists, even past
  // the Spooler that created them.
  std::shared_ptr<Spooler::Shared> shared;
  bool server = false;
  uint64_t serial = 0;
  // The access settled at open, with generic bits already translated. Later calls test it through
  // MayAdminister, so a change of the printer's administer right does not affect handles that are
  // already open.
  ACCESS_MASK granted = 0;
  // Selects the entry in a printer's userDevModes. It is taken at open, so a later change of the
  // system's user does not move the handle to another user's DEVMODE.
  std::u16string userKey;  // upper-cased name of the user who opened it
  // A ",XcvPort <name>" handle: neither printer nor server, so Resolve()
  // refuses it; only XcvDataW and ClosePrinter take it.
  bool xcv = false;
  std::u16string xcvPort;
  // The job of the document open on this handle (0 for none), and whether
  // a page of it is open.
  DWORD docJob = 0;
  bool pageOpen = false;
};

constexpr char16_t kXcvPortPrefix[] = u",XcvPort ";

// A printer handle resolved under the spooler's lock.
struct Resolved {
  // Declared before the lock on purpose: members are destroyed in reverse order, so the mutex is
  // released before the handle, and with it perhaps the last reference to the mutex, goes away.
  std::shared_ptr<PrinterHandle> handle;
  // Held for the whole life of the Resolved, so a Win32 call that keeps one runs as a single step
  // against the others. Pointers to the printer, its jobs or its values are good only as long as
  // it lives.
  std::unique_lock<std::mutex> lock;
  SpoolerPrinter* printer = nullptr;  // null for the server

  explicit operator bool() const { return handle != nullptr; }
  Spooler::Shared& shared() const { return *handle->shared; }
  // Printer data and server data share one tree type, so the data calls work on both kinds of
  // handle without a branch of their own.
  ValueTree& data() const { return printer ? printer->data : handle->shared->state.serverData; }
  // The bit to test depends on the kind of handle, since the printer and the server have separate
  // administer rights.
  bool MayAdminister() const {
    return handle->granted & (printer ? PRINTER_ACCESS_ADMINISTER : SERVER_ACCESS_ADMINISTER);
  }
};

// Resolves `h`; an empty result (last error ERROR_INVALID_HANDLE) when it
// names no printer or server, or its printer is gone. `printerOnly` refuses
// the server handle.
Resolved Resolve(HANDLE h, bool printerOnly) {
  // Stays empty until all checks have passed; the handle, which the bool conversion tests, is
  // filled in only at the end. On an early return the local lock is released before the local
  // handle.
  Resolved r;
  auto handle = HandleAs<PrinterHandle>(h);
  if (!handle) return r;
  std::unique_lock<std::mutex> lock(handle->shared->mutex);
  SpoolerPrinter* printer = nullptr;
  if (!handle->server) {
    // Looked up again on each call, because adding or removing printers can move the elements of
    // the vector and because the printer may have gone since the handle was opened.
    printer = handle->shared->FindBySerial(handle->serial);
    if (!printer) return r;
  } else if (printerOnly) {
    return r;
  }
  r.handle = std::move(handle);
  r.lock = std::move(lock);
  r.printer = printer;
  return r;
}

// Wide bytes (UTF-16LE, as stored) in the ANSI code page.
std::string WideBytesToAnsi(const BYTE* data, size_t size) {
  // Copies into real char16_t storage because the stored bytes need not be aligned for it. An odd
  // last byte is dropped: 7 bytes give 3 units, and 6 bytes are copied.
  std::u16string text(size / 2, u'\0');
  std::memcpy(text.data(), data, text.size() * 2);
  return WideToAnsi(text);
}

// ---------------------------------------------------------------------------
// Packing of records: the records first, then their strings and DEVMODEs.
// Run once without a buffer to measure, then again to write.

class Packer {
 public:
  // Starts behind the array of fixed records: with 3 records of 40 bytes the first string lands at
  // offset 120.
  Packer(BYTE* buf, size_t recordsSize) : buf_(buf), pos_(recordsSize) {}

  size_t size() const { return pos_; }

  // Takes room even for an empty text, namely its 2-byte terminator, so the record gets a pointer
  // to an empty string and not null. OptStr is the variant for fields that should be null instead.
  LPWSTR Str(std::u16string_view s) {
    Align(2);
    auto* p = reinterpret_cast<LPWSTR>(Place(s.data(), s.size() * 2));
    Place(u"", 2);
    return p;
  }
  // Null (and no room taken) for an empty text.
  LPWSTR OptStr(std::u16string_view s) { return s.empty() ? nullptr : Str(s); }
  // Each text with its NUL, then one more NUL; null for an empty list.
  LPWSTR MultiSz(const std::vector<std::u16string>& list) {
    if (list.empty()) return nullptr;
    Align(2);
    auto* first = reinterpret_cast<LPWSTR>(buf_ ? buf_ + pos_ : nullptr);
    for (const auto& s : list) {
      Place(s.data(), s.size() * 2);
      Place(u"", 2);
    }
    Place(u"", 2);
    return first;
  }
  // An empty vector stands for "no DEVMODE" and becomes a null pointer. Others are placed at a
  // multiple of 8, since the caller reads them as a structure.
  LPDEVMODEW DevMode(const std::vector<BYTE>& dm) {
    if (dm.empty()) return nullptr;
    return reinterpret_cast<LPDEVMODEW>(Bytes(dm.data(), dm.size(), 8));
  }
  BYTE* Bytes(const void* data, size_t size, size_t align) {
    Align(align);
    return Place(data, size);
  }

 private:
  // Rounds the offset up, not the address: offset 13 with a = 8 becomes (13 + 7) / 8 * 8 = 16.
  // Working on offsets keeps the size the same for the measuring and the writing pass; the
  // resulting pointers are aligned only if the caller's buffer is.
  void Align(size_t a) { pos_ = (pos_ + a - 1) / a * a; }
  BYTE* Place(const void* data, size_t size) {
    BYTE* p = buf_ ? buf_ + pos_ : nullptr;
    // The size test keeps memcpy away from the null data pointer that an empty view may carry.
    if (p && size) std::memcpy(p, data, size);
    pos_ += size;
    return p;
  }

  BYTE* buf_;
  size_t pos_;
};

template <class Rec>
void Store(BYTE* out, const Rec& rec) {
  // Does nothing in the measuring pass, where `out` is null. Copying a finished local record with
  // memcpy also avoids demanding alignment from the caller's buffer.
  if (out) std::memcpy(out, &rec, sizeof rec);
}

// Must agree with PrinterRecordSize and PackPrinter: a new level has to be added to all three, or
// its record would be measured as 0 bytes or left unwritten.
bool KnownPrinterLevel(DWORD level) {
  return level == 1 || level == 2 || level == 4 || level == 5 || level == 7 || level == 8 || level == 9;
}

size_t PrinterRecordSize(DWORD level) {
  switch (level) {
    case 1: return sizeof(PRINTER_INFO_1W);
    case 2: return sizeof(PRINTER_INFO_2W);
    case 4: return sizeof(PRINTER_INFO_4W);
    case 5: return sizeof(PRINTER_INFO_5W);
    case 7: return sizeof(PRINTER_INFO_7W);
    case 8: return sizeof(PRINTER_INFO_8W);
    case 9: return sizeof(PRINTER_INFO_9W);
    default: return 0;
  }
}

// Returns a reference, so the "none" case needs an object that outlives the call; the static empty
// vector is that object. Callers take empty to mean that the user has no DEVMODE of their own.
const std::vector<BYTE>& UserDevMode(const SpoolerPrinter& p, const std::u16string& userKey) {
  static const std::vector<BYTE> kNone;
  auto it = p.userDevModes.find(userKey);
  return it == p.userDevModes.end() ? kNone : it->second;
}

// Builds one record in a local, letting the packer place the strings and supply their pointers,
// and copies it to `out` last. It runs twice per query, once with `out` null, so it must not
// change the printer or depend on anything that differs between the passes.
void PackPrinter(Packer& pk, DWORD level, const SpoolerPrinter& p, const std::u16string& userKey, BYTE* out) {
  switch (level) {
    case 1: {
      PRINTER_INFO_1W r{};
      r.Flags = PRINTER_ENUM_ICON8;
      // Three fields joined by commas: a printer "Laser" with driver "Drv" in "Hall" reads
      // "Laser,Drv,Hall".
      r.pDescription = pk.Str(p.name + u"," + p.driverName + u"," + p.location);
      r.pName = pk.Str(p.name);
      r.pComment = pk.Str(p.comment);
      Store(out, r);
      break;
    }
    case 2: {
      PRINTER_INFO_2W r{};
      r.pServerName = nullptr;
      r.pPrinterName = pk.Str(p.name);
      r.pShareName = pk.Str(p.shareName);
      r.pPortName = pk.Str(p.portName);
      r.pDriverName = pk.Str(p.driverName);
      r.pComment = pk.Str(p.comment);
      r.pLocation = pk.Str(p.location);
      // The user's own DEVMODE takes precedence over the printer's here. Level 8 reports the
      // printer's alone and level 9 the user's alone, which is null when the user has none.
      const auto& user = UserDevMode(p, userKey);
      r.pDevMode = pk.DevMode(user.empty() ? p.devMode : user);
      r.pSepFile = pk.Str(p.sepFile);
      r.pPrintProcessor = pk.Str(p.printProcessor);
      r.pDatatype = pk.Str(p.dataType);
      r.pParameters = pk.Str(p.parameters);
      r.pSecurityDescriptor = nullptr;
      r.Attributes = p.attributes;
      r.Priority = p.priority;
      r.DefaultPriority = p.defaultPriority;
      r.StartTime = p.startTime;
      r.UntilTime = p.untilTime;
      r.Status = p.status;
      // Counted from the queue at the time of the call; there is no separate counter to keep in
      // step.
      r.cJobs = static_cast<DWORD>(p.jobs.size());
      r.AveragePPM = p.averagePpm;
      Store(out, r);
      break;
    }
    case 4: {
      PRINTER_INFO_4W r{};
      r.pPrinterName = pk.Str(p.name);
      r.pServerName = nullptr;
      r.Attributes = p.attributes;
      Store(out, r);
      break;
    }
    case 5: {
      PRINTER_INFO_5W r{};
      r.pPrinterName = pk.Str(p.name);
      r.pPortName = pk.Str(p.portName);
      r.Attributes = p.attributes;
      r.DeviceNotSelectedTimeout = p.deviceNotSelectedTimeout;
      r.TransmissionRetryTimeout = p.transmissionRetryTimeout;
      Store(out, r);
      break;
    }
    case 7: {
      PRINTER_INFO_7W r{};
      r.pszObjectGUID = pk.OptStr(p.objectGuid);
      r.dwAction = p.publishAction;
      Store(out, r);
      break;
    }
    case 8: {
      PRINTER_INFO_8W r{};
      r.pDevMode = pk.DevMode(p.devMode);
      Store(out, r);
      break;
    }
    case 9: {
      PRINTER_INFO_9W r{};
      r.pDevMode = pk.DevMode(UserDevMode(p, userKey));
      Store(out, r);
      break;
    }
    default:
      break;
  }
}

// The fields that DRIVER_INFO_2W and DRIVER_INFO_3W share.
template <typename Info>
void PackDriverFiles(Packer& pk, const SpoolerDriver& d, Info& r) {
  r.cVersion = d.version;
  r.pName = pk.Str(d.name);
  r.pEnvironment = pk.Str(d.environment);
  r.pDriverPath = pk.Str(d.driverPath);
  r.pDataFile = pk.Str(d.dataFile);
  r.pConfigFile = pk.Str(d.configFile);
}

// Fills a driver record for levels 1 to 3; GetPrinterDriverW has checked the level and picked the
// matching record size. In level 3 the help file, dependent files, monitor and data type are null
// when empty, while the shared fields always point to a string.
void PackDriver(Packer& pk, DWORD level, const SpoolerDriver& d, BYTE* out) {
  switch (level) {
    case 1: {
      DRIVER_INFO_1W r{};
      r.pName = pk.Str(d.name);
      Store(out, r);
      break;
    }
    case 2: {
      DRIVER_INFO_2W r{};
      PackDriverFiles(pk, d, r);
      Store(out, r);
      break;
    }
    case 3: {
      DRIVER_INFO_3W r{};
      PackDriverFiles(pk, d, r);
      r.pHelpFile = pk.OptStr(d.helpFile);
      r.pDependentFiles = pk.MultiSz(d.dependentFiles);
      r.pMonitorName = pk.OptStr(d.monitorName);
      r.pDefaultDataType = pk.OptStr(d.defaultDataType);
      Store(out, r);
      break;
    }
    default:
      break;
  }
}

// `position` is the job's place in the queue counted from 1. It is passed in because a job does
// not store it: it follows from the index in the printer's vector.
void PackJob(Packer& pk, DWORD level, const SpoolerPrinter& p, const SpoolerJob& j, DWORD position, BYTE* out) {
  if (level == 1) {
    JOB_INFO_1W r{};
    r.JobId = j.id;
    r.pPrinterName = pk.Str(p.name);
    r.pMachineName = pk.Str(j.machineName);
    r.pUserName = pk.Str(j.userName);
    r.pDocument = pk.Str(j.document);
    r.pDatatype = pk.Str(j.dataType);
    r.pStatus = pk.OptStr(j.statusText);
    r.Status = j.status;
    r.Priority = j.priority;
    r.Position = position;
    r.TotalPages = j.totalPages;
    r.PagesPrinted = j.pagesPrinted;
    r.Submitted = j.submitted;
    Store(out, r);
  } else if (level == 2) {
    JOB_INFO_2W r{};
    r.JobId = j.id;
    r.pPrinterName = pk.Str(p.name);
    r.pMachineName = pk.Str(j.machineName);
    r.pUserName = pk.Str(j.userName);
    r.pDocument = pk.Str(j.document);
    r.pNotifyName = pk.Str(j.notifyName);
    r.pDatatype = pk.Str(j.dataType);
    r.pPrintProcessor = pk.Str(j.printProcessor);
    r.pParameters = pk.Str(j.parameters);
    r.pDriverName = pk.Str(p.driverName);
    r.pDevMode = pk.DevMode(j.devMode);
    r.pStatus = pk.OptStr(j.statusText);
    r.pSecurityDescriptor = nullptr;
    r.Status = j.status;
    r.Priority = j.priority;
    r.Position = position;
    r.StartTime = j.startTime;
    r.UntilTime = j.untilTime;
    r.TotalPages = j.totalPages;
    r.Size = j.size;
    r.Submitted = j.submitted;
    r.Time = j.time;
    r.PagesPrinted = j.pagesPrinted;
    Store(out, r);
  }
}

// Measures and writes `count` records of `recordSize` with `pack(packer, i,
// recordOut)`. Fails with ERROR_INSUFFICIENT_BUFFER when they do not fit.
template <class PackFn>
BOOL PackAll(size_t count, size_t recordSize, LPBYTE buf, DWORD cbBuf, LPDWORD pcbNeeded, PackFn pack) {
  // The first pass, with null outputs, yields the exact size including alignment gaps. Both passes
  // must run under the same lock, or the strings could change between measuring and writing.
  Packer measure(nullptr, count * recordSize);
  for (size_t i = 0; i < count; ++i) pack(measure, i, nullptr);
  const size_t needed = measure.size();
  *pcbNeeded = static_cast<DWORD>(needed);
  // *pcbNeeded is already set here, so a caller can ask with no buffer, allocate and call again.
  // Nothing has been written to the buffer on this path. For zero records the need is 0 and a null
  // buffer succeeds.
  if (cbBuf < needed || (!buf && needed > 0)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  Packer write(buf, count * recordSize);
  for (size_t i = 0; i < count; ++i) pack(write, i, buf + i * recordSize);
  return TRUE;
}

// Lets a caller set the error and return in one statement. FALSE converts to false or 0, so it
// also serves functions that return bool or a job id as a DWORD.
BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Checks a caller's DEVMODE and copies dmSize + dmDriverExtra bytes of it.
bool CopyDevMode(const DEVMODEW* dm, std::vector<BYTE>* out) {
  // Checked before the copy because the number of bytes to copy comes from the record itself:
  // dmSize 220 with dmDriverExtra 100 copies 320 bytes. On failure `out` is left as it was.
  if (dm->dmSize < kMinDevModeSize) return false;
  const auto* p = reinterpret_cast<const BYTE*>(dm);
  out->assign(p, p + dm->dmSize + dm->dmDriverExtra);
  return true;
}

// Null becomes an empty text, so callers that must tell the two apart have to test the pointer
// themselves.
std::u16string Text(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }

// Environment names other than this build's that the platform knows.
bool IsOtherKnownEnvironment(std::u16string_view env) {
  for (const char16_t* e : {u"Windows NT x86", u"Windows IA64", u"Windows ARM64", u"Windows 4.0"})
    if (EqualNoCase(env, e)) return true;
  return false;
}

// 0 when the environment is this build's (or null), else the error to give.
DWORD CheckEnvironment(LPCWSTR env) {
  // Null and empty both mean this build's environment. A foreign but known name gives "unknown
  // driver", and anything else "invalid environment", so callers can tell a missing driver from a
  // misspelt name.
  if (!env || !*env || EqualNoCase(env, kSpoolerEnvironment)) return 0;
  return IsOtherKnownEnvironment(env) ? ERROR_UNKNOWN_PRINTER_DRIVER : ERROR_INVALID_ENVIRONMENT;
}

// Splits "\\server\rest"; false when the server is not this computer.
bool StripLocalServer(std::u16string_view name, std::u16string_view* rest) {
  *rest = name;
  // A name without two leading backslashes is already local and passes unchanged. On a computer
  // HOST, "\\HOST\Laser" leaves "Laser" and "\\HOST" alone leaves an empty rest, which
  // OpenPrinterW takes as the server itself. `rest` is a view into the caller's text, which must
  // outlive it.
  if (name.size() < 2 || name[0] != u'\\' || name[1] != u'\\') return true;
  name.remove_prefix(2);
  const size_t sep = name.find(u'\\');
  const std::u16string_view server = name.substr(0, sep);
  if (!EqualNoCase(server, System::Current().computerName())) return false;
  *rest = sep == std::u16string_view::npos ? std::u16string_view() : name.substr(sep + 1);
  return true;
}

void PackForm(Packer& pk, const SpoolerForm& f, BYTE* out) {
  FORM_INFO_1W r{};
  r.Flags = f.flags;
  r.pName = pk.Str(f.name);
  r.Size = f.size;
  r.ImageableArea = f.imageableArea;
  Store(out, r);
}

// What a form write through `r` may do: 0 when allowed, else the error.
DWORD FormWriteError(const Resolved& r, bool change) {
  // Through a server handle the granted access decides. Through a printer handle the printer's own
  // rights decide, read at the time of the call: changeForms for SetFormW and manageForms for
  // adding and deleting.
  if (!r.printer) return r.MayAdminister() ? 0 : ERROR_ACCESS_DENIED;
  const bool allowed = change ? r.printer->rights.changeForms : r.printer->rights.manageForms;
  return allowed ? 0 : ERROR_ACCESS_DENIED;
}

// Returns the 0-based place in the queue, or -1. The index is good only until the queue changes;
// what lasts is the id, which is why handles keep that.
ptrdiff_t JobIndex(const SpoolerPrinter& p, DWORD id) {
  for (size_t i = 0; i < p.jobs.size(); ++i)
    if (p.jobs[i].id == id) return static_cast<ptrdiff_t>(i);
  return -1;
}

}  // namespace

// ---------------------------------------------------------------------------
// The host's interface.

Spooler::Spooler(System& system) : system_(system), shared_(std::make_shared<Shared>()) {}
Spooler::~Spooler() = default;

// Stores a driver, replacing in place one with the same name and environment. It fails only for an
// empty name.
bool Spooler::AddDriver(SpoolerDriver driver) {
  if (driver.name.empty()) return false;
  const std::u16string dir = system_.driverDirectory() + u"\\";
  auto place = [&](std::u16string& f) {
    // Only a bare file name gets the driver directory: "x.dll" becomes dir + "x.dll", while a name
    // with a backslash in it, or an empty one, stays as given.
    if (!f.empty() && f.find(u'\\') == std::u16string::npos) f = dir + f;
  };
  place(driver.driverPath);
  place(driver.dataFile);
  place(driver.configFile);
  place(driver.helpFile);
  for (auto& f : driver.dependentFiles) place(f);
  std::lock_guard<std::mutex> g(shared_->mutex);
  auto& drivers = shared_->state.drivers;
  for (auto& d : drivers) {
    if (EqualNoCase(d.name, driver.name) && EqualNoCase(d.environment, driver.environment)) {
      d = std::move(driver);
      return true;
    }
  }
  drivers.push_back(std::move(driver));
  return true;
}

// Refuses while a printer still names the driver, which keeps the condition that AddPrinter
// checked. The printer check comes first and under the same lock as the removal, so no printer can
// be added in between.
bool Spooler::RemoveDriver(std::u16string_view name) {
  std::lock_guard<std::mutex> g(shared_->mutex);
  for (const auto& p : shared_->state.printers)
    if (EqualNoCase(p.driverName, name)) return false;
  auto& drivers = shared_->state.drivers;
  const auto it = std::find_if(drivers.begin(), drivers.end(), [&](const SpoolerDriver& d) {
    return EqualNoCase(d.name, name) && EqualNoCase(d.environment, kSpoolerEnvironment);
  });
  if (it == drivers.end()) return false;
  drivers.erase(it);
  return true;
}

// Returns a copy, because a pointer into the state would lose its protection when the lock is
// released. The other host lookups do the same.
std::optional<SpoolerDriver> Spooler::FindDriver(std::u16string_view name) const {
  std::lock_guard<std::mutex> g(shared_->mutex);
  const SpoolerDriver* d = shared_->FindDriver(name);
  return d ? std::optional<SpoolerDriver>(*d) : std::nullopt;
}

// Requires an unused name and a driver already present for this build's environment, so drivers
// have to be added before their printers.
bool Spooler::AddPrinter(SpoolerPrinter printer) {
  if (printer.name.empty()) return false;
  std::lock_guard<std::mutex> g(shared_->mutex);
  if (shared_->IndexOf(printer.name) >= 0 || !shared_->FindDriver(printer.driverName)) return false;
  shared_->state.printers.push_back(std::move(printer));
  // Pushed right after the printer, so both vectors grow by one at the same index.
  shared_->serials.push_back(shared_->nextSerial++);
  return true;
}

// Erases printer and serial at the same index. Handles still open on the printer stay in the
// handle table, but Resolve refuses them from now on; its jobs go with it.
bool Spooler::RemovePrinter(std::u16string_view name) {
  std::lock_guard<std::mutex> g(shared_->mutex);
  const ptrdiff_t i = shared_->IndexOf(name);
  if (i < 0) return false;
  shared_->state.printers.erase(shared_->state.printers.begin() + i);
  shared_->serials.erase(shared_->serials.begin() + i);
  return true;
}

std::vector<std::u16string> Spooler::PrinterNames() const {
  std::lock_guard<std::mutex> g(shared_->mutex);
  std::vector<std::u16string> names;
  for (const auto& p : shared_->state.printers) names.push_back(p.name);
  return names;
}

std::optional<SpoolerPrinter> Spooler::FindPrinter(std::u16string_view name) const {
  std::lock_guard<std::mutex> g(shared_->mutex);
  const SpoolerPrinter* p = shared_->FindByName(name);
  return p ? std::optional<SpoolerPrinter>(*p) : std::nullopt;
}

// Runs `edit` with the mutex held. The callback must not call back into the spooler, which would
// lock the same mutex twice, and must not keep the reference after it returns.
bool Spooler::EditPrinter(std::u16string_view name, const std::function<void(SpoolerPrinter&)>& edit) {
  std::lock_guard<std::mutex> g(shared_->mutex);
  SpoolerPrinter* p = shared_->FindByName(name);
  if (!p) return false;
  edit(*p);
  return true;
}

bool Spooler::SetDocumentFaults(std::u16string_view printerName, const SpoolerDocumentFaults& faults) {
  return EditPrinter(printerName, [&](SpoolerPrinter& p) {
    p.documentFaults = faults;
    // The count restarts whatever value the caller passed in, so writesBeforeFault is measured
    // from this call on and not from writes made earlier.
    p.documentFaults.writesSeen = 0;
  });
}

// The job comes back as a copy; later writes to the document do not show in it.
std::optional<SpoolerJob> Spooler::FindJob(std::u16string_view printerName, DWORD jobId) const {
  std::lock_guard<std::mutex> g(shared_->mutex);
  SpoolerPrinter* p = shared_->FindByName(printerName);
  if (!p) return std::nullopt;
  const ptrdiff_t i = JobIndex(*p, jobId);
  if (i < 0) return std::nullopt;
  return p->jobs[static_cast<size_t>(i)];
}

bool Spooler::SetRights(std::u16string_view printerName, const PrinterRights& rights) {
  return EditPrinter(printerName, [&](SpoolerPrinter& p) { p.rights = rights; });
}

// Queues a job at the end and returns its id, or 0 when the printer does not exist. Blank user,
// machine, notify name and submission time are filled in first; notifyName follows userName, so
// the user has to be settled before it.
DWORD Spooler::AddJob(std::u16string_view printerName, SpoolerJob job) {
  if (job.userName.empty()) job.userName = system_.userName();
  if (job.machineName.empty()) job.machineName = u"\\\\" + system_.computerName();
  if (job.notifyName.empty()) job.notifyName = job.userName;
  // A year of 0 is taken as "not given". The clock's 64-bit file time is split into its low and
  // high 32 bits to build the FILETIME.
  if (job.submitted.wYear == 0) {
    const uint64_t ft = system_.clock().UtcFileTime();
    const FILETIME f{static_cast<DWORD>(ft), static_cast<DWORD>(ft >> 32)};
    FileTimeToSystemTime(&f, &job.submitted);
  }
  std::lock_guard<std::mutex> g(shared_->mutex);
  SpoolerPrinter* p = shared_->FindByName(printerName);
  if (!p) return 0;
  // The counter is part of the state and shared by all printers, so a job id is not reused by
  // another printer's queue. A caller's own id is overwritten.
  job.id = shared_->state.nextJobId++;
  p->jobs.push_back(std::move(job));
  return p->jobs.back().id;
}

// A handle that has this job open as its document is not told; its next page or write call fails
// with ERROR_PRINT_CANCELLED.
bool Spooler::RemoveJob(std::u16string_view printerName, DWORD jobId) {
  std::lock_guard<std::mutex> g(shared_->mutex);
  SpoolerPrinter* p = shared_->FindByName(printerName);
  if (!p) return false;
  const ptrdiff_t i = JobIndex(*p, jobId);
  if (i < 0) return false;
  p->jobs.erase(p->jobs.begin() + i);
  return true;
}

// Refuses an empty name and one already in use, case ignored. Port names have to be unique because
// port handles refer to them by name.
bool Spooler::AddPort(SpoolerPort port) {
  if (port.name.empty()) return false;
  std::lock_guard<std::mutex> g(shared_->mutex);
  if (shared_->FindPort(port.name)) return false;
  shared_->state.ports.push_back(std::move(port));
  return true;
}

bool Spooler::RemovePort(std::u16string_view name) {
  std::lock_guard<std::mutex> g(shared_->mutex);
  auto& ports = shared_->state.ports;
  for (auto it = ports.begin(); it != ports.end(); ++it)
    if (EqualNoCase(it->name, name)) {
      ports.erase(it);
      return true;
    }
  return false;
}

std::optional<SpoolerPort> Spooler::FindPort(std::u16string_view name) const {
  std::lock_guard<std::mutex> g(shared_->mutex);
  const SpoolerPort* p = shared_->FindPort(name);
  return p ? std::optional<SpoolerPort>(*p) : std::nullopt;
}

bool Spooler::AddForm(SpoolerForm form) {
  if (form.name.empty()) return false;
  std::lock_guard<std::mutex> g(shared_->mutex);
  if (shared_->FindForm(form.name)) return false;
  shared_->state.forms.push_back(std::move(form));
  return true;
}

void Spooler::AddBuiltInForms() {
  struct Builtin {
    const char16_t* name;
    LONG width, length;  // micrometres
  };
  // Inch sizes are converted at 25400 micrometres to the inch: Letter is 8.5 by 11 inches, so 8.5
  // * 25400 = 215900 and 11 * 25400 = 279400.
  static constexpr Builtin kForms[] = {
      {u"Letter", 215900, 279400},    {u"Letter Small", 215900, 279400}, {u"Tabloid", 279400, 431800},
      {u"Ledger", 431800, 279400},    {u"Legal", 215900, 355600},        {u"Statement", 139700, 215900},
      {u"Executive", 184150, 266700}, {u"A3", 297000, 420000},           {u"A4", 210000, 297000},
      {u"A4 Small", 210000, 297000},  {u"A5", 148000, 210000},
  };
  // The imageable area covers the whole sheet. Results of AddForm are ignored, so a name that is
  // already present keeps its existing form and calling this twice adds nothing.
  for (const Builtin& b : kForms)
    AddForm(SpoolerForm{b.name, FORM_BUILTIN, SIZEL{b.width, b.length}, RECTL{0, 0, b.width, b.length}});
}

// Removes built-in forms too, unlike DeleteFormW, which refuses them.
bool Spooler::RemoveForm(std::u16string_view name) {
  std::lock_guard<std::mutex> g(shared_->mutex);
  auto& forms = shared_->state.forms;
  for (auto it = forms.begin(); it != forms.end(); ++it)
    if (EqualNoCase(it->name, name)) {
      forms.erase(it);
      return true;
    }
  return false;
}

std::vector<SpoolerForm> Spooler::Forms() const {
  std::lock_guard<std::mutex> g(shared_->mutex);
  return shared_->state.forms;
}

// Copies the state without the serials, which is why Restore has to hand out new ones.
SpoolerState Spooler::Snapshot() const {
  std::lock_guard<std::mutex> g(shared_->mutex);
  return shared_->state;
}

// Replaces the whole state, including the job counter it carries.
void Spooler::Restore(SpoolerState state) {
  std::lock_guard<std::mutex> g(shared_->mutex);
  shared_->state = std::move(state);
  // Fresh numbers are given even to printers that were there before, so handles opened before the
  // call no longer resolve to a printer. Server handles keep working, and port handles do as long
  // as a port of that name exists.
  shared_->serials.clear();
  for (size_t i = 0; i < shared_->state.printers.size(); ++i) shared_->serials.push_back(shared_->nextSerial++);
}

// The job of the document open on `r`'s handle; null with the last error set
// when there is none (ERROR_SPL_NO_STARTDOC) or it was deleted
// (ERROR_PRINT_CANCELLED).
SpoolerJob* OpenDocument(const Resolved& r) {
  // Needs a Resolved with a printer, so callers resolve with printerOnly set. The returned pointer
  // goes into the job vector and ends with the lock or with a change to the queue.
  if (r.handle->docJob == 0) {
    SetLastError(ERROR_SPL_NO_STARTDOC);
    return nullptr;
  }
  const ptrdiff_t i = JobIndex(*r.printer, r.handle->docJob);
  if (i < 0) {
    SetLastError(ERROR_PRINT_CANCELLED);
    return nullptr;
  }
  return &r.printer->jobs[static_cast<size_t>(i)];
}

}  // namespace compat

// ---------------------------------------------------------------------------
// The Win32 interface.

using compat::EqualNoCase;
using compat::PrinterHandle;
using compat::Resolve;
using compat::Resolved;

extern "C" {

// Opens a server, a printer or an XcvPort handle, chosen by what is left of the name after the
// local server prefix. The out handle is nulled first, so it stays null on the failures that
// follow.
BOOL OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, PRINTER_DEFAULTSW* pDefault) {
  if (!phPrinter) return compat::Fail(ERROR_INVALID_PARAMETER);
  *phPrinter = nullptr;
  compat::System& system = compat::System::Current();
  // Owns the text that `name` views; it has to stay alive until the copy below is made.
  const std::u16string given = compat::Text(pPrinterName);
  std::u16string_view name;
  if (!compat::StripLocalServer(given, &name)) return compat::Fail(ERROR_INVALID_PRINTER_NAME);
  const std::u16string printerName(name);

  auto handle = std::make_shared<PrinterHandle>();
  auto& shared = handle->shared;
  shared = system.spooler().shared();
  handle->userKey = compat::UpcaseText(system.userName());
  // No defaults means no access asked for, which the branches below turn into the least useful
  // right: enumerate for the server, use for a printer.
  DWORD want = pDefault ? pDefault->DesiredAccess : 0;
  std::lock_guard<std::mutex> g(shared->mutex);
  const std::u16string_view xcvPrefix(compat::kXcvPortPrefix);
  // The match is exact in case, and a name shorter than the prefix simply compares unequal. The
  // port must exist now, and XcvDataW looks it up again on each call.
  if (printerName.compare(0, xcvPrefix.size(), xcvPrefix) == 0) {
    const std::u16string port = printerName.substr(xcvPrefix.size());
    if (!shared->FindPort(port)) return compat::Fail(ERROR_UNKNOWN_PORT);
    handle->xcv = true;
    handle->xcvPort = port;
    handle->granted = want;
  } else if (printerName.empty()) {
    handle->server = true;
    if (want & GENERIC_ALL) want |= SERVER_ALL_ACCESS;
    if (want & (GENERIC_READ | GENERIC_EXECUTE)) want |= SERVER_READ;
    if (want & GENERIC_WRITE) want |= SERVER_ALL_ACCESS;
    if (want & MAXIMUM_ALLOWED) want |= SERVER_ALL_ACCESS;
    // Generic bits have done their work once translated. They are stripped so that `granted` holds
    // specific rights only, and so that the test for "nothing asked" works.
    want &= ~(GENERIC_ALL | GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE |
              MAXIMUM_ALLOWED);
    handle->granted = want ? want : SERVER_ACCESS_ENUMERATE;
  } else {
    const ptrdiff_t i = shared->IndexOf(printerName);
    if (i < 0) return compat::Fail(ERROR_INVALID_PRINTER_NAME);
    const compat::SpoolerPrinter& p = shared->state.printers[static_cast<size_t>(i)];
    if (want & GENERIC_ALL) want |= PRINTER_ALL_ACCESS;
    // GENERIC_WRITE gives only read access on a printer, whereas on the server it gives full
    // access.
    if (want & (GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE)) want |= PRINTER_READ;
    // MAXIMUM_ALLOWED adapts to the printer's rights and so does not itself lead to a refusal
    // below. GENERIC_ALL adds full access regardless, which is then denied if the printer does not
    // allow administering.
    if (want & MAXIMUM_ALLOWED) want |= p.rights.administer ? PRINTER_ALL_ACCESS : PRINTER_READ;
    want &= ~(GENERIC_ALL | GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE |
              MAXIMUM_ALLOWED);
    if (want == 0) want = PRINTER_ACCESS_USE;
    // Checked after translation, so rights that came in through a generic bit are tested as well
    // as those asked for directly.
    const DWORD adminRights = PRINTER_ACCESS_ADMINISTER | DELETE | WRITE_DAC | WRITE_OWNER;
    if ((want & adminRights) && !p.rights.administer) return compat::Fail(ERROR_ACCESS_DENIED);
    if (want & PRINTER_ACCESS_ADMINISTER) want |= PRINTER_ACCESS_USE;
    handle->granted = want;
    // Read at the same index and under the same lock as the name lookup, so it belongs to the
    // printer just found.
    handle->serial = shared->serials[static_cast<size_t>(i)];
  }
  *phPrinter = compat::NewHandle(std::move(handle));
  return TRUE;
}

BOOL ClosePrinter(HANDLE hPrinter) {
  // The type is checked before removal, so a handle of another kind passed by mistake is refused
  // and stays open. This goes through HandleAs and not Resolve, so handles to ports and to removed
  // printers can still be closed.
  if (!compat::HandleAs<PrinterHandle>(hPrinter) || !compat::RemoveHandle(hPrinter))
    return compat::Fail(ERROR_INVALID_HANDLE);
  return TRUE;
}

// Level 2 and level 9 depend on who opened the handle, since they take that user's DEVMODE. The
// usual use is two calls, the first with no buffer to learn the size.
BOOL GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
  if (!pcbNeeded) return compat::Fail(ERROR_INVALID_PARAMETER);
  Resolved r = Resolve(hPrinter, true);
  if (!r) return compat::Fail(ERROR_INVALID_HANDLE);
  if (!compat::KnownPrinterLevel(Level)) return compat::Fail(ERROR_INVALID_LEVEL);
  const std::u16string& user = r.handle->userKey;
  return compat::PackAll(1, compat::PrinterRecordSize(Level), pPrinter, cbBuf, pcbNeeded,
                         [&](compat::Packer& pk, size_t, BYTE* out) { compat::PackPrinter(pk, Level, *r.printer, user, out); });
}

// Changes a printer through level 0 (a command), 2 (settings), 7 (publishing), 8 (its DEVMODE) or
// 9 (the user's DEVMODE). Command is looked at for level 0 only.
BOOL SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) {
  Resolved r = Resolve(hPrinter, true);
  if (!r) return compat::Fail(ERROR_INVALID_HANDLE);
  compat::SpoolerPrinter& p = *r.printer;
  // Level 9 changes nothing but the handle's own user's DEVMODE, so it needs no administer right.
  if (Level != 9 && !r.MayAdminister()) return compat::Fail(ERROR_ACCESS_DENIED);
  switch (Level) {
    case 0:
      switch (Command) {
        case PRINTER_CONTROL_PAUSE: p.status |= PRINTER_STATUS_PAUSED; return TRUE;
        case PRINTER_CONTROL_RESUME: p.status &= ~PRINTER_STATUS_PAUSED; return TRUE;
        // Handles with a document in this queue keep their job id, and their next write or page
        // call reports ERROR_PRINT_CANCELLED.
        case PRINTER_CONTROL_PURGE: p.jobs.clear(); return TRUE;
        default: return compat::Fail(ERROR_INVALID_PRINTER_COMMAND);
      }
    case 2: {
      if (!pPrinter) return compat::Fail(ERROR_INVALID_PARAMETER);
      const auto& in = *reinterpret_cast<const PRINTER_INFO_2W*>(pPrinter);
      // The DEVMODE and the driver name are checked before the first field is written, so these
      // refusals leave the printer unchanged.
      std::vector<BYTE> dm;
      if (in.pDevMode && !compat::CopyDevMode(in.pDevMode, &dm)) return compat::Fail(ERROR_INVALID_PARAMETER);
      if (in.pDriverName && !r.shared().FindDriver(in.pDriverName)) return compat::Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
      // Null has two meanings in this record. For driver, port, share, print processor and data
      // type it keeps the old value; for comment, location, separator file and parameters it
      // clears it. The numbers are always taken over, and pPrinterName is not read, so this level
      // does not rename.
      if (in.pDriverName) p.driverName = in.pDriverName;
      if (in.pPortName) p.portName = in.pPortName;
      if (in.pShareName) p.shareName = in.pShareName;
      p.comment = compat::Text(in.pComment);
      p.location = compat::Text(in.pLocation);
      p.sepFile = compat::Text(in.pSepFile);
      if (in.pPrintProcessor) p.printProcessor = in.pPrintProcessor;
      if (in.pDatatype) p.dataType = in.pDatatype;
      p.parameters = compat::Text(in.pParameters);
      p.attributes = in.Attributes;
      p.priority = in.Priority;
      p.defaultPriority = in.DefaultPriority;
      p.startTime = in.StartTime;
      p.untilTime = in.UntilTime;
      if (in.pDevMode) p.devMode = std::move(dm);
      return TRUE;
    }
    case 7: {
      if (!pPrinter) return compat::Fail(ERROR_INVALID_PARAMETER);
      p.publishAction = reinterpret_cast<const PRINTER_INFO_7W*>(pPrinter)->dwAction;
      return TRUE;
    }
    case 8:
    case 9: {
      if (!pPrinter) return compat::Fail(ERROR_INVALID_PARAMETER);
      // Both levels can be read through the level 8 type because each record consists of the same
      // single pDevMode pointer.
      const DEVMODEW* in = reinterpret_cast<const PRINTER_INFO_8W*>(pPrinter)->pDevMode;
      std::vector<BYTE> dm;
      if (in && !compat::CopyDevMode(in, &dm)) return compat::Fail(ERROR_INVALID_PARAMETER);
      // A null DEVMODE is an error for the printer, but for the user it means "forget mine", after
      // which level 2 falls back to the printer's.
      if (Level == 8) {
        if (!in) return compat::Fail(ERROR_INVALID_PARAMETER);
        p.devMode = std::move(dm);
      } else if (in) {
        p.userDevModes[r.handle->userKey] = std::move(dm);
      } else {
        p.userDevModes.erase(r.handle->userKey);
      }
      return TRUE;
    }
    default:
      return compat::Fail(ERROR_INVALID_LEVEL);
  }
}

BOOL EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf, LPDWORD pcbNeeded,
                   LPDWORD pcReturned) {
  if (!pcbNeeded || !pcReturned) return compat::Fail(ERROR_INVALID_PARAMETER);
  *pcReturned = 0;
  if (Level != 1 && Level != 2 && Level != 4 && Level != 5) return compat::Fail(ERROR_INVALID_LEVEL);
  compat::System& system = compat::System::Current();
  // The local flag wins and makes Name irrelevant. With the name flag alone, Name must be null,
  // empty or this computer; a printer name leaves a rest and is refused. Other flags lead to a
  // successful, empty answer.
  bool local = (Flags & PRINTER_ENUM_LOCAL) != 0;
  if (!local && (Flags & PRINTER_ENUM_NAME)) {
    std::u16string_view rest;
    const std::u16string name = compat::Text(Name);
    if (!compat::StripLocalServer(name, &rest) || !rest.empty()) return compat::Fail(ERROR_INVALID_NAME);
    local = true;
  }
  auto shared = system.spooler().shared();
  std::lock_guard<std::mutex> g(shared->mutex);
  const auto& printers = shared->state.printers;
  if (!local) {
    *pcbNeeded = 0;
    return TRUE;
  }
  const std::u16string user = compat::UpcaseText(system.userName());
  // Runs under the lock taken above, so the count, the sizes and the strings all come from the
  // same list. *pcReturned stays 0 unless the records were written.
  const BOOL ok = compat::PackAll(printers.size(), compat::PrinterRecordSize(Level), pPrinterEnum, cbBuf, pcbNeeded,
                                  [&](compat::Packer& pk, size_t i, BYTE* out) {
                                    compat::PackPrinter(pk, Level, printers[i], user, out);
                                  });
  if (ok) *pcReturned = static_cast<DWORD>(printers.size());
  return ok;
}

// Describes the driver that the printer names at the moment, so a driver changed through
// SetPrinterW shows up at once on handles that are already open.
BOOL GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                       LPDWORD pcbNeeded) {
  if (!pcbNeeded) return compat::Fail(ERROR_INVALID_PARAMETER);
  Resolved r = Resolve(hPrinter, true);
  if (!r) return compat::Fail(ERROR_INVALID_HANDLE);
  if (Level < 1 || Level > 3) return compat::Fail(ERROR_INVALID_LEVEL);
  if (const DWORD e = compat::CheckEnvironment(pEnvironment)) return compat::Fail(e);
  const compat::SpoolerDriver* d = r.shared().FindDriver(r.printer->driverName);
  if (!d) return compat::Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
  const size_t size = Level == 1 ? sizeof(DRIVER_INFO_1W) : Level == 2 ? sizeof(DRIVER_INFO_2W) : sizeof(DRIVER_INFO_3W);
  return compat::PackAll(1, size, pDriverInfo, cbBuf, pcbNeeded,
                         [&](compat::Packer& pk, size_t, BYTE* out) { compat::PackDriver(pk, Level, *d, out); });
}

BOOL GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverDirectory, DWORD cbBuf,
                                LPDWORD pcbNeeded) {
  if (!pcbNeeded) return compat::Fail(ERROR_INVALID_PARAMETER);
  std::u16string_view rest;
  const std::u16string name = compat::Text(pName);
  if (!compat::StripLocalServer(name, &rest) || !rest.empty()) return compat::Fail(ERROR_INVALID_NAME);
  if (Level != 1) return compat::Fail(ERROR_INVALID_LEVEL);
  if (const DWORD e = compat::CheckEnvironment(pEnvironment)) return compat::Fail(e);
  const std::u16string dir = compat::System::Current().driverDirectory();
  // Counted in bytes with the terminator: a path of 10 characters needs (10 + 1) * 2 = 22. There
  // are no fixed records here, just the string.
  const DWORD needed = static_cast<DWORD>((dir.size() + 1) * 2);
  *pcbNeeded = needed;
  if (!pDriverDirectory || cbBuf < needed) return compat::Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(pDriverDirectory, dir.c_str(), needed);
  return TRUE;
}

// --- Printer data ----------------------------------------------------------

DWORD GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData,
                        DWORD nSize, LPDWORD pcbNeeded) {
  Resolved r = Resolve(hPrinter, false);
  if (!r) return ERROR_INVALID_HANDLE;
  if (!pKeyName || !*pKeyName || !pcbNeeded || (!pData && nSize)) return ERROR_INVALID_PARAMETER;
  const compat::TreeKey::Ptr key = r.data().root().OpenSubKey(pKeyName);
  // A null value name is looked up as the empty name. The value belongs to the tree, so it is read
  // only while `r` holds the lock.
  const compat::TreeValue* v = key ? key->FindValue(compat::Text(pValueName)) : nullptr;
  if (!v) return ERROR_FILE_NOT_FOUND;
  *pcbNeeded = static_cast<DWORD>(v->data.size());
  if (pType) *pType = v->type;
  // Size and type are set before this test, so a caller with too small a buffer learns both. The
  // data is copied whole or not at all.
  if (v->data.size() > nSize) return ERROR_MORE_DATA;
  if (!v->data.empty()) std::memcpy(pData, v->data.data(), v->data.size());
  return ERROR_SUCCESS;
}

DWORD SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type, LPBYTE pData,
                        DWORD cbData) {
  Resolved r = Resolve(hPrinter, false);
  if (!r) return ERROR_INVALID_HANDLE;
  // Two conditions for a printer: the handle was opened with administer access, and the printer's
  // setPrinterData right is on now. A server handle needs only the first. The two delete calls
  // below use the same test.
  if (!r.MayAdminister() || (r.printer && !r.printer->rights.setPrinterData)) return ERROR_ACCESS_DENIED;
  if (!pKeyName || !*pKeyName || (!pData && cbData)) return ERROR_INVALID_PARAMETER;
  const compat::TreeKey::Ptr key = r.data().root().CreateSubKey(pKeyName);
  if (!key) return ERROR_INVALID_PARAMETER;
  // A null pData gets this far only with cbData 0 and stores an empty value. A missing key has
  // been created by the line above it.
  key->SetValue(compat::Text(pValueName), Type, std::span<const BYTE>(pData, pData ? cbData : 0));
  return ERROR_SUCCESS;
}

DWORD DeletePrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName) {
  Resolved r = Resolve(hPrinter, false);
  if (!r) return ERROR_INVALID_HANDLE;
  if (!r.MayAdminister() || (r.printer && !r.printer->rights.setPrinterData)) return ERROR_ACCESS_DENIED;
  if (!pKeyName || !*pKeyName) return ERROR_INVALID_PARAMETER;
  const compat::TreeKey::Ptr key = r.data().root().OpenSubKey(pKeyName);
  if (!key || !key->DeleteValue(compat::Text(pValueName))) return ERROR_FILE_NOT_FOUND;
  return ERROR_SUCCESS;
}

DWORD DeletePrinterKeyW(HANDLE hPrinter, LPCWSTR pKeyName) {
  Resolved r = Resolve(hPrinter, false);
  if (!r) return ERROR_INVALID_HANDLE;
  if (!r.MayAdminister() || (r.printer && !r.printer->rights.setPrinterData)) return ERROR_ACCESS_DENIED;
  if (!pKeyName || !*pKeyName) return ERROR_INVALID_PARAMETER;
  const DWORD rc = r.data().root().DeleteSubKey(pKeyName, true);
  // The tree's "invalid parameter" is passed on as "not found"; other results go through
  // unchanged.
  return rc == ERROR_INVALID_PARAMETER ? ERROR_FILE_NOT_FOUND : rc;
}

DWORD GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                      LPDWORD pcbNeeded) {
  return GetPrinterDataExW(hPrinter, compat::kDriverDataKey, pValueName, pType, pData, nSize, pcbNeeded);
}

DWORD SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData) {
  return SetPrinterDataExW(hPrinter, compat::kDriverDataKey, pValueName, Type, pData, cbData);
}

DWORD DeletePrinterDataW(HANDLE hPrinter, LPWSTR pValueName) {
  return DeletePrinterDataExW(hPrinter, compat::kDriverDataKey, pValueName);
}

// The ANSI form has its own body because converted text has a different size from what is stored,
// so the size test and the reported size must come after the conversion. A REG_SZ of 10 bytes,
// that is 5 units, becomes 5 bytes if each character takes one byte.
DWORD GetPrinterDataA(HANDLE hPrinter, LPSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                      LPDWORD pcbNeeded) {
  Resolved r = Resolve(hPrinter, false);
  if (!r) return ERROR_INVALID_HANDLE;
  if (!pcbNeeded || (!pData && nSize)) return ERROR_INVALID_PARAMETER;
  const compat::TreeKey::Ptr key = r.data().root().OpenSubKey(compat::kDriverDataKey);
  const compat::TreeValue* v = key ? key->FindValue(compat::AnsiToWide(pValueName ? pValueName : "")) : nullptr;
  if (!v) return ERROR_FILE_NOT_FOUND;
  const bool text = v->type == REG_SZ || v->type == REG_EXPAND_SZ || v->type == REG_MULTI_SZ;
  // Declared outside the block because `data` points into it until the copy at the end.
  std::string converted;
  const BYTE* data = v->data.data();
  size_t size = v->data.size();
  if (text) {
    converted = compat::WideBytesToAnsi(data, size);
    data = reinterpret_cast<const BYTE*>(converted.data());
    size = converted.size();
  }
  *pcbNeeded = static_cast<DWORD>(size);
  if (pType) *pType = v->type;
  if (size > nSize) return ERROR_MORE_DATA;
  if (size) std::memcpy(pData, data, size);
  return ERROR_SUCCESS;
}

// --- Jobs ------------------------------------------------------------------

BOOL GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded) {
  if (!pcbNeeded) return compat::Fail(ERROR_INVALID_PARAMETER);
  Resolved r = Resolve(hPrinter, true);
  if (!r) return compat::Fail(ERROR_INVALID_HANDLE);
  const ptrdiff_t i = compat::JobIndex(*r.printer, JobId);
  if (i < 0) return compat::Fail(ERROR_INVALID_PARAMETER);
  if (Level != 1 && Level != 2) return compat::Fail(ERROR_INVALID_LEVEL);
  const size_t size = Level == 1 ? sizeof(JOB_INFO_1W) : sizeof(JOB_INFO_2W);
  const compat::SpoolerJob& job = r.printer->jobs[static_cast<size_t>(i)];
  return compat::PackAll(1, size, pJob, cbBuf, pcbNeeded, [&](compat::Packer& pk, size_t, BYTE* out) {
    // Index 0 is position 1, the same numbering that SetJobW takes.
    compat::PackJob(pk, Level, *r.printer, job, static_cast<DWORD>(i + 1), out);
  });
}

BOOL EnumJobsW(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob, DWORD cbBuf,
               LPDWORD pcbNeeded, LPDWORD pcReturned) {
  if (!pcbNeeded || !pcReturned) return compat::Fail(ERROR_INVALID_PARAMETER);
  *pcReturned = 0;
  Resolved r = Resolve(hPrinter, true);
  if (!r) return compat::Fail(ERROR_INVALID_HANDLE);
  if (Level != 1 && Level != 2) return compat::Fail(ERROR_INVALID_LEVEL);
  const auto& jobs = r.printer->jobs;
  // FirstJob counts from 0. Clamping it first keeps the subtraction in the next line from
  // wrapping. With 5 jobs, FirstJob 3 and NoJobs 10 give first = 3 and count = 2, reported as
  // positions 4 and 5; a FirstJob past the end gives no records and succeeds.
  const size_t first = std::min<size_t>(FirstJob, jobs.size());
  const size_t count = std::min<size_t>(NoJobs, jobs.size() - first);
  const size_t size = Level == 1 ? sizeof(JOB_INFO_1W) : sizeof(JOB_INFO_2W);
  const BOOL ok = compat::PackAll(count, size, pJob, cbBuf, pcbNeeded, [&](compat::Packer& pk, size_t k, BYTE* out) {
    compat::PackJob(pk, Level, *r.printer, jobs[first + k], static_cast<DWORD>(first + k + 1), out);
  });
  if (ok) *pcReturned = static_cast<DWORD>(count);
  return ok;
}

// Edits the job from the record first, if Level is 1 or 2, and then carries out Command, so one
// call can do both. Level, Command and priority are all checked before the job is touched.
BOOL SetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command) {
  Resolved r = Resolve(hPrinter, true);
  if (!r) return compat::Fail(ERROR_INVALID_HANDLE);
  auto& jobs = r.printer->jobs;
  ptrdiff_t i = compat::JobIndex(*r.printer, JobId);
  if (i < 0) return compat::Fail(ERROR_INVALID_PARAMETER);
  if (Level > 2) return compat::Fail(ERROR_INVALID_LEVEL);
  if (Level != 0 && !pJob) return compat::Fail(ERROR_INVALID_PARAMETER);
  // Relies on the JOB_CONTROL values being a run that ends at RELEASE; the switch below covers
  // them, and 0 means no command.
  if (Command > JOB_CONTROL_RELEASE) return compat::Fail(ERROR_INVALID_PARAMETER);

  if (Level != 0) {
    // JOB_INFO_1W and JOB_INFO_2W share no layout: copy the fields out first.
    LPWSTR user, doc, type, status;
    DWORD statusBits, priority, position;
    if (Level == 1) {
      const auto& in = *reinterpret_cast<const JOB_INFO_1W*>(pJob);
      user = in.pUserName, doc = in.pDocument, type = in.pDatatype, status = in.pStatus;
      statusBits = in.Status, priority = in.Priority, position = in.Position;
    } else {
      const auto& in = *reinterpret_cast<const JOB_INFO_2W*>(pJob);
      user = in.pUserName, doc = in.pDocument, type = in.pDatatype, status = in.pStatus;
      statusBits = in.Status, priority = in.Priority, position = in.Position;
    }
    if (priority < MIN_PRIORITY || priority > MAX_PRIORITY) return compat::Fail(ERROR_INVALID_PARAMETER);
    compat::SpoolerJob& job = jobs[static_cast<size_t>(i)];
    // Null keeps the user, document and data type, but clears the status text. The status bits are
    // replaced as a whole, not merged.
    if (user) job.userName = user;
    if (doc) job.document = doc;
    if (type) job.dataType = type;
    job.statusText = compat::Text(status);
    job.status = statusBits;
    job.priority = priority;
    // A second look at the same record for the fields that only level 2 has.
    if (Level == 2) {
      const auto& in = *reinterpret_cast<const JOB_INFO_2W*>(pJob);
      if (in.pNotifyName) job.notifyName = in.pNotifyName;
      if (in.pPrintProcessor) job.printProcessor = in.pPrintProcessor;
      job.parameters = compat::Text(in.pParameters);
      job.startTime = in.StartTime;
      job.untilTime = in.UntilTime;
    }
    if (position != JOB_POSITION_UNSPECIFIED) {
      // Positions count from 1 and are clamped to the end. For jobs A, B, C, moving A to position
      // 3 gives to = 2: erasing leaves B, C, and inserting at 2 gives B, C, A. Position 9 ends up
      // the same. `to` is at most the size after the erase, so the insert is in range.
      const size_t to = std::min<size_t>(position - 1, jobs.size() - 1);
      compat::SpoolerJob moved = std::move(job);
      jobs.erase(jobs.begin() + i);
      jobs.insert(jobs.begin() + static_cast<ptrdiff_t>(to), std::move(moved));
      // The command below has to act on the job in its new place, so the index follows the move.
      i = static_cast<ptrdiff_t>(to);
    }
  }

  // Fetched anew, since a move shifts the elements and the earlier reference would then name
  // another job.
  compat::SpoolerJob& job = jobs[static_cast<size_t>(i)];
  // Logged before the command runs, with the id and not the index, so the entry still makes sense
  // after a delete.
  if (Command != 0) r.printer->jobCommands.push_back({JobId, Command});
  switch (Command) {
    case 0: break;
    case JOB_CONTROL_PAUSE: job.status |= JOB_STATUS_PAUSED; break;
    case JOB_CONTROL_RESUME: job.status &= ~JOB_STATUS_PAUSED; break;
    case JOB_CONTROL_RESTART:
      job.status |= JOB_STATUS_RESTART;
      job.pagesPrinted = 0;
      break;
    case JOB_CONTROL_CANCEL:
    // `job` is dangling after this line, so nothing may use it between here and the return.
    case JOB_CONTROL_DELETE: jobs.erase(jobs.begin() + i); break;
    case JOB_CONTROL_SENT_TO_PRINTER:
      job.status = (job.status & ~JOB_STATUS_PRINTING) | JOB_STATUS_PRINTED;
      break;
    case JOB_CONTROL_LAST_PAGE_EJECTED: job.status |= JOB_STATUS_COMPLETE; break;
    case JOB_CONTROL_RETAIN: job.status |= JOB_STATUS_RETAINED; break;
    case JOB_CONTROL_RELEASE: job.status &= ~JOB_STATUS_RETAINED; break;
    default: break;
  }
  return TRUE;
}

// --- Documents -------------------------------------------------------------


namespace compat {

// Starts a document of `dataType` on `r`'s handle: a new spooling job at
// the end of the queue with `devMode` (empty: the printer's). 0 with the
// last error set when the printer's faults refuse it.
DWORD StartSpoolDocument(Resolved& r, const std::u16string& name, std::u16string_view dataType,
                         const std::vector<BYTE>& devMode) {
  // Checked before anything is created, so a refused start leaves no job behind and the handle
  // without a document.
  if (const DWORD e = r.printer->documentFaults.startDocError) return Fail(e);
  System& system = System::Current();
  SpoolerJob job;
  job.document = name;
  job.dataType = std::u16string(dataType);
  job.userName = system.userName();
  job.machineName = u"\\" + system.computerName();
  job.notifyName = job.userName;
  job.status = JOB_STATUS_SPOOLING;
  // The DEVMODE is copied into the job, so later changes to the printer's do not reach documents
  // already started.
  job.devMode = devMode.empty() ? r.printer->devMode : devMode;
  const uint64_t ft = system.clock().UtcFileTime();
  const FILETIME f{static_cast<DWORD>(ft), static_cast<DWORD>(ft >> 32)};
  FileTimeToSystemTime(&f, &job.submitted);
  job.id = r.shared().state.nextJobId++;
  r.printer->jobs.push_back(std::move(job));
  // Ties the handle to the job by id, since its index shifts as other jobs are removed. From here
  // until the end or an abort the handle refuses to start another document.
  r.handle->docJob = r.printer->jobs.back().id;
  r.handle->pageOpen = false;
  return r.handle->docJob;
}

// The host's way to start a document with a data type and a DEVMODE of its choice;
// StartDocPrinterW accepts RAW only and passes no DEVMODE. Returns the job id, or 0 with the last
// error set.
DWORD Spooler::StartDocument(HANDLE printer, std::u16string_view document, std::u16string_view dataType,
                             const std::vector<BYTE>& devMode) {
  Resolved r = Resolve(printer, true);
  if (!r) return Fail(ERROR_INVALID_HANDLE);
  if (r.handle->docJob != 0) return Fail(ERROR_INVALID_PRINTER_STATE);
  if (document.size() > kMaxDocumentName || dataType.empty()) return Fail(ERROR_INVALID_PARAMETER);
  return StartSpoolDocument(r, std::u16string(document), dataType, devMode);
}

// Empties an existing job and opens it as the handle's document, keeping its id and its place in
// the queue. Page, size and write records start again from nothing, and the spooling bit is added
// to whatever status the job has.
bool Spooler::ReopenDocument(HANDLE printer, DWORD jobId) {
  Resolved r = Resolve(printer, true);
  if (!r) return Fail(ERROR_INVALID_HANDLE);
  if (r.handle->docJob != 0) return Fail(ERROR_INVALID_PRINTER_STATE);
  const ptrdiff_t i = JobIndex(*r.printer, jobId);
  if (i < 0) return Fail(ERROR_INVALID_PARAMETER);
  SpoolerJob& job = r.printer->jobs[static_cast<size_t>(i)];
  job.data.clear();
  job.writeSizes.clear();
  job.size = 0;
  job.totalPages = 0;
  job.pagesEnded = 0;
  job.documentEnded = false;
  job.status |= JOB_STATUS_SPOOLING;
  r.handle->docJob = jobId;
  r.handle->pageOpen = false;
  return true;
}

}  // namespace compat

// Starts a RAW document; a null data type counts as RAW, and output to a file is refused. Returns
// the job id, or 0 on failure.
DWORD StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
  Resolved r = Resolve(hPrinter, true);
  if (!r) return compat::Fail(ERROR_INVALID_HANDLE);
  if (Level != 1) return compat::Fail(ERROR_INVALID_LEVEL);
  if (!pDocInfo) return compat::Fail(ERROR_INVALID_PARAMETER);
  if (r.handle->docJob != 0) return compat::Fail(ERROR_INVALID_PRINTER_STATE);
  const auto& info = *reinterpret_cast<const DOC_INFO_1W*>(pDocInfo);
  const std::u16string name = compat::Text(info.pDocName);
  if (name.size() > kMaxDocumentName) return compat::Fail(ERROR_INVALID_PARAMETER);
  if (info.pDatatype && !EqualNoCase(info.pDatatype, u"RAW")) return compat::Fail(ERROR_INVALID_DATATYPE);
  if (info.pOutputFile) return compat::Fail(ERROR_NOT_SUPPORTED);
  return compat::StartSpoolDocument(r, name, u"RAW", {});
}

BOOL StartPagePrinter(HANDLE hPrinter) {
  Resolved r = Resolve(hPrinter, true);
  if (!r) return compat::Fail(ERROR_INVALID_HANDLE);
  compat::SpoolerJob* job = compat::OpenDocument(r);
  if (!job) return FALSE;
  if (const DWORD e = r.printer->documentFaults.startPageError) return compat::Fail(e);
  // Pages are counted in totalPages when they start and in pagesEnded when they end, so the two
  // differ while a page is open or if one was left unfinished.
  ++job->totalPages;
  r.handle->pageOpen = true;
  return TRUE;
}

// Appends to the job's data and notes the length of each write, so a reader of the job can see how
// the data was split. An open page is not required, only an open document.
BOOL WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
  if (!pcWritten) return compat::Fail(ERROR_INVALID_PARAMETER);
  *pcWritten = 0;
  if (!pBuf && cbBuf) return compat::Fail(ERROR_INVALID_PARAMETER);
  Resolved r = Resolve(hPrinter, true);
  if (!r) return compat::Fail(ERROR_INVALID_HANDLE);
  compat::SpoolerJob* job = compat::OpenDocument(r);
  if (!job) return FALSE;
  compat::SpoolerDocumentFaults& faults = r.printer->documentFaults;
  DWORD take = cbBuf;
  // The count goes up on each write that reaches this line, including empty ones, and the old
  // value is compared. With writesBeforeFault = 2 the first two writes see 0 and 1 and go through;
  // the third sees 2 and meets the fault, as do those after it.
  if (faults.writesSeen++ >= faults.writesBeforeFault) {
    if (faults.writeError) return compat::Fail(faults.writeError);
    // A short write still succeeds: with a limit of 100, a write of 250 bytes stores 100 and
    // reports 100, and the caller must notice. An error takes precedence and leaves the job's data
    // as it was, with *pcWritten at 0.
    if (faults.shortWrite) take = std::min(take, *faults.shortWrite);
  }
  const auto* bytes = static_cast<const BYTE*>(pBuf);
  job->data.insert(job->data.end(), bytes, bytes + take);
  job->writeSizes.push_back(take);
  job->size = static_cast<DWORD>(job->data.size());
  *pcWritten = take;
  return TRUE;
}

BOOL EndPagePrinter(HANDLE hPrinter) {
  Resolved r = Resolve(hPrinter, true);
  if (!r) return compat::Fail(ERROR_INVALID_HANDLE);
  compat::SpoolerJob* job = compat::OpenDocument(r);
  if (!job) return FALSE;
  if (!r.handle->pageOpen) return compat::Fail(ERROR_INVALID_PARAMETER);
  // Tested before the page is closed, so after a refusal the page is still open and the call can
  // be repeated.
  if (const DWORD e = r.printer->documentFaults.endPageError) return compat::Fail(e);
  r.handle->pageOpen = false;
  ++job->pagesEnded;
  return TRUE;
}

// Marks the job as fully spooled and frees the handle for the next document. The job stays in the
// queue; nothing here prints or removes it.
BOOL EndDocPrinter(HANDLE hPrinter) {
  Resolved r = Resolve(hPrinter, true);
  if (!r) return compat::Fail(ERROR_INVALID_HANDLE);
  compat::SpoolerJob* job = compat::OpenDocument(r);
  if (!job) {
    // A deleted job still ends the handle's document.
    r.handle->docJob = 0;
    r.handle->pageOpen = false;
    return FALSE;
  }
  // On this error the document stays open on the handle, so the caller can try again or abort.
  if (const DWORD e = r.printer->documentFaults.endDocError) return compat::Fail(e);
  r.handle->pageOpen = false;
  job->status &= ~JOB_STATUS_SPOOLING;
  job->documentEnded = true;
  r.handle->docJob = 0;
  return TRUE;
}

// Drops the document together with its job. If the job has already been deleted, the call still
// succeeds, as all that is left to do is to free the handle.
BOOL AbortPrinter(HANDLE hPrinter) {
  Resolved r = Resolve(hPrinter, true);
  if (!r) return compat::Fail(ERROR_INVALID_HANDLE);
  if (r.handle->docJob == 0) return compat::Fail(ERROR_SPL_NO_STARTDOC);
  const ptrdiff_t i = compat::JobIndex(*r.printer, r.handle->docJob);
  if (i >= 0) r.printer->jobs.erase(r.printer->jobs.begin() + i);
  r.handle->docJob = 0;
  r.handle->pageOpen = false;
  return TRUE;
}

// --- Forms -----------------------------------------------------------------

BOOL EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
  if (!pcbNeeded || !pcReturned) return compat::Fail(ERROR_INVALID_PARAMETER);
  *pcReturned = 0;
  // Forms belong to the spooler as a whole, so a server handle and any printer's handle give the
  // same list.
  Resolved r = Resolve(hPrinter, false);
  if (!r) return compat::Fail(ERROR_INVALID_HANDLE);
  if (Level != 1) return compat::Fail(ERROR_INVALID_LEVEL);
  const auto& forms = r.shared().state.forms;
  const BOOL ok = compat::PackAll(forms.size(), sizeof(FORM_INFO_1W), pForm, cbBuf, pcbNeeded,
                                  [&](compat::Packer& pk, size_t i, BYTE* out) { compat::PackForm(pk, forms[i], out); });
  if (ok) *pcReturned = static_cast<DWORD>(forms.size());
  return ok;
}

BOOL GetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded) {
  if (!pcbNeeded) return compat::Fail(ERROR_INVALID_PARAMETER);
  Resolved r = Resolve(hPrinter, false);
  if (!r) return compat::Fail(ERROR_INVALID_HANDLE);
  if (Level != 1) return compat::Fail(ERROR_INVALID_LEVEL);
  const compat::SpoolerForm* f = r.shared().FindForm(compat::Text(pFormName));
  // The name is tested after the lookup, which is harmless because Text turns null into an empty
  // text; null and empty are then reported like an unknown name.
  if (!f || !pFormName || !*pFormName) return compat::Fail(ERROR_INVALID_FORM_NAME);
  return compat::PackAll(1, sizeof(FORM_INFO_1W), pForm, cbBuf, pcbNeeded,
                         [&](compat::Packer& pk, size_t, BYTE* out) { compat::PackForm(pk, *f, out); });
}

BOOL AddFormW(HANDLE hPrinter, DWORD Level, LPBYTE pForm) {
  Resolved r = Resolve(hPrinter, false);
  if (!r) return compat::Fail(ERROR_INVALID_HANDLE);
  if (Level != 1) return compat::Fail(ERROR_INVALID_LEVEL);
  if (const DWORD e = compat::FormWriteError(r, false)) return compat::Fail(e);
  if (!pForm) return compat::Fail(ERROR_INVALID_PARAMETER);
  const auto* in = reinterpret_cast<const FORM_INFO_1W*>(pForm);
  const std::u16string name = compat::Text(in->pName);
  if (name.empty()) return compat::Fail(ERROR_INVALID_PARAMETER);
  if (in->Size.cx < 1 || in->Size.cy < 1) return compat::Fail(ERROR_INVALID_FORM_SIZE);
  if (r.shared().FindForm(name)) return compat::Fail(ERROR_FILE_EXISTS);
  // The flags of the caller's record are not taken over: a form added here is a user form, and so
  // can be changed and deleted later.
  r.shared().state.forms.push_back(compat::SpoolerForm{name, FORM_USER, in->Size, in->ImageableArea});
  return TRUE;
}

// Changes size and imageable area only. The form is chosen by pFormName, and the name and flags in
// the record are not read, so a form cannot be renamed this way.
BOOL SetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm) {
  Resolved r = Resolve(hPrinter, false);
  if (!r) return compat::Fail(ERROR_INVALID_HANDLE);
  if (Level != 1) return compat::Fail(ERROR_INVALID_LEVEL);
  if (const DWORD e = compat::FormWriteError(r, true)) return compat::Fail(e);
  if (!pForm) return compat::Fail(ERROR_INVALID_PARAMETER);
  compat::SpoolerForm* f = r.shared().FindForm(compat::Text(pFormName));
  if (!f || !pFormName || !*pFormName) return compat::Fail(ERROR_INVALID_FORM_NAME);
  if (f->flags == FORM_BUILTIN) return compat::Fail(ERROR_INVALID_PARAMETER);
  const auto* in = reinterpret_cast<const FORM_INFO_1W*>(pForm);
  if (in->Size.cx < 1 || in->Size.cy < 1) return compat::Fail(ERROR_INVALID_FORM_SIZE);
  f->size = in->Size;
  f->imageableArea = in->ImageableArea;
  return TRUE;
}

BOOL DeleteFormW(HANDLE hPrinter, LPWSTR pFormName) {
  Resolved r = Resolve(hPrinter, false);
  if (!r) return compat::Fail(ERROR_INVALID_HANDLE);
  if (const DWORD e = compat::FormWriteError(r, false)) return compat::Fail(e);
  auto& forms = r.shared().state.forms;
  const std::u16string name = compat::Text(pFormName);
  for (auto it = forms.begin(); it != forms.end(); ++it) {
    // An empty name skips each entry and so ends in the same error as an unknown one.
    if (name.empty() || !EqualNoCase(it->name, name)) continue;
    if (it->flags == FORM_BUILTIN) return compat::Fail(ERROR_INVALID_PARAMETER);
    forms.erase(it);
    // Returning at once matters, because the erase has made the iterator invalid.
    return TRUE;
  }
  return compat::Fail(ERROR_INVALID_FORM_NAME);
}

// --- Ports -----------------------------------------------------------------

BOOL EnumPortsW(LPWSTR pName, DWORD Level, LPBYTE pPorts, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
  if (!pcbNeeded || !pcReturned) return compat::Fail(ERROR_INVALID_PARAMETER);
  *pcReturned = 0;
  std::u16string_view rest;
  const std::u16string name = compat::Text(pName);
  // Ports are listed for this computer as a whole, so only null, an empty name or the local server
  // is accepted.
  if (!compat::StripLocalServer(name, &rest) || !rest.empty()) return compat::Fail(ERROR_INVALID_NAME);
  if (Level != 1 && Level != 2) return compat::Fail(ERROR_INVALID_LEVEL);
  const auto& shared = compat::System::Current().spooler().shared();
  std::lock_guard<std::mutex> g(shared->mutex);
  const auto& ports = shared->state.ports;
  const size_t size = Level == 1 ? sizeof(PORT_INFO_1W) : sizeof(PORT_INFO_2W);
  const BOOL ok = compat::PackAll(ports.size(), size, pPorts, cbBuf, pcbNeeded,
                                  [&](compat::Packer& pk, size_t i, BYTE* out) {
                                    // Both levels come from one packing function, so the measuring
                                    // and the writing pass take the same branch for the same
                                    // level.
                                    const compat::SpoolerPort& p = ports[i];
                                    if (Level == 1) {
                                      PORT_INFO_1W r{pk.Str(p.name)};
                                      compat::Store(out, r);
                                      return;
                                    }
                                    PORT_INFO_2W r{};
                                    r.pPortName = pk.Str(p.name);
                                    r.pMonitorName = pk.Str(p.monitorName);
                                    r.pDescription = pk.Str(p.description);
                                    r.fPortType = p.portType;
                                    compat::Store(out, r);
                                  });
  if (ok) *pcReturned = static_cast<DWORD>(ports.size());
  return ok;
}

BOOL SetPortW(LPWSTR pName, LPWSTR pPortName, DWORD dwLevel, LPBYTE pPortInfo) {
  std::u16string_view rest;
  const std::u16string name = compat::Text(pName);
  if (!compat::StripLocalServer(name, &rest) || !rest.empty()) return compat::Fail(ERROR_INVALID_NAME);
  if (!pPortName || !pPortInfo) return compat::Fail(ERROR_INVALID_PARAMETER);
  if (dwLevel != 3) return compat::Fail(ERROR_INVALID_LEVEL);
  const auto& shared = compat::System::Current().spooler().shared();
  std::lock_guard<std::mutex> g(shared->mutex);
  for (auto& port : shared->state.ports) {
    if (!compat::EqualNoCase(port.name, pPortName)) continue;
    const auto& info = *reinterpret_cast<const PORT_INFO_3W*>(pPortInfo);
    // Reports are appended and not overwritten, so the port keeps its whole history of status
    // changes in order.
    port.statusLog.push_back({info.dwStatus, compat::Text(info.pszStatus), info.dwSeverity});
    return TRUE;
  }
  return compat::Fail(ERROR_UNKNOWN_PORT);
}

// Answers a named request from the port's table of prepared texts; the input buffer is ignored.
// The return value covers the handle and the pointers, while the outcome of the request itself
// goes to *pdwStatus, so callers must check both.
BOOL XcvDataW(HANDLE hXcv, LPCWSTR pszDataName, PBYTE, DWORD, PBYTE pOutputData, DWORD cbOutputData,
              PDWORD pcbOutputNeeded, PDWORD pdwStatus) {
  auto handle = compat::HandleAs<PrinterHandle>(hXcv);
  if (!handle || !handle->xcv) return compat::Fail(ERROR_INVALID_HANDLE);
  if (!pcbOutputNeeded || !pdwStatus) return compat::Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> g(handle->shared->mutex);
  // Found by name on each call. If the port has been removed the handle is refused, but unlike a
  // printer's handle it works again once a port of the same name is added.
  const compat::SpoolerPort* port = handle->shared->FindPort(handle->xcvPort);
  if (!port) return compat::Fail(ERROR_INVALID_HANDLE);
  *pcbOutputNeeded = 0;
  const auto it = port->xcvData.find(compat::Text(pszDataName));
  if (it == port->xcvData.end()) {
    *pdwStatus = ERROR_INVALID_PARAMETER;
    return TRUE;
  }
  // Bytes including the terminator: a text of 4 characters needs (4 + 1) * 2 = 10.
  const size_t bytes = (it->second.size() + 1) * sizeof(char16_t);
  *pcbOutputNeeded = static_cast<DWORD>(bytes);
  if (cbOutputData < bytes || !pOutputData) {
    *pdwStatus = ERROR_INSUFFICIENT_BUFFER;
    return TRUE;
  }
  std::memcpy(pOutputData, it->second.c_str(), bytes);
  *pdwStatus = ERROR_SUCCESS;
  return TRUE;
}
}
