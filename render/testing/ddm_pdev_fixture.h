// Test support: a RenderPdev on the test's heap (zero-filled, both markers
// written) whose owner holds a device-model manager, for the tests of the
// settings by DDM id. The manager is a FakeDdmModel unless a test installs
// another one with UseModel; DropModel leaves the PDEV without one, and
// DropOwner without an owner at all.
//
//   Model().values[20] = 1200;
//   EXPECT_EQ(GetDdmShort(Pdev(), 20), 1200);
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "framework/ddm/device_model_mgr_ddm.h"
#include "render/entry/render_pdev.h"
#include "render/testing/fake_ddm_model.h"

namespace render::testing {

class DdmPdevTest : public ::testing::Test {
 protected:
  DdmPdevTest() : pdev_(std::make_unique<RenderPdev>()), owner_(std::make_unique<COemPdev>()) {
    pdev_->LeadMarker = kRenderPdevMarker;
    pdev_->TrailMarker = kRenderPdevMarker;
    pdev_->ColorDeviceKind = 2;
    pdev_->Owner = owner_.get();
    auto model = std::make_unique<FakeDdmModel>();
    model_ = model.get();
    UseModel(std::move(model));
  }

  RenderPdev* Pdev() { return pdev_.get(); }
  // The scripted model; only while no other model was installed.
  FakeDdmModel& Model() { return *model_; }

  // The PDEV's owner takes `model` (null: no model).
  void UseModel(std::unique_ptr<Kppf::CDeviceModelMgrDdm> model) {
    delete owner_->Model;
    owner_->Model = model.release();
    if (owner_->Model != model_) model_ = nullptr;
  }
  void DropModel() { UseModel(nullptr); }
  void DropOwner() { pdev_->Owner = nullptr; }
  // 1 selects the mono default model, anything else the colour one.
  void SetColorDeviceKind(BYTE kind) { pdev_->ColorDeviceKind = kind; }

 private:
  std::unique_ptr<RenderPdev> pdev_;
  std::unique_ptr<COemPdev> owner_;
  FakeDdmModel* model_ = nullptr;
};

}  // namespace render::testing
