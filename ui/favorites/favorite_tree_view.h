// The settings tree of the Edit Settings dialog: the document settings the
// selected saved setting of the working list holds, laid out as the
// document property sheet is: one top node per tab, below it the controls
// of the tab, below a control that opens a dialog or a menu the controls of
// that dialog or menu. A setting node shows its name, " : " and the saved
// value; a value the saved setting holds itself starts with "*", and the
// tree is expanded down to it.
//
// The tree is built while the model holds the saved setting's values (every
// decision that reads the model is taken under the saved setting) and the
// model is put back afterwards on every path, also when a node throws.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/platform/preconfig_info.h"
#include "ui/dialogs/node_item.h"
#include "ui/favorites/favorite_data_cache.h"
#include "ui/favorites/favorite_node_record.h"
#include "ui/favorites/favorite_node_values.h"

namespace sheetui {

class CSPElement;

// A node of the settings tree; the generic kind shows the item's
// "*FavoriteName:" or "Name" string without a value and is an inner node.
class CNodeItem_Favorite : public CNodeItem {
 public:
  // As every control of the dialog, then the tree window of its parent and
  // the working list (not owned).
  CNodeItem_Favorite(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
                     HWND treeWindow, CFavoriteDataCache* cache);
  ~CNodeItem_Favorite() override;

  // The item as the last child of `parent`, its children below it; when a
  // child is marked the item is expanded and this node marked too.
  void InsertItem(HTREEITEM parent) override;
  // A node for each child record (EnumChildRecords) through the factory;
  // one whose initialisation fails is deleted.
  void CreateChildren() override;
  // The "*FavoriteName:" string of the item, else its "Name" string,
  // cleaned; empty when it has neither.
  std::u16string GetItemText() override;
  virtual bool IsMarked() const;
  virtual void SetMarked(bool marked);
  // The child records of this inner node: the direct children of a
  // property sheet item, every item below any other (its target the second
  // "*Action:" value of an "OpenDialog" or "OpenMenu"), filtered
  // (FilterFavoriteChildRecords).
  virtual void EnumChildRecords(std::vector<FavNodeRecord>& records);
  virtual bool IsStoredFeature(const std::string& feature);

  CFavoriteDataCache* GetCache() const { return m_cache; }
  // How deep below the tree the node lies.
  void SetDepth(int depth) { m_depth = depth; }

 protected:
  // The feature bound to the item; empty when none.
  std::string Feature();
  // The item's "*FavoriteName:" string, else the feature's display name.
  std::u16string GetNameText(const std::string& feature);
  // The display name of `feature`, empty when there is none.
  std::u16string DisplayName(const std::string& feature);
  // The title variant of `text` with its access keys removed.
  std::u16string Clean(const std::u16string& text);
  CFavoriteNodeValueTexts Texts();
  // Keeps `shown`'s mark and answers its text.
  std::u16string Shown(const FavoriteNodeText& shown);

  CFavoriteDataCache* m_cache;
  bool m_marked = false;
  std::unique_ptr<Kppf::CPreConfigInfo> m_preConfig;
};

// The setting kinds: each shows its value (CFavoriteNodeValueTexts).
#define KP_FAVORITE_SETTING_NODE(Kind)                   \
  class Kind : public CNodeItem_Favorite {               \
   public:                                               \
    using CNodeItem_Favorite::CNodeItem_Favorite;        \
    std::u16string GetItemText() override;               \
  }
KP_FAVORITE_SETTING_NODE(CNodeItem_Favorite_PickOne);
KP_FAVORITE_SETTING_NODE(CNodeItem_Favorite_Text);
KP_FAVORITE_SETTING_NODE(CNodeItem_Favorite_Number);
KP_FAVORITE_SETTING_NODE(CNodeItem_Favorite_HFFont);
KP_FAVORITE_SETTING_NODE(CNodeItem_Favorite_SeparatorLocations);
KP_FAVORITE_SETTING_NODE(CNodeItem_Favorite_MixPageSize);
KP_FAVORITE_SETTING_NODE(CNodeItem_Favorite_DelayedPrintTime);
KP_FAVORITE_SETTING_NODE(CNodeItem_Favorite_ProfileName);
KP_FAVORITE_SETTING_NODE(CNodeItem_Favorite_ImageOrder);
KP_FAVORITE_SETTING_NODE(CNodeItem_Favorite_AppSpecifiedColorWhenOutputColorGray);
#undef KP_FAVORITE_SETTING_NODE

// A margin entry's paper size: shown only while "SpecifyMargins" and
// "SpecifyMarginsPaperSize" are not "Off" in the saved setting and the
// entry is defined.
class CNodeItem_Favorite_MarginsEntry : public CNodeItem_Favorite {
 public:
  using CNodeItem_Favorite::CNodeItem_Favorite;
  bool Initialize(CToolTip* toolTip) override;
  std::u16string GetItemText() override;
};

// The margins of the other paper sizes: shown while "SpecifyMargins" is
// not "Off"; with "SpecifyMarginsPaperSize" "On" the display name of
// "MarginsEntry_OtherSize", otherwise the generic text.
class CNodeItem_Favorite_MarginsEntryOtherSize : public CNodeItem_Favorite {
 public:
  using CNodeItem_Favorite::CNodeItem_Favorite;
  bool Initialize(CToolTip* toolTip) override;
  std::u16string GetItemText() override;
};

// "wmColor" (component 0, with the red, green and blue nodes 1 to 3 below
// it) and "wmLogfont" (component 0, with face 1, style 3 and size 2).
class CNodeItem_Favorite_Color : public CNodeItem_Favorite {
 public:
  CNodeItem_Favorite_Color(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                           const std::string& name, HWND treeWindow, CFavoriteDataCache* cache, int32_t component);
  void CreateChildren() override;
  std::u16string GetItemText() override;

 protected:
  // The component numbers of the children, in order.
  virtual std::vector<int32_t> ChildComponents() const;
  int32_t m_component;
};

class CNodeItem_Favorite_Font : public CNodeItem_Favorite_Color {
 public:
  using CNodeItem_Favorite_Color::CNodeItem_Favorite_Color;
  std::u16string GetItemText() override;

 protected:
  std::vector<int32_t> ChildComponents() const override;
};

// The special pages: the group node (no element) with one element node per
// special page of the saved setting, always kept; an element node shows the
// element's texts and is always marked.
class CNodeItem_Favorite_SpecialPages : public CNodeItem_Favorite {
 public:
  CNodeItem_Favorite_SpecialPages(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                                  const std::string& name, HWND treeWindow, CFavoriteDataCache* cache,
                                  const CSPElement* element);
  bool Initialize(CToolTip* toolTip) override;
  void CreateChildren() override;
  std::u16string GetItemText() override;
  bool IsGroup() const { return m_element == nullptr; }

 private:
  const CSPElement* m_element;
};

// Makes the node a record becomes, for one enumeration.
class CFavNodeCreator {
 public:
  CFavNodeCreator(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, CFavoriteDataCache* cache);
  virtual ~CFavNodeCreator();
  // None for the records that never show (IsExcludedFavoriteRecord), the
  // watermark items while "wmName" is empty, the document monitor when its
  // library does not start, the buffer-size check on Vista or later;
  // otherwise CreateSpecialNode, else CreateGenericNode. `component` is
  // given to colour and font component nodes, `element` to special-page
  // element nodes.
  virtual std::unique_ptr<CNodeItem_Favorite> CreateNode(HWND dialog, const FavNodeRecord& record, HWND treeWindow,
                                                         const int32_t* component = nullptr,
                                                         const CSPElement* element = nullptr);
  virtual std::unique_ptr<CNodeItem_Favorite> CreateSpecialNode(HWND dialog, const FavNodeRecord& record,
                                                                HWND treeWindow, const int32_t* component,
                                                                const CSPElement* element);
  virtual std::unique_ptr<CNodeItem_Favorite> CreateGenericNode(HWND dialog, const FavNodeRecord& record,
                                                                HWND treeWindow);

 private:
  Kppf::CSystemUIInfo* m_owner;
  Kppf::IDataMgr* m_dataMgr;
  CFavoriteDataCache* m_cache;
};

// The tree control "TV_D048_FavoriteTreeView".
class CTreeView_Favorite : public CTreeView {
 public:
  // `cache` is not owned.
  CTreeView_Favorite(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name,
                     CFavoriteDataCache* cache);

  // The title, then Refresh. 1.
  LRESULT InitDisplay(CMsgInfo* message) override;
  // When the selected entry changed (CollectChanges): the saved values set
  // into the model, the tree rebuilt and shown scrolled to the top, the
  // model put back (also when building throws). 0.
  LRESULT Refresh(CMsgInfo* message) override;
  // 1 when the stored name of the selected entry differs from the one shown
  // (or none is shown yet), which it then remembers; 0 otherwise.
  uint32_t CollectChanges() override;
  // One top node per tab of "DOCPROP", in layout order.
  void CreateChildren() override;
  // The item's "Name" string as a title (BuildTitleText), followed by the
  // control's title string when it has one that loads.
  std::u16string LoadTitleText() override;

  const std::u16string& GetShownName() const { return m_shownName; }
  CFavoriteDataCache* GetCache() const { return m_cache; }

 private:
  CFavoriteDataCache* m_cache;
  std::u16string m_shownName;
};

}  // namespace sheetui
