#include "render/pclxl/font_substitution.h"

#include "compat/memory.h"

namespace render {

FontSubstitutionTable* GetFontSubstitutionTable(HANDLE) {
  // The printer's own substitution table is not read yet.
  return nullptr;
}

FontSubstitutionTable* BuildFontSubstitutionTable(DeviceDataSet* set) {
  if (!set) return nullptr;
  // The device data's fonts are not matched yet: an empty table.
  return static_cast<FontSubstitutionTable*>(GlobalAlloc(GPTR, sizeof(FontSubstitutionTable)));
}

void FreeFontSubstitutionTable(FontSubstitutionTable* table) {
  if (table) GlobalFree(table);
}

}  // namespace render
