// kp-fuzz-link: sheetui_core
// Any bytes as a favorites export file (byte 0 odd: the rest after the
// UTF-16 byte-order mark, even: the rest as they stand), through the header
// check and the reader of the export file, and any bytes as the UTF-16
// text of a profile section through its splitter. A read that succeeds
// gives a non-empty name of at most the "*MaxLength:" of "FavoriteNameEdit"
// in bytes of the model's code page (932 here), never a secret's value,
// never a folder, and a file path only as a bare name in the driver
// directory. Every key the splitter gives comes before the first "=" of
// its line. The entry read (whatever the reader answered) then goes
// through the constraint check of an imported setting: it leaves the
// model's settings as they were and gives the entry no value but its own
// and the corrections the opening rules answer ("DocProp" not among them).
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "compat/testing/message_box.h"
#include "compat/testing/system.h"
#include "framework/platform/text_conv.h"
#include "framework/testing/fake_model_mgr.h"
#include "fuzz/fuzz_printer.h"
#include "ui/favorites/favorite_file_exchange.h"
#include "ui/favorites/favorite_ini_file_info.h"
#include "ui/testing/fake_scripted_data_mgr.h"

namespace {

using kpfuzz::Check;

constexpr char16_t kFile[] = u"C:\\fav\\in.qvn";
constexpr uint32_t kNameLimit = 20;

struct Model {
  Kppf::testing::ScriptedModelMgr model;
  sheetui::testing::ScriptedDataMgr dm;
};

Model& TheModel() {
  static Model* m = [] {
    kpfuzz::PrinterFixture& printer = kpfuzz::Printer("favorites-file", "*RegSubKey: \"Kp\\Fav\"\n");
    std::filesystem::create_directories(compat::System::Current().MapPath(u"C:\\fav"));
    auto* made = new Model;
    made->model.current["pfsst_FeatureSet"] = "JP";
    made->model.optionAttributes[{"pfsst_FeatureSet", "JP", "*CodePage:"}] = {"932"};
    made->dm.printer = printer.printer;
    made->dm.modelMgr = &made->model;
    made->dm.featureAttributes[{"FavoriteNameEdit", "*MaxLength:"}] = {std::to_string(kNameLimit)};
    made->dm.featureAttributes[{"Pin", "*Security:"}] = {"Encrypt"};
    // Saved features for the constraint check, and the corrections the
    // opening rules answer.
    for (const char* feature : {"Duplex", "PaperSize", "Copies"}) {
      made->dm.features.push_back(feature);
      made->dm.featureAttributes[{feature, "*OEMDataType:"}] = {"OEMDM"};
    }
    made->dm.featureAttributes[{"Copies", "DefaultOption"}] = {"1"};
    made->dm.current = {{"Duplex", "None"}, {"PaperSize", "A4"}, {"Copies", "1"}};
    made->dm.solveAnswers = {{{"DocProp", "OPEN"}, {{"DocProp", "OPEN"}, {"PaperSize", "Letter"}, {"Copies", "1"}}}};
    compat::System::Current().messageBoxes().SetStandingReply(compat::MessageBoxReply{IDOK, false});
    return made;
  }();
  return *m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1 << 16)) return 0;
  Model& m = TheModel();
  std::string bytes;
  if (data[0] & 1) bytes = "\xFF\xFE";
  bytes.append(reinterpret_cast<const char*>(data + 1), size - 1);
  Check(kpfuzz::WriteFile(kFile, bytes));

  sheetui::CFavoriteINIFileInfo file(kFile, &m.dm);
  file.CheckHeader();
  sheetui::FavoriteEntry entry;
  const bool read = file.ReadFile(entry);
  if (read) {
    Check(!entry.name.empty() && entry.name == entry.storedName);
    Check(Kppf::WideToMultiByte(entry.name, 932).size() <= kNameLimit);
    Check(entry.values.count("Pin") == 0 && entry.values.count("FormFolder") == 0);
    if (const auto it = entry.values.find("wmBitmap"); it != entry.values.end() && !it->second.empty()) {
      const std::u16string folder = compat::System::Current().driverDirectory() + u"\\";
      Check(it->second.rfind(folder, 0) == 0);
      const std::u16string name = it->second.substr(folder.size());
      Check(!name.empty() && name != u"." && name != u".." &&
            name.find_first_of(u"\\/:") == std::u16string::npos);
    }
  }

  std::set<std::string> allowed = {"PaperSize", "Copies"};
  for (const auto& [feature, value] : entry.values) allowed.insert(feature);
  const auto settings = m.dm.current;
  sheetui::CheckImportedSetting(&m.dm, nullptr, entry);
  Check(m.dm.current == settings);
  for (const auto& [feature, value] : entry.values) Check(allowed.count(feature) == 1);
  Check(entry.values.count("DocProp") == 0 || allowed.count("DocProp") == 1);
  compat::System::Current().messageBoxes().Clear();

  std::u16string units((size - 1) / 2, u'\0');
  if (!units.empty()) std::memcpy(units.data(), data + 1, units.size() * 2);
  for (const auto& [key, value] : sheetui::ParseProfileSection(units)) {
    Check(key.find('=') == std::string::npos);
    Check(value.find(u'\0') == std::u16string::npos);
  }
  return 0;
}
