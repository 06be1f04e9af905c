// The process-wide registry of special-pages list models, keyed by a small
// number, so that the special-pages tab, its list view and buttons, the
// Add dialogs, the special-page constraint checker, the defaults command
// and the favorites tree all reach one model without passing it around:
//   key 0  the special pages of the settings being edited in the sheet
//   key 1  the special pages of a saved favorite, shown by its tree
//
// The registry is made on first use and lives until the process ends; a
// model, once made for a key, stays (callers that want it emptied call
// CSP_ListViewDisplayInfo::Reset). A process-wide lock guards the
// registry's creation, every lookup with the model it may make, and the
// release at exit; it is not held while a caller works on its model (the
// models are used on the UI thread only).
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "ui/specialpages/sp_list_view_display_info.h"

namespace sheetui {

// Key to owned model.
using SPDisplayInfoRegistry = std::map<int32_t, std::unique_ptr<CSP_ListViewDisplayInfo>>;

// The registry. The first call makes it empty under the lock and arranges
// ReleaseSPDisplayInfoRegistry to run at process exit (once per process);
// later calls take and release the lock only.
SPDisplayInfoRegistry* GetSPDisplayInfoRegistry();

// Under the lock, the model of `*key` in `registry`; for a key without one
// a new empty model (no value, an empty list, the "NumberInSequence"
// snapshot 1) is made and entered. Never null for a registry and a key;
// null when either is.
CSP_ListViewDisplayInfo* GetSPDisplayInfo(SPDisplayInfoRegistry* registry, const int32_t* key);

// The exit handler: under the lock, deletes every model (each its
// elements, undo snapshot and value), then the registry; nothing when no
// registry was made. Tests call it directly to see the exit's work; the
// next GetSPDisplayInfoRegistry then makes a new registry.
void ReleaseSPDisplayInfoRegistry();

}  // namespace sheetui
