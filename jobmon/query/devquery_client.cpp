/*
 * Sends SNMP GETs and walks to a port's device through a library loaded at run time.
 * CreateDevQueryClient reads the v3 settings, loads the library and binds its two factories;
 * DevQueryGetValue and DevQueryWalk then have PrepareQuery make a new query object for each try. A
 * failed try calls the same function once more with `retry` set, which switches the SNMP version
 * that all clients share. Walk results collect on the client's chain until DevQueryNextWalkEntry
 * or DevQueryClearWalk takes them off. The version and the log sink are atomic, but a client and
 * its chain have no lock here, so callers must serialise their use of one client.
 */
#include "jobmon/query/devquery_client.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "compat/dpapi.h"
#include "compat/fileapi.h"
#include "compat/memory.h"
#include "compat/module.h"
#include "compat/registry.h"
#include "compat/winsock.h"
#include "jobmon/port_address.h"
#include "jobmon/port_endpoint.h"
#include "jobmon/proc_address.h"
#include "jobmon/registry_keys.h"
#include "jobmon/text_helpers.h"

namespace jobmon {

namespace {

// Appended to the system directory, for example
// C:\Windows\System32\spool\drivers\x64\3\devquery.DLL.
constexpr char kSubPath[] = "\\spool\\drivers\\x64\\3\\";
// Handed to set_target for each query; the second try with the other SNMP version is separate and
// is steered by the `retry` arguments.
constexpr LONG kRetries = 1;
constexpr size_t kSecurityNameMax = 32;
constexpr size_t kPassPhraseMax = 255;

// Pass phrases of the devices' factory v3 user, used while the monitor's
// key holds none.
constexpr char kDefaultAuthPassPhrase[] = "Kq0aOr1ExbBu3BrgC1jH";
constexpr char kDefaultPrivPassPhrase[] = "Hb4oLyUe9ErWh4DiLu3F";
// Objects below the documentation enterprise number until a device's own
// are configured.
constexpr char kDefaultDeviceIdOid[] = "1.3.6.1.4.1.32473.1.1.1.0";
// Ends at the column arc with no row after it, while the device-ID default ends in the instance
// arc 0, because a GET sends its OID exactly as given.
constexpr char kDefaultJobTableOid[] = "1.3.6.1.4.1.32473.1.2.1.3";

// Changed by PrepareQuery, on the first query and on each retry, and by SetDevQuerySnmpVersion.
std::atomic<LONG> g_version{kSnmpVersionUndecided};
std::atomic<DevQueryLogSink> g_logSink{nullptr};

void Log(int level, const char* line) {
  // The sink is loaded once into a local, so a sink removed by another thread cannot turn null
  // between the test and the call.
  if (DevQueryLogSink sink = g_logSink.load()) {
    sink(level, line);
  } else {
    std::fprintf(stderr, "jobmon[%s]: %s\n", level == kDevQueryLogWarn ? "Warn" : "Info", line);
  }
}

// Copies `text` into `out` (of `size` bytes) when it fits.
bool CopyText(char* out, size_t size, const char* text) {
  const size_t n = std::strlen(text);
  // Equality is refused too, since the NUL needs a byte: a 2,048-byte field takes at most 2,047
  // characters. `out` is left untouched then.
  if (n >= size) return false;
  std::memcpy(out, text, n + 1);
  return true;
}

// Copies at most size - 1 characters of `text` and a NUL into a cleared `out`.
void CopyCut(char* out, size_t size, const char* text) {
  // Clearing the whole buffer supplies the NUL after a cut text and leaves an empty string for a
  // null one. `size` must be at least 1, or size - 1 would wrap round.
  std::memset(out, 0, size);
  if (text) std::memcpy(out, text, strnlen(text, size - 1));
}

struct RegKey {
  HKEY key = nullptr;
  RegKey() {
    // A key that cannot be opened is no error: Read then returns false and the callers use their
    // defaults.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kMonitorPrintersKey, 0, KEY_READ, &key) != ERROR_SUCCESS) key = nullptr;
  }
  ~RegKey() {
    if (key) RegCloseKey(key);
  }
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;

  // The value `name` of `type`; false when missing, of another type or larger than `max` bytes.
  bool Read(const char* name, DWORD wantType, std::string& out, DWORD max) const {
    if (!key) return false;
    DWORD type = 0, size = 0;
    // The first call fetches only type and size, so that the buffer can be made to fit. A value
    // that grows before the second call makes that call fail, and it counts as missing.
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != wantType ||
        size > max)
      return false;
    std::string data(size, '\0');
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
      return false;
    data.resize(size);
    // Registry text may be stored with or without its NUL, or with several; cutting at the first
    // one gives the same string each time. "1.3" stored in 4 bytes becomes 3 characters.
    if (type == REG_SZ) data.resize(std::strlen(data.c_str()));
    out = std::move(data);
    return true;
  }
};

// A REG_SZ setting, or `fallback` when missing, empty or longer than `max`.
std::string TextSetting(const char* name, const char* fallback, size_t max) {
  RegKey key;
  std::string value;
  // The 4096 limits the stored bytes, `max` the characters left after the NUL is cut off.
  if (key.Read(name, REG_SZ, value, 4096) && !value.empty() && value.size() <= max) return value;
  return fallback;
}

// A pass phrase kept as a machine-scope data-protection blob; `fallback`
// when missing or unreadable.
std::string PassPhraseSetting(const char* name, const char* fallback) {
  RegKey key;
  std::string blob;
  if (!key.Read(name, REG_BINARY, blob, 4096) || blob.empty()) return fallback;
  DATA_BLOB in{static_cast<DWORD>(blob.size()), reinterpret_cast<BYTE*>(blob.data())};
  DATA_BLOB out{0, nullptr};
  // UI is forbidden because the call must fail, rather than prompt, where no user can answer.
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    Log(kDevQueryLogWarn, (std::string("SNMPv3 setting ") + name + " cannot be read; the default is used").c_str());
    return fallback;
  }
  std::string phrase(reinterpret_cast<const char*>(out.pbData), out.cbData);
  // The decrypted bytes are cleared before the block goes back to the heap.
  std::memset(out.pbData, 0, out.cbData);
  LocalFree(out.pbData);
  // The phrase is passed on as a C string, so an embedded NUL would silently shorten it; such a
  // phrase gives the default instead.
  if (phrase.size() > kPassPhraseMax || phrase.find('\0') != std::string::npos) return fallback;
  return phrase;
}

// Owns a query object.
struct QueryDeleter {
  // The object was made inside the library, so it is given back through its own release() and not
  // through delete.
  void operator()(IPmcGetData* q) const { q->release(); }
};
using Query = std::unique_ptr<IPmcGetData, QueryDeleter>;

struct ListDeleter {
  void operator()(IPmcPtrList<IPmsPdu>* l) const { l->release(); }
};

// Picks the version of this try (see the header) and makes a query object
// with its target and the one OID. Null when the factory or devquery
// refuses (no retry then).
Query PrepareQuery(DevQueryClient* client, const char* oid, int retry) {
  // The steps below decide the version. From undecided, the first try stores 0 (v1); if it fails,
  // the retry reads 0 and stores 2 (v3). If that fails as well, 2 stays, so the next query starts
  // with v3 and its retry goes back to v1.
  Query q(client->createGetData(nullptr));
  if (!q) return q;
  LONG version = g_version.load();
  if (!retry) {
    if (version != kSnmpVersionV3) {
      q->set_community(client->community);
      // The exchange stores v1 only if the value is still undecided, so a version that another
      // thread has set meanwhile is not overwritten. This try uses v1 either way.
      if (version == kSnmpVersionUndecided) g_version.compare_exchange_strong(version, kSnmpVersionV1);
      version = kSnmpVersionV1;
    }
  } else if (version == kSnmpVersionV1) {
    g_version.store(kSnmpVersionV3);
    version = kSnmpVersionV3;
  } else {
    q->set_community(client->community);
    g_version.store(kSnmpVersionV1);
    version = kSnmpVersionV1;
    Log(kDevQueryLogWarn, "SNMPv3 query failed; falling back to SNMPv1 for later queries");
  }
  // A copy of the structure only: its text pointers still lead into the client's strings, so the
  // client must outlive the call.
  SnmpV3Params v3 = client->v3;
  // Asked on each query because the client does not store the family. The host is normally numeric
  // since creation; a name that could not be resolved then gets another chance here.
  const int family = ProbeAddressFamily(client->host);
  if (q->set_target(client->host, family == AF_INET6 ? PMC_ADDR_IPV6 : PMC_ADDR_IPV4, client->service.port, version,
                    &v3, client->service.timeoutMs, kRetries, 0) != PMC_OK ||
      q->add_oid(oid, 0) != PMC_OK) {
    q.reset();
  }
  return q;
}

void FreeChain(DevQueryClient* client) {
  for (DevQueryWalkEntry* e = client->walk; e;) {
    // The link is read before the entry that holds it is deleted.
    DevQueryWalkEntry* next = e->next;
    delete e;
    e = next;
  }
  client->walk = nullptr;
}

using GetAddrInfoFn = int(const char*, const char*, const addrinfo*, addrinfo**);
using FreeAddrInfoFn = void(addrinfo*);
using GetNameInfoFn = int(const sockaddr*, int, char*, DWORD, char*, DWORD, int);

}  // namespace

int ProbeAddressFamily(char* host) {
  WSADATA data;
  // Each WSAStartup that succeeds is paired with the WSACleanup at the end; WinSock counts the
  // calls.
  if (!host || WSAStartup(MAKEWORD(2, 2), &data) != 0) return AF_INET;
  int family = AF_INET;
  HMODULE ws2 = LoadLibraryA("ws2_32.dll");
  auto* resolve = ws2 ? ProcAddress<GetAddrInfoFn>(ws2, "getaddrinfo") : nullptr;
  auto* release = ws2 ? ProcAddress<FreeAddrInfoFn>(ws2, "freeaddrinfo") : nullptr;
  auto* name = ws2 ? ProcAddress<GetNameInfoFn>(ws2, "getnameinfo") : nullptr;
  // All three are needed: without freeaddrinfo the result could not be given back, and without
  // getnameinfo the text could not be made numeric.
  if (resolve && release && name) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* result = nullptr;
    if (resolve(host, nullptr, &hints, &result) == 0 && result) {
      // Only the first address counts, and family and text both come from it, so that they agree
      // when set_target gets them.
      family = result->ai_family;
      char numeric[kDevQueryTextSize] = {};
      if (name(result->ai_addr, static_cast<int>(result->ai_addrlen), numeric, sizeof numeric, nullptr, 0,
               NI_NUMERICHOST) == 0)
        CopyText(host, kDevQueryHostSize, numeric);
      release(result);
    }
  }
  if (ws2) FreeLibrary(ws2);
  WSACleanup();
  return family;
}

DevQueryClient* CreateDevQueryClient(const char* host, const char* community, const char* file,
                                     const SnmpService& service) {
  if (!file || !host) return nullptr;
  std::unique_ptr<DevQueryClient> client(new (std::nothrow) DevQueryClient);
  if (!client) return nullptr;
  client->service = service;
  client->securityName = TextSetting("SNMPv3UserName", kDefaultSnmpV3UserName, kSecurityNameMax);
  client->authPassPhrase = PassPhraseSetting("SNMPv3AuthPassPhrase", kDefaultAuthPassPhrase);
  client->privPassPhrase = PassPhraseSetting("SNMPv3PrivPassPhrase", kDefaultPrivPassPhrase);
  // These pointers stay good only while the three strings are neither changed nor moved. They are
  // therefore taken after the last assignment, and the client lives on the heap and is handed on
  // by pointer; a copied client would still point into the old one.
  client->v3 = SnmpV3Params{client->securityName.c_str(),
                            PMS_SEC_AUTH_PRIV,
                            PMS_AUTH_HMAC_MD5,
                            PMS_PRIV_DES,
                            client->authPassPhrase.c_str(),
                            client->privPassPhrase.c_str(),
                            ""};

  char path[512] = {};
  const UINT n = GetSystemDirectoryA(path, sizeof path);
  // A result of at least the buffer size is the length needed, not a path that was written.
  if (n == 0 || n >= sizeof path) return nullptr;
  std::string full = std::string(path) + kSubPath + file;
  client->library = LoadLibraryA(full.c_str());
  if (client->library) {
    client->createPduList = ProcAddress<CreatePduListFn>(client->library, kCreatePduListExport);
    client->createGetData = ProcAddress<CreateGetDataFn>(client->library, kCreateGetDataExport);
  }
  if (client->createGetData && client->createPduList && CopyText(client->host, sizeof client->host, host) &&
      CopyText(client->community, sizeof client->community, community ? community : "public")) {
    // Resolves the name once at creation, so that later queries normally start from a numeric
    // address. The family is not needed here.
    ProbeAddressFamily(client->host);
    return client.release();
  }
  // Deleting the client does not unload the library, so a library that lacks a factory, or whose
  // host or community text is too long, is freed by hand.
  if (client->library) FreeLibrary(client->library);
  return nullptr;
}

DevQueryClient* CreateDevQueryClient(const char* host, const SnmpService& service) {
  return CreateDevQueryClient(host, nullptr, kDevQueryLibraryName, service);
}

void FreeDevQueryClient(DevQueryClient* client) {
  if (!client) return;
  // Also drops walk entries that nobody has taken yet, so results must be read before the client
  // is freed or renewed.
  FreeChain(client);
  if (client->library) FreeLibrary(client->library);
  delete client;
}

bool RenewDevQueryClient(PortEndpoint& endpoint, bool always) {
  HeapText current = ReadPortAddress(endpoint.name);
  // An unreadable address counts as unchanged, and a first address, with no host text yet, as
  // changed. "PRN1" and "prn1" are the same host.
  const bool changed = current && (!endpoint.hostName || !SameAsciiNoCase(current.get(), endpoint.hostName.get()));
  if (!changed && !always) return false;
  if (changed) endpoint.hostName = std::move(current);
  // The new client is made before the old one goes, so that the library
  // stays loaded: a poll round renews the client every few seconds, and
  // unloading it each time would start the library afresh and lose what its
  // start-up allocated.
  DevQueryClient* fresh = CreateDevQueryClient(endpoint.hostName.get(), endpoint.services.snmp);
  FreeDevQueryClient(endpoint.devQuery);
  // May be null when the new client could not be made; the old one is gone all the same, so the
  // caller must test the pointer even after true.
  endpoint.devQuery = fresh;
  return true;
}

int DevQueryGetValue(DevQueryClient* client, char* text, LONG* integer, const char* oid, int retry,
                     size_t textSize) {
  static_assert(kDevQueryDeviceIdSize <= kPmcTextBufferSize, "get_string fills the whole device ID");
  // The two null tests are equal when both outputs or neither are given; both cases are refused.
  if (!client || !oid || (text == nullptr) == (integer == nullptr)) return 0;
  if (text && (textSize == 0 || textSize > kDevQueryDeviceIdSize)) return 0;
  Query q = PrepareQuery(client, oid, retry);
  if (!q) return 0;
  LONG rc;
  if (text) {
    std::memset(text, 0, textSize);
    // devquery writes up to kPmcTextBufferSize bytes, whatever the caller's size.
    char buffer[kPmcTextBufferSize] = {};
    rc = q->get_string(buffer);
    // The value goes through the full-size local buffer first, so the caller's smaller one
    // receives only what fits: with textSize 256, a 600-character value arrives as 255 characters
    // and a NUL.
    if (rc == PMC_OK) CopyCut(text, textSize, buffer);
  } else {
    rc = q->get_integer(integer);
  }
  if (rc == PMC_OK) return 1;
  // Releases the failed query before the recursive call makes its own. That call has `retry` 1, so
  // there are at most two tries.
  q.reset();
  return retry ? 0 : DevQueryGetValue(client, text, integer, oid, 1, textSize);
}

int DevQueryWalk(DevQueryClient* client, const char* root, int retry) {
  if (!client || !root) return 0;
  Query q = PrepareQuery(client, root, retry);
  if (!q) return 0;
  std::unique_ptr<IPmcPtrList<IPmsPdu>, ListDeleter> list(client->createPduList(nullptr));
  if (!list) return 0;
  // The responses gather in the local list first. A failed try therefore adds nothing to the
  // client's chain, and the retry cannot leave duplicates.
  if (q->walk(list.get(), root) != PMC_OK) {
    list.reset();
    q.reset();
    return retry ? 0 : DevQueryWalk(client, root, 1);
  }
  // `tail` is the address of the last null link, so an empty chain and one with entries from
  // earlier walks are extended in the same way.
  DevQueryWalkEntry** tail = &client->walk;
  while (*tail) tail = &(*tail)->next;
  IPmcPosition* pos = list->get_head_position(nullptr);
  if (!pos) return 0;
  int result = 1;
  for (IPmsPdu* pdu; (pdu = list->get_at(pos)) != nullptr; list->get_next(pos)) {
    IPmsOid* oid = nullptr;
    IPmsValue* value = nullptr;
    pdu->pop_var_bind(&oid, &value);
    // A response without a binding makes no entry; `continue` still runs get_next, so the loop
    // moves on.
    if (!oid) {
      if (value) value->release();
      continue;
    }
    // The braces zero the entry, so a binding without a value has empty text, both numbers 0 and a
    // null link.
    auto* entry = new (std::nothrow) DevQueryWalkEntry{};
    if (!entry) {
      oid->release();
      if (value) value->release();
      result = 0;
      break;
    }
    if (IPmcString* s = oid->get_text(nullptr)) {
      CopyCut(entry->oid, sizeof entry->oid, s->c_str());
      s->release();
    }
    if (value) {
      LONG error = 0;
      // All readings are stored because the kind wanted is known only when DevQueryNextWalkEntry
      // is called.
      entry->signedValue = value->get_integer(&error);
      entry->unsignedValue = value->get_unsigned(&error);
      if (IPmcString* s = value->get_text(nullptr)) {
        CopyCut(entry->text, sizeof entry->text, s->c_str());
        s->release();
      }
      value->release();
    }
    // The entry holds copies of the texts, so the library's objects can go now and the chain
    // outlives the list.
    oid->release();
    *tail = entry;
    tail = &entry->next;
  }
  // Reached after running out of memory too. The position is released while its list still exists;
  // the list itself goes on return.
  list->release_position(pos);
  return result;
}

int DevQueryNextWalkEntry(DevQueryClient* client, char* text, LONG* signedValue, DWORD* unsignedValue, char* oid) {
  if (!client || !oid) return 0;
  // Adds up the outputs given. The check comes before the entry is unlinked, so a refused call
  // loses no result.
  if ((text != nullptr) + (signedValue != nullptr) + (unsignedValue != nullptr) != 1) return 0;
  DevQueryWalkEntry* entry = client->walk;
  if (!entry) return 0;
  client->walk = entry->next;
  if (text) CopyCut(text, kDevQueryTextSize, entry->text);
  if (signedValue) *signedValue = entry->signedValue;
  if (unsignedValue) *unsignedValue = entry->unsignedValue;
  CopyCut(oid, kDevQueryTextSize, entry->oid);
  delete entry;
  return 1;
}

int DevQueryClearWalk(DevQueryClient* client) {
  if (!client) return 0;
  FreeChain(client);
  return 1;
}

// Read on each call, so a changed OID takes effect without a new client, unlike the v3 settings.
// An OID above 255 characters gives the default.
std::string DeviceIdOid() { return TextSetting("SNMPDeviceIdOid", kDefaultDeviceIdOid, kDevQueryTextSize - 1); }
std::string JobTableColumnOid() { return TextSetting("SNMPJobTableOid", kDefaultJobTableOid, kDevQueryTextSize - 1); }

LONG DevQuerySnmpVersion() { return g_version.load(); }
void SetDevQuerySnmpVersion(LONG version) { g_version.store(version); }

void SetDevQueryLogSink(DevQueryLogSink sink) { g_logSink.store(sink); }

}  // namespace jobmon
