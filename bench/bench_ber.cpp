// The BER codec of devquery against Net-SNMP's own snmp_build/snmp_parse,
// side by side on the same messages (encoding with a kept and with a new
// buffer on both sides): a v2c GetRequest of ten bindings and
// its Response (integers, counters, texts, an OID). Our decoder fills the
// request's bindings in place, as a session does, and also into a new PDU
// each time, as Net-SNMP's library does. The *EncodeAndDecode pair is the
// sum: one request built into a kept buffer and one response parsed into a
// new PDU, on both sides.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include "devquery/ber/pms_translator.h"
#include "devquery/model/pms_pdu.h"
#include "devquery/session/pms_session.h"

namespace {

constexpr int kBindings = 10;

std::string OidText(int i) { return "1.3.6.1.2.1.43.11.1.1." + std::to_string(6 + i % 4) + ".1." + std::to_string(i + 1); }

std::vector<oid> OidArray(int i) {
  std::vector<oid> out;
  const std::string text = OidText(i);
  const char* p = text.c_str();
  while (*p) {
    char* end = nullptr;
    out.push_back(std::strtoul(p, &end, 10));
    p = *end ? end + 1 : end;
  }
  return out;
}

struct Releaser {
  template <class T>
  void operator()(T* p) const { p->release(); }
};
template <class T>
using Ptr = std::unique_ptr<T, Releaser>;

Ptr<IPmsCommunityTarget> Target() {
  Ptr<IPmsCommunityTarget> t(pms_create_community_target(nullptr));
  t->set_version(PMS_SNMP_V2C);
  t->set_community("public");
  t->set_max_message_size(1400);
  return t;
}

Ptr<IPmsPdu> Request() {
  Ptr<IPmsPdu> pdu(pms_create_pdu(nullptr));
  pdu->set_type(PMS_PDU_GET);
  pdu->set_request_id(0x1234);
  for (int i = 0; i < kBindings; ++i) pdu->add_var_bind(pms_create_oid(OidText(i).c_str(), nullptr), nullptr);
  return pdu;
}

// The response: every binding gets a value, three kinds in turn.
Ptr<IPmsPdu> Response() {
  Ptr<IPmsPdu> pdu(pms_create_pdu(nullptr));
  pdu->set_type(PMS_PDU_RESPONSE);
  pdu->set_request_id(0x1234);
  for (int i = 0; i < kBindings; ++i) {
    IPmsValue* v;
    if (i % 3 == 0) {
      v = pms_create_value_from_text("Black Toner Cartridge", PMS_OCTET_STRING, nullptr);
    } else if (i % 3 == 1) {
      v = pms_create_integer_value(100000 + i, PMS_INTEGER, nullptr);
    } else {
      v = pms_create_value(PMS_COUNTER32, nullptr);
      v->set_unsigned(3000000000u + i);
    }
    pdu->add_var_bind(pms_create_oid(OidText(i).c_str(), nullptr), v);
  }
  return pdu;
}

std::vector<uint8_t> OurEncoding(IPmsPdu* pdu) {
  Ptr<PmsRawPacket> raw(pms_create_raw_packet(nullptr));
  auto target = Target();
  PmsTranslatorRegistry::Instance().encode(pdu, target.get(), raw.get(), nullptr);
  return {raw->get_data(), raw->get_data() + raw->get_data_size()};
}

// A raw packet that owns a copy of `bytes`, as a datagram received.
Ptr<PmsRawPacket> ReceivedPacket(const std::vector<uint8_t>& bytes) {
  Ptr<PmsRawPacket> raw(pms_create_raw_packet(nullptr));
  auto* buffer = static_cast<BYTE*>(std::malloc(bytes.size()));
  std::memcpy(buffer, bytes.data(), bytes.size());
  raw->attach(buffer, bytes.size(), PMS_RAW_OWN_C);
  return raw;
}

void InitNetSnmp() {
  static bool done = [] {
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_CONFIG_LOAD, 1);
    netsnmp_session s;
    snmp_sess_init(&s);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_REVERSE_ENCODE, 1);
    return true;
  }();
  (void)done;
}

netsnmp_pdu* NetSnmpRequest() {
  netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_GET);
  pdu->version = SNMP_VERSION_2c;
  pdu->reqid = 0x1234;
  pdu->community = static_cast<u_char*>(std::malloc(7));
  std::memcpy(pdu->community, "public", 7);
  pdu->community_len = 6;
  for (int i = 0; i < kBindings; ++i) {
    std::vector<oid> name = OidArray(i);
    snmp_add_null_var(pdu, name.data(), name.size());
  }
  return pdu;
}

// ------------------------------------------------------------- encoding

// One raw packet kept for every message, as a request session keeps its
// encode buffer: the encoder writes into the same buffer each time.
void BM_DevqueryEncodeGet(benchmark::State& state) {
  auto pdu = Request();
  auto target = Target();
  Ptr<PmsRawPacket> raw(pms_create_raw_packet(nullptr));
  PmsTranslatorRegistry& registry = PmsTranslatorRegistry::Instance();
  for (auto _ : state) {
    size_t count = 0;
    if (registry.encode(pdu.get(), target.get(), raw.get(), &count) != 0 || count != kBindings)
      state.SkipWithError("encode failed");
    benchmark::DoNotOptimize(raw->get_data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * raw->get_data_size()));
}
BENCHMARK(BM_DevqueryEncodeGet);

// A new raw packet, and so a new buffer of the largest message size, for
// every message.
void BM_DevqueryEncodeGetNewBuffer(benchmark::State& state) {
  auto pdu = Request();
  auto target = Target();
  PmsTranslatorRegistry& registry = PmsTranslatorRegistry::Instance();
  size_t built = 0;
  for (auto _ : state) {
    Ptr<PmsRawPacket> raw(pms_create_raw_packet(nullptr));
    size_t count = 0;
    if (registry.encode(pdu.get(), target.get(), raw.get(), &count) != 0 || count != kBindings)
      state.SkipWithError("encode failed");
    benchmark::DoNotOptimize(raw->get_data());
    built = raw->get_data_size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * built));
}
BENCHMARK(BM_DevqueryEncodeGetNewBuffer);

// What a request session does per message: a new request id from the
// process's counter, then the encoding into its kept buffer.
void BM_DevquerySessionEncodeGet(benchmark::State& state) {
  auto pdu = Request();
  auto target = Target();
  Ptr<PmsRawPacket> raw(pms_create_raw_packet(nullptr));
  PmsTranslatorRegistry& registry = PmsTranslatorRegistry::Instance();
  for (auto _ : state) {
    pdu->set_request_id(PmsNextRequestId());
    size_t count = 0;
    if (registry.encode(pdu.get(), target.get(), raw.get(), &count) != 0 || count != kBindings)
      state.SkipWithError("encode failed");
    benchmark::DoNotOptimize(raw->get_data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * raw->get_data_size()));
}
BENCHMARK(BM_DevquerySessionEncodeGet);

void BM_NetSnmpBuildGet(benchmark::State& state) {
  InitNetSnmp();
  netsnmp_session session;
  snmp_sess_init(&session);
  session.version = SNMP_VERSION_2c;
  netsnmp_pdu* pdu = NetSnmpRequest();
  size_t built = 0;
  for (auto _ : state) {
    size_t length = 1400, offset = 0;
    auto* buffer = static_cast<u_char*>(std::malloc(length));
    if (snmp_build(&buffer, &length, &offset, &session, pdu) != 0) state.SkipWithError("snmp_build failed");
    benchmark::DoNotOptimize(buffer);
    built = offset;
    std::free(buffer);
  }
  snmp_free_pdu(pdu);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * built));
}
BENCHMARK(BM_NetSnmpBuildGet);

// Net-SNMP with one buffer kept for every message as well.
void BM_NetSnmpBuildGetKeptBuffer(benchmark::State& state) {
  InitNetSnmp();
  netsnmp_session session;
  snmp_sess_init(&session);
  session.version = SNMP_VERSION_2c;
  netsnmp_pdu* pdu = NetSnmpRequest();
  size_t length = 1400;
  auto* buffer = static_cast<u_char*>(std::malloc(length));
  size_t built = 0;
  for (auto _ : state) {
    size_t offset = 0;
    if (snmp_build(&buffer, &length, &offset, &session, pdu) != 0) state.SkipWithError("snmp_build failed");
    benchmark::DoNotOptimize(buffer);
    built = offset;
  }
  std::free(buffer);
  snmp_free_pdu(pdu);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * built));
}
BENCHMARK(BM_NetSnmpBuildGetKeptBuffer);

// ------------------------------------------------------------- decoding

void BM_DevqueryDecodeResponse(benchmark::State& state) {
  const std::vector<uint8_t> bytes = OurEncoding(Response().get());
  auto pdu = Request();
  auto target = Target();
  Ptr<PmsRawPacket> raw = ReceivedPacket(bytes);
  PmsTranslatorRegistry& registry = PmsTranslatorRegistry::Instance();
  for (auto _ : state) {
    if (registry.decode(raw.get(), pdu.get(), target.get(), -1) != 0) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(pdu->get_var_bind_list());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DevqueryDecodeResponse);

void BM_NetSnmpParseResponse(benchmark::State& state) {
  InitNetSnmp();
  std::vector<uint8_t> bytes = OurEncoding(Response().get());
  netsnmp_session session;
  snmp_sess_init(&session);
  for (auto _ : state) {
    auto* pdu = static_cast<netsnmp_pdu*>(std::calloc(1, sizeof(netsnmp_pdu)));
    if (snmp_parse(nullptr, &session, pdu, bytes.data(), bytes.size()) != 0) state.SkipWithError("snmp_parse failed");
    benchmark::DoNotOptimize(pdu->variables);
    snmp_free_pdu(pdu);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_NetSnmpParseResponse);

// One decode of `raw` into a new PDU, checked for its bindings.
void DecodeIntoFreshPdu(PmsTranslatorRegistry& registry, PmsRawPacket* raw, IPmsSnmpTarget* target,
                        benchmark::State& state) {
  Ptr<IPmsPdu> pdu(pms_create_pdu(nullptr));
  if (registry.decode(raw, pdu.get(), target, -1) != 0 || pdu->get_var_bind_list()->get_count() != kBindings)
    state.SkipWithError("decode failed");
  benchmark::DoNotOptimize(pdu->get_var_bind_list());
}

// Into a new PDU each time, as snmp_parse fills a new one; the target (as
// Net-SNMP's session) is kept.
void BM_DevqueryDecodeResponseFreshPdu(benchmark::State& state) {
  const std::vector<uint8_t> bytes = OurEncoding(Response().get());
  auto target = Target();
  Ptr<PmsRawPacket> raw = ReceivedPacket(bytes);
  PmsTranslatorRegistry& registry = PmsTranslatorRegistry::Instance();
  for (auto _ : state) {
    DecodeIntoFreshPdu(registry, raw.get(), target.get(), state);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DevqueryDecodeResponseFreshPdu);

// ------------------------------------------------------ encode + decode

void BM_DevqueryEncodeAndDecode(benchmark::State& state) {
  const std::vector<uint8_t> bytes = OurEncoding(Response().get());
  auto request = Request();
  auto target = Target();
  Ptr<PmsRawPacket> out(pms_create_raw_packet(nullptr));
  Ptr<PmsRawPacket> in = ReceivedPacket(bytes);
  PmsTranslatorRegistry& registry = PmsTranslatorRegistry::Instance();
  for (auto _ : state) {
    size_t count = 0;
    if (registry.encode(request.get(), target.get(), out.get(), &count) != 0 || count != kBindings)
      state.SkipWithError("encode failed");
    benchmark::DoNotOptimize(out->get_data());
    DecodeIntoFreshPdu(registry, in.get(), target.get(), state);
  }
}
BENCHMARK(BM_DevqueryEncodeAndDecode);

void BM_NetSnmpEncodeAndDecode(benchmark::State& state) {
  InitNetSnmp();
  std::vector<uint8_t> bytes = OurEncoding(Response().get());
  netsnmp_session session;
  snmp_sess_init(&session);
  session.version = SNMP_VERSION_2c;
  netsnmp_pdu* request = NetSnmpRequest();
  size_t length = 1400;
  auto* buffer = static_cast<u_char*>(std::malloc(length));
  for (auto _ : state) {
    size_t offset = 0;
    if (snmp_build(&buffer, &length, &offset, &session, request) != 0) state.SkipWithError("snmp_build failed");
    benchmark::DoNotOptimize(buffer);
    auto* pdu = static_cast<netsnmp_pdu*>(std::calloc(1, sizeof(netsnmp_pdu)));
    if (snmp_parse(nullptr, &session, pdu, bytes.data(), bytes.size()) != 0) state.SkipWithError("snmp_parse failed");
    int count = 0;
    for (netsnmp_variable_list* v = pdu->variables; v; v = v->next_variable) ++count;
    if (count != kBindings) state.SkipWithError("snmp_parse lost bindings");
    benchmark::DoNotOptimize(pdu->variables);
    snmp_free_pdu(pdu);
  }
  std::free(buffer);
  snmp_free_pdu(request);
}
BENCHMARK(BM_NetSnmpEncodeAndDecode);

}  // namespace
