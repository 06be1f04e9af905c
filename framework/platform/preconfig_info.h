// CPreConfigInfo: the administrator's preconfiguration of one printer,
// read from the driver's ".cfg" file (an 8-bit INI file), and its form as
// generated device-description text.
//
// The section read is the driver name in UTF-8 with every " ", "/" and "-"
// made "_"; when it is missing or empty, "DEFAULT". Entries are
//   Key.Attribute=Value   Key a preconfiguration key (not a feature keyword),
//                         Attribute "enforced", "default" or "display"
//   GroupKey=on|1         one of the group keys, standing for several entries
// Keys, attributes, group keys and values compare without regard to ASCII
// case; feature and option keywords are bytes, compared exactly.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "compat/windows.h"

namespace Kppf {

class IDataMgr;

class CPreConfigInfo {
 public:
  // Feature keyword to option keyword (or display state HIDE, DIMOUT, SHOW),
  // in byte-wise order of the feature keyword.
  using OptionMap = std::map<std::string, std::string>;

  // Reads the preconfiguration of `printer` (not owned, not kept open) from
  // `path`, or, without one, from the driver's first dependent file with
  // the extension ".cfg". Never fails: a missing file, section or entry
  // leaves the maps with what was valid.
  explicit CPreConfigInfo(HANDLE printer, std::optional<std::u16string> path = std::nullopt);
  CPreConfigInfo(const CPreConfigInfo&) = delete;
  CPreConfigInfo& operator=(const CPreConfigInfo&) = delete;
  virtual ~CPreConfigInfo();

  // Writes GeneratePreConfigText() to a new file "DXD<hex>.TMP" in the
  // temporary folder and sets `path` to its full path. False, with nothing
  // left behind, when the text is empty or the file cannot be created or
  // written in full. The caller reads the file and deletes it.
  virtual bool WriteConstraintFile(std::u16string& path);
  // True and the option when the enforced map holds `feature` (exact match).
  virtual bool GetEnforcedOption(std::string feature, std::string& option);
  // True and the option when the default map holds `feature` (exact match).
  virtual bool GetDefaultOption(std::string feature, std::string& option);
  // True when the display map holds `feature` with "SHOW".
  bool IsShown(const std::string& feature) const;

  // The generated description text, every line ended by LF: one block per
  // display entry, then per default entry, then per enforced entry, each run
  // in map order:
  //   display (F, V):  *ForcedConstraintsArray: PreConfig_F_display_V
  //                    { *Constraint: LIST(F, V, NONE) }
  //   default (F, O):  *Feature: F { *DefaultOption: O }
  //   enforced (F, O): the default block, then
  //                    *ForcedConstraintsArray: PreConfig_F_enforced_O with
  //                    LIST(F.!O, SILENTCHANGE, F.O),
  //                    LIST(AllProp:OPEN, SILENTCHANGE, F.O),
  //                    LIST(Printing:START, SILENTCHANGE, F.O), and
  //                    *ConstraintsArray: PreConfig_F_dimout_O with
  //                    LIST(F.!O, DIMOUT, NONE)
  // (each brace on its own line). Empty when all maps are empty.
  std::string GeneratePreConfigText() const;

  const OptionMap& DisplayMap() const { return display_; }
  const OptionMap& DefaultMap() const { return default_; }
  const OptionMap& EnforcedMap() const { return enforced_; }
  HANDLE GetPrinter() const { return printer_; }

  // The section named after a driver: its UTF-8 form with " ", "/" and "-"
  // replaced by "_".
  static std::string SectionNameOf(const std::u16string& driverName);

  // Parses the entries of one section (one string per line, lines without
  // "=" included) into the three maps: group keys first expanded (their
  // entries before the remaining lines, in order), then each entry mapped;
  // the first entry for a feature wins in each map. The memory size (the key
  // without a value map) is taken as it is with "MB" appended when it is a
  // plain token of letters, digits, ".", "_" and "-"; other values are
  // ignored.
  void ParseEntries(const std::vector<std::string>& entries);

 private:
  HANDLE printer_;
  OptionMap display_;
  OptionMap default_;
  OptionMap enforced_;
};

// True when `dataMgr` answers the current option of `feature`, the
// preconfigured default of `feature` exists, and both equal `option`.
bool IsPreConfigDefaultCurrent(CPreConfigInfo& preConfig, const std::string& feature, const std::string& option,
                               IDataMgr& dataMgr);
// The same test against the enforced option.
bool IsPreConfigEnforcedCurrent(CPreConfigInfo& preConfig, const std::string& feature, const std::string& option,
                                IDataMgr& dataMgr);

}  // namespace Kppf
