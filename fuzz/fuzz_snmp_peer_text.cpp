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

std::string Canonical(const NPmcEngine::PeerSpec& spec) {
  const std::string port = std::to_string(spec.port);
  if (spec.type == 2) return "ipx:" + spec.host + "/" + port;
  if (spec.type == 4) return spec.host.empty() ? "udp6:" + port : "udp6:[" + spec.host + "]:" + port;
  return "udp:" + spec.host + ":" + port;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const char* defaults[] = {nullptr, "udp6", "ipx"};
  for (const char* domain : defaults) {
    NPmcEngine::PeerSpec spec;
    std::string why;
    const NPmcEngine::PeerParse result = NPmcEngine::ParsePeerSpec(text.c_str(), domain, 0, &spec, &why);
    if (result != NPmcEngine::PeerParse::kOk) {
      if (why.empty()) std::abort();
      continue;
    }
    if (spec.type != 1 && spec.type != 2 && spec.type != 4) std::abort();
    if (spec.port == 0 || spec.host.size() > 253) std::abort();
    if (spec.host.find('\0') != std::string::npos) std::abort();
    NPmcEngine::PeerSpec again;
    if (NPmcEngine::ParsePeerSpec(Canonical(spec).c_str(), nullptr, 0, &again, nullptr) !=
        NPmcEngine::PeerParse::kOk)
      std::abort();
    if (again.type != spec.type || again.host != spec.host || again.port != spec.port) std::abort();
  }
  return 0;
}
