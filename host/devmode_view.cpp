#include "host/devmode_view.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <list>
#include <sstream>
#include <vector>

#include "framework/manager/device_model_mgr.h"
#include "framework/model/description_cache.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/device_model_public.h"
#include "framework/settings/devmode_handler.h"
#include "framework/settings/dm_lite_access.h"
#include "framework/settings/plugin_devmode_section.h"
#include "host/demo.h"
#include "host/features.h"
#include "host/standin/core_helper.h"
#include "host/standin/core_public.h"
#include "host/standin/core_tables.h"
#include "host/job_header_view.h"

namespace kphost {
namespace {

// The public fields a reader of the DEVMODE looks at first.
void ShowPublic(const DEVMODEW& dm, std::ostream& out) {
  char fields[16];
  std::snprintf(fields, sizeof fields, "0x%08X", static_cast<unsigned>(dm.dmFields));
  out << "  public: dmSize " << dm.dmSize << ", dmDriverExtra " << dm.dmDriverExtra << ", dmFields " << fields
      << "\n";
  out << "    dmOrientation " << dm.dmOrientation << ", dmPaperSize " << dm.dmPaperSize << ", dmCopies "
      << dm.dmCopies << ", dmDefaultSource " << dm.dmDefaultSource << ", dmPrintQuality " << dm.dmPrintQuality
      << ", dmYResolution " << dm.dmYResolution << "\n";
  out << "    dmColor " << dm.dmColor << ", dmDuplex " << dm.dmDuplex << ", dmTTOption " << dm.dmTTOption
      << ", dmCollate " << dm.dmCollate << ", dmICMMethod " << dm.dmICMMethod << ", dmICMIntent "
      << dm.dmICMIntent << "\n";
}

// The public fields a feature of the description can land in, as the view
// names them.
struct ShownField {
  DWORD bit;
  const char* name;
  size_t offset;
};
constexpr ShownField kShownFields[] = {
    {DM_ORIENTATION, "dmOrientation", offsetof(DEVMODEW, dmOrientation)},
    {DM_PAPERSIZE, "dmPaperSize", offsetof(DEVMODEW, dmPaperSize)},
    {DM_DEFAULTSOURCE, "dmDefaultSource", offsetof(DEVMODEW, dmDefaultSource)},
    {DM_PRINTQUALITY, "dmPrintQuality", offsetof(DEVMODEW, dmPrintQuality)},
    {DM_YRESOLUTION, "dmYResolution", offsetof(DEVMODEW, dmYResolution)},
    {DM_COLOR, "dmColor", offsetof(DEVMODEW, dmColor)},
    {DM_DUPLEX, "dmDuplex", offsetof(DEVMODEW, dmDuplex)},
    {DM_COLLATE, "dmCollate", offsetof(DEVMODEW, dmCollate)},
};

SHORT FieldValue(const DEVMODEW& dm, const ShownField& field) {
  SHORT value = 0;
  std::memcpy(&value, reinterpret_cast<const BYTE*>(&dm) + field.offset, sizeof value);
  return value;
}

// What one DEVMODE is shown with.
struct View {
  IPrintCoreHelper& helper;
  CoreKind kind;
  const CoreTables& tables;
  const CorePublicFields& fields;
  Kppf::CDeviceDescription_PlugIn& description;
  Kppf::CDeviceModelMgr& manager;
  Kppf::CDMLiteAccess& access;
};

const char* ChildText(Kppf::CDeviceDescription_PlugIn& description, Kppf::DescriptionNodeRef& node,
                      const char* keyword) {
  const char* text = nullptr;
  int length = 0;
  return description.GetNthChildValue(&node, &text, &length, keyword, 0) == S_OK ? text : nullptr;
}

const Kppf::LiteFeatureEntry* Entry(const std::vector<Kppf::LiteFeatureEntry>& table, const std::string& name) {
  for (const Kppf::LiteFeatureEntry& e : table)
    if (e.name == name) return &e;
  return nullptr;
}

// The core driver's feature that `feature` of the description stands for:
// the one its keyword map for that core driver (*GPDKeywordMap: or
// *PPDKeywordMap:) names, else, for a feature of the public DEVMODE, the
// one that writes the same field; npos when none. `bits` gets the public
// fields the feature lands in.
size_t CoreFeatureOf(View& v, Kppf::DescriptionNodeRef& feature, const std::string& keyword, DWORD& bits) {
  bits = 0;
  const char* mapKeyword = v.kind == CoreKind::kPostScript ? "*PPDKeywordMap:" : "*GPDKeywordMap:";
  if (const char* map = ChildText(v.description, feature, mapKeyword)) {
    const size_t core = v.tables.FindFeature(map);
    bits = v.fields.FieldsOf(core);
    return core;
  }
  const char* kind = ChildText(v.description, feature, "*OEMDataType:");
  const Kppf::PublicDevmodeFeature* row = Kppf::FindPublicDevmodeFeature(keyword.c_str());
  if (!kind || std::string(kind) != "PUBDM" || !row) return CoreTables::npos;
  for (const ShownField& f : kShownFields)
    if (f.offset == row->offset) bits = f.bit;
  for (size_t core : v.fields.MappedFeatures())
    if (bits != 0 && (v.fields.FieldsOf(core) & bits) == bits) return core;
  return CoreTables::npos;
}

// One feature of the description: "<keyword>: <display name>", then the
// option chosen as the description names it and, in brackets, where it is
// kept: the public fields, the plug-in section, printer data, and the core
// driver's own spelling of the option, labelled as such.
// Texts longer than this are shown by their beginning and their length.
constexpr size_t kLongText = 64;

void ShowFeature(View& v, Kppf::DescriptionNodeRef feature, const DEVMODEW& dm, DWORD size, std::ostream& out) {
  const std::string keyword = v.description.GetNodeValue(&feature);
  out << "    " << KeywordAndName(v.description, feature) << "\n";
  std::list<Kppf::DescriptionNodeRef> choices;
  v.description.EnumChildren(&feature, "*Option:", choices);
  std::string option;
  // A feature kept in printer data shows the model's option: the store
  // holds it only once the printer's settings are saved.
  const bool printerData = Entry(v.access.PrinterDataTable(), keyword) != nullptr;
  const bool inDevmode = !printerData && v.access.GetValue(keyword, option) == S_OK;
  std::u16string wide;
  const bool known = inDevmode || v.manager.GetCurrentOptionW(keyword, wide) == S_OK ||
                     (printerData && v.access.GetValue(keyword, option) == S_OK);
  if (!inDevmode && known && !wide.empty()) option = Kppf::WideToUtf8(wide);
  out << "      ";
  if (!known) {
    out << "(no option)";
  } else if (choices.empty() && option.size() > kLongText) {
    // A value of bytes (SpecialPagesSummary: 16566 hexadecimal digits).
    out << "\"" << option.substr(0, kLongText) << "...\" (a text of " << option.size() << " characters)";
  } else if (choices.empty()) {
    out << "\"" << option << "\" (a text)";
  } else {
    std::string shown = option;
    for (Kppf::DescriptionNodeRef& o : choices)
      if (option == v.description.GetNodeValue(&o)) shown = KeywordAndName(v.description, o);
    // A feature the DEVMODE keeps as a public number (the paper source)
    // answers the number its option's *DdmMap: gives.
    int32_t number = 0;
    if (shown == option && Kppf::ParseSignedDecimal(option.c_str(), number)) {
      for (Kppf::DescriptionNodeRef& o : choices) {
        const char* map = ChildText(v.description, o, "*DdmMap:");
        if (map && Kppf::ParseIntAutoBase(map) == number) {
          shown = KeywordAndName(v.description, o);
          break;
        }
      }
    }
    // A feature of the description that shares its name with a public
    // field without being kept there (PaperType beside dmMediaType): the
    // field's number names none of its options, the manager's choice does.
    if (shown == option && inDevmode && v.manager.GetCurrentOptionW(keyword, wide) == S_OK) {
      const std::string chosen = Kppf::WideToUtf8(wide);
      for (Kppf::DescriptionNodeRef& o : choices)
        if (chosen == v.description.GetNodeValue(&o)) shown = KeywordAndName(v.description, o);
    }
    out << shown;
  }

  std::vector<std::string> places;
  DWORD bits = 0;
  const size_t core = CoreFeatureOf(v, feature, keyword, bits);
  std::string fields;
  for (const ShownField& f : kShownFields)
    if ((bits & f.bit) != 0)
      fields += (fields.empty() ? "" : ", ") + std::string(f.name) + " " + std::to_string(FieldValue(dm, f));
  if (!fields.empty()) places.push_back("public field " + fields);
  if (const Kppf::LiteFeatureEntry* e = Entry(v.access.DevmodeTable(), keyword))
    places.push_back("plug-in section, at byte " + std::to_string(e->offset));
  if (Entry(v.access.PrinterDataTable(), keyword)) places.push_back("printer data");
  const char* coreOption = nullptr;
  if (core != CoreTables::npos &&
      v.helper.GetOption(&dm, size, v.tables.features[core].keyword.c_str(), &coreOption) == S_OK && coreOption)
    places.push_back("core driver's keyword " + v.tables.features[core].keyword + "=" + coreOption);
  if (places.empty()) {
    const char* kind = ChildText(v.description, feature, "*OEMDataType:");
    places.push_back(kind && std::string(kind) == "EXTERNAL" ? "not in the DEVMODE: one of the user's own settings"
                                                             : "not in the DEVMODE");
  }
  out << "  [";
  for (size_t i = 0; i < places.size(); ++i) out << (i ? "; " : "") << places[i];
  out << "]\n";
}

void Show(const char* title, View& v, std::vector<BYTE>& bytes, Kppf::PluginDevmodeHeader* section,
          std::ostream& out) {
  auto* devmode = reinterpret_cast<DEVMODEW*>(bytes.data());
  const DWORD size = static_cast<DWORD>(bytes.size());
  out << title << "\n";
  ShowPublic(*devmode, out);
  v.access.SetDevmode(devmode, section);
  out << "  features of the description (keyword: display name), each with its option and [where it is kept]:\n";
  std::list<Kppf::DescriptionNodeRef> features;
  v.description.EnumChildren(nullptr, "*Feature:", features);
  std::vector<bool> linked(v.tables.features.size(), false);
  for (Kppf::DescriptionNodeRef feature : features) {
    const std::string keyword = v.description.GetNodeValue(&feature);
    if (keyword == "RESDLL") continue;
    DWORD bits = 0;
    const size_t core = CoreFeatureOf(v, feature, keyword, bits);
    if (core != CoreTables::npos) linked[core] = true;
    ShowFeature(v, feature, *devmode, size, out);
  }
  std::string others;
  for (size_t f = 0; f < v.tables.features.size(); ++f) {
    const char* option = nullptr;
    if (linked[f] || v.helper.GetOption(devmode, size, v.tables.features[f].keyword.c_str(), &option) != S_OK ||
        !option)
      continue;
    others += " " + v.tables.features[f].keyword + "=" + option;
  }
  if (!others.empty()) out << "  core driver's own features, not in the description (its keywords):" << others << "\n";
  out << "  plug-in section: " << section->size << " bytes, first-use defaults still to apply: "
      << (section->initialFlag ? "yes" : "no") << " (initialFlag " << int{section->initialFlag}
      << "), made under a Letter-paper locale: " << (section->letterLocaleFlag ? "yes" : "no")
      << " (letterLocaleFlag " << int{section->letterLocaleFlag} << ")\n";
}

std::string Join(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

// Whether the manager offers `feature` and, when the feature has a list,
// `option` in it; otherwise the one line that names what is unknown and the
// valid names goes to `err`: the description's features as `kphost
// features` lists them, then, labelled, the core driver's own.
bool KnownChange(Kppf::CDeviceModelMgr& manager, Kppf::CDeviceDescription_PlugIn& description,
                 const std::string& feature, const std::string& option, std::ostream& err) {
  std::vector<std::string> features;
  if (manager.EnumFeatures(features) != S_OK) features.clear();
  if (std::find(features.begin(), features.end(), feature) == features.end()) {
    std::list<Kppf::DescriptionNodeRef> nodes;
    description.EnumChildren(nullptr, "*Feature:", nodes);
    std::vector<std::string> described, core;
    for (Kppf::DescriptionNodeRef node : nodes) {
      const std::string name = description.GetNodeValue(&node);
      if (name != "RESDLL" && std::find(described.begin(), described.end(), name) == described.end())
        described.push_back(name);
    }
    for (const std::string& name : features)
      if (name != "RESDLL" && std::find(described.begin(), described.end(), name) == described.end() &&
          std::find(core.begin(), core.end(), name) == core.end())
        core.push_back(name);
    err << "kphost: unknown feature " << feature << " (the features: " << Join(described);
    if (!core.empty()) err << "; the core driver's own: " << Join(core);
    err << ")\n";
    return false;
  }
  std::vector<std::string> options;
  if (manager.EnumOptions(feature, options, 0) == S_OK && !options.empty() &&
      std::find(options.begin(), options.end(), option) == options.end()) {
    err << "kphost: " << feature << " has no option " << option << " (its options: " << Join(options) << ")\n";
    return false;
  }
  return true;
}

}  // namespace

int ShowDefaultDevmode(HANDLE printer, const DevmodeViewOptions& options, std::ostream& out, std::ostream& err) {
  Kppf::PostScriptCoreFlag = Kppf::kCoreUnidrv;
  const std::filesystem::path tablesPath = options.data / "sample" / "KPSAMPLE_UNIDRV.features";
  std::ifstream in(tablesPath, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  CoreTables tables;
  std::string error;
  if (!in || !ParseCoreTables(text.str(), tables, error)) {
    err << "kphost: cannot read the core driver's features " << tablesPath << ": " << error << "\n";
    return 1;
  }
  StandInCoreHelperUni helper(tables);
  // The core driver looks its paper sizes up in the forms database and
  // names its DEVMODEs after the printer.
  helper.SetForms(ReadForms(printer));
  helper.SetDeviceName(kSamplePrinter);

  Kppf::CDeviceDescription_PlugIn* description = nullptr;
  try {
    description = Kppf::CDXDSingleton::Instance().GetDescription(printer);
  } catch (const std::exception& e) {
    err << "kphost: cannot read the description: " << e.what() << "\n";
    return 1;
  }
  if (!description) {
    err << "kphost: the sample printer has no description\n";
    return 1;
  }

  // The core driver's DEVMODE without the plug-in's section, then with room
  // for it: what the core driver hands to the plug-in's default request.
  Kppf::CDevmodeHandler handler(printer, Kppf::kPluginKindUi);
  const DWORD sectionSize = handler.GetPrivateDevmodeSize();
  std::vector<BYTE> coreOnly = helper.MakeDevmode();
  std::vector<BYTE> bytes = helper.MakeDevmode(sectionSize);
  auto* devmode = reinterpret_cast<DEVMODEW*>(bytes.data());
  auto* section = reinterpret_cast<Kppf::PluginDevmodeHeader*>(bytes.data() + bytes.size() - sectionSize);
  Kppf::WriteNewPluginHeader(section, sectionSize);
  // The DEVMODE the core driver works on: what the plug-in reads and
  // changes through the helper without naming a DEVMODE.
  helper.BindCurrentDevmode(devmode, static_cast<DWORD>(bytes.size()));

  Kppf::CDeviceModelMgr manager;
  manager.SetDeviceDescription(description);
  manager.SetPrinter(printer);
  manager.SetCoreHelperUni(&helper);
  manager.SetPublicDevmode(devmode);
  manager.SetPrivateDevmode(section);
  if (manager.Initialize(true) != S_OK) {
    err << "kphost: the device model cannot be initialised\n";
    return 1;
  }
  // A name the model does not know is refused before anything is shown.
  if (!options.feature.empty() && !KnownChange(manager, *description, options.feature, options.option, err))
    return 2;

  OEMDMPARAM params{};
  params.cbSize = sizeof params;
  params.hPrinter = printer;
  params.pPublicDMIn = reinterpret_cast<DEVMODEW*>(coreOnly.data());
  params.pPublicDMOut = devmode;
  params.pOEMDMOut = section;
  params.cbBufSize = sectionSize;
  if (handler.BuildDefault(&params, &manager) != S_OK) {
    err << "kphost: the default DEVMODE cannot be built\n";
    return 1;
  }
  handler.ApplyPublicDevmode(devmode, section, &helper);

  Kppf::CDMLiteAccess access(printer, description, devmode, section, &helper);
  if (!access.Load()) {
    err << "kphost: the DEVMODE cannot be read\n";
    return 1;
  }
  const CorePublicFields fields(tables, CoreKind::kUnidrv, ReadForms(printer));
  View view{helper, CoreKind::kUnidrv, tables, fields, *description, manager, access};
  Show("default DEVMODE:", view, bytes, section, out);

  if (options.feature.empty()) return ShowJobHeader(manager, printer, out, err) ? 0 : 1;
  manager.SetPublicDevmode(devmode);
  manager.SetPrivateDevmode(section);
  manager.Initialize(true);
  const HRESULT hr = manager.SetCurrentOption(options.feature, options.option);
  if (hr != S_OK) {
    err << "kphost: " << options.feature << "=" << options.option << " cannot be set (0x" << std::hex << hr
        << std::dec << ")\n";
    return 1;
  }
  // The application hands the DEVMODE back and the core driver merges it:
  // a public field the plug-in changed goes into the core driver's option.
  helper.MergeDevmode(devmode, static_cast<DWORD>(bytes.size()), devmode, static_cast<DWORD>(bytes.size()));
  Show(("after " + options.feature + "=" + options.option + ":").c_str(), view, bytes, section, out);
  return ShowJobHeader(manager, printer, out, err) ? 0 : 1;
}

int ShowDevmode(const char* title, HANDLE printer, IPrintCoreHelper& helper, const CoreTables& tables, CoreKind kind,
                std::vector<BYTE>& bytes, size_t sectionOffset, std::ostream& out, std::ostream& err,
                Kppf::CDeviceModelMgr* model) {
  const bool postScript = kind == CoreKind::kPostScript;
  Kppf::PostScriptCoreFlag = postScript ? Kppf::kCorePostScript : Kppf::kCoreUnidrv;
  if (bytes.size() < sectionOffset + Kppf::kPluginDevmodeHeaderSize) {
    err << "kphost: the DEVMODE holds no plug-in section\n";
    return 1;
  }
  Kppf::CDeviceDescription_PlugIn* description = nullptr;
  try {
    description = Kppf::CDXDSingleton::Instance().GetDescription(printer);
  } catch (const std::exception& e) {
    err << "kphost: cannot read the description: " << e.what() << "\n";
    return 1;
  }
  if (!description) {
    err << "kphost: the sample printer has no description\n";
    return 1;
  }
  auto* devmode = reinterpret_cast<DEVMODEW*>(bytes.data());
  auto* section = reinterpret_cast<Kppf::PluginDevmodeHeader*>(bytes.data() + sectionOffset);
  Kppf::CDeviceModelMgr own;
  if (!model) {
    own.SetDeviceDescription(description);
    own.SetPrinter(printer);
    if (postScript) {
      own.SetCoreHelperPS(static_cast<IPrintCoreHelperPS*>(&helper));
    } else {
      own.SetCoreHelperUni(static_cast<IPrintCoreHelperUni*>(&helper));
    }
    own.SetPublicDevmode(devmode);
    own.SetPrivateDevmode(section);
    if (own.Initialize(true) != S_OK) {
      err << "kphost: the device model cannot be initialised\n";
      return 1;
    }
  }
  Kppf::CDeviceModelMgr& manager = model ? *model : own;
  Kppf::CDMLiteAccess access(printer, description, devmode, section, &helper);
  if (!access.Load()) {
    err << "kphost: the DEVMODE cannot be read\n";
    return 1;
  }
  const CorePublicFields fields(tables, kind, ReadForms(printer));
  View view{helper, kind, tables, fields, *description, manager, access};
  Show(title, view, bytes, section, out);
  return 0;
}

}  // namespace kphost
