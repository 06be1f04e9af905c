// UUIDs of the RPC runtime: creation, and the 36-character text form
// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" (lower-case hexadecimal, no braces).
#pragma once

#include "compat/win_types.h"

using RPC_STATUS = LONG;
using RPC_WSTR = WCHAR*;

constexpr RPC_STATUS RPC_S_OK = 0;
constexpr RPC_STATUS RPC_S_INVALID_ARG = 87;
constexpr RPC_STATUS RPC_S_OUT_OF_MEMORY = 14;
constexpr RPC_STATUS RPC_S_INVALID_STRING_UUID = 1705;
constexpr RPC_STATUS RPC_S_UUID_NO_ADDRESS = 1739;
constexpr RPC_STATUS RPC_S_UUID_LOCAL_ONLY = 1824;

extern "C" {
// A random (version 4, RFC 4122 variant) UUID from the kernel's random
// source. RPC_S_OK; RPC_S_INVALID_ARG for a null `uuid`; RPC_S_UUID_NO_ADDRESS
// when no random bytes could be had (the UUID is then untouched).
KP_API RPC_STATUS UuidCreate(UUID* uuid);
// Writes the 36-character text of `uuid` into a new string that the caller
// frees with RpcStringFreeW. RPC_S_INVALID_ARG for null arguments.
KP_API RPC_STATUS UuidToStringW(const UUID* uuid, RPC_WSTR* stringUuid);
// Parses the 36-character text (either case of hexadecimal digits, hyphens
// at units 8, 13, 18 and 23, nothing else). A null text gives the nil UUID.
// RPC_S_INVALID_STRING_UUID for any other text (the UUID is then untouched).
KP_API RPC_STATUS UuidFromStringW(RPC_WSTR stringUuid, UUID* uuid);
// Frees a string of UuidToStringW and sets `*string` to null.
KP_API RPC_STATUS RpcStringFreeW(RPC_WSTR* string);
// A new random GUID, as UuidCreate makes it: S_OK, E_INVALIDARG for a null
// pointer, E_FAIL when no random bytes could be had.
KP_API HRESULT CoCreateGuid(GUID* guid);
}
