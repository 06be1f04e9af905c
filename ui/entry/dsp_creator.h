// The factories of the sheets' pages and dialogs. The layout data names
// each page or dialog ("TAB_T003_PaperOutput", "DLG_D018_SaveSetting",
// "CTAB_C004_EdgeErase" ...); a factory turns such a name into the object
// that serves it: the class of its own that the program has for that name,
// or else the generic page, dialog or sheet of the item's layout type.
//
// Which class serves which name is kept as data, one row per name, in the
// order the names are compared: its class's name and the function that makes
// it. The classes belong to the tabs, paper, special-pages, watermark and
// favorites parts of the interface; a row whose class is not built yet has
// no function, and its name is served like any other name, by its layout
// type. The issue that builds a class fills in its row.
//
//   tab factory          a named tab's class (a tree page, CDspTreeTab,
//                        builds its items at once: OnCreate); else a
//                        CDspTab for a "*Tab:" item (layout type 1)
//   dialog factory       a named dialog's class; else a CDspPropSheet with
//                        its pages made (CreatePages) for a "*PropSheet:"
//                        (3), a CDspDlg for a "*Dialog:" (2)
//   custom-page factory  a named page's class; else a CDspPropPage for a
//                        "*PropPage:" (4)
// Any other name gives no object, and nothing is reported. Every object is
// made with (owner, data manager, name, permission); `permission` becomes
// its property kind. A name the layout data does not hold, or memory that
// runs out while the object is made, gives no object either.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace Kppf {
class CSystemUIInfo;
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

class CDspBase;
class CDspPropPage;

// What every page and dialog class is made from.
struct PageArgs {
  Kppf::CSystemUIInfo* owner;
  Kppf::IDataMgr* dataMgr;
  bool permission;
  const std::string& name;
};

// One name of a factory's table: the layout name, the name of the class
// that serves it, and the function that makes that class (null while the
// class is not built: the generic object of the item's type serves it).
struct NamedPageClass {
  const char* name;
  const char* className;
  std::unique_ptr<CDspBase> (*make)(const PageArgs& args);
};
struct NamedCustomPageClass {
  const char* name;
  const char* className;
  std::unique_ptr<CDspPropPage> (*make)(const PageArgs& args);
};

// The tables, in the order their names are compared (exactly, with case).
std::span<const NamedPageClass> TabClasses();
std::span<const NamedPageClass> DialogClasses();
std::span<const NamedCustomPageClass> CustomPageClasses();

// The row of `name` in a table; null when the table has none.
const NamedPageClass* FindNamedClass(std::span<const NamedPageClass> table, const std::string& name);

// The factories (the owner and data manager are not owned; they outlive the
// object). Each answers a new object the caller owns, or none.
std::unique_ptr<CDspBase> CreateTabByName(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, bool permission,
                                          const std::string& name);
std::unique_ptr<CDspBase> CreateDialogByName(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, bool permission,
                                             const std::string& name);
std::unique_ptr<CDspPropPage> CreateCustomPageByName(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr,
                                                     bool permission, const std::string& name);

// The tab factory's step after it made a named tab: a tree page
// (CDspTreeTab) builds its items (OnCreate); a tree page whose layout the
// data does not hold, or that runs out of memory doing it, gives no tab.
// Any other page is answered as it is.
std::unique_ptr<CDspBase> PrepareTreeTab(std::unique_ptr<CDspBase> page);

// What a caller that has no page or dialog of its own holds to reach the
// factories (the document events do): no state.
class CDspCreator {
 public:
  virtual ~CDspCreator() = default;

  // The factories above.
  std::unique_ptr<CDspBase> CreateTabByName(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, bool permission,
                                            const std::string& name) const;
  std::unique_ptr<CDspBase> CreateDialogByName(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr,
                                               bool permission, const std::string& name) const;
  std::unique_ptr<CDspPropPage> CreateCustomPageByName(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr,
                                                       bool permission, const std::string& name) const;
};

}  // namespace sheetui
