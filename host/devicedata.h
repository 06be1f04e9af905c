// kphost devicedata: install the bundled sample model, open the sample
// printer's device-data set (its ".ddd" dependent file and the ".cdd"
// beside it) as the render plug-in opens it for a PDEV, and list it: the
// header, a few properties, the record directory, the papers, trays and
// fonts, and the answers to item codes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace kphost {

// One question of --item: an item code and, for the codes of records asked
// by id (0x8001-0x8003 and 0x800B), the id it is asked with.
struct DeviceDataItem {
  uint16_t code = 0;
  bool hasValue = false;
  uint16_t value = 0;
  std::string text;  // as given, ":value" included
};

// The item codes asked when --item is not given.
inline constexpr char kDefaultDeviceDataItems[] = "274,259,0x8001";

// Parses a comma-separated --item list: each entry CODE or CODE:VALUE, both
// 16-bit numbers in decimal or "0x" hexadecimal, with no blanks or signs; a
// value only for the codes that take one. False, with `items` empty and the
// reason (naming the entry) in `error`, for an empty list or entry, a number
// that is not one or does not fit 16 bits, or a value given to a code that
// takes none.
bool ParseDeviceDataItems(const std::string& text, std::vector<DeviceDataItem>& items, std::string& error);

struct DeviceDataOptions {
  std::filesystem::path root;  // the stand-in system's root folder
  std::filesystem::path data;  // the bundled sample model (data/)
  std::vector<DeviceDataItem> items;
};

// Installs the sample model as the demo does, opens the sample printer and
// its device-data set (render::LoadDeviceDataSet) and writes to `out`, one
// block per title line:
//
//   header: the .ddd's two description texts, its data version
//     (major.minor.build), its format version (hex) and the .cdd's file name;
//   properties: 27 (16-bit values), 28 and 35 (texts), each read element by
//     element until the reader refuses one ("(none)" when it refuses the
//     first: a missing property cannot be told from a malformed one);
//   record directory: the count of each record kind's index (kinds 3-25);
//   papers (kind 10): id, name, code, size and margins;
//   trays (kind 5): id, name, code and the sizes they take;
//   fonts (kind 11): id and names;
//   items: for each of options.items the status and kind QueryDeviceData
//     answers and what it found: the text of a header code, else the
//     record's id, kind and name.
//
// Sizes and margins are tenths of a millimetre. Returns 0 when everything
// listed could be read; 1, with the reason on `err`, when the model cannot
// be installed, the printer or its set cannot be opened, or the header, an
// index or a record the directory lists cannot be read (the rest is still
// listed, the failing line naming its status). An item's answer is shown
// whatever its status and fails nothing. Texts are shown in double quotes,
// with a quote, a backslash and control characters escaped.
int RunDeviceData(const DeviceDataOptions& options, std::ostream& out, std::ostream& err);

}  // namespace kphost
