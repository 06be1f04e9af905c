// The test side's link to Net-SNMP's own security primitives, the
// independent implementation the engine's back end is checked against.
// Net-SNMP's headers do not mix with the stand-in platform's, so this
// interface speaks only plain types and byte vectors.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace netsnmp_crypto_oracle {

using Bytes = std::vector<uint8_t>;
enum class Hash { Md5, Sha1 };
enum class Privacy { Des, Aes };

// generate_Ku of the pass phrase; empty when Net-SNMP refuses it.
Bytes Ku(Hash hash, const std::string& phrase);
// generate_kul of Ku for the engine id; empty when refused.
Bytes Kul(Hash hash, const Bytes& engine_id, const Bytes& ku);
// sc_generate_keyed_hash with a MAC buffer of `mac_length` bytes.
Bytes KeyedHash(Hash hash, const Bytes& key, const Bytes& message, size_t mac_length);
// sc_encrypt / sc_decrypt; empty when refused.
Bytes Encrypt(Privacy privacy, Bytes key, Bytes iv, const Bytes& plain);
Bytes Decrypt(Privacy privacy, Bytes key, Bytes iv, const Bytes& cipher);

}  // namespace netsnmp_crypto_oracle
