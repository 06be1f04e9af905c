// The pages a separator sheet follows, typed as one text ("3,10,25") and
// kept by the model as twenty number features, "SeparatorLocation01" to
// "SeparatorLocation20", each one page or 0 (unused).
//
//   ParseSeparatorLocations       the text rules: digits and commas only,
//                                 each number 2 to 9999, at most twenty.
//   JoinSeparatorLocations        the model's non-zero values as the text.
//   CDspInfo_SeparatorLocations   the text of the separators dialog's edit;
//                                 writes the numbers sorted, the rest 0.
//   CEditBox_SeparatorLocations   that edit: a refused text shows the
//                                 stored values again, message 68 or 70,
//                                 and keeps the focus.
//
// The model changes only when a valid text is applied: when the edit loses
// the focus and when the dialog is left with OK.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/edit_box.h"

namespace Kppf {
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

// What ParseSeparatorLocations found.
enum SeparatorParseResult : int32_t {
  kSeparatorsValid = 0,
  kSeparatorsOnlyCommas = 1,
  kSeparatorsBadCharacter = 2,
  kSeparatorsOutOfRange = 3,
  kSeparatorsTooMany = 4,
};

inline constexpr int32_t kSeparatorLocationCount = 20;
inline constexpr int32_t kSeparatorPageMin = 2;
inline constexpr int32_t kSeparatorPageMax = 9999;

// The twenty location features, in order.
const std::vector<std::string>& SeparatorLocationFeatures();

// Checks `text` and appends its numbers to `numbers` in text order. The
// empty text is valid; any character but a digit or a comma gives 2; commas
// alone give 1; empty pieces between commas are skipped; a number outside
// 2..9999 gives 3 at once (the numbers before it stay); more than twenty
// numbers give 4. Leading zeros and duplicates are kept; a number too long
// for 32 bits counts as out of range.
SeparatorParseResult ParseSeparatorLocations(const std::u16string& text, std::vector<int32_t>& numbers);

// The non-zero current values of `features`, in their order, joined by ","
// (not sorted); "" when there is none.
std::u16string JoinSeparatorLocations(const std::vector<std::string>& features, Kppf::IDataMgr* dataMgr);

class CEditBox_SeparatorLocations;

class CDspInfo_SeparatorLocations : public CDspInfo_Text {
 public:
  CDspInfo_SeparatorLocations(Kppf::IDataMgr* dataMgr, CEditBox_SeparatorLocations* editBox);

  // An empty model empties the text; a text that is shown is kept (false);
  // an empty text takes the model's joined values (true).
  bool SyncFromModel() override;
  // A valid text: its numbers sorted ascending into the features from the
  // first on, the rest 0 (true). Otherwise nothing changes (false).
  bool ApplyToModel() override;

  const std::vector<std::string>& GetLocationFeatures() const { return m_features; }
  CEditBox_SeparatorLocations* GetEditBox() const { return m_editBox; }

 private:
  std::vector<std::string> m_features;
  CEditBox_SeparatorLocations* m_editBox;
};

class CEditBox_SeparatorLocations : public CEditBoxSBCS {
 public:
  using CEditBoxSBCS::CEditBoxSBCS;

  // True at once when bound. Otherwise a CDspInfo_SeparatorLocations is
  // attached, the window registered with `toolTip` (may be null), and a
  // control that is not in the layout is hidden (false).
  bool Initialize(CToolTip* toolTip) override;
  // Disabled or hidden: true. A valid window text becomes the display
  // text and is applied (true);
  // otherwise the stored values come back, the message shows and the edit
  // takes the focus (false).
  bool Validate() override;
  // Disabled, hidden, or not due (edit_box.h: while the edit puts the focus
  // back itself, after leaving, towards Cancel): 1. A valid display text is
  // applied (a refresh posted when that changed the model); a refused one is
  // handled as by Validate. 1.
  LRESULT OnKillFocus(CMsgInfo& message) override;

 private:
  // The model's joined values back into the window and the display
  // information, the message for `result`, the focus back to the window.
  void Refuse(SeparatorParseResult result);
  bool IsDisabledOrHidden();
};

// Message 68 for results 1 to 3, 70 for 4, nothing otherwise; owned by the
// edit's dialog.
void ShowSeparatorLocationsError(CEditBox_SeparatorLocations* editBox, int32_t result);

}  // namespace sheetui
