// DEVMODE emulation: the section "DME,1" of the driver's preconfiguration
// file (".cfg") makes the public DEVMODE that applications see speak the
// numbering of another driver (paper sources, media types, reported
// fields).
//
// The section's lines, each "key=value" (blanks around both dropped):
//   <item>.merge= <item>.mode= <item>.default= <item>.WindowsValue=
//       the item's keys (which keys an item reads: kDmeItemInfo below);
//   <item>.<NAME>=  a value entry: NAME is one of the item's value names;
//   formdb.mode=    the forms-database mode.
// Item names, keys and value names compare without regard to case (A-Z
// folded only). Every value is a number, decimal or "0x"/"0X" hexadecimal
// (ParseDmeNumber); a line whose value is empty or not such a number is
// ignored and the built-in value stays. For a key, and for a value entry of
// "fields" and "collate", the last matching line counts (when it does not
// parse, the built-in value stays); for "bin" and
// "media" every matching line counts, in file order (AddDmeValuePair), so
// several application numbers can map onto one device number.
//
// Memory: the table, its item array and every pair array come from
// GlobalAlloc and are freed by FreeDmeConfig; the array of GetDmeBinMap is
// the caller's, freed with GlobalFree. DmeConfigPtr frees a table on scope
// exit.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "compat/devmode.h"
#include "compat/print_core.h"
#include "compat/win_types.h"

namespace Kppf {

class CDeviceDescription_PlugIn;

// One number of this driver and the number an application sees for it.
struct DmeValuePair {
  int32_t value;         // this driver's number
  int32_t windowsValue;  // the application's number
  uint8_t differs;       // 1 when the two differ
};

struct DmeItem {
  int16_t id;            // the DEVMODE field the item is about (kDmeItemId*)
  int32_t changed;       // 1 when the section set a key or value entry of it
  int16_t merge;
  int16_t defaultValue;  // "default"
  int16_t mode;
  int16_t windowsValue;  // "WindowsValue"; 1 loads the built-in pair table
  uint16_t pairCount;
  DmeValuePair* pairs;   // pairCount pairs (GlobalAlloc), null when none
  uint16_t pairCapacity; // pairs allocated behind `pairs`
};

struct DmeConfigSection {
  int32_t sectionPresent;  // 1 when the file has the section "DME,1"
  uint8_t formdbMode;      // low byte of formdb.mode=, 0 when absent
  uint16_t itemCount;      // kDmeItemCount
  DmeItem* items;          // in the order of the kDmeItem* indexes
};

// Item indexes and ids.
constexpr uint16_t kDmeItemCount = 6;
constexpr int kDmeItemFields = 0;
constexpr int kDmeItemCollate = 1;
constexpr int kDmeItemResolution = 2;
constexpr int kDmeItemBin = 3;
constexpr int kDmeItemMedia = 4;
constexpr int kDmeItemColor = 5;
constexpr int16_t kDmeItemIdFields = 6;
constexpr int16_t kDmeItemIdCollate = 18;
constexpr int16_t kDmeItemIdResolution = 14;
constexpr int16_t kDmeItemIdBin = 13;
constexpr int16_t kDmeItemIdMedia = 24;
constexpr int16_t kDmeItemIdColor = 15;

// Status answers of the table functions.
constexpr int kDmeOk = 1;
constexpr int kDmeMissingArgument = -1;
constexpr int kDmeBadIndex = -2;
constexpr int kDmeNoMemory = -3;
constexpr int kDmeUnhandledItem = -5;

// The section name, "DME" "," "1".
inline constexpr char16_t kDmeSectionName[] = u"DME,1";
// The media numbers of this driver start here: a "BypassPaperType" option
// whose "*DdmMap:" is n stands for the media number 513 + n.
constexpr int32_t kDmeMediaBase = 513;
// A larger ".cfg" file is refused (LoadDmeConfig answers none): the file is
// a small hand-written one, and the loader's work grows with its size.
constexpr DWORD kDmeMaxFileSize = 1024 * 1024;

// Frees the pair arrays, the item array and the table, and clears
// `*holder`. A null holder or table does nothing.
void FreeDmeConfig(DmeConfigSection** holder);

struct DmeConfigDeleter {
  void operator()(DmeConfigSection* table) const { FreeDmeConfig(&table); }
};
using DmeConfigPtr = std::unique_ptr<DmeConfigSection, DmeConfigDeleter>;

// Reads the section "DME,1" (name compared without regard to case) of the
// INI file `path` into a new table. Null when the path is null, the file
// does not exist, is a folder, is larger than kDmeMaxFileSize, or memory
// runs out. A file without the section gives a table with sectionPresent 0
// and the built-in values.
//
// Built-in values (merge, default, mode, WindowsValue; -1 where the item has
// no such key) and pairs:
//   fields      -1, -1, -1, -1  one pair per field bit {bit, 0}
//   collate      1,  0, -1, -1  {0, 0}, {1, 1}
//   resolution   1,  0,  0, -1  none
//   bin          1,  0, -1,  0  the 20 bin numbers, each {n, n}
//   media        0,  0, -1,  0  the 9 media numbers, each {n, n}
//   color       -1, -1,  0, -1  none
// A number read for a key keeps its low 16 bits (formdb.mode: its low
// byte). When an item's WindowsValue is 1 after its keys are read, its pairs
// become its built-in WindowsValue table (bin 26 pairs, media 9), before its
// value entries are read. A value entry of "fields" or "collate" sets the
// windowsValue of the pair of that name's number (its differs flag left as
// it is); one of "bin" or "media" goes through AddDmeValuePair. An item
// holds at most 65535 pairs; further new pairs are dropped.
DmeConfigSection* LoadDmeConfig(const char16_t* path);
// LoadDmeConfig of the printer driver's first dependent file with the
// extension ".cfg"; null when the driver lists none.
DmeConfigSection* LoadDmeConfigForPrinter(HANDLE printer);

// Parses a number: "0x" or "0X" and at least one hexadecimal digit (either
// case), or decimal digits only; at most 0xFFFFFFFF, kept as its 32 bits.
// 1 and `*out` on success; 0, `*out` untouched, for a null or empty text, a
// sign, blanks or any other character, a value past 32 bits, or a null
// `out`.
int ParseDmeNumber(std::u16string_view text, int32_t* out);
int ParseDmeNumber(const char16_t* text, int32_t* out);

// Maps the application's number `w` to this driver's: the value of the
// first pair with windowsValue w and differs set; else of the first pair
// with windowsValue w; else the item's default when it is not 0; else w.
// 1, or -1 without item or output.
int MapWindowsValue(const DmeItem* item, int32_t w, int32_t* out);

// Records that the application's number `windowsValue` stands for
// `value`: a pair with that windowsValue takes `value` (differs
// recomputed); else a new pair is appended. 1; -1 without an item; -3 when
// memory runs out or the item already holds 65535 pairs (nothing changed).
int AddDmeValuePair(DmeItem* item, int32_t value, int32_t windowsValue);

// The merge value of item 1 (collate) to 4 (media). 1; -2 for another
// index; -1 without table or output.
int GetDmeMerge(const DmeConfigSection* table, int index, int16_t* out);

// The "bin" pairs whose differs flag is set, in pair order, as a new
// GlobalAlloc array of `*count` entries (the caller frees it with
// GlobalFree); `*count` 0 and `*pairs` null when there are none. 1; -1 for a
// missing table, count or array argument; -3 when memory runs out.
struct DmeBinMapEntry {
  int32_t value;
  int32_t windowsValue;
};
static_assert(sizeof(DmeBinMapEntry) == 8);
int GetDmeBinMap(const DmeConfigSection* table, DWORD* count, DmeBinMapEntry** pairs);

// Maps one DEVMODE field through its item (collate: dmCollate, bin:
// dmDefaultSource, media: dmMediaType) and writes it back. 1; -1 without
// item or DEVMODE; -5 for an item of another id.
int ApplyDmeValueMap(const DmeItem* item, DEVMODEW* devmode);
// ApplyDmeValueMap of the collate, bin and media items in turn. 1, or the
// first error; -1 without table or DEVMODE or when the table lacks items.
int ApplyDmeValueMaps(const DmeConfigSection* table, DEVMODEW* devmode);

// The dmFields the application sees, from `fields` and the (already mapped)
// `collate` value, into `*out`:
// - each "fields" pair: windowsValue 1 clears the pair's bit, 2 sets it;
// - DM_COLLATE by the collate merge value: 1 set, 0 cleared, 2 set only when
//   `collate` mapped once more through the collate item is 0, else left;
// - DM_PRINTQUALITY | DM_YRESOLUTION by the resolution merge value,
//   DM_DEFAULTSOURCE by bin's, DM_MEDIATYPE by media's: set for 1, cleared
//   for any other value.
// 1, or the first error (-1 without table or output).
int ApplyDmeFields(const DmeConfigSection* table, DWORD fields, int16_t collate, DWORD* out);

// Applies the table to the output public DEVMODE of a merge (params'
// pPublicDMOut, with pPublicDMIn the DEVMODE asked for, pOEMDMOut the
// output section and hPrinter the printer):
// 1. E_FAIL without params or output DEVMODE; S_OK, nothing changed,
//    without a table or when its sectionPresent is not 1; E_FAIL for an
//    output DEVMODE whose dmSize does not reach past dmMediaType.
// 2. A plug-in model over `description` and the output section is built
//    (E_FAIL without a description). The emulation must be on: the printer
//    data "PrinterDriverData\DriverSettings" value "DevmodeEmulation", or,
//    when it is absent, the "DefaultOption" of the feature
//    "DevmodeEmulation", is "On"; otherwise S_OK, nothing changed.
// 3. ApplyDmeValueMaps, then ApplyDmeFields with the DEVMODE's dmFields and
//    dmCollate, whose result replaces dmFields.
// 4. Resolution merge 0: dmPrintQuality and dmYResolution are copied from
//    the user's own DEVMODE of the printer (GetPrinterW level 9) when there
//    is one whose dmSize covers both; a failing query or allocation ->
//    E_FAIL.
// 5. Colour mode not 0 and an input DEVMODE whose dmSize covers dmColor:
//    "OutputColor" becomes "Auto"
//    (mode 2) or "Color" (another mode) when its dmColor is DMCOLOR_COLOR,
//    else "Gray".
// 6. When dmFields keeps DM_MEDIATYPE and the media merge value is not 0:
//    "BypassPaperType" becomes its first option whose "*DdmMap:" number
//    (ParseDmeNumber) plus 513 equals dmMediaType; none matching, nothing.
// Any failing step answers E_FAIL (steps already done stay done); S_OK.
HRESULT ApplyDevmodeEmulation(const DmeConfigSection* table, const OEMDMPARAM* params,
                              CDeviceDescription_PlugIn* description);

// Names and numbers of an item's value entries.
struct DmeValueName {
  const char16_t* name;
  int32_t value;
};
// What an item reads and starts with.
struct DmeItemInfo {
  int16_t id;
  const char16_t* name;
  bool readsMerge, readsMode, readsDefault, readsWindowsValue;
  int16_t merge, defaultValue, mode, windowsValue;
  const DmeValueName* names;  // the value names, null for none
  size_t nameCount;
  const DmeValuePair* windowsTable;  // the built-in WindowsValue table
  size_t windowsTableCount;
};
extern const DmeItemInfo kDmeItemInfo[kDmeItemCount];

}  // namespace Kppf
