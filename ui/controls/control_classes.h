// The control classes the factory builds for its rows (ControlRow), by
// name. A row names its control's class and that class's immediate base;
// its control is the first of them, then up the bases, that is a class of
// the list. So a row whose class is not built yet gets its base, built with
// the row's values where the base takes them, and the class, once it is
// added here with one line, gets the same row unchanged.
//
//   ControlClass     a class of the list: its name, what makes a control of
//                    it from a row, and the class itself (so that a control
//                    tells its class's name, ControlClassName)
//   ControlLineage   the base of a class that is named as a base but not
//                    built, so that the walk goes on above it; also the
//                    classes that cannot be built on their own (a summary
//                    box names its menu, a favorites name box its lengths)
//   HandedOver       what the factory made or found for a row's control
//                    by the row's Handover; the maker takes what its class
//                    keeps, and what it leaves is deleted with the record
//   CControlClasses  a list of classes and lineage, which may fall back on
//                    another (a test's probes over the plug-in's)
#pragma once

#include <memory>
#include <span>
#include <string_view>
#include <typeinfo>

#include "compat/windows.h"
#include "ui/controls/ctr_creator.h"

namespace Kppf {
class CFavoriteRegInfo;
class CForm;
class CWaterMarkList;
}  // namespace Kppf

namespace sheetui {

class CDspInfo;
class CFavoriteUIInfo;
class CVlkHandler;

struct HandedOver {
  HandedOver();
  HandedOver(HandedOver&&) noexcept;
  HandedOver& operator=(HandedOver&&) noexcept;
  ~HandedOver();

  LONG_PTR userData = 0;                               // Handover::kUserData
  Kppf::CFavoriteRegInfo* favoriteRegInfo = nullptr;  // Handover::kFavoriteInfo
  CFavoriteUIInfo* favoriteUIInfo = nullptr;          // Handover::kFavoriteInfo
  std::unique_ptr<CDspInfo> trayInfo;                 // Handover::kTrayInfo
  std::unique_ptr<CVlkHandler> vlkHandler;            // Handover::kVlkHandler
  Kppf::CWaterMarkList* watermarkList = nullptr;      // Handover::kWatermarkList
  Kppf::CForm* formStore = nullptr;                   // Handover::kFormStore
};

// Makes the control of `row` over `args`; null when memory runs out (or,
// for a class made by its own Create, when that gives none).
using MakeClassControl = std::unique_ptr<CCtrlBase> (*)(const ControlArgs& args, const ControlRow& row,
                                                         HandedOver& handedOver);

struct ControlClass {
  std::string_view name;
  MakeClassControl make;
  const std::type_info* type;  // the class the maker makes
};

struct ControlLineage {
  std::string_view name;
  std::string_view base;  // empty: nothing above it is built
};

class CControlClasses {
 public:
  // Neither list is copied (both outlive this); `fallback` (may be null) is
  // asked for what these do not hold.
  CControlClasses(std::span<const ControlClass> classes, std::span<const ControlLineage> lineage,
                  const CControlClasses* fallback = nullptr);

  // The class of that name; null when it is not built.
  const ControlClass* Find(std::string_view name) const;
  // The base the lineage gives `name`; empty when it gives none.
  std::string_view BaseOf(std::string_view name) const;
  // The class a row of `className` over `baseName` is built as: the first
  // of the two, then the lineage above the base, that is built; null when
  // none is.
  const ControlClass* Resolve(std::string_view className, std::string_view baseName) const;
  // The name of `control`'s class; empty when it is no class of the list.
  std::string_view NameOf(const CCtrlBase& control) const;

 private:
  std::span<const ControlClass> m_classes;
  std::span<const ControlLineage> m_lineage;
  const CControlClasses* m_fallback;
};

// The name of `control`'s class among the plug-in's control classes; empty
// for a class that is not one of them.
std::string_view ControlClassName(const CCtrlBase& control);

}  // namespace sheetui
