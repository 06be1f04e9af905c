/*
 * Finds an IPv4 or IPv6 address for the machine's own host name and returns it as text, through
 * socket functions bound at run time. A lookup constructs a Winsock, binds its family's entries
 * from module(), then calls Start, which starts the library and reads the host name. It walks the
 * address list once, stops at the first ordinary address and keeps a link-local one in reserve.
 * Results and failures leave through Finish, which sets the code, the text and the return value.
 * The Winsock object undoes the start-up and the load on whichever return is taken.
 */
#include "framework/platform/local_host_address.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "compat/module.h"
#include "compat/winsock.h"
#include "framework/platform/proc_address.h"

namespace Kppf {

namespace {

constexpr WORD kWinsock22 = 0x0202;
constexpr int kHostNameSize = 260;

using WSAStartupFn = int(WORD, LPWSADATA);
using WSACleanupFn = int();
using GetHostNameFn = int(char*, int);
using GetHostByNameFn = hostent*(const char*);
using InetNtoaFn = char*(in_addr);
using InetAddrFn = ULONG(const char*);
using GetAddrInfoFn = int(const char*, const char*, const addrinfo*, addrinfo**);
using GetNameInfoFn = int(const sockaddr*, int, char*, DWORD, char*, DWORD, int);
using FreeAddrInfoFn = void(addrinfo*);

// F is a plain function type, so the result is a typed pointer. Start checks the pointers before
// one is called, the family's own through `extra`.
template <class F>
F* Bind(HMODULE module, const char* name) {
  return ProcAs<F>(GetProcAddress(module, name));
}

// One use of the socket library: loaded and started on construction,
// cleaned up and freed on destruction.
class Winsock {
 public:
  Winsock() : module_(LoadLibraryW(u"Ws2_32")) {
    // Handles of 32 or less count as a failed load: the destructor then frees nothing and Start
    // answers kHostAddrNoLibrary.
    if (reinterpret_cast<uintptr_t>(module_) <= 32) module_ = nullptr;
  }
  // cleanup_ points into the loaded module, so it has to run before FreeLibrary.
  ~Winsock() {
    if (started_) cleanup_();
    if (module_) FreeLibrary(module_);
  }
  // A copy would clean up and free the same module a second time.
  Winsock(const Winsock&) = delete;
  Winsock& operator=(const Winsock&) = delete;

  // Binds the common entries; `extra` tells whether the family's own ones
  // are all present.
  WORD Start(bool extra, char (&hostName)[kHostNameSize]) {
    if (!module_) return kHostAddrNoLibrary;
    startup_ = Bind<WSAStartupFn>(module_, "WSAStartup");
    cleanup_ = Bind<WSACleanupFn>(module_, "WSACleanup");
    gethostname_ = Bind<GetHostNameFn>(module_, "gethostname");
    // Checked before start-up, so the library is not started unless WSACleanup is there to balance
    // it.
    if (!startup_ || !cleanup_ || !gethostname_ || !extra) return kHostAddrNoLibrary;
    WSADATA data{};
    if (startup_(kWinsock22, &data) != 0) return kHostAddrStartupFailed;
    // Set before the version check: a successful WSAStartup needs its WSACleanup even when the
    // version is then refused.
    started_ = true;
    if (data.wVersion != kWinsock22) return kHostAddrStartupFailed;
    if (gethostname_(hostName, kHostNameSize) != 0) return kHostAddrNoHostName;
    // gethostname may leave a cut name without a NUL.
    hostName[kHostNameSize - 1] = '\0';
    return 0;
  }
  HMODULE module() const { return module_; }

 private:
  HMODULE module_;
  bool started_ = false;
  WSAStartupFn* startup_ = nullptr;
  WSACleanupFn* cleanup_ = nullptr;
  GetHostNameFn* gethostname_ = nullptr;
};

// Turns a code into the 1 or 0 of the public functions. `error` and `text` may both be null. Text
// too long for the buffer is cut and still counts as success.
int Finish(WORD code, const std::string& result, char* text, size_t size, WORD* error) {
  if (error) *error = code;
  if (text && size) {
    if (code != 0) {
      text[0] = '\0';
    } else {
      std::snprintf(text, size, "%s", result.c_str());
    }
  }
  return code == 0 ? 1 : 0;
}

bool IsLinkLocal4(const BYTE* b) { return b[0] == 169 && b[1] == 254; }

// Compares all 16 bytes, so only these two addresses match; fe80::1234 stays usable as a fallback.
bool IsExcludedLinkLocal6(const BYTE* b) {
  static const BYTE kOne[16] = {0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  static const BYTE kFffd[16] = {0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFD};
  return std::memcmp(b, kOne, 16) == 0 || std::memcmp(b, kFffd, 16) == 0;
}

}  // namespace

int GetLocalIPv4Address(char* text, size_t size, WORD* error) {
  if (text && size) text[0] = '\0';
  Winsock ws;
  GetHostByNameFn* byName = nullptr;
  InetNtoaFn* ntoa = nullptr;
  InetAddrFn* addr = nullptr;
  // Without a module the pointers stay null and Start reports the missing library.
  if (ws.module()) {
    byName = Bind<GetHostByNameFn>(ws.module(), "gethostbyname");
    ntoa = Bind<InetNtoaFn>(ws.module(), "inet_ntoa");
    addr = Bind<InetAddrFn>(ws.module(), "inet_addr");  // required, although not called
  }
  char hostName[kHostNameSize] = {};
  if (const WORD code = ws.Start(byName && ntoa && addr, hostName)) return Finish(code, {}, text, size, error);

  const hostent* host = byName(hostName);
  if (!host) return Finish(kHostAddrNotResolved, {}, text, size, error);
  // The length check is what allows the copy of 4 bytes from each list entry below.
  if (host->h_addrtype != AF_INET || host->h_length != 4 || !host->h_addr_list)
    return Finish(kHostAddrNoAddress, {}, text, size, error);

  std::string fallback;
  bool haveFallback = false;
  std::string last;
  bool taken = false;
  for (char** p = host->h_addr_list; *p; ++p) {
    in_addr a{};
    std::memcpy(&a, *p, 4);
    const char* t = ntoa(a);
    // inet_ntoa returns a buffer that its next call overwrites, so the text is copied at once.
    const std::string dotted = t ? t : "";
    if (IsLinkLocal4(reinterpret_cast<const BYTE*>(*p)) && !haveFallback) {
      fallback = dotted;
      haveFallback = true;
      continue;
    }
    last = dotted;
    if (!last.empty() && last != "127.0.0.1") {
      taken = true;
      break;
    }
  }
  if (taken) return Finish(0, last, text, size, error);
  if (haveFallback) return Finish(0, fallback, text, size, error);
  // `last` is the last address seen that was not set aside: loopback gives the more specific code,
  // an empty text the general one.
  return Finish(last == "127.0.0.1" ? kHostAddrOnlyLoopback : kHostAddrNoAddress, {}, text, size, error);
}

int GetLocalIPv6Address(char* text, size_t size, WORD* error) {
  if (text && size) text[0] = '\0';
  Winsock ws;
  GetAddrInfoFn* getAddrInfo = nullptr;
  GetNameInfoFn* getNameInfo = nullptr;
  FreeAddrInfoFn* freeAddrInfo = nullptr;
  if (ws.module()) {
    getAddrInfo = Bind<GetAddrInfoFn>(ws.module(), "getaddrinfo");
    getNameInfo = Bind<GetNameInfoFn>(ws.module(), "getnameinfo");
    freeAddrInfo = Bind<FreeAddrInfoFn>(ws.module(), "freeaddrinfo");
  }
  char hostName[kHostNameSize] = {};
  if (const WORD code = ws.Start(getAddrInfo && getNameInfo && freeAddrInfo, hostName))
    return Finish(code, {}, text, size, error);

  addrinfo hints{};
  // Both families may come back, so the loop filters for AF_INET6 itself.
  hints.ai_family = AF_UNSPEC;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* results = nullptr;
  if (getAddrInfo(hostName, nullptr, &hints, &results) != 0 || !results)
    return Finish(kHostAddrLookupFailed, {}, text, size, error);

  std::string fallback;
  bool haveFallback = false;
  bool excluded = false;
  std::string last;
  bool taken = false;
  for (const addrinfo* ai = results; ai; ai = ai->ai_next) {
    if (ai->ai_family != AF_INET6 || !ai->ai_addr || ai->ai_addrlen < sizeof(sockaddr_in6)) continue;
    const auto* sa = reinterpret_cast<const sockaddr_in6*>(ai->ai_addr);
    const BYTE* b = reinterpret_cast<const BYTE*>(&sa->sin6_addr);
    char numeric[NI_MAXHOST] = {};
    if (b[0] == 0xFE && b[1] == 0x80) {
      // Once a fallback is held, further link-local addresses are skipped, so the first usable one
      // wins.
      if (haveFallback) continue;
      if (IsExcludedLinkLocal6(b)) {
        // Remembered only for the error code: a host with nothing but excluded addresses reports
        // kHostAddrOnlyLoopback.
        excluded = true;
      } else if (getNameInfo(ai->ai_addr, static_cast<int>(ai->ai_addrlen), numeric, NI_MAXHOST, nullptr, 0,
                             NI_NUMERICHOST) == 0) {
        fallback = numeric;
        haveFallback = true;
      }
      continue;
    }
    if (getNameInfo(ai->ai_addr, static_cast<int>(ai->ai_addrlen), numeric, NI_MAXHOST, nullptr, 0,
                    NI_NUMERICHOST) != 0)
      continue;
    last = numeric;
    if (last != "::1") {
      taken = true;
      break;
    }
  }
  // The loop kept copies of the texts, so the list can go before the choice is made.
  freeAddrInfo(results);

  std::string chosen;
  if (taken) {
    chosen = last;
  } else if (haveFallback) {
    chosen = fallback;
  } else {
    const bool onlyLoopback = last == "::1" || excluded;
    return Finish(onlyLoopback ? kHostAddrOnlyLoopback : kHostAddrNoAddress, {}, text, size, error);
  }

  // A second lookup turns the chosen text back into its 16 bytes. AI_NUMERICHOST keeps it to
  // parsing, without a name query.
  hints = addrinfo{};
  hints.ai_family = AF_INET6;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST;
  addrinfo* numericResult = nullptr;
  if (getAddrInfo(chosen.c_str(), nullptr, &hints, &numericResult) != 0 || !numericResult)
    return Finish(kHostAddrLookupFailed, {}, text, size, error);
  std::string digits;
  // If the address is missing or too short, `digits` stays empty and the length check below
  // reports kHostAddrNoAddress.
  if (numericResult->ai_addr && numericResult->ai_addrlen >= sizeof(sockaddr_in6)) {
    const auto* sa = reinterpret_cast<const sockaddr_in6*>(numericResult->ai_addr);
    const BYTE* b = reinterpret_cast<const BYTE*>(&sa->sin6_addr);
    for (int i = 0; i < 16; ++i) {
      char two[3];
      std::snprintf(two, sizeof(two), "%02x", b[i]);
      digits += two;
    }
  }
  freeAddrInfo(numericResult);
  // Hex text is not cut as IPv4 text is: 32 digits and the NUL need 33 bytes.
  if (digits.size() != 32 || size < digits.size() + 1) return Finish(kHostAddrNoAddress, {}, text, size, error);
  return Finish(0, digits, text, size, error);
}

}  // namespace Kppf
