// Fax jobs of the driver's fax variant (DirectFax): the fax settings, the
// send list of destinations, the destination page and the job written once
// per destination.
//
// Only what the job controller reads is here yet: the settings (all 0 until
// they are fetched), and the destination page and per-destination job,
// which are not built and answer -1 without writing.
#pragma once

#include <cstdint>

#include "compat/win_types.h"

namespace render {

struct RenderPdev;

struct FaxSettings {
  int32_t faxCoverOnly;  // the destination page is the whole transmission
  int32_t faxPageOn;     // a destination page is written
  int32_t faxPageKind;
  WORD faxDestinationCount;
  int32_t faxJobPerDestination;  // one spool job per destination
  int32_t faxDdm1800On;
};

// The destination record (2,166 bytes) of destination `index` into
// `record`. Not built: -1.
inline constexpr size_t kFaxDestinationRecordBytes = 2166;
int GetFaxDestination(RenderPdev* pdev, int index, BYTE* record);
// The destination page. Not built: the job output is aborted, -1.
int EmitFaxDestinationPage(RenderPdev* pdev, const BYTE* record);
// The end of a fax job written once per destination. Not built: -1.
int EmitFaxJobPerDestination(RenderPdev* pdev);

}  // namespace render
