// Test support: the scripted settings by DDM id (FakeDdmModel) of a model
// that has a form folder (the "DefaultOption" of its feature "FormFolder"),
// for the form overlays' tests.
#pragma once

#include <string>
#include <vector>

#include "render/testing/fake_ddm_model.h"

namespace render::testing {

class FakeFormFolderModel : public FakeDdmModel {
 public:
  HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                              std::vector<std::string>& out) override {
    if (feature != "FormFolder" || attribute != "DefaultOption" || folder.empty()) return E_FAIL;
    out = {folder};
    return S_OK;
  }
  // UTF-8; empty: the model has none.
  std::string folder = "C:\\Forms";
};

}  // namespace render::testing
