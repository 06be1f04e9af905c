// kphost adc: the sample printer on a local bidirectional USB port, the
// printer data its language monitor publishes seeded from a file, and one
// device auto-configuration of the user-interface plug-in (mode 1, as the
// "get information from the printer" button runs it) over the sample's
// model. It prints the values the run read, the features it set, a
// message it showed (a locked setting the printer contradicts gives
// message 116, answered OK unless KP_MESSAGE_BOX_REPLY says otherwise),
// the run's result, and the DEVMODE after it with the options kept outside
// the DEVMODE as the run's model has them.
//
// The file: one "KEY=VALUE" line per value ("LM_KEY" in printer data);
// blank lines and lines beginning with "#" are skipped. VALUE is
//   word:N               2 bytes (a boolean is 0 or 1), N decimal or 0x hex
//   dword:N              4 bytes, N decimal (a leading "-" allowed) or 0x hex
//   text:SIZE:TEXT       a SIZE-byte text field (1 to 4096), TEXT's bytes
//                        filled up with zeros; TEXT not longer than SIZE
//   trays:K,M,W,H;...    the tray table: the count and a 32-byte record per
//                        tray as the monitor publishes it, K the tray kind,
//                        M the media type, W and H the paper in 0.1 mm (at
//                        most 5 trays)
//   hex:BYTES            any bytes, two hexadecimal digits each
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "compat/win_types.h"

namespace compat {
class System;
}  // namespace compat

namespace kphost {

struct AdcOptions {
  std::filesystem::path root;    // the stand-in system's root folder
  std::filesystem::path data;    // the bundled sample model (data/)
  std::filesystem::path lmFile;  // the language monitor's values
};

// One value of the file: the key without "LM_" and its bytes.
struct LmValue {
  std::string key;
  std::vector<BYTE> bytes;
};

// Parses the file's text into `values`. False, with "line N: <what is
// wrong>" in `error` and `values` empty, for a line that is not KEY=VALUE
// of the forms above, a key given twice or an empty key (keys are letters,
// digits and "_").
bool ParseLmValues(const std::string& text, std::vector<LmValue>& values, std::string& error);

// The values of the file `file` (ParseLmValues). False, with one line
// "kphost: VERB: ..." on `err`, when it cannot be read or is refused.
bool ReadLmFile(const std::filesystem::path& file, const char* verb, std::vector<LmValue>& values,
                std::ostream& err);

// The installed sample printer of `system` put on a local bidirectional USB
// port (with PRINTER_ATTRIBUTE_ENABLE_BIDI) and `values` written as its
// printer data "LM_KEY" (REG_BINARY), as its language monitor publishes
// them; each is printed to `out` under a line naming `fileName`. False,
// with one line "kphost: VERB: ..." on `err`, when a step fails.
bool PublishLmValues(compat::System& system, std::vector<LmValue>& values, const std::string& fileName,
                     const char* verb, std::ostream& out, std::ostream& err);

// Runs the command. 0 when the configuration ran and was shown (whatever
// its result); 2 with one line on `err` when the file cannot be read or is
// refused (nothing is installed then); 1 with the reason on `err` when a
// step of the set-up fails.
int RunAdc(const AdcOptions& options, std::ostream& out, std::ostream& err);

}  // namespace kphost
