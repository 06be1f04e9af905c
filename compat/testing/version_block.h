// Builds version blocks (the bytes of an RT_VERSION resource) for tests and
// sample modules: a fixed part with the file and product versions, string
// tables and the translations.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "compat/version_info.h"

namespace compat::testing {

struct VersionStrings {
  std::u16string table;  // "040904b0"
  std::vector<std::pair<std::u16string, std::u16string>> values;
};

struct VersionBlockSpec {
  DWORD productVersionMS = 0;
  DWORD productVersionLS = 0;
  DWORD fileVersionMS = 0;
  DWORD fileVersionLS = 0;
  std::vector<VersionStrings> tables;
  // Language and code-page pairs of "\VarFileInfo\Translation"; none: no
  // VarFileInfo.
  std::vector<std::pair<WORD, WORD>> translations;
};

// The block's bytes.
std::vector<BYTE> BuildVersionBlock(const VersionBlockSpec& spec);

// The block as a resource-module line "RESOURCE VERSION 1 HEX" with its
// hex lines and END (each line ending in a line feed).
std::string VersionResourceText(const std::vector<BYTE>& block);

}  // namespace compat::testing
