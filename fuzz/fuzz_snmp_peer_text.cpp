// kp-fuzz-link: devquery_core
// Peer specifiers of the engine transports: any text is read or refused
// without a crash; what is read has a known type, a port and a bounded
// host, and its canonical form reads back to the same peer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "devquery/engine/snmp_transport_peer.h"

namespace {

std::string Canonical(const NPmcEngine::ParsedPeer& parts) {
  const std::string port = std::to_string(parts.port);
  if (parts.type == 2) return "ipx:" + parts.host + "/" + port;
  if (parts.type == 4) return parts.host.empty() ? "udp6:" + port : "udp6:[" + parts.host + "]:" + port;
  return "udp:" + parts.host + ":" + port;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const char* defaults[] = {nullptr, "udp6", "ipx"};
  for (const char* domain : defaults) {
    NPmcEngine::ParsedPeer parts;
    std::string why;
    const NPmcEngine::PeerParse result = NPmcEngine::ParsePeerText(text.c_str(), domain, 0, &parts, &why);
    if (result != NPmcEngine::PeerParse::kOk) {
      if (why.empty()) std::abort();
      continue;
    }
    if (parts.type != 1 && parts.type != 2 && parts.type != 4) std::abort();
    if (parts.port == 0 || parts.host.size() > 253) std::abort();
    if (parts.host.find('\0') != std::string::npos) std::abort();
    NPmcEngine::ParsedPeer again;
    if (NPmcEngine::ParsePeerText(Canonical(parts).c_str(), nullptr, 0, &again, nullptr) !=
        NPmcEngine::PeerParse::kOk)
      std::abort();
    if (again.type != parts.type || again.host != parts.host || again.port != parts.port) std::abort();
  }
  return 0;
}
