// A registry entry of the favorites store seen as a source of values
// (IFavoriteInterfaceForCstMsg), and the two lists of features that do not
// count when a saved setting is compared with the current settings.
//
//   CFavoriteFromReg           one entry by name: its values are read through
//                              a new CUICmd_Favorite each time (a secret
//                              value comes back revealed; callers never log
//                              it), and a value is taken out of the entry key
//                              itself.
//   IsFavoriteRelevantFeature  false for the six features whose correction
//                              by the constraint engine is no change of the
//                              saved setting.
//   IsFavoriteCompareExclusion true for the 19 saved features that never make
//                              the current settings differ from a favorite.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "ui/favorites/favorite_interface_for_cst_msg.h"

namespace Kppf {
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

class CFavoriteFromReg : public IFavoriteInterfaceForCstMsg {
 public:
  // `dataMgr` is not owned and outlives this.
  CFavoriteFromReg(const std::u16string& name, Kppf::IDataMgr* dataMgr);
  ~CFavoriteFromReg() override;

  // The entry's own value (ReadValue): false with an empty value when the
  // entry has none, whatever the feature's default.
  bool GetValue(const std::string& feature, std::u16string& value) override;
  // Deletes the value named by `feature` from the entry key.
  void RemoveValue(const std::string& feature) override;

  const std::u16string& GetName() const { return m_name; }

 private:
  std::u16string m_name;
  Kppf::IDataMgr* m_dataMgr;
};

bool IsFavoriteRelevantFeature(std::string_view feature);

// The features of IsFavoriteCompareExclusion, in their order.
std::span<const std::string_view> FavoriteCompareExclusions();
bool IsFavoriteCompareExclusion(std::string_view feature);

}  // namespace sheetui
