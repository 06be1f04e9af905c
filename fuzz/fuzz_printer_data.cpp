// kp-fuzz-link: kppf
// Any bytes as printer data of any type, read by the typed readers of
// printer_data.h and by the two holders that read binary printer data:
//   byte 0 % 3 == 0  one value "V" (type byte 1, at the driver key or one of
//                    its sub keys by byte 2, data from byte 3), read by every
//                    reader: each answers what its type holds and nothing
//                    past the data, and what a reader took writes back and
//                    reads again to the same;
//   byte 0 % 3 == 1  the security-marking holder (vlk_info.h): the length and
//                    the bytes as printer data and under the user key, as
//                    records (fuzz_printer.h); a load answers the bytes of
//                    the store it read, and saves to another store that
//                    loads back the same;
//   byte 0 % 3 == 2  the "UpdateTime" of the device-settings store as printer
//                    data and under the user key: the load takes one of the
//                    two times (a value of 1 to 16 binary bytes filling the
//                    time from its start, any other zero), a zero time never
//                    wins over a set one, and a save and a load again keep
//                    the time chosen.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/model/per_printer_key.h"
#include "framework/settings/preservation_printer_data.h"
#include "framework/settings/vlk_info.h"
#include "fuzz/fuzz_printer.h"

namespace {

using kpfuzz::Check;

constexpr char kDescription[] =
    "*RegSubKey: \"Kp\\Fuzz\"\n"
    "*Feature: PaperSize_Tray2\n{\n*OEMDataType: EXTERNAL_PRINTERDATA\n*FeatureProperty: DEVICE_OPTIONS\n"
    "*DataType: STR(16)\n*DefaultOption: A4\n}\n";

kpfuzz::PrinterFixture& Fixture() { return kpfuzz::Printer("printerdata", kDescription); }

std::u16string UserKey(const std::u16string& subPath) {
  std::u16string key;
  Check(Kppf::GetPerPrinterKeyPath(Fixture().printer, key));
  return key + u"\\" + subPath;
}

void Forget(const std::u16string& subKey, const std::u16string& userSubPath) {
  DeletePrinterKeyW(Fixture().printer, Kppf::PrinterDataKey(subKey).c_str());
  compat::System::Current().registry().DeleteKey(HKEY_CURRENT_USER, UserKey(userSubPath));
}

// ---------------------------------------------------------------------------

void ReadOneValue(const uint8_t* data, size_t size) {
  if (size < 3) return;
  const HANDLE printer = Fixture().printer;
  const DWORD type = kpfuzz::ValueType(data[1]);
  static const char16_t* const kSubKeys[] = {u"", u"Sub", u"Sub\\Deeper"};
  const std::u16string subKey = kSubKeys[data[2] % 3];
  const std::vector<BYTE> bytes(data + 3, data + size);
  kpfuzz::SetPrinterValue(printer, Kppf::PrinterDataKey(subKey), u"V", type, bytes);

  // What the data holds as UTF-16 units (an odd last byte is no unit).
  std::u16string units(bytes.size() / 2, u'\0');
  if (!units.empty()) std::memcpy(units.data(), bytes.data(), units.size() * 2);

  std::u16string text = u"untouched";
  const bool textRead = Kppf::GetPrinterDataString(printer, subKey, u"V", text);
  Check(textRead == (type == REG_SZ && !bytes.empty()));
  if (textRead) {
    Check(text == units.substr(0, units.find(u'\0')));
    Check(Kppf::SetPrinterDataString(printer, subKey, u"W", text));
    std::u16string again;
    Check(Kppf::GetPrinterDataString(printer, subKey, u"W", again) && again == text);
  } else {
    Check(text == u"untouched");
  }

  std::vector<std::u16string> list{u"stale"};
  const bool listRead = Kppf::GetPrinterDataMultiSz(printer, subKey, u"V", list);
  Check(listRead == (type == REG_MULTI_SZ && !bytes.empty()));
  if (listRead) {
    std::vector<std::u16string> expected;
    for (size_t pos = 0; pos < units.size();) {
      const size_t end = std::min(units.find(u'\0', pos), units.size());
      if (end == pos) break;
      expected.push_back(units.substr(pos, end - pos));
      pos = end + 1;
    }
    Check(list == expected);
    Check(Kppf::SetPrinterDataMultiSz(printer, subKey, u"W", list));
    std::vector<std::u16string> again;
    Check(Kppf::GetPrinterDataMultiSz(printer, subKey, u"W", again) && again == list);
  } else {
    Check(list.empty());
  }

  DWORD number = 0xDEADBEEF;
  const bool numberRead = Kppf::GetPrinterDataDword(printer, subKey, u"V", number);
  if (bytes.size() > 4) Check(!numberRead && number == 0xDEADBEEF);
  if (!bytes.empty() && bytes.size() <= 4) {
    DWORD expected = 0;
    for (size_t i = 0; i < bytes.size(); ++i) expected |= DWORD{bytes[i]} << (8 * i);
    Check(numberRead && number == expected);
  }

  std::vector<BYTE> binary{1, 2, 3};
  const bool binaryRead = Kppf::GetPrinterDataBinary(printer, subKey, u"V", binary);
  Check(binaryRead == (type == REG_BINARY && !bytes.empty()));
  Check(binaryRead ? binary == bytes : binary.empty());

  if (subKey.empty()) {
    DWORD blobSize = 77;
    const std::unique_ptr<BYTE[]> blob = Kppf::ReadPrinterDataBlob(printer, u"V", blobSize);
    Check((blob != nullptr) == !bytes.empty());
    if (blob) Check(std::vector<BYTE>(blob.get(), blob.get() + blobSize) == bytes);
    else Check(blobSize == 0);
  }
}

// ---------------------------------------------------------------------------

void LoadSecurityMarking(const uint8_t* data, size_t size) {
  if (size < 2) return;
  const HANDLE printer = Fixture().printer;
  Forget(Kppf::kVlkStoreName, Kppf::kVlkStoreName);
  const int32_t storeType = data[1] % 2 == 0 ? Kppf::kVlkPrinterData : Kppf::kVlkPerUser;
  // Record names: bit 0 the value (length or bytes), bit 1 the store.
  std::vector<BYTE> printerBytes, userBytes;
  bool printerHasBytes = false, userHasBytes = false;
  for (const kpfuzz::ValueRecord& r : kpfuzz::SplitRecords(data + 2, size - 2)) {
    const bool bytesValue = r.name & 1;
    const bool user = r.name & 2;
    const std::u16string name = bytesValue ? Kppf::kVlkDataValueName : Kppf::kVlkSizeValueName;
    const DWORD type = kpfuzz::ValueType(r.type);
    if (user)
      kpfuzz::SetUserValue(UserKey(Kppf::kVlkStoreName), name, type, r.data);
    else
      kpfuzz::SetPrinterValue(printer, Kppf::PrinterDataKey(Kppf::kVlkStoreName), name, type, r.data);
    if (bytesValue) {
      (user ? userHasBytes : printerHasBytes) = type == REG_BINARY && !r.data.empty();
      (user ? userBytes : printerBytes) = r.data;
    }
  }
  Kppf::CVlkInfo info(nullptr);
  const bool loaded = info.Load(printer, storeType);
  Check(info.GetPrinter() == printer);
  if (!loaded) {
    Check(info.GetData().empty());
    return;
  }
  // The bytes of the store read: the user key's when they are there and
  // taken, else printer data's.
  const std::vector<BYTE>& got = info.GetData();
  Check(!got.empty());
  Check((userHasBytes && storeType == Kppf::kVlkPerUser && got == userBytes) ||
        (printerHasBytes && got == printerBytes));

  // Saved to the other store, the bytes load back from there.
  const int32_t other = storeType == Kppf::kVlkPrinterData ? Kppf::kVlkPerUser : Kppf::kVlkPrinterData;
  Forget(Kppf::kVlkStoreName, Kppf::kVlkStoreName);
  Kppf::CVlkInfo writer(nullptr);
  writer.SetData(got);
  Check(writer.Save(printer, other));
  Check(writer.GetData() == got);
  Kppf::CVlkInfo reader(nullptr);
  Check(reader.Load(printer, other) && reader.GetData() == got);
}

// ---------------------------------------------------------------------------

SYSTEMTIME TimeOf(const std::vector<BYTE>& bytes, DWORD type) {
  SYSTEMTIME t{};
  if (type == REG_BINARY && !bytes.empty() && bytes.size() <= sizeof t) std::memcpy(&t, bytes.data(), bytes.size());
  return t;
}

bool SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void LoadUpdateTime(const uint8_t* data, size_t size) {
  const HANDLE printer = Fixture().printer;
  Forget(Kppf::kDeviceOptionsSubPath, Kppf::kDeviceOptionsSubPath);
  std::vector<BYTE> printerTime, userTime;
  DWORD printerType = REG_NONE, userType = REG_NONE;
  for (const kpfuzz::ValueRecord& r : kpfuzz::SplitRecords(data + 1, size - 1)) {
    const DWORD type = kpfuzz::ValueType(r.type);
    if (r.name & 1) {
      kpfuzz::SetUserValue(UserKey(Kppf::kDeviceOptionsSubPath), Kppf::kUpdateTimeValueName, type, r.data);
      userTime = r.data;
      userType = type;
    } else {
      kpfuzz::SetPrinterValue(printer, Kppf::PrinterDataKey(Kppf::kDeviceOptionsSubPath),
                              Kppf::kUpdateTimeValueName, type, r.data);
      printerTime = r.data;
      printerType = type;
    }
  }
  const SYSTEMTIME fromPrinter = TimeOf(printerTime, printerType);
  const SYSTEMTIME fromUser = TimeOf(userTime, userType);
  const SYSTEMTIME zero{};

  Kppf::CPreservation_UserDriverSettings store(true);
  Check(store.Initialize(Fixture().description.get(), printer, "EXTERNAL_PRINTERDATA", nullptr, "DEVICE_OPTIONS",
                         false));
  std::vector<BYTE> block(std::max<DWORD>(store.GetDataSize(), 1));
  Check(store.AttachBuffer(block.data(), static_cast<DWORD>(block.size())));
  store.Load(printer, Kppf::kLocationDeviceSettings, 0);
  const SYSTEMTIME chosen = store.ChangeTime();
  Check(SameTime(chosen, store.UserCopyNewer() ? fromUser : fromPrinter));
  if (SameTime(fromUser, zero)) Check(!store.UserCopyNewer());
  if (SameTime(fromPrinter, zero) && !SameTime(fromUser, zero)) Check(store.UserCopyNewer());

  store.Save(printer, Kppf::kLocationDeviceSettings);
  Kppf::CPreservation_UserDriverSettings again(true);
  Check(again.Initialize(Fixture().description.get(), printer, "EXTERNAL_PRINTERDATA", nullptr, "DEVICE_OPTIONS",
                         false));
  Check(again.AttachBuffer(block.data(), static_cast<DWORD>(block.size())));
  again.Load(printer, Kppf::kLocationDeviceSettings, 0);
  Check(SameTime(again.ChangeTime(), chosen));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 8192) return 0;
  switch (data[0] % 3) {
    case 0:
      ReadOneValue(data, size);
      break;
    case 1:
      LoadSecurityMarking(data, size);
      break;
    default:
      LoadUpdateTime(data, size);
      break;
  }
  return 0;
}
