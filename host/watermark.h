// kphost watermark: the watermark list of the sample printer (its
// predefined watermarks and the user's, with the registry entries of the
// user watermarks), the current watermark record, and the list's
// operations; "render" hands over to kphost watermark render
// (watermark_render.h).
#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace compat {
class Registry;
class System;
}
namespace sheetui {
class CDataMgr;
}

namespace kphost {

// What the watermark commands share. `command` names the command in the
// messages ("watermark: render", ...).
//
// A text in double quotes, a quote and a backslash escaped.
std::string QuotedWatermarkText(const std::u16string& text);
// Reads the registry an earlier run kept under the root, when there is one;
// false, with the message on `err`, when it cannot be read.
bool LoadKeptRegistry(compat::Registry& registry, std::string_view command, std::ostream& err);
// Selects the watermark named `select`, when one is named: 0, or 1 with the
// message on `err` when the list has no watermark of that name.
int SelectNamedWatermark(sheetui::CDataMgr& dataMgr, const std::u16string& select, std::string_view command,
                         std::ostream& err);
// Sets each FEATURE=VALUE in order: 0, or 2 with the message on `err` for the
// first value the model refuses.
int ApplyWatermarkSettings(sheetui::CDataMgr& dataMgr, const std::vector<std::pair<std::string, std::string>>& sets,
                           std::string_view command, std::ostream& err);
// Installs the sample of `data` on a system under `root` whose user's
// registry is the one an earlier run kept there, and answers what `use`
// answers with that system and the sample's data manager; the watermark
// lists made meanwhile are released after `use`. 1, with the message on
// `err`, when the kept registry or the sample cannot be read.
int WithWatermarkDataMgr(const std::filesystem::path& root, const std::filesystem::path& data,
                         std::string_view command, std::ostream& err,
                         const std::function<int(compat::System&, sheetui::CDataMgr&)>& use);

// The watermark list of the sample installed on the current system and the
// registry entries of its user watermarks, as list prints them (kphost
// sheet --watermarks): 0, or 1 with the message on `err`.
int ListSampleWatermarks(const std::filesystem::path& data, std::ostream& out, std::ostream& err);
// The registry key `store` of the user watermarks as the list above prints
// it: "registry: KEY", then each entry's key with its name and values
// ("  (no such key)" when it does not exist).
void PrintWatermarkStore(const std::u16string& store, std::ostream& out);

inline constexpr char kWatermarkSynopsis[] =
    "kphost watermark (list | show | select NAME | save NAME | delete NAME) --root DIR --data DIR";
inline constexpr char kWatermarkDescription[] =
    "  install the sample model as demo does and, with the user's registry kept in DIR\n"
    "  (registry.kpreg): list: the watermark list (the predefined watermarks, then the user\n"
    "  watermarks with their \"Order\") and the registry entries of the user watermarks;\n"
    "  show: the current watermark record field by field (the font decoded); select: select\n"
    "  NAME (its settings into the current ones), then show; save: store the current settings\n"
    "  as the user watermark NAME; delete: delete the user watermark NAME; each of the last three\n"
    "  prints the list and the registry entries again. A refused operation is reported with\n"
    "  exit code 1. kphost watermark render paints the current watermark on one page\n"
    "  (watermark render --help tells more); kphost watermark preview shows it in the tab's and\n"
    "  the editor's previews (watermark preview --help tells more)\n";

struct WatermarkOptions {
  std::string operation;        // list, show, select, save or delete
  std::u16string name;          // of select, save and delete
  std::filesystem::path root;   // the stand-in system's root folder
  std::filesystem::path data;   // the bundled sample model (data/)
};

// Runs the operation on the sample printer and writes to `out`
//
//   predefined 1: "Draft"
//   user 1: "Mine" (Order 0)
//   registry: Software\Kesto Palvane\KP Sample\WaterMark
//     006d0069006e0065 "Mine"
//       Order REG_DWORD 0
//       wmType REG_SZ "Text"
//       wmLogfont REG_BINARY 92 bytes 48000000...
//
// or the record (show, select). Returns the exit code: 0; 1 when the
// sample cannot be installed or read, or the list refuses the operation
// (the reason on `err`: an unknown name, a predefined or empty name to
// save, a full store, a name that cannot be stored).
int RunWatermark(const WatermarkOptions& options, std::ostream& out, std::ostream& err);

// `kphost watermark ARGS...` (the arguments after "watermark"; "render"
// first runs WatermarkRenderCommand with the rest): a bad
// command line gives one line "kphost: watermark: <what is wrong>" and the
// usage on `err`, and 2; --help the usage on `out` and 0.
int WatermarkCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kphost
