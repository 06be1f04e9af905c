// The host side of the WinSock stand-in: POSIX sockets and name services
// behind an interface that names neither the host's nor the platform's
// socket types, so that compat/winsock.cpp (platform layouts) and
// compat/winsock_posix.cpp (host headers) each see only their own names.
//
// Socket addresses cross this interface in the platform's layout (family
// 2 / 23 / 6 at offset 0; sockaddr_in 16 bytes, sockaddr_in6 28 bytes) as
// byte blocks. A failing call answers -1 (or false) and writes the WSA
// error code to `err`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace compat::wsposix {

// errno value to WSA code.
int WsaFromErrno(int error);

// The platform's family number to the host's, -1 when the host lacks it
// (IPX) or it is unknown.
int HostFamily(int wsFamily);

// true when fd is an open socket of this process.
bool IsSocket(int fd);

int Socket(int wsFamily, int type, int protocol, int& err);
int Close(int fd, int& err);
int Bind(int fd, const void* wsAddr, int wsLen, int& err);
int Connect(int fd, const void* wsAddr, int wsLen, int& err);
int Listen(int fd, int backlog, int& err);
int Accept(int fd, void* wsAddr, int* wsLen, int& err);
int Shutdown(int fd, int how, int& err);
// The local (peer = false) or peer address.
int SockName(int fd, bool peer, void* wsAddr, int* wsLen, int& err);
// `wsAddr` null: send on a connected socket. Never raises SIGPIPE.
long Send(int fd, const void* buf, size_t len, int wsFlags, const void* wsAddr, int wsLen, int& err);
// `wsAddr` null: the sender is not wanted. A datagram longer than `len` is
// cut to `len` bytes and fails with WSAEMSGSIZE (the sender is still
// written).
long Recv(int fd, void* buf, size_t len, int wsFlags, void* wsAddr, int* wsLen, int& err);
int SetOption(int fd, int wsLevel, int wsName, const void* value, int len, int& err);
int GetOption(int fd, int wsLevel, int wsName, void* value, int* len, int& err);
int SetNonBlocking(int fd, bool on, int& err);
// Bytes waiting to be read (for a datagram socket, the next datagram).
int BytesWaiting(int fd, unsigned long& count, int& err);

struct PollEntry {
  int fd = -1;
  bool wantRead = false, wantWrite = false, wantExcept = false;
  bool read = false, write = false, except = false;  // out
};
// Waits until an entry is ready or `timeoutMicros` (-1: no limit) passed;
// fills the out flags. Answers the number of ready flags, 0 on time-out.
int Poll(std::vector<PollEntry>& entries, long long timeoutMicros, int& err);

int HostName(char* buffer, size_t size, int& err);

// A host entry: family and length of the addresses, raw address bytes in
// network order.
struct HostEntry {
  std::string name;
  std::vector<std::string> aliases;
  int wsFamily = 0;
  int length = 0;
  std::vector<std::string> addresses;
};
// IPv4 addresses of a name or dotted text; thread-safe.
bool HostByName(const char* name, HostEntry& out, int& err);
// Reverse lookup of a raw address; thread-safe.
bool HostByAddr(const void* addr, int len, int wsFamily, HostEntry& out, int& err);

struct ServiceEntry {
  std::string name;
  std::vector<std::string> aliases;
  std::string protocol;
  uint16_t portNetworkOrder = 0;
};
bool ServiceByName(const char* name, const char* protocol, ServiceEntry& out, int& err);

// One getaddrinfo result (or the hints), with the platform's flag, family
// and address numbers.
struct AddressInfo {
  int flags = 0;
  int wsFamily = 0;
  int socketType = 0;
  int protocol = 0;
  bool hasCanonicalName = false;
  std::string canonicalName;
  std::vector<unsigned char> wsAddr;
};
// Answers 0 or the platform's EAI code.
int GetAddressInfo(const char* node, const char* service, const AddressInfo* hints, std::vector<AddressInfo>& out);
// Answers 0 or the platform's EAI code.
int GetNameInfo(const void* wsAddr, int wsLen, char* host, size_t hostLen, char* service, size_t serviceLen,
                int wsFlags);

// inet_addr of the host's C library (the same text forms as the platform).
uint32_t InetAddr(const char* text);

}  // namespace compat::wsposix
