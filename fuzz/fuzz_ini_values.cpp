// kp-fuzz-link: kppf
// Any text as an INI file the driver reads settings from (byte 0 chooses
// the reader, the rest is the file):
//   byte 0 even  the preconfiguration file's scramble key (ReadScrambleKey):
//                it must agree with ParseScrambleKey of the whole entry read
//                with room to spare (the default when that is no key), and a
//                key that parses spells its text again (either case); the
//                input's UTF-16 units go through ParseScrambleKey too;
//   byte 0 odd   the document-properties file of the security-marking holder
//                (vlk_info.h, store type 3): with no other store holding
//                data, a load that fails leaves no data, and the data of a
//                load that succeeds saves to another such file that loads
//                back the same.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "compat/profile.h"
#include "framework/model/per_printer_key.h"
#include "framework/platform/text_conv.h"
#include "framework/platform/value_scrambler.h"
#include "framework/settings/vlk_info.h"
#include "framework/testing/fake_device_model_mgr.h"
#include "fuzz/fuzz_printer.h"

namespace {

using kpfuzz::Check;

HANDLE FuzzPrinter() { return kpfuzz::Printer("ini", "*Feature: X\n{\n*Option: A\n}\n").printer; }

std::u16string TempFolder() {
  static const std::u16string folder = [] {
    FuzzPrinter();
    WCHAR buffer[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    Check(length > 0);
    std::u16string path(buffer, length);
    std::filesystem::create_directories(compat::System::Current().MapPath(path));
    return path;
  }();
  return folder;
}

// Answers "DocPropFileName" with a file name of the temporary folder.
class DocPropManager : public Kppf::testing::StubDeviceModelMgr {
 public:
  explicit DocPropManager(std::u16string name) : name_(std::move(name)) {}
  HRESULT GetCurrentOptionW(const std::string& feature, std::u16string& option) override {
    if (feature != Kppf::kDocPropFileFeature) return E_FAIL;
    option = name_;
    return S_OK;
  }

 private:
  std::u16string name_;
};

std::u16string HexText(const Kppf::ScrambleKey& key, bool upper) {
  char text[9];
  std::snprintf(text, sizeof text, upper ? "%02X%02X%02X%02X" : "%02x%02x%02x%02x", key[0], key[1], key[2], key[3]);
  return Kppf::Utf8ToWide(text);
}

void CheckParse(const std::u16string& text) {
  const std::optional<Kppf::ScrambleKey> key = Kppf::ParseScrambleKey(text);
  if (!key) return;
  Check(text.size() == 8);
  Check(Kppf::ParseScrambleKey(HexText(*key, true)) == key);
  Check(Kppf::ParseScrambleKey(HexText(*key, false)) == key);
  // The text is the key's digits, each in one case or the other.
  const std::u16string upper = HexText(*key, true), lower = HexText(*key, false);
  for (size_t i = 0; i < 8; ++i) Check(text[i] == upper[i] || text[i] == lower[i]);
}

void ReadKey(const std::string& file) {
  const std::u16string path = TempFolder() + u"kp.cfg";
  Check(kpfuzz::WriteFile(path, file));
  const Kppf::ScrambleKey key = Kppf::ReadScrambleKey(path);
  std::vector<WCHAR> entry(file.size() + 16, 0);
  const DWORD n = GetPrivateProfileStringW(Kppf::kScrambleKeySection, Kppf::kScrambleKeyName, u"", entry.data(),
                                           static_cast<DWORD>(entry.size()), path.c_str());
  const std::u16string whole(entry.data(), n);
  Check(key == Kppf::ParseScrambleKey(whole).value_or(Kppf::kDefaultScrambleKey));
  CheckParse(whole);
  Check(Kppf::ReadScrambleKey(u"") == Kppf::kDefaultScrambleKey);
}

void LoadMarking(const std::string& file) {
  const HANDLE printer = FuzzPrinter();
  // No other store answers for the file.
  DeletePrinterKeyW(printer, Kppf::PrinterDataKey(Kppf::kVlkStoreName).c_str());
  std::u16string key;
  Check(Kppf::GetPerPrinterKeyPath(printer, key));
  compat::System::Current().registry().DeleteKey(HKEY_CURRENT_USER, key + u"\\" + Kppf::kVlkStoreName);

  Check(kpfuzz::WriteFile(TempFolder() + u"vlk.ini", file));
  DocPropManager manager(u"vlk.ini");
  Kppf::CVlkInfo info(&manager);
  if (!info.Load(printer, Kppf::kVlkDocPropFile)) {
    Check(info.GetData().empty());
    return;
  }
  const std::vector<BYTE> data = info.GetData();
  Check(data.size() * 2 + 2 <= file.size());

  const std::u16string other = TempFolder() + u"vlk2.ini";
  Check(kpfuzz::WriteFile(other, ""));
  DocPropManager otherManager(u"vlk2.ini");
  Kppf::CVlkInfo writer(&otherManager);
  writer.SetData(data);
  Check(writer.Save(printer, Kppf::kVlkDocPropFile));
  Kppf::CVlkInfo reader(&otherManager);
  Check(reader.Load(printer, Kppf::kVlkDocPropFile) && reader.GetData() == data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 8192) return 0;
  const std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
  std::u16string units((size - 1) / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(data[1 + 2 * i] | (data[2 + 2 * i] << 8));
  CheckParse(units);
  if (data[0] % 2 == 0)
    ReadKey(file);
  else
    LoadMarking(file);
  return 0;
}
