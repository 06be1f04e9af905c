/*
 * Makes random UUIDs and converts them to and from their 36-unit text. The conversions meet in a
 * 16-byte array in text order: UuidCreate fills it with random bytes, UuidToStringW writes it out
 * as digits, and UuidFromStringW gathers it from digits before FromTextOrder rebuilds the fields.
 * A string from UuidToStringW belongs to the caller until RpcStringFreeW takes it back.
 */
#include "compat/rpc.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <sys/random.h>

namespace {

constexpr size_t kUuidTextUnits = 36;

// getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop advances
// by what came and retries on EINTR. Any other error leaves the buffer partly filled.
bool FillRandom(void* buf, size_t size) {
  auto* p = static_cast<unsigned char*>(buf);
  while (size > 0) {
    const ssize_t n = getrandom(p, size, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The 16 bytes in text order: Data1, Data2, Data3 most significant byte
// first, then Data4 as stored.
void ToTextOrder(const UUID& u, BYTE out[16]) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<BYTE>(u.Data1 >> (24 - 8 * i));
  out[4] = static_cast<BYTE>(u.Data2 >> 8);
  out[5] = static_cast<BYTE>(u.Data2);
  out[6] = static_cast<BYTE>(u.Data3 >> 8);
  out[7] = static_cast<BYTE>(u.Data3);
  std::memcpy(out + 8, u.Data4, 8);
}

// Shifts make the result independent of the host's byte order: 12 34 AB CD gives Data1 0x1234ABCD.
UUID FromTextOrder(const BYTE in[16]) {
  UUID u{};
  u.Data1 = (DWORD{in[0]} << 24) | (DWORD{in[1]} << 16) | (DWORD{in[2]} << 8) | in[3];
  u.Data2 = static_cast<WORD>((in[4] << 8) | in[5]);
  u.Data3 = static_cast<WORD>((in[6] << 8) | in[7]);
  std::memcpy(u.Data4, in + 8, 8);
  return u;
}

bool IsHyphenPosition(size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

int HexValue(WCHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

extern "C" {

RPC_STATUS UuidCreate(UUID* uuid) {
  if (!uuid) return RPC_S_INVALID_ARG;
  BYTE b[16];
  if (!FillRandom(b, sizeof b)) return RPC_S_UUID_NO_ADDRESS;
  // This byte becomes the high byte of Data3: 0xAB turns into 0x4B.
  b[6] = static_cast<BYTE>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<BYTE>((b[8] & 0x3F) | 0x80);  // variant 10xx
  *uuid = FromTextOrder(b);
  return RPC_S_OK;
}

RPC_STATUS UuidToStringW(const UUID* uuid, RPC_WSTR* stringUuid) {
  if (!uuid || !stringUuid) return RPC_S_INVALID_ARG;
  auto* text = new (std::nothrow) WCHAR[kUuidTextUnits + 1];
  if (!text) return RPC_S_OUT_OF_MEMORY;
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  BYTE b[16];
  ToTextOrder(*uuid, b);
  size_t pos = 0;
  for (int i = 0; i < 16; ++i) {
    // Hyphens fall before bytes 4, 6, 8 and 10, so 32 digits and 4 hyphens end at pos 36, where
    // the NUL goes.
    if (IsHyphenPosition(pos)) text[pos++] = u'-';
    text[pos++] = kDigits[b[i] >> 4];
    text[pos++] = kDigits[b[i] & 0xF];
  }
  text[pos] = 0;
  *stringUuid = text;
  return RPC_S_OK;
}

RPC_STATUS UuidFromStringW(RPC_WSTR stringUuid, UUID* uuid) {
  if (!uuid) return RPC_S_INVALID_ARG;
  if (!stringUuid) {
    *uuid = UUID{};
    return RPC_S_OK;
  }
  BYTE b[16];
  size_t n = 0;
  for (size_t i = 0; i < kUuidTextUnits; ++i) {
    const WCHAR c = stringUuid[i];
    // Testing each unit in turn keeps a short text from being read past its NUL.
    if (c == 0) return RPC_S_INVALID_STRING_UUID;
    if (IsHyphenPosition(i)) {
      if (c != u'-') return RPC_S_INVALID_STRING_UUID;
      continue;
    }
    const int v = HexValue(c);
    if (v < 0) return RPC_S_INVALID_STRING_UUID;
    // The first digit of a pair sets the whole byte, since `b` starts uninitialised; the second
    // fills the low half: "12" gives 0x10, then 0x12.
    if (n % 2 == 0) b[n / 2] = static_cast<BYTE>(v << 4);
    else b[n / 2] = static_cast<BYTE>(b[n / 2] | v);
    ++n;
  }
  if (stringUuid[kUuidTextUnits] != 0) return RPC_S_INVALID_STRING_UUID;
  *uuid = FromTextOrder(b);
  return RPC_S_OK;
}

RPC_STATUS RpcStringFreeW(RPC_WSTR* string) {
  if (!string) return RPC_S_INVALID_ARG;
  // Matches the new[] in UuidToStringW.
  delete[] *string;
  *string = nullptr;
  return RPC_S_OK;
}

HRESULT CoCreateGuid(GUID* guid) {
  if (!guid) return E_INVALIDARG;
  return UuidCreate(guid) == RPC_S_OK ? S_OK : E_FAIL;
}
}
