/*
 * Reads and writes typed values in a printer's data store through the spooler calls. Reads of a
 * fixed type go through ReadTyped, which asks for the size, picks a buffer and passes the bytes to
 * a callback that shapes them; DWORD and blob reads call the spooler themselves. The typed setters
 * lay out their bytes and end in Write. GetOrCreatePrinterId joins both sides: it tries a read
 * first and stores a new text when that fails.
 */
#include "framework/platform/printer_data.h"

#include <cstring>
#include <memory>
#include <new>

#include "framework/platform/spooler_info.h"

namespace Kppf {
namespace {

constexpr char16_t kDriverDataKey[] = u"PrinterDriverData";
// Values up to this size are read into a buffer on the stack.
constexpr DWORD kStackBufferSize = 2048;
// Room for a terminating NUL after text data.
constexpr DWORD kTerminatorBytes = 2;

// Reads the value `name` of type `expectedType` with `extra` zero bytes after
// its data, and hands the data and its size to `take`. False when the value
// is absent, empty, of another type or cannot be read.
template <class Take>
bool ReadTyped(HANDLE printer, std::u16string_view subKey, std::u16string_view name, DWORD expectedType, DWORD extra,
               Take take) {
  const std::u16string key = PrinterDataKey(subKey);
  const std::u16string value(name);
  DWORD type = REG_NONE;
  DWORD needed = 0;
  // With no buffer, ERROR_MORE_DATA is the answer that means there is data to fetch. The last test
  // stops the addition below from wrapping: with extra = 2, a needed of 0xFFFFFFFE would give a
  // buffer size of 0.
  if (GetPrinterDataExW(printer, key.c_str(), value.c_str(), &type, nullptr, 0, &needed) != ERROR_MORE_DATA ||
      needed == 0 || type != expectedType || needed > 0xFFFFFFFFu - extra)
    return false;
  const DWORD bufSize = needed + extra;
  alignas(8) BYTE stackBuf[kStackBufferSize];
  std::unique_ptr<BYTE[]> heapBuf;
  BYTE* buf = stackBuf;
  // A 1022-unit text with its NUL takes 2046 bytes, plus 2 makes 2048 and stays on the stack; 1023
  // units need 2050 and go to the heap.
  if (bufSize > kStackBufferSize) {
    heapBuf.reset(new (std::nothrow) BYTE[bufSize]);
    if (!heapBuf) return false;
    buf = heapBuf.get();
  }
  // Zeroing before the read is what provides the zero bytes behind the data.
  std::memset(buf, 0, bufSize);
  DWORD got = 0;
  // The value can change between the two calls, so the type is checked again, and a value that has
  // outgrown the buffer fails here.
  if (GetPrinterDataExW(printer, key.c_str(), value.c_str(), &type, buf, bufSize, &got) != ERROR_SUCCESS ||
      type != expectedType)
    return false;
  take(buf, got);
  return true;
}

bool Write(HANDLE printer, std::u16string_view subKey, std::u16string_view name, DWORD type, const void* data,
           size_t size) {
  const std::u16string key = PrinterDataKey(subKey);
  const std::u16string value(name);
  return SetPrinterDataExW(printer, key.c_str(), value.c_str(), type,
                           static_cast<LPBYTE>(const_cast<void*>(data)), static_cast<DWORD>(size)) == ERROR_SUCCESS;
}

}  // namespace

std::u16string PrinterDataKey(std::u16string_view subKey) {
  std::u16string key = kDriverDataKey;
  if (!subKey.empty()) {
    key += u'\\';
    key += subKey;
  }
  return key;
}

bool GetPrinterDataString(HANDLE printer, std::u16string_view subKey, std::u16string_view valueName,
                          std::u16string& out) {
  std::u16string text;
  if (!ReadTyped(printer, subKey, valueName, REG_SZ, kTerminatorBytes, [&](const BYTE* data, DWORD size) {
        const auto* units = reinterpret_cast<const char16_t*>(data);
        // Halving drops an odd last byte. The scan is bounded by this count, so text stored
        // without a NUL is taken whole: 6 bytes give 3 units.
        const size_t count = size / 2;
        size_t len = 0;
        while (len < count && units[len] != 0) ++len;
        text.assign(units, len);
      }))
    return false;
  out = std::move(text);
  return true;
}

bool GetPrinterDataMultiSz(HANDLE printer, std::u16string_view subKey, std::u16string_view valueName,
                           std::vector<std::u16string>& out) {
  out.clear();
  return ReadTyped(printer, subKey, valueName, REG_MULTI_SZ, kTerminatorBytes, [&](const BYTE* data, DWORD size) {
    const auto* units = reinterpret_cast<const char16_t*>(data);
    const size_t count = size / 2;
    size_t pos = 0;
    while (pos < count) {
      size_t end = pos;
      while (end < count && units[end] != 0) ++end;
      if (end == pos) break;  // an empty text ends the list
      out.emplace_back(units + pos, end - pos);
      // Steps over the NUL. For "a", NUL, "bc" (4 units) the ranges are 0-1 and 2-4, then pos is 5
      // and the loop ends.
      pos = end + 1;
    }
  });
}

bool GetPrinterDataDword(HANDLE printer, std::u16string_view subKey, std::u16string_view valueName, DWORD& out) {
  const std::u16string key = PrinterDataKey(subKey);
  const std::u16string value(valueName);
  DWORD type = REG_NONE;
  DWORD number = 0;
  DWORD needed = 0;
  // The type is not compared, and number starts at 0, so a 2-byte value leaves the upper half
  // zero.
  if (GetPrinterDataExW(printer, key.c_str(), value.c_str(), &type, reinterpret_cast<LPBYTE>(&number),
                        sizeof number, &needed) != ERROR_SUCCESS)
    return false;
  out = number;
  return true;
}

bool GetPrinterDataBinary(HANDLE printer, std::u16string_view subKey, std::u16string_view valueName,
                          std::vector<BYTE>& out) {
  out.clear();
  // No extra bytes are needed because the vector carries its own length.
  return ReadTyped(printer, subKey, valueName, REG_BINARY, 0,
                   [&](const BYTE* data, DWORD size) { out.assign(data, data + size); });
}

std::unique_ptr<BYTE[]> ReadPrinterDataBlob(HANDLE printer, std::u16string_view valueName, DWORD& size) {
  size = 0;
  const std::u16string value(valueName);
  DWORD type = REG_NONE;
  DWORD needed = 0;
  if (GetPrinterDataExW(printer, kDriverDataKey, value.c_str(), &type, nullptr, 0, &needed) != ERROR_MORE_DATA)
    return nullptr;
  std::unique_ptr<BYTE[]> blob(new (std::nothrow) BYTE[needed]);
  if (!blob) return nullptr;
  DWORD got = 0;
  if (GetPrinterDataExW(printer, kDriverDataKey, value.c_str(), &type, blob.get(), needed, &got) != ERROR_SUCCESS)
    return nullptr;
  // Set last, so each failing return above leaves size at 0.
  size = got;
  return blob;
}

bool SetPrinterDataString(HANDLE printer, std::u16string_view subKey, std::u16string_view valueName,
                          std::u16string_view value) {
  // A view need not end in a NUL; the copy guarantees one for c_str(). "abc" is written as (3 + 1)
  // * 2 = 8 bytes.
  const std::u16string text(value);
  return Write(printer, subKey, valueName, REG_SZ, text.c_str(), (text.size() + 1) * 2);
}

bool SetPrinterDataMultiSz(HANDLE printer, std::u16string_view subKey, std::u16string_view valueName,
                           const std::vector<std::u16string>& value) {
  std::u16string list;
  // {"a", "bc"} becomes a, NUL, b, c, NUL, NUL: 6 units, 12 bytes. An empty element adds a lone
  // NUL, which is where GetPrinterDataMultiSz stops reading.
  for (const auto& s : value) {
    list += s;
    list += u'\0';
  }
  list += u'\0';
  return Write(printer, subKey, valueName, REG_MULTI_SZ, list.data(), list.size() * 2);
}

bool SetPrinterDataDword(HANDLE printer, std::u16string_view subKey, std::u16string_view valueName, DWORD value) {
  return Write(printer, subKey, valueName, REG_DWORD, &value, sizeof value);
}

bool SetPrinterDataBinary(HANDLE printer, std::u16string_view subKey, std::u16string_view valueName,
                          std::vector<BYTE>& value) {
  const bool ok = Write(printer, subKey, valueName, REG_BINARY, value.empty() ? nullptr : value.data(), value.size());
  // Swapping with a temporary frees the storage, which clear() would keep as capacity.
  if (ok) std::vector<BYTE>().swap(value);
  return ok;
}

bool SetPrinterId(HANDLE printer, std::u16string_view identity) {
  return SetPrinterDataString(printer, {}, kPrinterIdValueName, identity);
}

bool GetOrCreatePrinterId(HANDLE printer, std::u16string* out) {
  std::u16string identity;
  if (GetPrinterDataString(printer, {}, kPrinterIdValueName, identity)) {
    if (out) *out = std::move(identity);
    return true;
  }
  UUID uuid{};
  if (UuidCreate(&uuid) != RPC_S_OK) return false;
  RPC_WSTR text = nullptr;
  if (UuidToStringW(&uuid, &text) != RPC_S_OK || !text) return false;
  identity = GetPrinterDriverName(printer) + u":" + text;
  // The RPC runtime owns this text; it is freed once copied into identity and before the store, so
  // a failed store does not leak it.
  RpcStringFreeW(&text);
  // Storing comes before the assignment to out, so a caller does not receive a new identity that
  // was not saved.
  if (!SetPrinterId(printer, identity)) return false;
  if (out) *out = std::move(identity);
  return true;
}

}  // namespace Kppf
