// What the render plug-in's drawing fuzz targets share: a PDEV of their own
// (zeroed, both markers) with its own heap, an output channel in printer
// mode, a job whose output and physical page are open, and a settings
// manager that answers the given DDM values. Each target adds what its
// drawing needs.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>

#include "compat/kernel.h"
#include "compat/memory.h"
#include "compat/testing/system.h"
#include "fuzz/fuzz_support.h"
#include "render/entry/render_pdev.h"
#include "render/pclxl/output_channel.h"
#include "render/testing/fake_ddm_model.h"

namespace kpfuzz {

struct RenderPdevOfItsOwn {
  // On the System tagged `tag`, with the settings `values` by DDM id.
  RenderPdevOfItsOwn(const char* tag, std::map<WORD, int32_t> values) {
    RunSystem(tag, {u"C:\\fuzz"});
    auto* model = new render::testing::FakeDdmModel();
    model->values = std::move(values);
    owner.Model = model;
    std::memset(&pdev, 0, sizeof pdev);
    pdev.Owner = &owner;
    pdev.LeadMarker = pdev.TrailMarker = render::kRenderPdevMarker;
    pdev.Heap = HeapCreate(0, render::kRenderPdevHeapSize, 0);
    pdev.Output = render::NewOutputChannel(nullptr);
    // As after a file of the channel was closed: the file of the next input
    // can be opened.
    pdev.Output->mode = render::kOutputPrinter;
    pdev.JobPage.jobState = render::kJobOpen | render::kJobOutputStarted | render::kJobPhysicalPageOpen;
  }
  // A 600 dpi A4 page.
  void SetA4At600Dpi() {
    pdev.Resolution = 600;
    pdev.PageLayout.mediaPaper.width = 2100;
    pdev.PageLayout.mediaPaper.height = 2970;
  }

  render::COemPdev owner;
  render::RenderPdev pdev;
};

}  // namespace kpfuzz
