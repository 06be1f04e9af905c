// What the Edit Settings dialog does with its working list, apart from its
// windows:
//
//   CommitFavoriteList       the working list written into the store at OK:
//                            the stored entries renamed, the others added
//                            with their values, every comment written,
//                            then the order.
//   MoveSelectedFavorite     the selected entry one place up or down.
//   FirstDuplicateName       the first entry whose name an earlier entry
//                            carries too (OK is refused while there is one).
//   IsFavoriteNameText       the length and blank rules of a typed name.
//   ApplyFavoriteName        what a typed name does to the selected entry.
//   CCstHandler_EditSetting  the states of the dialog's edits and buttons:
//                            disabled (8) for a built-in entry, for reading
//                            a file once the user entries fill the names of
//                            "SelectFavoriteName", for moving past an end.
//
// UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "framework/constraints/cst_handler_override.h"

namespace Kppf {
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

class CFavoriteDataCache;

// The feature state of a control shown disabled.
inline constexpr int32_t kEditSettingDisabled = 8;

// Writes `list` into its store. First the store entries: for the first
// entry loaded from each stored name the store still holds, in list order,
// a rename to its name when that differs, then its comment under the name
// the store entry has afterwards (its stored name when the rename was
// refused). Then every other entry (read from a file, or a store entry the
// store no longer holds) is added under its name with each of its own
// values and its comment; one the store refuses to add writes nothing.
// Last the order of the names. Refused store operations are skipped.
void CommitFavoriteList(CFavoriteDataCache& list);

// The selected entry one place towards the start (`up`) or the end, the
// selection following it. Nothing moves, false, when an earlier entry
// carries the selected entry's name or the entry is at that end already.
bool MoveSelectedFavorite(CFavoriteDataCache& list, bool up);

// The index of the first entry whose name an earlier entry carries; -1 when
// every name is listed once.
int32_t FirstDuplicateName(const CFavoriteDataCache& list);

// A name's length within [minLength, maxLength] (characters), and a
// non-empty name not made of white space only (iswspace).
bool IsFavoriteNameText(const std::u16string& text, uint32_t minLength, uint32_t maxLength);

// What a name typed into the name edit comes to.
enum class FavoriteNameResult {
  kRefused,     // not accepted: message 24, the entry's name back
  kOtherEntry,  // another entry's name: message 57, the text stays
  kOwnName,     // the selected entry's own name: nothing
  kRenamed,     // a new name, now the selected entry's
};
// `accepted` is the edit's verdict on the text (its characters and
// IsFavoriteNameText). A new accepted name becomes the selected entry's
// name; nothing else changes the list.
FavoriteNameResult ApplyFavoriteName(CFavoriteDataCache& list, const std::u16string& text, bool accepted);

class CCstHandler_EditSetting : public Kppf::CCstHandler_Override {
 public:
  // `main` is the data manager's constraint side; neither it, `dataMgr` nor
  // `list` is owned.
  CCstHandler_EditSetting(Kppf::ICstHandler* main, Kppf::IDataMgr* dataMgr, CFavoriteDataCache* list);

  // kEditSettingDisabled or 0:
  //   "FavoriteNameEdit", "FavoriteCommentEdit", "FavoriteDelete",
  //   "OpenFavoriteFileSave"   the selected entry is a built-in one;
  //   "OpenFavoriteFileRead"   the user entries are not fewer than the
  //                            options of "SelectFavoriteName", or it has
  //                            none;
  //   "FavoriteUp"             the first entry is selected;
  //   "FavoriteDown"           the last entry (or none) is selected.
  // Any other feature: 0.
  int32_t GetFeatureState(const std::string& feature) override;

 private:
  Kppf::IDataMgr* m_dataMgr;
  CFavoriteDataCache* m_list;
};

}  // namespace sheetui
