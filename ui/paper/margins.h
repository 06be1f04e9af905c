// The print margins the user keeps in the model: six entries, each a paper
// size of the user's choice with its own four margins, and a seventh set
// of margins for every paper size that no entry names.
//
//   entry n (1 to 6)  "MarginsEntry<n>_PaperSize" (a "PaperSize" option,
//                     "NotDefined" while the entry is not in use) and
//                     "MarginsEntry<n>_Left", "_Right", "_Top", "_Bottom"
//   entry 7           "Margins_Left", "_Right", "_Top", "_Bottom"
//
// Margins are integers in tenths of a millimetre. CMargins is a snapshot,
// read when it is made: it does not follow later changes of the model.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace Kppf {
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

// The option of an entry's paper-size variable while the entry is not in
// use.
inline constexpr char kMarginsNotDefined[] = "NotDefined";

// One entry: its paper size ("dummy" for entry 7) and its margins in the
// order of a RECT.
struct MarginEntry {
  std::string paperSize;
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

class CMargins {
 public:
  static constexpr int32_t kFirstEntry = 1;
  // The last entry with a paper size of its own; entry 7 holds the
  // margins of the other sizes.
  static constexpr int32_t kLastPaperEntry = 6;
  static constexpr int32_t kOtherSizesEntry = 7;

  // Reads the seven entries through `dataMgr` (not owned): a variable that
  // cannot be read gives an empty paper size or a margin of 0.
  explicit CMargins(Kppf::IDataMgr* dataMgr);
  virtual ~CMargins() = default;

  // The margins of entry 1 to 7. False, the outputs untouched, for any
  // other number.
  bool GetMargins(int32_t entry, int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const;
  // The paper size of entry 1 to 7; empty for any other number.
  std::string GetPaperSize(int32_t entry) const;
  // Writes the "DefaultOption" of the entry's four margin variables into
  // the model, left, right, top and bottom in that order; a number above 6
  // addresses "Margins_Left" ... "Margins_Bottom". When the four variables
  // do not have a default each, nothing is written and the answer is
  // false. The snapshot itself keeps what it read.
  bool ResetToDefault(int32_t entry);

  // The prefix of the entry's variables: "MarginsEntry<n>" for 1 to 6,
  // "Margins" above 6.
  static std::string VariablePrefix(int32_t entry);

 private:
  std::map<int32_t, MarginEntry> m_entries;
  Kppf::IDataMgr* m_dataMgr;
};

// The four margin variables of `prefix` ("MarginsEntry3", "Margins"), in
// the order left, right, top, bottom, each with its first "DefaultOption"
// (`attribute`) value. False when any of them has none: nothing is then
// filled in.
bool ReadMarginDefaults(Kppf::IDataMgr* dataMgr, const std::string& prefix, const std::string& attribute,
                        std::string (&defaults)[4]);

// The suffixes of the margin variables, in the order their defaults are
// read and written.
inline constexpr const char* kMarginSuffixes[4] = {"_Left", "_Right", "_Top", "_Bottom"};

}  // namespace sheetui
