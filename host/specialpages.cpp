#include "host/specialpages.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "compat/testing/system.h"
#include "compat/windows.h"
#include "framework/constraints/cst_handler.h"
#include "framework/manager/device_model_mgr.h"
#include "framework/model/description_cache.h"
#include "framework/platform/resource_handler.h"
#include "framework/platform/text_conv.h"
#include "framework/settings/special_page_records.h"
#include "host/demo.h"
#include "host/standin/core_helper.h"
#include "host/standin/core_tables.h"
#include "ui/entry/data_mgr.h"
#include "ui/specialpages/page_ranges.h"
#include "ui/specialpages/sp_list_view_display_info.h"

namespace kphost {
namespace {

using sheetui::CSP_ListViewDisplayInfo;
using Map = CSP_ListViewDisplayInfo::ValueMap;

int Usage(std::ostream& err, const std::string& message) {
  err << "kphost: specialpages: " << message << "\n" << "usage: " << kSpecialPagesSynopsis << "\n";
  return 2;
}

// A text of the list as UTF-8 in double quotes, a quote and a backslash
// escaped.
std::string Quoted(const std::u16string& text) {
  std::string quoted = "\"";
  for (const char c : Kppf::WideToUtf8(text)) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

class RecordLister {
 public:
  RecordLister(const CSP_ListViewDisplayInfo& model, std::ostream& out) : model_(model), out_(out) {}

  void Entry(size_t number, const Kppf::SpecialPageEntry& e) {
    const bool back = e.type == Kppf::kSPRecordBackCover;
    out_ << "record " << number << " at " << e.offset << ": " << KindName(e.type) << " (type " << int{e.type}
         << "), length " << int{e.length} << "\n";
    switch (e.type) {
      case Kppf::kSPRecordFrontCover:
      case Kppf::kSPRecordBackCover:
        Option("CoverOptions", CSP_ListViewDisplayInfo::kCoverOptionsMap, e.coverOptions);
        Paper(e, back);
        Option(back ? "BackCoverPrintingOptions" : "CoverPrintingOptions", CSP_ListViewDisplayInfo::kPrintingOptionsMap,
               e.printingOptions);
        Option(back ? "SPTray8Inserter2nd" : "SPTray8Inserter", CSP_ListViewDisplayInfo::kTrayMap, e.tray);
        Option("Units", CSP_ListViewDisplayInfo::kUnitsMap, e.units);
        break;
      case Kppf::kSPRecordInsert:
        Option("InsertOptions", CSP_ListViewDisplayInfo::kInsertOptionsMap, e.insertOptions);
        Paper(e, false);
        Option("SPTray8Inserter", CSP_ListViewDisplayInfo::kTrayMap, e.tray);
        Option("Units", CSP_ListViewDisplayInfo::kUnitsMap, e.units);
        Number("quantity", e.quantity);
        Number("page", e.page, e.page == 0 ? " (before the first page)" : "");
        break;
      default:
        Paper(e, false);
        Option("ExceptionDuplex", CSP_ListViewDisplayInfo::kExceptionDuplexMap, e.exceptionDuplex);
        Option("Units", CSP_ListViewDisplayInfo::kUnitsMap, e.units);
        Number("first page", e.firstPage);
        Number("last page", e.lastPage);
        break;
    }
    Number("custom length", e.customLength, " (0.1 mm)");
    Number("custom width", e.customWidth, " (0.1 mm)");
  }

 private:
  static const char* KindName(uint8_t type) {
    switch (type) {
      case Kppf::kSPRecordFrontCover:
        return "front cover";
      case Kppf::kSPRecordBackCover:
        return "back cover";
      case Kppf::kSPRecordInsert:
        return "insert";
      default:
        return "exception";
    }
  }

  void Paper(const Kppf::SpecialPageEntry& e, bool back) {
    const std::string twin = back ? "2nd" : "";
    const std::string size = model_.OptionOfValue16(e.paperSize);
    out_ << "  SPPaperSize" << twin << ": " << e.paperSize << " " << (size.empty() ? "(no option)" : size) << "\n";
    Option(("SPPaperColor" + twin).c_str(), CSP_ListViewDisplayInfo::kPaperColorMap, e.paperColor);
    Option(("SPPaperType" + twin).c_str(), CSP_ListViewDisplayInfo::kPaperTypeMap, e.paperType);
  }

  void Option(const char* feature, Map map, unsigned value) {
    const std::string name = model_.OptionOfValue8(map, static_cast<uint8_t>(value));
    out_ << "  " << feature << ": " << value << " " << (name.empty() ? "(no option)" : name) << "\n";
  }

  void Number(const char* label, unsigned value, const char* note = "") {
    out_ << "  " << label << ": " << value << note << "\n";
  }

  const CSP_ListViewDisplayInfo& model_;
  std::ostream& out_;
};

bool ReadValueFile(const std::filesystem::path& file, std::vector<BYTE>& value, std::ostream& err) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    err << "kphost: specialpages: cannot read " << file.string() << " (no such file)\n";
    return false;
  }
  const auto size = std::filesystem::file_size(file, ec);
  if (ec || size > kMaxSpecialPagesValueFile) {
    err << "kphost: specialpages: " << file.string() << " is larger than " << kMaxSpecialPagesValueFile
        << " bytes\n";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  value.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in.eof() && in.fail()) {
    err << "kphost: specialpages: cannot read " << file.string() << "\n";
    return false;
  }
  return true;
}

// Put together with append: GCC's overflow check misreads operator+ on
// std::to_string results here.
std::string RangeText(const sheetui::PageRange& r) {
  const bool openStart = r.first == sheetui::PageRange::kOpenStart;
  // A number too large for 32 bits alone reads as the largest page, not an open end.
  const bool openEnd = r.last == sheetui::PageRange::kOpenEnd && r.first != r.last;
  std::string text;
  if (!openStart) text.append(std::to_string(r.first));
  if (openStart || openEnd || r.first != r.last) text.append("-");
  if (!openEnd && (openStart || r.first != r.last)) text.append(std::to_string(r.last));
  return text;
}

}  // namespace

int RunSpecialPagesShow(const SpecialPagesOptions& options, std::ostream& out, std::ostream& err) {
  std::vector<BYTE> fileValue;
  if (!options.value.empty() && !ReadValueFile(options.value, fileValue, err)) return 1;

  HostSystem system(options.root);
  std::vector<std::u16string> files;
  if (!InstallSampleModel(system.get(), options.data, files, err)) return 1;
  PrinterHandle printer(OpenSamplePrinter(PRINTER_ACCESS_USE, err));
  if (!printer.get()) return 1;
  Kppf::CDeviceDescription_PlugIn* description = nullptr;
  try {
    description = Kppf::CDXDSingleton::Instance().GetDescription(printer.get());
  } catch (const std::exception& e) {
    err << "kphost: specialpages: cannot read the description: " << e.what() << "\n";
    return 1;
  }
  if (!description) {
    err << "kphost: specialpages: the sample printer has no description\n";
    return 1;
  }
  CoreTables tables;
  std::string error;
  if (!LoadCoreTables(options.data / "sample" / "KPSAMPLE_UNIDRV.features", tables, error)) {
    err << "kphost: specialpages: cannot read the core driver's features: " << error << "\n";
    return 1;
  }
  StandInCoreHelperUni helper(tables);
  std::vector<BYTE> devmodeBytes = helper.MakeDevmode();
  Kppf::CDeviceModelMgr manager;
  manager.SetDeviceDescription(description);
  manager.SetPrinter(printer.get());
  manager.SetCoreHelperUni(&helper);
  manager.SetPublicDevmode(reinterpret_cast<DEVMODEW*>(devmodeBytes.data()));
  if (manager.Initialize(true) != S_OK) {
    err << "kphost: specialpages: the device model cannot be initialised\n";
    return 1;
  }
  const std::unique_ptr<Kppf::ICstHandler> constraints = Kppf::CCstHandler::Create(description, &manager);
  Kppf::CResourceHandler resources(system.get().driverDirectory() + u"\\");
  sheetui::CDataMgr dataMgr;
  dataMgr.SetDeviceModelMgr(&manager);
  dataMgr.SetConstraintHandler(constraints.get());
  dataMgr.SetResourceHandler(&resources);

  std::vector<BYTE> value;
  if (!options.value.empty()) {
    value = std::move(fileValue);
    out << "SpecialPagesSummary (" << options.value.string() << "): " << value.size() << " bytes\n";
  } else {
    // As the special-pages list reads it: into zeroed room for the whole
    // value; what cannot be read is that empty list.
    value.assign(Kppf::kSpecialPagesSummarySize, 0);
    DWORD size = static_cast<DWORD>(value.size());
    HRESULT hr = dataMgr.GetStoredOption("SpecialPagesSummary", value.data(), &size);
    if (hr == E_OUTOFMEMORY && size > value.size()) {
      value.assign(size, 0);
      hr = dataMgr.GetStoredOption("SpecialPagesSummary", value.data(), &size);
    }
    if (hr == S_OK) {
      value.resize(size);
      out << "SpecialPagesSummary (current): " << value.size() << " bytes\n";
    } else {
      out << "SpecialPagesSummary (current): not set, " << value.size() << " zero bytes\n";
    }
  }

  CSP_ListViewDisplayInfo model;
  model.ParseSummary(&dataMgr, value);
  const Kppf::SpecialPageRecordList& records = model.Records();
  if (value.size() <= Kppf::kSPRecordsOffset) {
    out << "records: none (4 bytes or fewer: an empty list)\n";
  } else if (records.entries.empty()) {
    out << "records: malformed (a type above 4, a record cut off by the size or shorter than its fields, or no "
           "terminator within the value)\n";
  } else {
    RecordLister lister(model, out);
    for (size_t i = 0; i + 1 < records.entries.size(); ++i) lister.Entry(i + 1, records.entries[i]);
    out << "end at " << records.entries.back().offset << "\n";
  }
  size_t number = 0;
  for (const std::unique_ptr<sheetui::CSPElement>& element : model.Elements()) {
    out << "element " << ++number << ": pages " << Quoted(element->GetPagesText(&dataMgr)) << ", kind "
        << Quoted(element->GetKindText(&dataMgr)) << ", settings " << Quoted(element->GetSettingsText(&dataMgr))
        << "\n";
  }
  return 0;
}

int RunSpecialPagesPages(const std::string& text, std::ostream& out) {
  std::vector<sheetui::PageRange> ranges;
  sheetui::ParsePageRanges(text, ranges);
  if (ranges.empty()) out << "no pages\n";
  for (const sheetui::PageRange& r : ranges) out << RangeText(r) << "\n";
  return 0;
}

int SpecialPagesCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") {
      out << "usage: " << kSpecialPagesSynopsis << "\n" << kSpecialPagesDescription;
      return 0;
    }
  if (args.empty()) return Usage(err, "show or pages is missing");
  if (args[0] == "pages") {
    if (args.size() < 2) return Usage(err, "pages: TEXT is missing");
    if (args.size() > 2) return Usage(err, "pages: it takes one TEXT (quote a list with blanks), not " +
                                               std::to_string(args.size() - 1));
    return RunSpecialPagesPages(args[1], out);
  }
  if (args[0] != "show") return Usage(err, "unknown part '" + args[0] + "' (show or pages)");
  SpecialPagesOptions options;
  struct Option {
    const char* flag;
    const char* value;
    std::filesystem::path* target;
    bool given = false;
  } known[] = {{"--root", "DIR", &options.root}, {"--data", "DIR", &options.data}, {"--value", "FILE", &options.value}};
  for (size_t i = 1; i < args.size(); ++i) {
    Option* option = nullptr;
    for (Option& o : known)
      if (args[i] == o.flag) option = &o;
    if (!option && !args[i].empty() && args[i][0] == '-') return Usage(err, "show: unknown option " + args[i]);
    if (!option) return Usage(err, "show: unexpected argument '" + args[i] + "'");
    if (option->given) return Usage(err, "show: " + args[i] + " is given more than once");
    if (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1].rfind("--", 0) == 0)
      return Usage(err, "show: " + args[i] + " needs a value (" + option->value + ")");
    option->given = true;
    *option->target = args[++i];
  }
  std::string missing;
  for (const Option& o : known)
    if (!o.given && o.target != &options.value)
      missing += (missing.empty() ? "" : " and ") + std::string(o.flag) + " " + o.value;
  if (!missing.empty())
    return Usage(err, "show: " + missing + (missing.find(" and ") == std::string::npos ? " is" : " are") + " missing");
  std::error_code ec;
  if (!std::filesystem::is_directory(options.data / "sample", ec))
    return Usage(err, "show: --data " + options.data.string() + " holds no sample model (no folder 'sample' in it)");
  return RunSpecialPagesShow(options, out, err);
}

}  // namespace kphost
