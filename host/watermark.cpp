/*
 * Carries out the watermark list commands on a sample printer under a root folder, and lends its
 * set-up steps to the preview command. WatermarkCommand turns the arguments into WatermarkOptions,
 * RunWatermark opens the data manager through WithWatermarkDataMgr, and the print helpers write
 * the list, the record and the registry entries. The registry is loaded before the operation and
 * written back only after a successful save or delete, which is how user watermarks last from one
 * run to the next.
 */
#include "host/watermark.h"

#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "compat/testing/registry.h"
#include "compat/testing/system.h"
#include "compat/windows.h"
#include "framework/platform/per_user_registry.h"
#include "framework/platform/text_conv.h"
#include "host/demo.h"
#include "host/sample_model.h"
#include "host/watermark_preview.h"
#include "host/watermark_render.h"
#include "ui/entry/data_mgr.h"
#include "ui/watermark/water_mark_list.h"
#include "ui/watermark/water_mark_pre_def.h"
#include "ui/watermark/water_mark_user_def.h"
#include "ui/watermark/watermark_info.h"

namespace kphost {
namespace {

int Usage(std::ostream& err, const std::string& message) {
  err << "kphost: watermark: " << message << "\n" << "usage: " << kWatermarkSynopsis << "\n";
  return 2;
}

std::string Quoted(const std::u16string& text) { return QuotedWatermarkText(text); }

// The field need not end in a zero: the count stops at the first zero or at `units`, so a
// completely filled field is not read past its end.
std::string Field(const WCHAR* field, size_t units) {
  size_t n = 0;
  while (n < units && field[n] != 0) ++n;
  return Quoted(std::u16string(field, n));
}

std::string OrUnknown(const char* text) { return text ? text : "(none)"; }

void PrintList(Kppf::CWaterMarkList& list, Kppf::IDataMgr& dataMgr, std::ostream& out) {
  size_t number = 0;
  for (const std::u16string& name : list.GetPreDefined()->GetNameList())
    out << "predefined " << ++number << ": " << Quoted(name) << "\n";
  std::vector<std::u16string> names;
  if (list.GetUser()->GetNames(names) != S_OK) out << "user watermarks: cannot be listed\n";
  const std::u16string store = list.GetUser()->GetStorePath();
  number = 0;
  for (const std::u16string& name : names) {
    DWORD order = 0;
    // The key is the name in hex, which PrintRegistry turns back with Hex4ToWide. `has` keeps a
    // missing value, printed as "none", apart from a stored 0.
    const bool has = Kppf::GetCurrentUserDword(store + u"\\" + Kppf::WideToHex4(name), u"Order", order);
    out << "user " << ++number << ": " << Quoted(name) << " (Order " << (has ? std::to_string(order) : "none")
        << ")\n";
  }
  if (names.empty()) out << "user watermarks: none\n";
  out << "limit: " << list.GetMaxUserCount(&dataMgr) << " user watermarks at most\n";
}

// A type without its own case, or a REG_DWORD that is not 4 bytes long, ends in the generic line
// with type number and size.
std::string ValueText(const compat::TreeValue& v) {
  switch (v.type) {
    case REG_SZ: {
      std::u16string text;
      // Joins two bytes per unit, low byte first, up to a zero unit or the end of the data: 4D 00
      // 69 00 00 00 gives "Mi". The test on i + 1 leaves out an odd last byte instead of reading
      // beyond the data.
      for (size_t i = 0; i + 1 < v.data.size(); i += 2) {
        const char16_t unit = static_cast<char16_t>(v.data[i] | v.data[i + 1] << 8);
        if (unit == 0) break;
        text.push_back(unit);
      }
      return "REG_SZ " + Quoted(text);
    }
    case REG_DWORD:
      if (v.data.size() == 4) {
        // The lowest byte comes first: 01 02 00 00 is 1 + 2 * 256 = 513. The top byte is cast
        // before its shift because it would otherwise be promoted to int, and 80 hex or more would
        // run into the sign bit.
        const DWORD d = v.data[0] | v.data[1] << 8 | v.data[2] << 16 | static_cast<DWORD>(v.data[3]) << 24;
        return "REG_DWORD " + std::to_string(d);
      }
      break;
    case REG_BINARY: {
      std::string text = "REG_BINARY ";
      text.append(std::to_string(v.data.size())).append(" bytes ");
      return text.append(Kppf::BytesToHex2(v.data.data(), v.data.size()));
    }
    default:
      break;
  }
  std::string text = "type ";
  text.append(std::to_string(v.type)).append(", ").append(std::to_string(v.data.size())).append(" bytes");
  return text;
}

// Reads the registry of the system that is current at the call, so the caller must have the wanted
// one current. A key that does not exist is printed as a result, not reported as an error.
void PrintRegistry(const std::u16string& store, std::ostream& out) {
  compat::Registry& registry = compat::System::Current().registry();
  out << "registry: " << Kppf::WideToUtf8(store) << "\n";
  if (!registry.KeyExists(HKEY_CURRENT_USER, store)) {
    out << "  (no such key)\n";
    return;
  }
  for (const std::u16string& key : registry.SubKeyNames(HKEY_CURRENT_USER, store)) {
    const std::u16string path = store + u"\\" + key;
    out << "  " << Kppf::WideToUtf8(key) << " " << Quoted(Kppf::Hex4ToWide(key)) << "\n";
    for (const std::u16string& name : registry.ValueNames(HKEY_CURRENT_USER, path)) {
      if (const auto value = registry.GetValue(HKEY_CURRENT_USER, path, name))
        out << "    " << Kppf::WideToUtf8(name) << " " << ValueText(*value) << "\n";
    }
  }
}

// `ok` is cleared on failure and never set to true, so a select that failed stays failed even when
// the record can then be read. The name is printed before the record is tried and so appears in
// either case.
void PrintRecord(Kppf::IDataMgr& dataMgr, std::ostream& out, std::ostream& err, bool& ok) {
  std::u16string name;
  dataMgr.GetCurrentOptionW("wmName", name);
  out << "wmName: " << Quoted(name) << "\n";
  Kppf::WatermarkRecord r{};
  Kppf::CWatermarkInfo info(dataMgr.GetDeviceModelMgr());
  if (!info.GetInfo(&r)) {
    err << "kphost: watermark: the current watermark settings cannot be read as a record\n";
    ok = false;
    return;
  }
  const LOGFONTW& f = r.font;
  out << "type: " << r.type << " " << OrUnknown(Kppf::WatermarkTypeText(r.type)) << "\n";
  if (r.type == Kppf::kWatermarkTimeStamp)
    out << "time format: " << r.timeFormat << " " << OrUnknown(Kppf::WatermarkTimeFormatText(r.timeFormat)) << "\n";
  out << "text: " << Field(r.text, Kppf::kWatermarkTextUnits) << "\n";
  out << "bitmap: " << Field(r.bitmapPath, Kppf::kWatermarkPathUnits) << "\n";
  // The BYTE fields are widened to int because a stream would print them as characters, not
  // numbers.
  out << "font: height " << f.lfHeight << ", width " << f.lfWidth << ", escapement " << f.lfEscapement
      << ", orientation " << f.lfOrientation << ", weight " << f.lfWeight << ", italic " << int{f.lfItalic}
      << ", underline " << int{f.lfUnderline} << ", strike-out " << int{f.lfStrikeOut} << ", character set "
      << int{f.lfCharSet} << ", output precision " << int{f.lfOutPrecision} << ", clip precision "
      << int{f.lfClipPrecision} << ", quality " << int{f.lfQuality} << ", pitch and family "
      << int{f.lfPitchAndFamily} << ", face " << Field(f.lfFaceName, LF_FACESIZE) << "\n";
  // Red is the lowest byte of the colour, then green, then blue: 255 is pure red, 16711680 (255 *
  // 65536) pure blue.
  out << "colour: " << r.color << " (red " << int{GetRValue(r.color)} << ", green " << int{GetGValue(r.color)}
      << ", blue " << int{GetBValue(r.color)} << ")\n";
  out << "angle: " << r.angle << " degrees\n";
  out << "scale: " << r.scale << " %\n";
  out << "density: " << r.density << " %\n";
  out << "position: " << r.position << " " << OrUnknown(Kppf::WatermarkPositionText(r.position)) << "\n";
  out << "offset: " << r.horizontal << ", " << r.vertical << " (0.1 mm)\n";
  out << "border: " << r.border << " " << OrUnknown(Kppf::WatermarkBorderText(r.border)) << "\n";
  out << "repeat on whole page: " << int{r.repeatOnWholePage} << "\n";
}

}  // namespace

// Escaping works byte by byte on the UTF-8 text. It cannot split a character, since every byte of
// a multi-byte sequence is 80 hex or above and never equals a quote or a backslash.
std::string QuotedWatermarkText(const std::u16string& text) {
  std::string quoted = "\"";
  for (const char c : Kppf::WideToUtf8(text)) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

bool LoadKeptRegistry(compat::Registry& registry, std::string_view command, std::ostream& err) {
  std::error_code ec;
  if (!std::filesystem::exists(registry.DefaultFile(), ec)) return true;
  std::string error;
  if (registry.Load(&error)) return true;
  err << "kphost: " << command << ": cannot read " << registry.DefaultFile().string() << ": " << error << "\n";
  return false;
}

int SelectNamedWatermark(sheetui::CDataMgr& dataMgr, const std::u16string& select, std::string_view command,
                         std::ostream& err) {
  if (select.empty()) return 0;
  Kppf::CWaterMarkList* list = Kppf::CWaterMarkList::GetInstance(&dataMgr);
  if (list != nullptr && list->Select(&dataMgr, select) == S_OK) return 0;
  err << "kphost: " << command << ": --select: no watermark is named " << QuotedWatermarkText(select)
      << "\n";
  return 1;
}

int ApplyWatermarkSettings(sheetui::CDataMgr& dataMgr, const std::vector<std::pair<std::string, std::string>>& sets,
                           std::string_view command, std::ostream& err) {
  for (const auto& [feature, value] : sets) {
    // Stops at the first refusal, but the settings made before it stay in the data manager, so the
    // caller has to give up on a non-zero answer.
    if (FAILED(dataMgr.SetCurrentOptionW(feature, Kppf::Utf8ToWide(value)))) {
      err << "kphost: " << command << ": --set " << feature << "=" << value << ": the model refuses the value\n";
      return 2;
    }
  }
  return 0;
}

int WithWatermarkDataMgr(const std::filesystem::path& root, const std::filesystem::path& data,
                         std::string_view command, std::ostream& err,
                         const std::function<int(compat::System&, sheetui::CDataMgr&)>& use) {
  // `system` is a local: `use` must not keep anything of it after returning. The registry is
  // loaded before the data manager is made, so that `use` finds the user watermarks of earlier
  // runs.
  HostSystem system(root);
  if (!LoadKeptRegistry(system.get().registry(), command, err)) return 1;
  return WithSampleDataMgr(system.get(), data, PRINTER_ACCESS_USE, "watermark", err,
                           [&](sheetui::CDataMgr& dataMgr) {
                             // Runs once `use` has given its answer or thrown, and before
                             // WithSampleDataMgr gets control back, so the lists are released
                             // while the data manager still exists.
                             struct Release {
                               ~Release() { Kppf::CWaterMarkList::ReleaseInstances(); }
                             } release;
                             return use(system.get(), dataMgr);
                           });
}

void PrintWatermarkStore(const std::u16string& store, std::ostream& out) { PrintRegistry(store, out); }

// Works on the system that is already current and, unlike RunWatermark, neither loads the kept
// registry nor saves it.
int ListSampleWatermarks(const std::filesystem::path& data, std::ostream& out, std::ostream& err) {
  return WithInstalledSampleDataMgr(compat::System::Current(), data, PRINTER_ALL_ACCESS, "sheet", err,
                                    [&](sheetui::CDataMgr& dataMgr) {
                                      struct Release {
                                        ~Release() { Kppf::CWaterMarkList::ReleaseInstances(); }
                                      } release;
                                      Kppf::CWaterMarkList* list = Kppf::CWaterMarkList::GetInstance(&dataMgr);
                                      if (!list) {
                                        err << "kphost: sheet: the watermark list cannot be made\n";
                                        return 1;
                                      }
                                      PrintList(*list, dataMgr, out);
                                      PrintRegistry(list->GetUser()->GetStorePath(), out);
                                      return 0;
                                    });
}

// Relies on WatermarkCommand for a known operation, as no branch here reports an unknown one.
// `list` and `show` return early; the other three run on to the common end, which prints the list
// and the registry even after a refusal.
int RunWatermark(const WatermarkOptions& options, std::ostream& out, std::ostream& err) {
  const auto use = [&](compat::System& system, sheetui::CDataMgr& dataMgr) {
    compat::Registry& registry = system.registry();
    Kppf::CWaterMarkList* list = Kppf::CWaterMarkList::GetInstance(&dataMgr);
    if (!list) {
      err << "kphost: watermark: the watermark list cannot be made\n";
      return 1;
    }
    bool ok = true;
    const std::string& op = options.operation;
    if (op == "list") {
      PrintList(*list, dataMgr, out);
      PrintRegistry(list->GetUser()->GetStorePath(), out);
      return 0;
    }
    if (op == "show") {
      PrintRecord(dataMgr, out, err, ok);
      return ok ? 0 : 1;
    }
    const std::string name = Kppf::WideToUtf8(options.name);
    bool changed = false;
    if (op == "select") {
      // A failed select does not return here: the record is still printed to show the settings it
      // left behind, and `ok` carries the failure to the exit code.
      if (list->Select(&dataMgr, options.name) != S_OK) {
        err << "kphost: watermark: select: no watermark is named " << Quoted(options.name)
            << " (the settings are at their defaults)\n";
        ok = false;
      }
      PrintRecord(dataMgr, out, err, ok);
    } else if (op == "save") {
      if (list->IsPreDefined(options.name)) {
        err << "kphost: watermark: save: " << Quoted(options.name) << " is a predefined watermark\n";
        ok = false;
      } else if (list->SaveAsUser(&dataMgr, options.name) != S_OK) {
        err << "kphost: watermark: save: " << Quoted(options.name)
            << " cannot be stored (an empty name, one over 63 units, or the store is full)\n";
        ok = false;
      } else {
        changed = true;
      }
    } else if (op == "delete") {
      if (list->DeleteUser(&dataMgr, options.name) != S_OK) {
        err << "kphost: watermark: delete: " << Quoted(options.name) << " is no user watermark\n";
        ok = false;
      } else {
        changed = true;
      }
    }
    PrintList(*list, dataMgr, out);
    PrintRegistry(list->GetUser()->GetStorePath(), out);
    std::string error;
    // A failed write gives 1 although the change has been made in memory and printed above.
    if (changed && !registry.Save(&error)) {
      err << "kphost: watermark: cannot write " << registry.DefaultFile().string() << ": " << error << "\n";
      return 1;
    }
    return ok ? 0 : 1;
  };
  return WithWatermarkDataMgr(options.root, options.data, "watermark", err, use);
}

int WatermarkCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Split off before the help test, so that "render --help" reaches that command's own help.
  if (!args.empty() && args[0] == "render")
    return WatermarkRenderCommand(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
  if (!args.empty() && args[0] == "preview")
    return WatermarkPreviewCommand(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") {
      out << "usage: " << kWatermarkSynopsis << "\n" << kWatermarkDescription;
      return 0;
    }
  if (args.empty()) return Usage(err, "list, show, select, save, delete, render or preview is missing");
  WatermarkOptions options;
  options.operation = args[0];
  const bool named = options.operation == "select" || options.operation == "save" || options.operation == "delete";
  if (!named && options.operation != "list" && options.operation != "show")
    return Usage(err, "unknown operation '" + args[0] + "' (list, show, select, save, delete or render)");
  size_t i = 1;
  if (named) {
    // A leading "--" counts as a missing name, so "save --root D" is caught while "-x" passes as a
    // name. An empty argument passes too and is left to the list.
    if (i >= args.size() || args[i].rfind("--", 0) == 0) return Usage(err, options.operation + ": NAME is missing");
    options.name = Kppf::Utf8ToWide(args[i++]);
  }
  bool root = false, data = false;
  for (; i < args.size(); ++i) {
    const bool isRoot = args[i] == "--root", isData = args[i] == "--data";
    if (!isRoot && !isData) {
      if (!args[i].empty() && args[i][0] == '-') return Usage(err, options.operation + ": unknown option " + args[i]);
      return Usage(err, options.operation + ": unexpected argument '" + args[i] + "'");
    }
    if ((isRoot && root) || (isData && data)) return Usage(err, args[i] + " is given more than once");
    if (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1].rfind("--", 0) == 0)
      return Usage(err, args[i] + " needs a value (DIR)");
    (isRoot ? options.root : options.data) = args[++i];
    (isRoot ? root : data) = true;
  }
  if (!root || !data) return Usage(err, std::string(!root ? "--root DIR" : "--data DIR") + " is missing");
  std::error_code ec;
  // Tested before anything is installed, so a wrong folder is a usage error (2) and not a failed
  // run (1). With `ec`, a file system error reads as no folder instead of throwing.
  if (!std::filesystem::is_directory(options.data / "sample", ec))
    return Usage(err, "--data " + options.data.string() + " holds no sample model (no folder 'sample' in it)");
  return RunWatermark(options, out, err);
}

}  // namespace kphost
