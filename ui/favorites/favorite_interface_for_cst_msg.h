// IFavoriteInterfaceForCstMsg: a saved setting seen as a source of values,
// whichever place it lives in (the registry store, an export file). The
// header and footer comparison of the store and the apply procedure of the
// favorites combo ask it for values and take values out of it.
#pragma once

#include <string>

namespace sheetui {

class IFavoriteInterfaceForCstMsg {
 public:
  // The saved setting's value of `feature` (a narrow keyword): true with
  // the value; false with an empty value when the setting holds none.
  virtual bool GetValue(const std::string& feature, std::u16string& value) = 0;
  // Takes the value of `feature` out of the saved setting.
  virtual void RemoveValue(const std::string& feature) = 0;
  virtual ~IFavoriteInterfaceForCstMsg() = default;
};

}  // namespace sheetui
