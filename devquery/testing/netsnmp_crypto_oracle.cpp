// Net-SNMP's side of the security checks (see netsnmp_crypto_oracle.h). No
// header of the stand-in platform may be included here.
#include "devquery/testing/netsnmp_crypto_oracle.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/library/keytools.h>
#include <net-snmp/library/scapi.h>

namespace netsnmp_crypto_oracle {
namespace {

// Each table holds ten sub-identifiers, the length the calls below pass as a literal 10; an OID of
// another length needs that argument changed too.
const oid kMd5[] = {1, 3, 6, 1, 6, 3, 10, 1, 1, 2};
const oid kSha1[] = {1, 3, 6, 1, 6, 3, 10, 1, 1, 3};
const oid kDes[] = {1, 3, 6, 1, 6, 3, 10, 1, 2, 2};
const oid kAes[] = {1, 3, 6, 1, 6, 3, 10, 1, 2, 4};

const oid* HashOid(Hash h) { return h == Hash::Md5 ? kMd5 : kSha1; }
const oid* PrivOid(Privacy p) { return p == Privacy::Des ? kDes : kAes; }

}  // namespace

Bytes Ku(Hash hash, const std::string& phrase) {
  // 64 bytes hold either digest, 16 bytes for MD5 or 20 for SHA-1. n goes in as the capacity and
  // comes back as the length written, to which out is then cut.
  Bytes out(64);
  size_t n = out.size();
  if (generate_Ku(HashOid(hash), 10, reinterpret_cast<const u_char*>(phrase.data()), phrase.size(), out.data(), &n) !=
      SNMPERR_SUCCESS)
    return {};
  out.resize(n);
  return out;
}

Bytes Kul(Hash hash, const Bytes& engine_id, const Bytes& ku) {
  Bytes out(64);
  size_t n = out.size();
  if (generate_kul(HashOid(hash), 10, engine_id.data(), engine_id.size(), ku.data(), ku.size(), out.data(), &n) !=
      SNMPERR_SUCCESS)
    return {};
  out.resize(n);
  return out;
}

Bytes KeyedHash(Hash hash, const Bytes& key, const Bytes& message, size_t mac_length) {
  // The capacity offered is also the MAC length asked for: a mac_length of 12 gives the digest cut
  // to 12 bytes.
  Bytes out(mac_length);
  size_t n = out.size();
  if (sc_generate_keyed_hash(HashOid(hash), 10, key.data(), static_cast<u_int>(key.size()), message.data(),
                             static_cast<u_int>(message.size()), out.data(), &n) != SNMPERR_SUCCESS)
    return {};
  out.resize(n);
  return out;
}

// key and iv are taken by value because the library wants non-const pointers; the caller's vectors
// stay as they were.
Bytes Encrypt(Privacy privacy, Bytes key, Bytes iv, const Bytes& plain) {
  // DES pads to its 8-byte block, so the result can be longer than the input: 13 bytes of plain
  // text become 16.
  Bytes out(plain.size() + 16);
  size_t n = out.size();
  if (sc_encrypt(PrivOid(privacy), 10, key.data(), static_cast<u_int>(key.size()), iv.data(),
                 static_cast<u_int>(iv.size()), plain.data(), static_cast<u_int>(plain.size()), out.data(),
                 &n) != SNMPERR_SUCCESS)
    return {};
  out.resize(n);
  return out;
}

Bytes Decrypt(Privacy privacy, Bytes key, Bytes iv, const Bytes& cipher) {
  // The cipher text also goes in through a non-const pointer, hence the copy of the const
  // argument.
  Bytes copy = cipher;
  Bytes out(cipher.size() + 16);
  size_t n = out.size();
  if (sc_decrypt(PrivOid(privacy), 10, key.data(), static_cast<u_int>(key.size()), iv.data(),
                 static_cast<u_int>(iv.size()), copy.data(), static_cast<u_int>(copy.size()), out.data(),
                 &n) != SNMPERR_SUCCESS)
    return {};
  out.resize(n);
  return out;
}

}  // namespace netsnmp_crypto_oracle
