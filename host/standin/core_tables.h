// The feature tables of a stand-in core driver (its GPD or PPD features), and
// the line-based text form they are read from.
//
// Text form, one statement per line (UTF-8; CR LF or LF; blank lines and
// lines whose first non-blank character is '#' are ignored). Words are
// separated by blanks or tabs; a keyword is 1 to 255 printable ASCII
// characters without blanks.
//
//   feature KEYWORD                starts a feature (keywords are unique)
//   option KEYWORD                 an option of the last feature
//   default KEYWORD                the last feature's default option (without
//                                  one, its first option)
//   feature-attribute NAME TYPE VALUE   an attribute of the last feature
//   option-attribute NAME TYPE VALUE    an attribute of the last option
//   global-attribute NAME TYPE VALUE    an attribute of the whole core driver
//   font TRUETYPE NAME = DEVICE NAME    a font substitution (names may hold
//                                       blanks; the device name may be empty)
//   constraint F1 O1 F2 O2         F1 set to O1 and F2 set to O2 conflict
//
// Attribute TYPE and VALUE:
//   bool  true | false | 1 | 0     one byte (kADT_BOOL)
//   int   signed decimal           int32 (kADT_INT)
//   long  signed decimal           int32 (kADT_LONG)
//   dword decimal or 0x hex        uint32 (kADT_DWORD)
//   ascii the rest of the line     bytes and a NUL (kADT_ASCII)
//   unicode the rest of the line   UTF-16 and a NUL (kADT_UNICODE)
//   binary hex digit pairs         bytes (kADT_BINARY); blanks between pairs
//   size  W H                      two int32 (kADT_SIZE)
//   rect  L T R B                  four int32 (kADT_RECT)
//   customsize O MIN MAX ...       int32 triples, one CUSTOMSIZEPARAM each
//                                  (kADT_CUSTOMSIZEPARAMS)
// A name is unique within its scope. Every feature has at least one option;
// a constraint names known features and options of two different features.
// Anything else is refused with the line number and the reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "compat/print_core.h"
#include "compat/win_types.h"

namespace kphost {

// Limits of a table: the option indices of a DEVMODE are 16-bit and the
// core driver's private part is at most 64 KiB.
constexpr size_t kMaxCoreFeatures = 4096;
constexpr size_t kMaxCoreOptions = 4096;  // per feature
constexpr size_t kMaxCoreKeyword = 255;

struct CoreAttribute {
  DWORD type = 0;          // EATTRIBUTE_DATATYPE
  std::vector<BYTE> data;  // as the helper hands it out
};
using CoreAttributes = std::map<std::string, CoreAttribute>;

struct CoreOption {
  std::string keyword;
  CoreAttributes attributes;
};

struct CoreFeature {
  std::string keyword;
  std::vector<CoreOption> options;
  size_t defaultOption = 0;  // index into options
  CoreAttributes attributes;
};

// Two settings that cannot stand together (indices into the tables).
struct CoreConstraint {
  size_t feature1, option1, feature2, option2;
};

struct CoreTables {
  std::vector<CoreFeature> features;  // in the core driver's order
  CoreAttributes globals;
  std::map<std::u16string, std::u16string> fonts;  // TrueType name -> device font
  std::vector<CoreConstraint> constraints;

  // The index of a feature, or of an option of feature `feature`; npos when
  // there is none.
  static constexpr size_t npos = static_cast<size_t>(-1);
  size_t FindFeature(std::string_view keyword) const;
  size_t FindOption(size_t feature, std::string_view keyword) const;
};

// Reads the text form. True with `tables` filled; false with `error` set to
// "line N: reason" (`tables` then holds what was read before the line).
bool ParseCoreTables(std::string_view text, CoreTables& tables, std::string& error);

// ParseCoreTables of a file; an unreadable file gives false and an error
// naming the path.
bool LoadCoreTables(const std::filesystem::path& path, CoreTables& tables, std::string& error);

}  // namespace kphost
