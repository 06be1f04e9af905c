// The questions the PDEV asks its device model through plain functions:
// the print margins the model specifies, whether the output colour is
// preconfigured, and the model's device-font name table.
//
// Only what the PDEV's construction needs is here yet; the paper-size,
// keyword and job-information queries come with the paper selection and
// the job.
#pragma once

#include <cstdint>

#include "compat/win_types.h"

namespace Kppf {
class IDeviceModelMgr;
}

namespace render {

// The model's print margins, tenths of a millimetre.
struct PrintMarginRecord {
  int16_t dmPaperSize;  // the DEVMODE paper code they are for
  int16_t paperCode;    // the paper-size option's code; 256 a user-defined size
  int16_t left;
  int16_t right;
  int16_t top;
  int16_t bottom;
};
static_assert(sizeof(PrintMarginRecord) == 12);

// The margins the model specifies for the current paper. Not answered yet
// (the paper queries are not here): false, leaving `margins` as it is.
bool GetSpecifiedMargins(Kppf::IDeviceModelMgr* model, PrintMarginRecord* margins);

// True when the printer's preconfiguration file enforces an option of
// "OutputColor".
bool IsOutputColorPreconfigured(HANDLE printer);

// One row of the model's device-font name table; a row of three empty
// fields ends it.
struct ModelFontNameRow {
  WCHAR displayName[32];
  WCHAR familyName[32];
  WCHAR xfmName[32];
};

}  // namespace render
