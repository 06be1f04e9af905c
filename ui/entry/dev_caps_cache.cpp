#include "ui/entry/dev_caps_cache.h"

#include <exception>

#include "framework/model/per_printer_key.h"
#include "framework/platform/per_user_registry.h"

namespace sheetui {
namespace {

constexpr char16_t kCapabilitiesKey[] = u"Capabilities";
constexpr char16_t kData[] = u"Data";
constexpr char16_t kResult[] = u"Result";
constexpr char16_t kUpdateTime[] = u"UpdateTime";

// A value of exactly `type` and `size` bytes into `buffer`; false for any
// other type or size, or when the key or the value is missing.
bool ReadExact(const std::u16string& path, const char16_t* name, DWORD type, void* buffer, DWORD size) {
  Kppf::CRegKey key;
  if (!key.Open(HKEY_CURRENT_USER, path, KEY_READ)) return false;
  DWORD storedType = 0;
  DWORD storedSize = 0;
  if (RegQueryValueExW(key.get(), name, nullptr, &storedType, nullptr, &storedSize) != ERROR_SUCCESS ||
      storedType != type || storedSize != size) {
    return false;
  }
  if (size == 0) return true;
  // The value may change between the two queries: the read is bounded by
  // the buffer and must still give exactly `size` bytes of that type.
  DWORD got = size;
  return RegQueryValueExW(key.get(), name, nullptr, &storedType, static_cast<BYTE*>(buffer), &got) ==
             ERROR_SUCCESS &&
         storedType == type && got == size;
}

}  // namespace

void CDevCapsCache::getEntryPath(std::u16string& path, const std::u16string& printerKey,
                                 const std::u16string& name) {
  path = printerKey + u"\\" + kCapabilitiesKey + u"\\" + name;
}

bool CDevCapsCache::getPrinterKey(std::u16string& path) {
  try {
    return Kppf::GetPerPrinterKeyPath(printer_, path) && Kppf::CCurrentUserRegAccess(path).KeyExists();
  } catch (const std::exception&) {
    // The key's path needs the printer's description, which may not build:
    // then there is no cache.
    return false;
  }
}

bool CDevCapsCache::EntryPath(const std::u16string& name, std::u16string& path) {
  std::u16string printerKey;
  if (!getPrinterKey(printerKey)) return false;
  getEntryPath(path, printerKey, name);
  return true;
}

bool CDevCapsCache::write(const std::u16string& name, const void* data, DWORD size, DWORD result, bool refresh) {
  std::u16string path;
  if (!EntryPath(name, path)) return false;
  Kppf::CCurrentUserRegAccess entry(path);
  if (data && !entry.SetBinary(kData, static_cast<const BYTE*>(data), size)) return false;
  if (!entry.SetDword(kResult, result)) return false;
  if (refresh) writeUpdateTime(name);
  return true;
}

bool CDevCapsCache::read(const std::u16string& name, void* output, const DWORD* size, DWORD* result) {
  if (!result || (output && !size)) return false;
  std::u16string path;
  if (!EntryPath(name, path)) return false;
  if (output && !ReadExact(path, kData, REG_BINARY, output, *size)) return false;
  DWORD value = 0;
  if (!ReadExact(path, kResult, REG_DWORD, &value, sizeof value)) return false;
  *result = value;
  return true;
}

bool CDevCapsCache::isValid(const std::u16string& name) {
  std::u16string path;
  if (!EntryPath(name, path)) return false;
  SYSTEMTIME stored{};
  static_assert(sizeof stored == kUpdateTimeSize);
  if (!ReadExact(path, kUpdateTime, REG_BINARY, &stored, sizeof stored)) return false;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  if (stored.wYear != now.wYear || stored.wMonth != now.wMonth || stored.wDay != now.wDay ||
      stored.wHour != now.wHour) {
    return false;
  }
  // Unsigned: a stored time later than now gives a huge difference.
  const DWORD elapsed = static_cast<DWORD>((static_cast<int32_t>(now.wMinute) - stored.wMinute) * 60 +
                                           static_cast<int32_t>(now.wSecond) - stored.wSecond);
  return elapsed <= kValidSeconds;
}

bool CDevCapsCache::writeUpdateTime(const std::u16string& name) {
  std::u16string path;
  if (!EntryPath(name, path)) return false;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return Kppf::CCurrentUserRegAccess(path).SetBinary(kUpdateTime, reinterpret_cast<const BYTE*>(&now), sizeof now);
}

}  // namespace sheetui
