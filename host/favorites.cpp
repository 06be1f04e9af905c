#include "host/favorites.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "compat/testing/system.h"
#include "compat/windows.h"
#include "framework/constraints/cst_handler.h"
#include "framework/manager/device_model_mgr.h"
#include "framework/platform/per_user_registry.h"
#include "framework/platform/resource_handler.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/special_page_records.h"
#include "host/demo.h"
#include "host/sample_model.h"
#include "host/standin/core_helper.h"
#include "ui/entry/data_mgr.h"
#include "ui/favorites/favorite_data_cache.h"
#include "ui/favorites/favorite_ini_file_info.h"
#include "ui/favorites/ui_cmd_favorite.h"

namespace kphost {
namespace {

// The export file inside the stand-in system; FILE is copied to and from it.
constexpr char16_t kSystemFile[] = u"C:\\Windows\\Temp\\kphost-favorite.qvn";

int Usage(std::ostream& err, const std::string& message) {
  err << "kphost: favorites: " << message << "\n" << "usage: " << kFavoritesSynopsis << "\n";
  return 2;
}

std::string Utf8(const std::u16string& text) { return Kppf::WideToUtf8(text); }

// A text in double quotes, a quote and a backslash escaped, a line break
// written \r or \n.
std::string Quoted(const std::u16string& text) {
  std::string quoted = "\"";
  for (const char c : Utf8(text)) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (c == '\r') {
      quoted += "\\r";
    } else if (c == '\n') {
      quoted += "\\n";
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

bool Contains(const sheetui::FeatureList& list, const std::string& feature) {
  return std::find(list.begin(), list.end(), feature) != list.end();
}

// The --save favorite: the current settings with the --set values, written
// as a new user entry.
int SaveFavorite(const FavoritesOptions& options, sheetui::CDataMgr& dataMgr, std::ostream& err) {
  sheetui::CUICmd_Favorite store(&dataMgr);
  const sheetui::FeatureList& saved = store.GetSavedFeatures();
  for (const auto& [feature, value] : options.sets) {
    // A feature outside the saved list would change the model but never reach the entry. The --set
    // values are dealt with before AddEntry, so a refused one leaves no new entry behind.
    if (!Contains(saved, feature)) {
      err << "kphost: favorites: --set " << feature << ": not a feature a favorite holds\n";
      return 2;
    }
    if (FAILED(dataMgr.SetCurrentOptionW(feature, Kppf::Utf8ToWide(value)))) {
      err << "kphost: favorites: --set " << feature << "=" << value << ": the model refuses the value\n";
      return 2;
    }
  }
  const std::u16string name = Kppf::Utf8ToWide(options.save);
  if (!store.AddEntry(name) || !store.SetComment(name, Kppf::Utf8ToWide(options.comment))) {
    err << "kphost: favorites: --save " << options.save << ": the store does not take that name\n";
    return 1;
  }
  for (const std::string& feature : saved) {
    std::u16string value;
    // A feature whose current option cannot be read is passed over and stays out of the entry;
    // only a failed write ends the save with 1.
    if (SUCCEEDED(dataMgr.GetCurrentOptionW(feature, value)) && !store.WriteValue(name, feature, value)) {
      err << "kphost: favorites: --save " << options.save << ": " << feature << " cannot be written\n";
      return 1;
    }
  }
  return 0;
}

// "(built-in)" or "(user)".
const char* Kind(sheetui::CUICmd_Favorite& store, const std::u16string& name) {
  // ContainsName serves here as the test for a built-in, not for presence in the store; ShowEntry
  // looks names up in ReadNames for that.
  return store.ContainsName(name) ? "(built-in)" : "(user)";
}

// The special pages a favorite keeps: their count and the value's size,
// not the value's hexadecimal text.
std::string SpecialPagesText(const std::u16string& value) {
  const std::string hex = Utf8(value);
  std::vector<BYTE> bytes(Kppf::kSpecialPagesSummarySize);
  DWORD capacity = static_cast<DWORD>(bytes.size());
  Kppf::SpecialPageRecordList records;
  if (FAILED(Kppf::HexToBytes(hex, bytes.data(), capacity))) return "not a value of bytes";
  // Two hexadecimal digits make a byte: 16566 digits give (16566 + 1) / 2 = 8283. Cutting the
  // buffer to that length keeps its unused rest from being parsed as records.
  bytes.resize((hex.size() + 1) / 2);
  const int32_t count = Kppf::ParseSpecialPageRecords(records, bytes.data(), static_cast<uint32_t>(bytes.size()));
  // The count cannot mark a malformed value, since a well-formed one may hold 0 special pages; an
  // empty entry list does.
  if (records.entries.empty()) return std::to_string(bytes.size()) + " bytes, malformed";
  return std::to_string(bytes.size()) + " bytes, " + std::to_string(count) +
         (count == 1 ? " special page" : " special pages");
}

// The secrecy test stands before the formatting, so a secret's text does not get to the output. An
// empty secret is printed as empty text, which shows that none is set.
std::string ValueText(sheetui::CUICmd_Favorite& store, const std::string& feature, const std::u16string& value) {
  if (store.IsSecureFeature(feature) && !value.empty()) return "***";
  return feature == "SpecialPagesSummary" ? SpecialPagesText(value) : Utf8(value);
}

void ListStore(sheetui::CDataMgr& dataMgr, std::ostream& out) {
  sheetui::CUICmd_Favorite store(&dataMgr);
  out << "store: HKCU\\" << Utf8(store.GetRegistryPath()) << "\n";
  std::u16string version;
  Kppf::CCurrentUserRegAccess(store.GetRegistryPath()).GetString(u"DriverVersion", version);
  out << "DriverVersion: " << Utf8(version) << "\n";
  sheetui::FavoriteNameList names;
  store.ReadNames(names);
  for (size_t i = 0; i < names.size(); ++i) {
    out << i << " " << Utf8(names[i]) << " " << Kind(store, names[i]);
    std::u16string comment;
    if (store.GetComment(names[i], comment)) out << ": " << Quoted(comment);
    out << "\n";
    sheetui::FeatureList features;
    store.GetEntryFeatures(names[i], features);
    for (const std::string& feature : features) {
      std::u16string value;
      bool usedDefault = false;
      store.ReadValue(names[i], feature, value, usedDefault);
      out << "  " << feature << ": " << ValueText(store, feature, value) << "\n";
    }
  }
}

// The name must match exactly, upper and lower case included. Its distance from the start of the
// list is the Order, so the third name gives 2.
int ShowEntry(sheetui::CDataMgr& dataMgr, const std::u16string& name, std::ostream& out, std::ostream& err,
              const std::string& indent = "") {
  sheetui::CUICmd_Favorite store(&dataMgr);
  sheetui::FavoriteNameList names;
  store.ReadNames(names);
  const auto at = std::find(names.begin(), names.end(), name);
  if (at == names.end()) {
    err << "kphost: favorites: the store has no favorite " << Quoted(name) << "\n";
    return 1;
  }
  out << indent << Utf8(name) << " " << Kind(store, name) << ", Order " << (at - names.begin());
  std::u16string comment;
  if (store.GetComment(name, comment)) out << ": " << Quoted(comment);
  out << "\n";
  for (const std::string& feature : store.GetSavedFeatures()) {
    std::u16string value;
    bool usedDefault = false;
    store.ReadValue(name, feature, value, usedDefault);
    out << indent << feature << ": " << ValueText(store, feature, value) << (usedDefault ? " (default)" : "") << "\n";
  }
  return 0;
}

int ExportEntry(compat::System& system, sheetui::CDataMgr& dataMgr, const FavoritesOptions& options, std::ostream& out,
                std::ostream& err) {
  sheetui::CFavoriteDataCache cache(&dataMgr);
  const std::u16string name = Kppf::Utf8ToWide(options.name);
  if (!cache.Contains(name)) {
    err << "kphost: favorites: the store has no favorite " << Quoted(name) << "\n";
    return 1;
  }
  // GetSelectedEntry and GetSelectedValues both work on the selection, so it is set first; the
  // Contains test above makes sure there is an entry to select.
  cache.SetSelectedIndex(cache.IndexOf(name));
  sheetui::FavoriteEntry entry = *cache.GetSelectedEntry();
  if (!cache.GetSelectedValues(entry.values)) {
    err << "kphost: favorites: a value of " << Quoted(name) << " cannot be read\n";
    return 1;
  }
  sheetui::CFavoriteINIFileInfo file(kSystemFile, &dataMgr);
  if (!file.WriteFile(entry)) {
    err << "kphost: favorites: the export file cannot be written\n";
    return 1;
  }
  const std::string bytes = [&] {
    std::ifstream in(system.MapPath(kSystemFile), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  std::ofstream to(options.file, std::ios::binary | std::ios::trunc);
  to.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  to.close();
  // The stream is tested after close, because a full disk may show only when the buffered bytes
  // are flushed.
  if (!to) {
    err << "kphost: favorites: cannot write " << options.file.string() << "\n";
    return 1;
  }
  // What the file carries: the values read back (secrets and folders stay
  // home).
  sheetui::FavoriteEntry written;
  file.ReadFile(written);
  out << "exported " << options.name << " to " << options.file.string() << ": " << written.values.size() << " of "
      << entry.values.size() << " values\n";
  return 0;
}

// Tests in order whether the file exists, is small enough, has an accepted header and holds a
// readable entry. Failures to get at the file go to `err`, verdicts on its content to `out`.
int CheckFile(compat::System& system, sheetui::CDataMgr& dataMgr, const FavoritesOptions& options, std::ostream& out,
              std::ostream& err) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(options.file, ec)) {
    err << "kphost: favorites: cannot read " << options.file.string() << " (no such file)\n";
    return 1;
  }
  // The size is looked at before the whole file is read into memory. The limit is 16 << 20, or
  // 16777216 bytes, and a file of just that size still passes.
  const auto size = std::filesystem::file_size(options.file, ec);
  if (ec || size > kMaxFavoritesFile) {
    err << "kphost: favorites: " << options.file.string() << " is larger than " << kMaxFavoritesFile << " bytes\n";
    return 1;
  }
  std::ifstream in(options.file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  {
    // The inner block closes the copy, so that its bytes are written out before
    // CFavoriteINIFileInfo opens the same path.
    std::ofstream copy(system.MapPath(kSystemFile), std::ios::binary | std::ios::trunc);
    copy.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  sheetui::CFavoriteINIFileInfo file(kSystemFile, &dataMgr);
  if (!file.CheckHeader()) {
    out << "header: refused (another driver, or a customisation that does not match)\n";
    return 1;
  }
  out << "header: accepted\n";
  sheetui::FavoriteEntry entry;
  if (!file.ReadFile(entry)) {
    out << "entry: cannot be read (no name, no sections, or an empty section)\n";
    return 1;
  }
  out << "name: " << Utf8(entry.name) << "\n";
  out << "comment: " << Quoted(entry.comment) << "\n";
  for (const auto& [feature, value] : entry.values) out << feature << ": " << Utf8(value) << "\n";
  return 0;
}

}  // namespace

int RunFavorites(const FavoritesOptions& options, std::ostream& out, std::ostream& err) {
  HostSystem system(options.root);
  const auto use = [&](sheetui::CDataMgr& dataMgr) {
    // The saved feature list belongs to the class and not to one store, so it is dropped before
    // the first store of this run is made; a list left from another model could otherwise be used.
    sheetui::CUICmd_Favorite::ForgetSavedFeatures();
    // Saving comes before the part, so `list`, `show` and `export` already see the new favorite. A
    // non-zero code ends the run and the part is not carried out.
    if (!options.save.empty()) {
      if (const int code = SaveFavorite(options, dataMgr, err)) return code;
    }
    if (options.part == "list") {
      ListStore(dataMgr, out);
      return 0;
    }
    if (options.part == "show") return ShowEntry(dataMgr, Kppf::Utf8ToWide(options.name), out, err);
    if (options.part == "export") return ExportEntry(system.get(), dataMgr, options, out, err);
    return CheckFile(system.get(), dataMgr, options, out, err);
  };
  return WithSampleDataMgr(system.get(), options.data, PRINTER_ALL_ACCESS, "favorites", err, use);
}

// Builds a device model over a fresh default DEVMODE for a printer that is already open. The
// manager and the data manager are given plain pointers to locals declared before them;
// destruction runs backwards, so the users go first and that order has to stay.
int ShowPrinterFavorite(HANDLE printer, const std::filesystem::path& data, const std::u16string& name,
                        const std::string& indent, std::ostream& out, std::ostream& err) {
  Kppf::CDeviceDescription_PlugIn* description = SampleDescription(printer, "sheet", err);
  if (!description) return 1;
  CoreTables tables;
  if (!LoadSampleCoreTables(data, "sheet", tables, err)) return 1;
  StandInCoreHelperUni helper(tables);
  std::vector<BYTE> devmodeBytes = helper.MakeDevmode();
  Kppf::CDeviceModelMgr manager;
  manager.SetDeviceDescription(description);
  manager.SetPrinter(printer);
  manager.SetCoreHelperUni(&helper);
  // This pointer leads into the vector's buffer, so the vector must not be resized while the
  // manager is in use: a new buffer would leave the pointer dangling.
  manager.SetPublicDevmode(reinterpret_cast<DEVMODEW*>(devmodeBytes.data()));
  // Compared with S_OK and not through FAILED, so another success code such as S_FALSE is refused
  // as well.
  if (manager.Initialize(true) != S_OK) {
    err << "kphost: sheet: the device model cannot be initialised\n";
    return 1;
  }
  const std::unique_ptr<Kppf::ICstHandler> constraints = Kppf::CCstHandler::Create(description, &manager);
  Kppf::CResourceHandler resources(compat::System::Current().driverDirectory() + u"\\");
  sheetui::CDataMgr dataMgr;
  dataMgr.SetDeviceModelMgr(&manager);
  dataMgr.SetConstraintHandler(constraints.get());
  dataMgr.SetResourceHandler(&resources);
  sheetui::CUICmd_Favorite::ForgetSavedFeatures();
  const std::u16string shown = name.empty() ? sheetui::CUICmd_Favorite(&dataMgr).GetPreviousName() : name;
  return ShowEntry(dataMgr, shown, out, err, indent);
}

int ListSampleFavorites(const std::filesystem::path& data, std::ostream& out, std::ostream& err) {
  return WithInstalledSampleDataMgr(compat::System::Current(), data, PRINTER_ALL_ACCESS, "sheet", err,
                                    [&](sheetui::CDataMgr& dataMgr) {
                                      sheetui::CUICmd_Favorite::ForgetSavedFeatures();
                                      ListStore(dataMgr, out);
                                      return 0;
                                    });
}

int FavoritesCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Help wins over everything else, even where it stands as an option's value: `list --save
  // --help` prints the usage and answers 0.
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") {
      out << "usage: " << kFavoritesSynopsis << "\n" << kFavoritesDescription;
      return 0;
    }
  if (args.empty()) return Usage(err, "list, show, export or check is missing");
  FavoritesOptions options;
  options.part = args[0];
  size_t wanted = 0;  // positional arguments of the part
  if (options.part == "show") {
    wanted = 1;
  } else if (options.part == "export") {
    wanted = 2;
  } else if (options.part == "check") {
    wanted = 1;
  } else if (options.part != "list") {
    return Usage(err, "unknown part '" + options.part + "' (list, show, export or check)");
  }
  std::vector<std::string> positional;
  bool root = false, data = false, save = false, comment = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.empty() || a[0] != '-') {
      positional.push_back(a);
      continue;
    }
    const bool known = a == "--root" || a == "--data" || a == "--save" || a == "--comment" || a == "--set";
    if (!known) return Usage(err, options.part + ": unknown option " + a);
    // A following argument that starts with two dashes is taken for the next option, so `--save
    // --comment x` reports that --save needs a value. A single dash is allowed: `--comment -draft`
    // gives the comment `-draft`.
    if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0)
      return Usage(err, options.part + ": " + a + " needs a value");
    const std::string& value = args[++i];
    // Points at the flag of an option that may be given once; --set has none and so may be
    // repeated.
    bool* given = a == "--root" ? &root : a == "--data" ? &data : a == "--save" ? &save : a == "--comment" ? &comment
                                                                                                           : nullptr;
    if (given && *given) return Usage(err, options.part + ": " + a + " is given more than once");
    if (given) *given = true;
    if (a == "--root") options.root = value;
    if (a == "--data") options.data = value;
    if (a == "--save") options.save = value;
    if (a == "--comment") options.comment = value;
    if (a == "--set") {
      // Splits at the first equals sign, so `A=b=c` gives feature `A` and value `b=c`. `Duplex=`
      // passes with an empty value; `=x` has no feature and is refused.
      const size_t equals = value.find('=');
      if (equals == std::string::npos || equals == 0)
        return Usage(err, options.part + ": --set takes FEATURE=VALUE, not '" + value + "'");
      options.sets.emplace_back(value.substr(0, equals), value.substr(equals + 1));
    }
  }
  if (positional.size() != wanted) {
    static const char* const kArguments[] = {"nothing", "NAME", "NAME and FILE"};
    if (options.part == "check") return Usage(err, "check takes FILE");
    return Usage(err, options.part + " takes " + kArguments[wanted]);
  }
  if (options.part == "check") {
    options.file = positional[0];
  } else if (wanted >= 1) {
    options.name = positional[0];
    if (wanted == 2) options.file = positional[1];
  }
  if (!root || !data) return Usage(err, options.part + ": --root DIR and --data DIR are needed");
  if ((comment || !options.sets.empty()) && !save) return Usage(err, options.part + ": --comment and --set need --save");
  // RunFavorites reads an empty name as no save at all, so an empty --save has to be stopped here
  // or it would be ignored without a word.
  if (save && options.save.empty()) return Usage(err, options.part + ": --save needs a name");
  std::error_code ec;
  if (!std::filesystem::is_directory(options.data / "sample", ec))
    return Usage(err, options.part + ": --data " + options.data.string() + " holds no sample model (no folder 'sample' in it)");
  return RunFavorites(options, out, err);
}

}  // namespace kphost
