// Key derivation from a pass phrase (one mebibyte hashed per key) and the
// privacy routines of the engine's security back end, with Net-SNMP's own
// generate_Ku beside it.
#include <benchmark/benchmark.h>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/library/keytools.h>

#include <vector>

#include "devquery/engine/library_startup.h"
#include "devquery/engine/security.h"

namespace {

using namespace NPmcEngine;

const char kPhrase[] = "maplesyrup";

void BM_GenerateKu(benchmark::State& state) {
  library_load();
  const EngineOid* protocol = state.range(0) ? kHmacShaAuthProtocol : kHmacMd5AuthProtocol;
  BYTE key[20];
  for (auto _ : state) {
    size_t n = sizeof key;
    benchmark::DoNotOptimize(
        generate_Ku(protocol, kProtocolOidLength, reinterpret_cast<const BYTE*>(kPhrase), 10, key, &n));
  }
}
BENCHMARK(BM_GenerateKu)->Arg(0)->Arg(1);

void BM_NetsnmpGenerateKu(benchmark::State& state) {
  oid md5[] = {1, 3, 6, 1, 6, 3, 10, 1, 1, 2};
  oid sha[] = {1, 3, 6, 1, 6, 3, 10, 1, 1, 3};
  u_char key[64];  // Net-SNMP wants room for its largest digest
  for (auto _ : state) {
    size_t n = sizeof key;
    benchmark::DoNotOptimize(::generate_Ku(state.range(0) ? sha : md5, 10,
                                           reinterpret_cast<const u_char*>(kPhrase), 10, key, &n));
  }
}
BENCHMARK(BM_NetsnmpGenerateKu)->Arg(0)->Arg(1);

// A 484-byte scoped PDU, about what one SNMP v3 request carries.
void BM_Encrypt(benchmark::State& state) {
  library_load();
  const EngineOid* protocol = state.range(0) ? kAesPrivProtocol : kDesPrivProtocol;
  const BYTE key[16] = {1, 2, 3}, iv[16] = {4, 5, 6};
  std::vector<BYTE> plain(484, 0x5A), cipher(496);
  for (auto _ : state) {
    size_t n = cipher.size();
    benchmark::DoNotOptimize(sc_encrypt(protocol, kProtocolOidLength, key, 16, iv, 16, plain.data(), plain.size(),
                                        cipher.data(), &n));
  }
}
BENCHMARK(BM_Encrypt)->Arg(0)->Arg(1);

}  // namespace
