// kp-fuzz-link: sheetui_core
// Any registry entries of the device-capability cache, as another program
// (or an older driver) may have left them below the sample printer's
// per-user key: for each entry ("DC_PAPERS" ... "DC_STAPLE") its "Data",
// "Result" and "UpdateTime" missing, sound, or of any type and bytes. Each
// capability is then asked as an application asks it, from the cache only
// (mode 0, no model): the count, then the list into a buffer of the
// caller's size (the count it was told; when the count was not served from
// the cache, the count the computation would have stored as "Result").
// Nothing may be written past the caller's buffer (AddressSanitizer and a
// guard behind it), and an answer comes only from an entry whose values
// have their sound types and sizes: "Result" a REG_DWORD of 4 bytes,
// "UpdateTime" a REG_BINARY of 16, and for a list "Data" a REG_BINARY of
// exactly the entries' bytes, which is what the buffer then holds.
//
// Input: per entry and value one kind byte (low 2 bits):
//   0  missing;
//   1  sound: "Data" next-byte entries of bytes from the input, "Result"
//      the next byte, "UpdateTime" the current time;
//   2  any: next byte the type (REG_NONE, REG_SZ, REG_BINARY, REG_DWORD,
//      REG_QWORD by its value modulo 5), next byte the length, then bytes;
//   3  "UpdateTime" the current time less the next byte in seconds; for
//      the others as 1.
// After the entries, one byte per capability: the count the computation
// would store when the count was not served.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "compat/registry.h"
#include "compat/spooler.h"
#include "compat/testing/registry.h"
#include "compat/testing/system.h"
#include "framework/model/per_printer_key.h"
#include "framework/testing/fake_device_model_mgr.h"
#include "fuzz/fuzz_support.h"
#include "ui/entry/dev_caps.h"
#include "ui/entry/dev_caps_cache.h"

namespace {

using kpfuzz::Check;

const std::filesystem::path kSample = [] {
  if (const char* dir = std::getenv("KP_SOURCE_DIR")) return std::filesystem::path(dir) / "data" / "sample";
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "sample";
}();

struct Capability {
  WORD index;
  const char16_t* entry;
};
constexpr Capability kCapabilities[] = {
    {DC_PAPERS, u"DC_PAPERS"},     {DC_PAPERSIZE, u"DC_PAPERSIZE"},   {DC_PAPERNAMES, u"DC_PAPERNAMES"},
    {DC_BINS, u"DC_BINS"},         {DC_BINNAMES, u"DC_BINNAMES"},     {DC_ENUMRESOLUTIONS, u"DC_ENUMRESOLUTIONS"},
    {DC_MINEXTENT, u"DC_MINEXTENT"}, {DC_MAXEXTENT, u"DC_MAXEXTENT"}, {DC_DUPLEX, u"DC_DUPLEX"},
    {DC_STAPLE, u"DC_STAPLE"},
};
constexpr const char16_t* kValues[] = {u"Data", u"Result", u"UpdateTime"};
constexpr DWORD kTypes[] = {REG_NONE, REG_SZ, REG_BINARY, REG_DWORD, REG_QWORD};

struct Setup {
  compat::System* system = nullptr;
  HANDLE printer = nullptr;
  std::u16string key;  // the printer's per-user key
};

// The sample printer, its per-user key made, on a virtual clock; once.
Setup& Fixture() {
  static Setup* setup = [] {
    compat::System& s = kpfuzz::RunSystem("devcaps-cache", {u"C:\\Windows\\System32\\spool\\drivers\\x64\\3"});
    kpfuzz::InstallSamplePrinter(s, kSample);
    s.clock().SetVirtual(133600000000000000ull);
    auto* f = new Setup;
    f->system = &s;
    std::u16string name = u"KP Sample";
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    Check(OpenPrinterW(name.data(), &f->printer, &defaults) == TRUE);
    Check(Kppf::GetPerPrinterKeyPath(f->printer, f->key));
    Check(Kppf::EnsurePerPrinterKey(f->printer, f->key));
    return f;
  }();
  return *setup;
}

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::vector<BYTE> Bytes(size_t count) {
    std::vector<BYTE> bytes(count);
    for (BYTE& b : bytes) b = Byte();
    return bytes;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

std::vector<BYTE> TimeBytes(uint64_t lessSeconds) {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  ticks -= lessSeconds * 10000000ull;
  FILETIME then{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME time{};
  FileTimeToSystemTime(&then, &time);
  std::vector<BYTE> bytes(sizeof time);
  std::memcpy(bytes.data(), &time, sizeof time);
  return bytes;
}

// Whether the stored value has exactly this type and size.
bool Stored(compat::Registry& registry, const std::u16string& path, const char16_t* name, DWORD type, size_t size,
            std::vector<BYTE>* bytes = nullptr) {
  const std::optional<compat::TreeValue> value = registry.GetValue(HKEY_CURRENT_USER, path, name);
  if (!value || value->type != type || value->data.size() != size) return false;
  if (bytes) *bytes = value->data;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup& f = Fixture();
  compat::Registry& registry = f.system->registry();
  Input input(data, size);
  const std::u16string root = f.key + u"\\Capabilities";
  registry.DeleteKey(HKEY_CURRENT_USER, root);

  Kppf::testing::StubDeviceModelMgr model;
  sheetui::CDevCaps_Handler handler(&model, false, f.printer);

  for (const Capability& c : kCapabilities) {
    sheetui::CDevCaps* caps = handler.findCapability(c.index);
    Check(caps != nullptr);
    const uint64_t element = caps->getDataSize(c.index, 1);
    const std::u16string path = root + u"\\" + c.entry;
    for (const char16_t* value : kValues) {
      const uint8_t kind = input.Byte() & 3;
      if (kind == 0) continue;
      DWORD type = REG_BINARY;
      std::vector<BYTE> bytes;
      const bool time = value == kValues[2];
      if (kind == 2) {
        type = kTypes[input.Byte() % 5];
        bytes = input.Bytes(input.Byte());
      } else if (time) {
        bytes = TimeBytes(kind == 3 ? input.Byte() : 0);
      } else if (value == kValues[1]) {
        type = REG_DWORD;
        bytes = {input.Byte(), 0, 0, 0};
      } else {
        bytes = input.Bytes(static_cast<size_t>(input.Byte()) * element);
      }
      Check(registry.SetValue(HKEY_CURRENT_USER, path, value, type, bytes));
    }
  }

  for (const Capability& c : kCapabilities) {
    sheetui::CDevCaps* caps = handler.findCapability(c.index);
    const std::u16string path = root + u"\\" + c.entry;
    const uint8_t computed = input.Byte();

    // The count.
    DWORD count = 0xABCDEF;
    std::vector<BYTE> result;
    if (handler.getCapability(sheetui::kCapabilityFromCache, c.index, nullptr, 0, &count)) {
      Check(Stored(registry, path, u"Result", REG_DWORD, 4, &result));
      DWORD stored = 0;
      std::memcpy(&stored, result.data(), 4);
      Check(count == stored);
      Check(Stored(registry, path, u"UpdateTime", REG_BINARY, 16));
    } else {
      Check(count == 0xABCDEF);
      // What the computation on the model would have stored (the time
      // stays as it was after a count).
      count = computed;
      Check(registry.SetDword(HKEY_CURRENT_USER, path, u"Result", count));
    }

    // The list into the caller's buffer, with a guard behind it.
    const uint64_t bytes = caps->getDataSize(c.index, count);
    constexpr size_t kGuard = 32;
    std::vector<BYTE> buffer(static_cast<size_t>(bytes) + kGuard, 0xA5);
    DWORD listed = 0xABCDEF;
    const bool served = handler.getCapability(sheetui::kCapabilityFromCache, c.index, buffer.data(), 0, &listed);
    for (size_t i = static_cast<size_t>(bytes); i < buffer.size(); ++i) Check(buffer[i] == 0xA5);
    if (served) {
      Check(listed == count);
      std::vector<BYTE> stored;
      Check(Stored(registry, path, u"Data", REG_BINARY, static_cast<size_t>(bytes), &stored));
      Check(std::equal(stored.begin(), stored.end(), buffer.begin()));
      Check(Stored(registry, path, u"Result", REG_DWORD, 4));
      Check(Stored(registry, path, u"UpdateTime", REG_BINARY, 16));
    } else {
      Check(listed == 0xABCDEF);
    }
  }
  return 0;
}
