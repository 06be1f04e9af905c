// Helpers of the coded adapters' tests on top of the settings-by-id fixture
// (framework/ddm/ddm_test_fixture.h): reads that report their HRESULT,
// writes and value lists by id, text features, and a printer of a chosen
// driver name.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ddm/ddm_test_fixture.h"

namespace Kppf::testing {

// A feature whose value is any text, `initial` at first. The settings
// store keeps only features with a default.
inline DescNode& TextFeature(DescriptionBuilder& d, const std::string& name, const std::string& initial = {}) {
  DescNode& feature = d.Feature(name, {}, initial).With("*InputType:", "Text");
  if (initial.empty()) feature.With("*DefaultOption:", "");
  return feature;
}

class DdmIdAdapterTest : public DdmModelTest {
 protected:
  void TearDown() override {
    if (otherPrinter_) ClosePrinter(otherPrinter_);
    otherPrinter_ = nullptr;
    DdmModelTest::TearDown();
  }

  // The value of an id in the current settings, -12345 when the adapter
  // leaves it alone; `hr` receives the answer.
  int32_t Value(WORD id, HRESULT* hr = nullptr) {
    int32_t value = -12345;
    const HRESULT result = manager_->GetValue(nullptr, 0, id, &value);
    if (hr != nullptr) *hr = result;
    return value;
  }
  HRESULT SetValue(WORD id, int32_t value) { return manager_->SetValue(nullptr, 0, id, value); }
  // The id's value list, {-999} when there is none.
  std::vector<int32_t> List(WORD id) {
    std::vector<int32_t> values;
    if (!manager_->GetValueList(id, values)) return {-999};
    return values;
  }

  // Gives the manager a printer of a driver named `driver`.
  void UsePrinterOfDriver(const std::u16string& driver) {
    if (otherPrinter_) ClosePrinter(otherPrinter_);
    const std::u16string n(1, static_cast<char16_t>(u'A' + others_++));
    otherPrinter_ = sys_.OpenNewLocalPrinter(u"Ddm Other Printer " + n, driver);
    ASSERT_NE(otherPrinter_, nullptr);
    manager_->SetPrinter(otherPrinter_);
  }

 private:
  HANDLE otherPrinter_ = nullptr;
  int others_ = 0;
};

}  // namespace Kppf::testing
