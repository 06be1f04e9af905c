// The DDM ids that the coded adapters serve, as data: for each id (or run
// of ids) the class that answers it, what it stands for, its value kind
// and when it exists. The description's own "*DdmMap:" ids come first at
// run time and are not listed here (they belong to the description files).
//
// An id exists when the registration creates its class (the row's
// condition on "PDLKind" and the model family, ddm_adapter_registration.h)
// and, for a few ids, when a further setting of the device allows it.
#pragma once

#include <span>
#include <vector>

#include "compat/win_types.h"
#include "framework/ddm/ddm_adapter_registration.h"

namespace Kppf {

enum class DdmIdValue {
  kInteger,  // 4 bytes
  kText,     // UTF-16 of at most `textLength` characters (as many narrow bytes at the escape)
  kPerId,    // the adapter sizes each id itself
  kPerIdText,  // a text that the adapter sizes per id (from the feature behind it)
};

// What, beyond the registration, decides whether an id is served.
enum class DdmIdExtra {
  kNone,
  kFeatureUnmapped,  // only while `fields` (a feature) carries no "*DdmMap:"
  kVistaUnderPS,     // under "PS" only when "OSType" is "WindowsVista"
  kMonoImager,       // only when "pfsst_ImagerType" is "Mono"
};

struct DdmIdEntry {
  WORD first;
  WORD last;            // == first for a single id
  const char* adapter;  // class name, as in the registration
  const char* fields;   // features or DEVMODE fields behind the ids
  DdmIdValue value;
  WORD textLength;  // characters, for kText
  bool readOnly;    // a write answers S_OK and changes nothing
  DdmRowCondition condition;
  DdmIdExtra extra;
};

// Ids that coded adapters read or write through the manager without
// serving them: the description must map them for the reader to work.
struct DdmIdFromDescription {
  WORD reader;  // the coded id that depends on them
  WORD first;
  WORD last;
};

// Ascending by first id; an id served by different classes under
// different conditions has one entry per class.
std::span<const DdmIdEntry> GetDdmIdTable();
std::span<const DdmIdFromDescription> GetDdmIdsFromDescription();
// The entries covering `id` (none, one, or one per alternative class).
std::vector<const DdmIdEntry*> FindDdmIdEntries(WORD id);

}  // namespace Kppf
