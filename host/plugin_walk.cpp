#include "host/plugin_walk.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "compat/profile.h"
#include "compat/spooler.h"
#include "compat/testing/system.h"
#include "compat/codepage.h"
#include "framework/settings/plugin_devmode_section.h"
#include "host/demo.h"
#include "host/job_header_view.h"
#include "host/number_text.h"
#include "host/sample_model.h"
#include "host/standin/core_tables.h"
#include "host/unidrv/core_driver.h"
#include "compat/memory.h"
#include "render/entry/ddm_settings.h"
#include "render/entry/model_queries.h"
#include "render/entry/paper_selection.h"
#include "render/job/job_data_receiver.h"
#include "render/entry/render_pdev.h"

namespace kphost {

namespace {

// The render plug-in the driver lists: OEMDriverFile1 of [OEMFiles] in its
// ".ini" dependent file; empty when none lists one.
std::u16string ListedRenderPlugin(const std::vector<std::u16string>& files) {
  for (const std::u16string& file : files) {
    if (file.size() < 4 || !compat::EqualNoCase(file.substr(file.size() - 4), u".ini")) continue;
    WCHAR name[MAX_PATH] = u"";
    GetPrivateProfileStringW(u"OEMFiles", u"OEMDriverFile1", u"", name, MAX_PATH, file.c_str());
    if (name[0]) return name;
  }
  return {};
}

std::string Hex(uintptr_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

// The settings `ids` of the render plug-in's PDEV, one line each, as the
// plug-in reads them (QueryDdmValue with the id's own type and size).
//
// The PDEV lives in the loaded module. It is read here with kphost's own
// copy of the plug-in's settings code (render/entry, linked in statically):
// both copies are built from the same sources, so they agree on the layout
// of the COemPdev and the RenderPdev, and the reads reach the PDEV's model
// only through its virtual functions, which run the module's own code. No
// private export of the module is needed for it. The default image is
// kphost's copy of the same constant data. This holds only for a plug-in of
// this package, which the signature "KPPF" tells.
void ShowDdmSettings(UnidrvCoreDriver& driver, const std::vector<uint16_t>& ids, std::ostream& out) {
  if (ids.empty()) return;
  if (driver.signature() != Kppf::kPluginDevmodeSignature) {
    out << "DDM settings: not shown (the plug-in is not this package's render plug-in)\n";
    return;
  }
  auto* owner = static_cast<render::COemPdev*>(driver.devobj() ? driver.devobj()->pdevOEM : nullptr);
  render::RenderPdev* pdev = owner ? owner->RenderPdev : nullptr;
  if (!render::IsValidRenderPdev(pdev)) {
    out << "DDM settings: not shown (the plug-in's PDEV has no render state)\n";
    return;
  }
  out << "DDM settings of the PDEV (QueryDdmValue):\n";
  for (const uint16_t id : ids) {
    render::DdmDefaultInfo item;
    const bool known = render::FindDdmDefault(pdev, id, &item) != 0;
    const uintptr_t value = render::QueryDdmValue(pdev, id, 0, 0);
    std::string line = "  DDM " + std::to_string(id) + ": ";
    if (value == render::kDdmNoValue) {
      line += "no value";
    } else if (known && item.type == 6) {
      const auto* text = reinterpret_cast<const WCHAR*>(value);
      line += '"';
      if (text) line += compat::Utf16ToUtf8(text);
      line += '"';
    } else {
      line += std::to_string(value) + " (" + Hex(value) + ")";
    }
    if (known) line += ", type " + std::to_string(item.type);
    out << line << "\n";
  }
}

// The plug-in's PDEV of `driver` when it is this package's and valid (as
// for the DDM settings), else null with the reason shown.
render::RenderPdev* PackagePdev(UnidrvCoreDriver& driver, const char* what, std::ostream& out) {
  if (driver.signature() != Kppf::kPluginDevmodeSignature) {
    out << what << ": not shown (the plug-in is not this package's render plug-in)\n";
    return nullptr;
  }
  auto* owner = static_cast<render::COemPdev*>(driver.devobj() ? driver.devobj()->pdevOEM : nullptr);
  render::RenderPdev* pdev = owner ? owner->RenderPdev : nullptr;
  if (!render::IsValidRenderPdev(pdev)) {
    out << what << ": not shown (the plug-in's PDEV has no render state)\n";
    return nullptr;
  }
  return pdev;
}

std::string Pair(int64_t a, int64_t b, const char* between = " x ") {
  return std::to_string(a) + between + std::to_string(b);
}

// One paper: its name, option and record, its size and printable area in
// tenths of a millimetre and in 1/18432 inch.
void ShowPaper(const char* title, const render::PaperRecord& paper, std::ostream& out) {
  using render::PaperUnitsToTenthsMm;
  std::u16string name(paper.formName, std::char_traits<char16_t>::length(paper.formName));
  std::string option(paper.option, strnlen(paper.option, sizeof paper.option));
  out << "  " << title << ": \"" << compat::Utf16ToUtf8(name) << "\", option " << (option.empty() ? "-" : option)
      << ", code " << (paper.paperRecord ? std::to_string(paper.paperRecord->id) : std::string("none"))
      << (paper.landscape ? ", landscape" : "") << (paper.substituted ? ", substituted" : "") << "\n";
  out << "    size " << Pair(PaperUnitsToTenthsMm(paper.width), PaperUnitsToTenthsMm(paper.height))
      << " (0.1 mm), " << Pair(paper.width, paper.height) << " (1/18432 in)\n";
  out << "    printable " << Pair(PaperUnitsToTenthsMm(paper.left), PaperUnitsToTenthsMm(paper.top), ",") << " to "
      << Pair(PaperUnitsToTenthsMm(paper.right), PaperUnitsToTenthsMm(paper.bottom), ",") << " (0.1 mm), "
      << Pair(paper.left, paper.top, ",") << " to " << Pair(paper.right, paper.bottom, ",") << " (1/18432 in)\n";
}

void ShowSurface(UnidrvCoreDriver& driver, std::ostream& out) {
  render::RenderPdev* pdev = PackagePdev(driver, "surface", out);
  if (!pdev) return;
  out << "surface of the PDEV:\n";
  ShowPaper("form paper", pdev->FormPaper, out);
  ShowPaper("media paper", pdev->MediaPaper, out);
  const GDIINFO& g = driver.gdiInfo();
  out << "  GDIINFO: " << Pair(g.ulLogPixelsX, g.ulLogPixelsY) << " dpi, paper " << Pair(g.szlPhysSize.cx, g.szlPhysSize.cy)
      << " pixels, printable " << Pair(g.ulHorzRes, g.ulVertRes) << " pixels at ptlPhysOffset "
      << Pair(g.ptlPhysOffset.x, g.ptlPhysOffset.y, ",") << ", " << Pair(g.ulHorzSize, g.ulVertSize) << " mm\n";
  out << "    cBitsPixel " << g.cBitsPixel << ", ulNumColors " << g.ulNumColors << ", ulHTPatternSize "
      << g.ulHTPatternSize << ", ulHTOutputFormat " << g.ulHTOutputFormat << ", flHTFlags " << g.flHTFlags
      << ", denStyleStep " << g.denStyleStep << "\n";
  const DEVINFO& d = driver.devInfo();
  out << "  DEVINFO: flGraphicsCaps " << Hex(d.flGraphicsCaps) << ", cFonts " << d.cFonts << ", iDitherFormat "
      << d.iDitherFormat << "\n";
}

// The PJL job header of the PDEV's model, made for a job of its own: the
// PDEV gets job data to read from while the header is built.
void ShowPjlHeader(UnidrvCoreDriver& driver, std::ostream& out) {
  render::RenderPdev* pdev = PackagePdev(driver, "PJL job header", out);
  if (!pdev) return;
  render::COemPdev* owner = pdev->Owner;
  if (!owner || owner->JobDataReceiver) {
    out << "PJL job header: not shown (the PDEV holds a job already)\n";
    return;
  }
  render::CJobDataReceiver receiver;
  owner->JobDataReceiver = &receiver;
  char* header = nullptr;
  DWORD length = 0;
  const bool built = render::BuildPjlJobHeader(owner, &header, &length, 1, nullptr);
  owner->JobDataReceiver = nullptr;
  if (!built) {
    out << "PJL job header: none (BuildPjlJobHeader failed)\n";
    return;
  }
  out << "PJL job header (BuildPjlJobHeader, " << length << " bytes):\n" << ShowPjlBytes(std::string(header, length));
  GlobalFree(header);
}

}  // namespace

bool ParseDdmIds(const std::string& text, std::vector<uint16_t>& ids, std::string& error) {
  ids.clear();
  for (size_t start = 0;;) {
    const size_t comma = text.find(',', start);
    const std::string entry = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    uint16_t id = 0;
    if (!ParseUint16(entry, id) || id == 0) {
      ids.clear();
      error = "--ddm entry '" + entry + "' in '" + text +
              "' is not a DDM id (1 to 65535, decimal or 0x hexadecimal, separated by single commas)";
      return false;
    }
    ids.push_back(id);
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

bool InstallRenderPlugin(HostSystem& system, const std::filesystem::path& data, const std::filesystem::path& plugin,
                         const char* verb, std::u16string& listed, std::filesystem::path& source, std::ostream& err) {
  std::vector<std::u16string> files;
  if (!InstallSampleModel(system.get(), data, files, err)) return false;
  return CopyRenderPlugin(system, files, plugin, verb, listed, source, err);
}

bool CopyRenderPlugin(HostSystem& system, const std::vector<std::u16string>& files,
                      const std::filesystem::path& plugin, const char* verb, std::u16string& listed,
                      std::filesystem::path& source, std::ostream& err) {
  listed = ListedRenderPlugin(files);
  if (listed.empty()) {
    err << "kphost: " << verb << ": the sample driver lists no render plug-in (no OEMDriverFile1 in its .ini file)\n";
    return false;
  }
  source = plugin;
  if (const char* other = std::getenv(kPluginFileVariable); other && *other) source = other;
  std::error_code ec;
  if (source.empty() || !std::filesystem::is_regular_file(source, ec)) {
    err << "kphost: " << verb << ": the render plug-in " << compat::Utf16ToUtf8(listed)
        << " that the sample driver lists is not built ("
        << (source.empty() ? std::string("this tree builds no render plug-in") : "no file " + source.string())
        << ")\n";
    return false;
  }
  const std::filesystem::path target = system.get().MapPath(system.get().driverDirectory() + u"\\" + listed);
  std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) {
    err << "kphost: " << verb << ": cannot copy " << source.string() << " into the driver directory: " << ec.message()
        << "\n";
    return false;
  }
  return true;
}

int RunPluginWalk(const PluginWalkOptions& options, std::ostream& out, std::ostream& err) {
  HostSystem system(options.root);
  std::u16string listed;
  std::filesystem::path source;
  if (!InstallRenderPlugin(system, options.data, options.plugin, "plugin", listed, source, err)) return 1;
  const std::string listedName = compat::Utf16ToUtf8(listed);
  out << "render plug-in: " << listedName << " (copied from " << source.string() << ")\n";

  CoreTables tables;
  if (!LoadSampleCoreTables(options.data, "plugin", tables, err)) return 1;
  StandInCoreHelperUni helper(tables);
  // The core driver looks its paper sizes up in the forms database (so that
  // --set PaperSize=A3 gives the DEVMODE the A3 form).
  GiveSamplePrinter(helper);
  size_t shown = 0;
  int code = 0;
  {
    UnidrvCoreDriver driver(kSamplePrinter, helper);
    auto show = [&] {
      for (; shown < driver.Steps().size(); ++shown) out << driver.Steps()[shown] << "\n";
    };
    // Each step runs only when the ones before it worked.
    const char* failed = nullptr;
    if (!driver.Load(listed)) failed = "LoadLibraryW";
    if (!failed && driver.CreatePlugin() != S_OK) failed = "making the plug-in object";
    if (!failed && driver.QueryInfo() != S_OK) failed = "GetInfo";
    if (!failed && driver.Publish() != S_OK) failed = "PublishDriverInterface";
    if (!failed && driver.BuildDevmode() != S_OK) failed = "DevMode";
    if (!failed && !options.set.empty()) {
      std::string feature, option;
      if (!SplitSetting(options.set, feature, option) || driver.SetDevmodeOption(feature, option) != S_OK) {
        failed = "setting --set";
      }
    }
    if (!failed && driver.EnableDriver() != S_OK) failed = "EnableDriver";
    if (!failed && driver.QueryHooks() != S_OK) failed = "DriverDMS";
    if (!failed && driver.EnablePdev() != S_OK) failed = "EnablePDEV";
    // The hooked calls once more, as the PDEV's settings choose them.
    if (!failed && driver.QueryHooks() != S_OK) failed = "DriverDMS";
    if (!failed) {
      show();
      ShowDdmSettings(driver, options.ddmIds, out);
      ShowSurface(driver, out);
      ShowPjlHeader(driver, out);
    }
    if (!failed) {
      if (!driver.StartDoc(u"kphost plugin")) {
        // Refused at its start: no page is sent and the document is ended
        // as aborted, as the core driver ends a document that failed.
        const bool refused = driver.jobId() != 0;
        driver.EndDoc(ED_ABORTDOC);
        show();
        if (refused) {
          out << "the plug-in refused the document: no page was sent\n";
        } else {
          failed = "the document";
        }
      } else if (driver.StartPage() && driver.SendPage() && driver.EndDoc()) {
        show();
        out << "spool job " << driver.jobId() << ": " << driver.JobBytes().size() << " bytes\n";
      } else {
        failed = "the document";
      }
    }
    driver.Teardown();
    show();
    if (!failed && driver.canUnload() != S_OK) failed = "DllCanUnloadNow";
    if (failed) {
      err << "kphost: plugin: " << failed << " failed (the steps above show the answers)\n";
      code = 1;
    }
  }
  return code;
}

}  // namespace kphost
