// ILayoutHandler: every question about the layout items of the device
// description, asked by name. A layout item is a keyword record such as
// "*Tab:" or "*ComboBox:" whose value is the item's name and whose children
// hold its attributes ("*Resource:", "*Feature:", "*HelpTopic:", ...). The
// handler indexes the items once, at Initialize, and from then on only reads
// its indexes and the description.
//
// The data manager forwards its layout operations here; pages, dialogs and
// controls never call the handler directly. Names are narrow texts compared
// byte by byte. Output lists are appended to, never cleared first.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "compat/windows.h"
#include "ui/dialogs/dxd_layout_access.h"
#include "ui/dialogs/layout_info.h"
#include "ui/dialogs/layout_interpreter.h"

namespace Kppf {
class CDeviceDescription_PlugIn;
class IDeviceModelMgr;
}  // namespace Kppf

namespace sheetui {

class ILayoutHandler {
 public:
  virtual ~ILayoutHandler() = default;

  // Builds the name index of every layout item and the list of the two
  // hierarchies ("DOCPROP", "DEVPROP") over `description`; `modelMgr`'s
  // current options pick the branches of "*Switch:" blocks in the lookups
  // below. Neither is owned; both must outlive the handler. True.
  virtual bool Initialize(Kppf::CDeviceDescription_PlugIn* description, Kppf::IDeviceModelMgr* modelMgr) = 0;

  // The "*Name:" of every option of the feature "RESDLL", sorted and
  // without duplicates, appended to `dlls`. False when the description has
  // no feature "RESDLL".
  virtual bool EnumResourceDlls(std::list<std::string>& dlls) = 0;

  // `kind` "String" or "Layout": the process-wide module list that the
  // model's "*DefaultStringDLL:" or "*DefaultLayoutDLL:" names (kept by the
  // first description read that names it). Any other kind, or no list:
  // false.
  virtual bool GetResourceDllName(const std::string& kind, std::u16string& list) = 0;

  // The names of all sheets, tabs, dialogs, pages, menus and trees below the
  // hierarchy `hierarchy` ("DOCPROP" or "DEVPROP", else
  // std::invalid_argument "CRootInterpreter::EnumTopLevels"), at any depth,
  // sorted and without duplicates. False when the description has no such
  // hierarchy.
  virtual bool EnumTopLevels(const std::string& hierarchy, std::list<std::string>& names) = 0;

  // The names of the direct "*Tab:" children of the hierarchy `hierarchy`
  // ("DOCPROP" or "DEVPROP", else std::invalid_argument
  // "CRootInterpreter::EnumTabs") in description order. False when the
  // description has no such hierarchy.
  virtual bool EnumTabs(const std::string& hierarchy, std::list<std::string>& names) = 0;

  // Every descendant of `name` in the hierarchies ("Root" for both, DOCPROP's
  // first), depth first, each before its own descendants; with `sorted`,
  // the output list is then sorted and its duplicates removed. A name that
  // is not in the hierarchies gives nothing. An item placed below itself is
  // listed once per walk and not walked again. True.
  virtual bool EnumLayoutTree(const std::string& name, std::list<std::string>& names, bool sorted) = 0;

  // The names of the item's direct children that are groups or controls
  // (menu and tree parts included). Without `fileOrder` by keyword in the
  // order of the layout type table, then description order (a keyword with
  // two rows, "*Menu:" and "*Tree:", lists its children once per row);
  // with `fileOrder` in description order. True.
  // Throws std::invalid_argument "CLayoutHandler::GetInterpreter()" for a
  // name that is not indexed (also every operation below except
  // GetLayoutTypeID).
  virtual bool EnumLayout(const std::string& name, std::list<std::string>& names, bool fileOrder) = 0;

  // The resource that the item's `kind` entry names: kind "Resource",
  // "Title", "Name", "SubResource" or "FavoriteName" reads the item's first
  // direct child "*Resource:", "*Title:", "*rcNameID:", "*SubResource:" or
  // "*FavoriteName:" (any other kind: std::invalid_argument
  // "CDXDInterpreter::GetResource"). Its value "...RESDLL.<option>.<id>"
  // names the module list of that option of the feature "RESDLL" (its
  // "*Name:", left untouched when the option has none) and the decimal id
  // (empty: 0). `id` is 0 first. False when the entry, the option or the
  // feature is missing, or the id is not a 32-bit unsigned decimal number.
  virtual bool GetResource(const std::string& name, const std::string& kind, std::u16string& module,
                           UINT& id) = 0;

  // The item's "*Feature:" (its own, else from the branch of its "*Switch:"
  // blocks that the current options select, at any depth). False when none.
  virtual bool GetFeature(const std::string& name, std::string& feature) = 0;

  // Every feature the item can be bound to, appended to `features`: its own
  // "*Feature:" values, or when it has none those of every "*Case:" and
  // "*Default:" of its "*Switch:" blocks, whatever the current options; the
  // whole vector is then sorted and its duplicates removed. True.
  virtual bool GetFeatureList(const std::string& name, std::vector<std::string>& features) = 0;

  // The item's type code (the control factory switches on it). Throws
  // std::invalid_argument "CLayoutHandler::GetLayoutTypeID()" for a name
  // that is not indexed.
  virtual int32_t GetLayoutTypeID(const std::string& name) = 0;

  // The value of the item's attribute `keyword` (such as "*HelpTopic:"),
  // looked up as GetFeature looks up "*Feature:"; empty when absent.
  virtual std::string GetLayoutAttrID(const std::string& keyword, const std::string& name) = 0;

  // The item's depth: 1 for a top-level item, one more for each enclosing
  // item it was found in.
  virtual int32_t GetLayoutLevel(const std::string& name) = 0;
};

// The handler over the layout entries of one description. Created empty,
// initialised once; the indexes are then fixed for its life.
class CLayoutHandler : public ILayoutHandler {
 public:
  CLayoutHandler();
  CLayoutHandler(const CLayoutHandler&) = delete;
  CLayoutHandler& operator=(const CLayoutHandler&) = delete;
  ~CLayoutHandler() override;

  bool Initialize(Kppf::CDeviceDescription_PlugIn* description, Kppf::IDeviceModelMgr* modelMgr) override;
  bool EnumResourceDlls(std::list<std::string>& dlls) override;
  bool GetResourceDllName(const std::string& kind, std::u16string& list) override;
  bool EnumTopLevels(const std::string& hierarchy, std::list<std::string>& names) override;
  bool EnumTabs(const std::string& hierarchy, std::list<std::string>& names) override;
  bool EnumLayoutTree(const std::string& name, std::list<std::string>& names, bool sorted) override;
  bool EnumLayout(const std::string& name, std::list<std::string>& names, bool fileOrder) override;
  bool GetResource(const std::string& name, const std::string& kind, std::u16string& module, UINT& id) override;
  bool GetFeature(const std::string& name, std::string& feature) override;
  bool GetFeatureList(const std::string& name, std::vector<std::string>& features) override;
  int32_t GetLayoutTypeID(const std::string& name) override;
  std::string GetLayoutAttrID(const std::string& keyword, const std::string& name) override;
  int32_t GetLayoutLevel(const std::string& name) override;

  // Appends the descendants of `name` in the hierarchies, depth first (the
  // walk behind EnumLayoutTree). Each hierarchy record is listed at most
  // once per walk, so a layout that places an item below itself ends. True.
  virtual bool EnumHierarchyChildren(const std::string& name, std::list<std::string>& names);

  // Every name of the index, in byte order: what a listing or a check walks.
  std::vector<std::string> IndexedNames() const;

 private:
  void BuildLayoutIndex();
  // Appends to `work` an info for every child of `parent`'s node (the top
  // level when null) whose keyword has a row of exactly `level`.
  void AddLayoutInfos(const CLayoutInfo* parent, int level, std::list<CLayoutInfo*>& work);
  void BuildHierarchy();
  int AddHierarchyRecords(const Kppf::DescriptionNodeRef& node, int32_t kind, const std::string& parentName,
                          int depth, std::set<DWORD>& expanded);
  // The indexed item `name` and the interpreter that answers for it.
  std::pair<CDXDInterpreter*, const CLayoutInfo*> GetInterpreter(const std::string& name);

  std::unique_ptr<CDXDLayoutAccess> m_access;
  std::unique_ptr<CRootInterpreter> m_root;
  std::unique_ptr<CDlgInterpreter> m_dialogs;
  std::unique_ptr<CCtrlInterpreter> m_controls;
  // Every info made, the index's and those that lost to an earlier item of
  // the same name: an item keeps the info it was found in as its parent.
  std::list<std::unique_ptr<CLayoutInfo>> m_infos;
  std::map<std::string, const CLayoutInfo*> m_index;
  std::vector<LayoutHierarchyRecord> m_hierarchy;
  // GetFeature's items by name: their own "*Feature:" value, or none when
  // the item has no such entry of its own.
  std::unordered_map<std::string, std::optional<std::string>> m_ownFeatures;
};

}  // namespace sheetui
