#include "host/fonts_view.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "compat/codepage.h"
#include "compat/engine_fonts.h"
#include "compat/memory.h"
#include "compat/profile.h"
#include "compat/spooler.h"
#include "compat/testing/system.h"
#include "framework/settings/plugin_devmode_section.h"
#include "host/demo.h"
#include "host/plugin_walk.h"
#include "host/sample_model.h"
#include "host/standin/core_public.h"
#include "host/standin/core_tables.h"
#include "host/unidrv/core_driver.h"
#include "render/entry/ddm_settings.h"
#include "render/entry/device_font_tables.h"
#include "render/entry/render_pdev.h"
#include "render/pclxl/font_substitution.h"

namespace kphost {

namespace {

// Keeps the low byte only, so the text is "0x" and two digits: with its NUL, five of the eight
// characters.
std::string Hex2(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value & 0xFF);
  return text;
}

std::string Utf8(const WCHAR* text) { return text ? compat::Utf16ToUtf8(text) : std::string("(none)"); }

std::string Quoted(const WCHAR* text) {
  if (!text) return "(none)";
  std::string quoted(1, '"');
  quoted.append(compat::Utf16ToUtf8(text));
  quoted.push_back('"');
  return quoted;
}

// The metrics of an offered font, inside its record.
const IFIMETRICS* MetricsOf(const render::DeviceFontRecord* record) {
  // The metrics must start after the record's header and end within the record's own size; an
  // offset that breaks either rule gives null, which the caller prints as "(no metrics)".
  if (!record || record->metricsOffset < sizeof(render::DeviceFontRecord) ||
      static_cast<size_t>(record->metricsOffset) + sizeof(IFIMETRICS) > record->size)
    return nullptr;
  return reinterpret_cast<const IFIMETRICS*>(reinterpret_cast<const BYTE*>(record) + record->metricsOffset);
}

void ShowOfferedFonts(const render::RenderPdev* pdev, std::ostream& out) {
  out << "device fonts offered: " << pdev->DeviceFontCount << "\n";
  for (DWORD i = 0; pdev->DeviceFonts && i < pdev->DeviceFontCount; ++i) {
    const IFIMETRICS* ifi = MetricsOf(pdev->DeviceFonts[i]);
    // Numbered from 1, while the name records below are numbered from 0: the sample's Courier is
    // [1] here and [0] there. Substitution answers use the numbering from 0.
    out << "  [" << i + 1 << "] ";
    if (!ifi) {
      out << "(no metrics)\n";
      continue;
    }
    // The character set is a byte, which a stream would print as a character; unsigned{} makes it
    // a number.
    out << Utf8(render::IfiFaceName(ifi)) << ": pitch and family " << Hex2(ifi->jWinPitchAndFamily) << ", weight "
        << ifi->usWinWeight << ", character set " << unsigned{ifi->jWinCharSet} << ", ascent "
        << ifi->fwdWinAscender << ", descent " << ifi->fwdWinDescender << ", average width "
        << ifi->fwdAveCharWidth << "\n";
  }
}

void ShowNameRecords(const render::RenderPdev* pdev, std::ostream& out) {
  out << "device font name records: " << pdev->DeviceFontNameCount << "\n";
  for (DWORD i = 0; pdev->DeviceFontNames && i < pdev->DeviceFontNameCount; ++i) {
    const render::DeviceFontNameRecord& r = pdev->DeviceFontNames[i];
    std::string pclxl;
    // The name sits in a fixed-size field, so the loop stops at a NUL or at the field's end, and a
    // name that fills the field is still read correctly.
    for (size_t k = 0; k < sizeof r.pclxlFontName && r.pclxlFontName[k]; ++k) pclxl.push_back(r.pclxlFontName[k]);
    out << "  [" << i << "] " << Utf8(r.faceName) << ": font id " << r.fontId << ", PCL XL name \"" << pclxl
        << "\", symbol set " << r.symbolSet << ", pitch and family " << Hex2(r.pitchAndFamily) << ", weight "
        << r.weight << ", character set " << unsigned{r.charSet} << (r.italic ? ", italic" : ", upright") << "\n";
  }
}

// Walks the list as key, NUL, value, NUL, up to an empty key. For "Arial", "Helvetica" and the
// closing NUL, the value starts 6 characters after the key and the next key 10 after that, where
// the empty name ends the loop. The pairs are collected first because the count is printed ahead
// of them; they point into the table and hold no copies.
void ShowTable(const render::FontSubstitutionTable* table, std::ostream& out) {
  if (!table) {
    out << "font substitution table: none\n";
    return;
  }
  std::vector<std::pair<const WCHAR*, const WCHAR*>> pairs;
  const WCHAR* list = render::FontSubstitutionList(table);
  for (const WCHAR* p = list; *p;) {
    const WCHAR* value = p + std::char_traits<char16_t>::length(p) + 1;
    pairs.emplace_back(p, value);
    // An empty value ends the walk as well, with its pair already recorded.
    if (!*value) break;
    p = value + std::char_traits<char16_t>::length(value) + 1;
  }
  out << "font substitution table (from the "
      << (table->source == render::kFontSubstitutionFromPrinterData ? "printer data" : "device data")
      << "): " << pairs.size() << (pairs.size() == 1 ? " entry" : " entries") << "\n";
  for (const auto& [key, value] : pairs) out << "  " << Quoted(key) << " -> " << Quoted(value) << "\n";
}

// Which device font the substitution picks for a TrueType face `face`, and
// the scores of the step that decided.
void ShowFace(render::RenderPdev* pdev, const std::string& face, std::ostream& out) {
  const std::u16string wide = compat::Utf8ToUtf16(face);
  // The face name lies directly behind the metrics in one structure, because IFIMETRICS refers to
  // its names by byte offset from its own start. cjThis therefore covers the name too.
  struct {
    IFIMETRICS ifi;
    WCHAR name[64];
  } metrics{};
  metrics.ifi.cjThis = sizeof metrics;
  metrics.ifi.dpwszFaceName = static_cast<PTRDIFF>(offsetof(decltype(metrics), name));
  metrics.ifi.dpwszFamilyName = metrics.ifi.dpwszFaceName;
  metrics.ifi.jWinCharSet = kFaceCharSet;
  metrics.ifi.jWinPitchAndFamily = kFacePitchAndFamily;
  metrics.ifi.usWinWeight = kFaceWeight;
  metrics.ifi.fwdUnitsPerEm = 2048;
  // Copies at most 63 characters; the structure was zeroed, so the last one stays the terminator.
  // The matching calls further down get the uncut name from `wide`.
  for (size_t i = 0; i < wide.size() && i + 1 < sizeof metrics.name / sizeof metrics.name[0]; ++i)
    metrics.name[i] = wide[i];
  auto font = compat::EngineFont::Device(1, metrics.ifi, compat::FontRealization{});
  // The font is created through the device-font factory, so its type is set to TrueType here to
  // stand for the face being asked about.
  font->fo()->flFontType = FO_TYPE_TRUETYPE;
  const int16_t option = render::GetDdmShort(pdev, 17);
  const int16_t substitution = render::GetDdmShort(pdev, 292);
  out << "TrueType face \"" << face << "\" (character set " << kFaceCharSet << ", pitch and family "
      << Hex2(kFacePitchAndFamily) << ", weight " << kFaceWeight << ", upright):\n";
  // Substitution needs DDM 17 at 3. DDM 292 then chooses the steps: 2 for the table alone, 0 for
  // the table followed by the scores, and another value for none.
  out << "  DDM 17 = " << option << ", DDM 292 = " << substitution << ": "
      << (option != 3                ? "no substitution"
          : substitution == 2        ? "the table only"
          : substitution == 0        ? "the table, then the scores"
                                     : "no substitution")
      << "\n";
  DWORD index = render::kNoSubstituteIndex;
  const int result = render::FindSubstituteDeviceFont(pdev, font->fo(), &index);
  out << "  FindSubstituteDeviceFont: " << result;
  const DWORD count = pdev->DeviceFontNameCount;
  // A result of 0 covers two outcomes: an index below the count names the device font, and an
  // index left at kNoSubstituteIndex means the face is downloaded. The index is checked against
  // the count before it is used on the name records.
  if (result == 0 && index != render::kNoSubstituteIndex && index < count)
    out << ", device font [" << index << "] " << Utf8(pdev->DeviceFontNames[index].faceName) << "\n";
  else if (result == 0)
    out << ", no substitute: the font is downloaded\n";
  else
    out << (result == 1 ? ", the settings ask for no substitution\n" : ", failed\n");
  // Without name records, or with settings that rule substitution out, there are no scores to
  // show.
  if (count == 0 || !pdev->DeviceFontNames || option != 3 || (substitution != 0 && substitution != 2)) return;

  // The same matching again, for its scores.
  std::vector<render::SubstituteCandidate> records;
  // One candidate per name record in the same order, so `found` and the positions in `scores` are
  // also indexes into DeviceFontNames.
  for (DWORD i = 0; i < count; ++i) {
    const render::DeviceFontNameRecord& r = pdev->DeviceFontNames[i];
    records.push_back({r.faceName, r.charSet, r.pitchAndFamily, r.weight, r.italic});
  }
  std::vector<BYTE> scores(count, 0);
  DWORD found = 0;
  const char* step = "the table";
  int matched = render::MatchSubstituteByTable(&pdev->FontSubstitution, font->fo(), wide.c_str(), pdev->Printer,
                                               pdev->Engine, count, records.data(), &found, scores.data());
  // The scores are consulted only when the table ran and found nothing, and only if DDM 292 is 0.
  // Another result of the table step, such as an error, is reported as it is. "Verdana", which the
  // sample's table lacks, comes through here.
  if (matched == render::kSubstituteNone && substitution == 0) {
    step = "the scores";
    matched = render::MatchSubstituteByMetrics(&pdev->FontSubstitution, font->fo(), wide.c_str(), pdev->Printer,
                                               pdev->Engine, count, records.data(), &found, scores.data());
  }
  if (matched != render::kSubstituteFound) {
    out << "  " << step << ": no device font (result " << matched << ")\n";
    return;
  }
  out << "  decided by " << step << ", scores:\n";
  for (DWORD i = 0; i < count; ++i)
    out << "    [" << i << "] " << Utf8(records[i].name) << ": " << unsigned{scores[i]}
        << (i == found ? " (picked)" : "") << "\n";
}

}  // namespace

int RunFonts(const FontsOptions& options, std::ostream& out, std::ostream& err) {
  HostSystem system(options.root);
  std::u16string listed;
  std::filesystem::path source;
  if (!InstallRenderPlugin(system, options.data, options.plugin, "fonts", listed, source, err)) return 1;
  CoreTables tables;
  if (!LoadSampleCoreTables(options.data, "fonts", tables, err)) return 1;
  StandInCoreHelperUni helper(tables);
  helper.SetDeviceName(kSamplePrinter);
  int code = 0;
  {
    UnidrvCoreDriver driver(kSamplePrinter, helper);
    // Names the first step that failed, worded to read before " failed" in the message. Each later
    // step tests it first, so no step runs on a driver whose earlier step did not succeed.
    const char* failed = nullptr;
    if (!driver.Load(listed)) failed = "LoadLibraryW";
    if (!failed && driver.CreatePlugin() != S_OK) failed = "making the plug-in object";
    if (!failed && driver.QueryInfo() != S_OK) failed = "GetInfo";
    if (!failed && driver.Publish() != S_OK) failed = "PublishDriverInterface";
    if (!failed && driver.BuildDevmode() != S_OK) failed = "DevMode";
    if (!failed && driver.EnableDriver() != S_OK) failed = "EnableDriver";
    if (!failed && driver.QueryHooks() != S_OK) failed = "DriverDMS";
    if (!failed && driver.EnablePdev() != S_OK) failed = "EnablePDEV";
    render::RenderPdev* pdev = nullptr;
    if (!failed) {
      // The PDEV is read with kphost's own copy of the plug-in's code, as
      // kphost plugin reads its settings (the same sources, so the same
      // layout); only this package's plug-in ("KPPF") is read so.
      auto* owner = static_cast<render::COemPdev*>(driver.devobj() ? driver.devobj()->pdevOEM : nullptr);
      pdev = owner ? owner->RenderPdev : nullptr;
      // A signature other than this package's, or a PDEV that fails validation, counts as a failed
      // step, so nothing is printed from it.
      if (driver.signature() != Kppf::kPluginDevmodeSignature || !render::IsValidRenderPdev(pdev))
        failed = "reading the plug-in's PDEV";
    }
    if (!failed) {
      ShowOfferedFonts(pdev, out);
      ShowNameRecords(pdev, out);
      ShowTable(pdev->FontSubstitution, out);
      if (!options.face.empty()) ShowFace(pdev, options.face, out);
    }
    // Runs after a failed step too, and after the Show calls, which read the PDEV while the driver
    // still holds it.
    driver.Teardown();
    if (failed) {
      err << "kphost: fonts: " << failed << " failed\n";
      code = 1;
    }
  }
  return code;
}

}  // namespace kphost
