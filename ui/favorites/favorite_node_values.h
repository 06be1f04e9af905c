// The texts of the setting nodes of the settings tree: for each node kind,
// what it shows of the selected saved setting of the working list and
// whether it is marked (the saved setting holds the value itself). The
// nodes hand in the setting's name (their "*FavoriteName:" string or the
// feature's display name, empty when neither exists) and the cleaning of
// their control (title text, then access keys removed); the model is read
// as it stands, which during a build of the tree is the saved setting.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "framework/platform/data_mgr.h"
#include "ui/favorites/favorite_data_cache.h"
#include "ui/specialpages/sp_list_view_display_info.h"

namespace sheetui {

// One node's text and mark.
struct FavoriteNodeText {
  std::u16string text;
  bool marked = false;
};

class CFavoriteNodeValueTexts {
 public:
  using Cleaner = std::function<std::u16string(const std::u16string&)>;
  // None is owned.
  CFavoriteNodeValueTexts(Kppf::IDataMgr* dataMgr, CFavoriteDataCache* cache, Cleaner clean);

  // [*] T(name) " : " T(option text); "unknown" of the paper-size features
  // shows nothing.
  FavoriteNodeText PickOne(const std::string& feature, const std::u16string& name);
  // [*] T(name) " : " the value as it stands, every character "*" for a
  // feature whose "*Security:" is "Encrypt".
  FavoriteNodeText Text(const std::string& feature, const std::u16string& name);
  // [*] the number name cleaned " : " the number text in the model's
  // "Units" ("TrimWidth" through the trim-width transform first).
  FavoriteNodeText Number(const std::string& feature, const std::u16string& name);
  // [*] T(name) " : " the "HFFont" value, string 20540 when it is empty;
  // marked only for a held value that is neither empty nor that string.
  FavoriteNodeText HFFont(const std::u16string& name);
  // [*] T(display name) " : " the non-zero separator locations joined by
  // ","; marked when there is one; empty without a display name.
  FavoriteNodeText SeparatorLocations(const std::u16string& displayName);
  // [*] T(name) " : " T(option text of the mixed-size partner of the saved
  // "PaperSize"), nothing without a partner; the mark is "PaperSize"'s.
  FavoriteNodeText MixPageSize(const std::u16string& name);
  // [*] T(option text of the value), "unknown" shown as nothing.
  FavoriteNodeText MarginsEntry(const std::string& feature);
  // [*] T(display name) " : " hours ":" minutes of the saved
  // "DelayedPrintTime"; empty without a display name.
  FavoriteNodeText DelayedPrintTime(const std::u16string& displayName);
  // [*] T(name) " : " the ICC file name of "InputImageICCSetting" or
  // "MonitorICCSetting" while the model's option of `feature` is
  // "FileName", else T(option text of the value).
  FavoriteNodeText ProfileName(const std::string& feature, const std::u16string& name);
  // [*] T(name) " : " T(x): x the option text, or under a model "MultipleUp"
  // of "2Up" the string 13423 for "Regular_Horz" and 13424 for
  // "Converse_Horz" (the option text for any other value).
  FavoriteNodeText ImageOrder(const std::u16string& name);
  // [*] T(name) (access keys removed once more while "&&" remains, line
  // feeds removed) " : " T(option text of the value).
  FavoriteNodeText AppSpecifiedColorWhenOutputColorGray(const std::u16string& name);
  // "R : 12" and the like for component 1 to 3 of "wmColor", with "*" in
  // front when the saved byte differs from the default's.
  FavoriteNodeText ColorComponent(int32_t component);
  // The label string, " : " and face, size or style of "wmLogfont", with
  // "*" in front when it differs from the default font.
  FavoriteNodeText FontComponent(int32_t component);

 private:
  std::u16string OptionText(const std::string& feature, const std::string& option);
  FavoriteNodeText Joined(const std::u16string& name, const std::u16string& value, bool usedDefault);
  std::u16string LoadString(UINT id);

  Kppf::IDataMgr* m_dataMgr;
  CFavoriteDataCache* m_cache;
  Cleaner m_clean;
};

// The special pages of the settings the model holds (during a build of the
// tree, the saved setting's), in the special-pages model of key 1 of the
// display-information registry; the sheet's own model (key 0) is left
// alone. The model's "SpecialPagesSummary" bytes are parsed into it; without
// any bytes it is emptied (Reset). The model's element list.
SPElementList& LoadFavoriteSpecialPages(Kppf::IDataMgr* dataMgr);

// An element node's text: the element's pages, kind and settings texts
// joined by " : ".
std::u16string GetFavoriteSpecialPageText(const CSPElement& element, Kppf::IDataMgr* dataMgr);

}  // namespace sheetui
