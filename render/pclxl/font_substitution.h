// The table that replaces TrueType fonts by device fonts.
#pragma once

#include "compat/win_types.h"
#include "render/entry/device_data_set.h"

namespace render {

// GlobalAlloc; FreeFontSubstitutionTable frees it. The entries come with
// the substitution; the tables made here are empty.
struct FontSubstitutionTable {
  DWORD count;
};

// The printer's own table. Not read yet: null.
FontSubstitutionTable* GetFontSubstitutionTable(HANDLE printer);
// The table of the device data's fonts: for now an empty one. Null only
// when memory runs out or without a set.
FontSubstitutionTable* BuildFontSubstitutionTable(DeviceDataSet* set);
void FreeFontSubstitutionTable(FontSubstitutionTable* table);

}  // namespace render
