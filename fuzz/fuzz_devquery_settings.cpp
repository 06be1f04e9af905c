// kp-fuzz-link: jobmon_core
// The SNMP settings of the monitor's key as a client reads them
// (CreateDevQueryClient, DeviceIdOid, JobTableColumnOid): values of any type
// and size, written through the "A" or the "W" functions of the stand-in
// registry, the pass phrases optionally as data-protection blobs.
//
// Input: records {setting byte, flags byte, type byte, length byte, bytes}.
// The setting's low 3 bits pick one of the five settings (5 to 7: the
// value of the first, second or third is removed). Flags: 0x1 written with RegSetValueExW,
// 0x2 the bytes are protected first (CryptProtectData, machine scope);
// bits 2-3 widen the length (length + 256 x those bits).
//
// Checks: every setting read is within its bounds (a user name of 1 to 32
// characters, pass phrases of at most 255, OIDs of 1 to 255, none holding
// a NUL) and the client's SNMPv3 record points at the client's own texts;
// a usable value is taken as written: a REG_SZ of 1 to the setting's
// maximum of printable ASCII characters written with the "A" function (up
// to its first NUL), a protected pass phrase of 1 to 255 bytes without
// NUL; a value of another type, an empty blob, a protected pass phrase too
// long or holding a NUL, or a text empty or too long gives what the
// settings read as while the key holds none (read at the start).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "compat/dpapi.h"
#include "compat/memory.h"
#include "compat/module.h"
#include "compat/registry.h"
#include "compat/testing/module.h"
#include "compat/testing/system.h"
#include "devquery/query/pmc_get_data.h"
#include "jobmon/query/devquery_client.h"
#include "jobmon/registry_keys.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// Bound, never called: the settings are read at the client's creation.
IPmcGetData* NoGetData(LONG*) { return nullptr; }
IPmcPtrList<IPmsPdu>* NoPduList(LONG*) { return nullptr; }

struct Setting {
  const char* name;
  const char16_t* wideName;
  bool passPhrase;
  size_t max;
};
const Setting kSettings[] = {
    {"SNMPv3UserName", u"SNMPv3UserName", false, 32},
    {"SNMPv3AuthPassPhrase", u"SNMPv3AuthPassPhrase", true, 255},
    {"SNMPv3PrivPassPhrase", u"SNMPv3PrivPassPhrase", true, 255},
    {"SNMPDeviceIdOid", u"SNMPDeviceIdOid", false, 255},
    {"SNMPJobTableOid", u"SNMPJobTableOid", false, 255},
};
constexpr size_t kSettingCount = sizeof kSettings / sizeof kSettings[0];

// What the reader must give for a setting: its text, or nullopt for the
// default; unknown (no entry in `known`) when the case is not one above.
struct Expect {
  bool known = false;
  std::optional<std::string> value;
};

bool PrintableAscii(const std::string& s) {
  for (char c : s)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}



// The five settings as the product reads them, in the order of kSettings;
// the client's SNMPv3 record points at its own texts.
std::vector<std::string> ReadSettings() {
  jobmon::DevQueryClient* client = jobmon::CreateDevQueryClient("127.0.0.1");
  Check(client != nullptr);
  Check(client->v3.security_name == client->securityName.c_str() &&
        client->v3.auth_pass_phrase == client->authPassPhrase.c_str() &&
        client->v3.priv_pass_phrase == client->privPassPhrase.c_str());
  std::vector<std::string> read = {client->securityName, client->authPassPhrase, client->privPassPhrase};
  jobmon::FreeDevQueryClient(client);
  read.push_back(jobmon::DeviceIdOid());
  read.push_back(jobmon::JobTableColumnOid());
  return read;
}

// What the settings read as while the key holds none of them.
std::vector<std::string>& Defaults() {
  static std::vector<std::string> defaults;
  return defaults;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static compat::System sys(std::filesystem::temp_directory_path() / "kp-fuzz-devquery-settings");
  static const bool ready = [] {
    compat::System::Install(&sys);
    compat::ModuleExports exports;
    exports[jobmon::kCreateGetDataExport] = compat::ExportOf(&NoGetData);
    exports[jobmon::kCreatePduListExport] = compat::ExportOf(&NoPduList);
    sys.modules().AddFakeModule(jobmon::kDevQueryLibraryName, exports);
    jobmon::SetDevQueryLogSink([](int, const char*) {});
    Defaults() = ReadSettings();
    return true;
  }();
  (void)ready;

  HKEY key = nullptr;
  Check(RegCreateKeyExW(HKEY_LOCAL_MACHINE, jobmon::kMonitorPrintersKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) == ERROR_SUCCESS);
  for (const Setting& s : kSettings) RegDeleteValueW(key, s.wideName);

  Expect expect[kSettingCount];
  for (Expect& e : expect) e.known = true;  // missing: the default
  const uint8_t* at = data;
  const uint8_t* end = data + size;
  while (end - at >= 4) {
    const uint8_t which = at[0], flags = at[1];
    const DWORD type = at[2];
    size_t length = at[3] + 256 * static_cast<size_t>((flags >> 2) & 3);
    at += 4;
    length = std::min<size_t>(length, static_cast<size_t>(end - at));
    std::string bytes(reinterpret_cast<const char*>(at), length);
    at += length;
    const size_t index = (which & 7) % 8;
    if (index >= kSettingCount) {
      const Setting& s = kSettings[index - kSettingCount];
      RegDeleteValueW(key, s.wideName);
      expect[index - kSettingCount] = Expect{true, std::nullopt};
      continue;
    }
    const Setting& s = kSettings[index];
    const std::string plain = bytes;
    std::vector<BYTE> stored(bytes.begin(), bytes.end());
    const bool protect = (flags & 0x2) && !bytes.empty();
    if (protect) {
      DATA_BLOB in{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(bytes.data())};
      DATA_BLOB out{0, nullptr};
      Check(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_LOCAL_MACHINE, &out));
      stored.assign(out.pbData, out.pbData + out.cbData);
      LocalFree(out.pbData);
    }
    const bool wide = flags & 0x1;
    const LSTATUS rc =
        wide ? RegSetValueExW(key, s.wideName, 0, type, stored.data(), static_cast<DWORD>(stored.size()))
             : RegSetValueExA(key, s.name, 0, type, stored.data(), static_cast<DWORD>(stored.size()));
    Expect& e = expect[index];
    if (rc != ERROR_SUCCESS) {
      e = Expect{};  // what is left of the earlier value is not followed
      continue;
    }
    e = Expect{};
    if (s.passPhrase) {
      // Unprotected bytes are not a blob, unless they happen to look like one.
      if (type != REG_BINARY) {
        e = Expect{true, std::nullopt};
      } else if (!protect) {
        if (plain.empty()) e = Expect{true, std::nullopt};
      } else if (plain.size() > s.max || plain.find('\0') != std::string::npos) {
        e = Expect{true, std::nullopt};
      } else if (!plain.empty()) {
        e = Expect{true, plain};
      }
    } else if (type != REG_SZ) {
      e = Expect{true, std::nullopt};
    } else if (!wide) {
      const std::string written(stored.begin(), stored.end());
      const std::string text = written.substr(0, written.find('\0'));
      if (PrintableAscii(text)) e = Expect{true, text.empty() || text.size() > s.max ? std::nullopt : std::optional(text)};
    }
  }
  RegCloseKey(key);

  const std::vector<std::string> read = ReadSettings();
  for (size_t i = 0; i < kSettingCount; ++i) {
    Check(read[i].size() <= kSettings[i].max && read[i].find('\0') == std::string::npos);
    if (expect[i].known) Check(read[i] == (expect[i].value ? *expect[i].value : Defaults()[i]));
  }
  Check(!read[0].empty() && !read[3].empty() && !read[4].empty());
  return 0;
}
