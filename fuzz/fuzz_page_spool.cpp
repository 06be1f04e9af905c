// kp-fuzz-link: renderhook_core kp_pclxl_reader
// Any bytes as a stored page's spool extent: the first 12 bytes its
// page-extent record (start, end, first record, each as an offset into the
// rest), the rest the spool file, replayed with every replay option and
// the three placement transforms of a booklet side with its creep (the
// binding by the lowest bit of the start offset). Every replay ends, answers
// 0 or -1, leaves the recorder idle, and reads nothing outside the spool
// (the sanitizers).
#include <cstdint>
#include <cstring>
#include <vector>

#include "compat/kernel.h"
#include "compat/memory.h"
#include "compat/testing/system.h"
#include "fuzz/fuzz_render_pdev.h"
#include "fuzz/fuzz_support.h"
#include "render/entry/render_pdev.h"
#include "render/pclxl/graphics_state.h"
#include "render/pclxl/output_channel.h"
#include "render/pclxl/page_store.h"
#include "render/testing/fake_ddm_model.h"

namespace {

using kpfuzz::Check;

constexpr char16_t kOutput[] = u"C:\\fuzz\\spool.pxl";

int32_t Word32(const uint8_t* p) {
  return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24));
}

struct Pdev : kpfuzz::RenderPdevOfItsOwn {
  Pdev() : kpfuzz::RenderPdevOfItsOwn("page-spool", {{20, 600}, {21, 600}}) {
    SetA4At600Dpi();
    pdev.PageLayout.resolutionX = pdev.PageLayout.resolutionY = 600;
    pdev.JobPage.outputMode = render::kOutputStoredPages;
    // A booklet of several pages a side with a creep margin: the layout
    // records are placed with the three transforms and their creep.
    pdev.PageLayout.bookletNup = 1;
    pdev.PageLayout.creepMarginOn = 1;
    pdev.PageLayout.creepMargin = 30;
    pdev.PageLayout.creepSize = 25;
    cache.owner = &pdev;
    cache.entry = &entry;
    pdev.JobResources.PageTransforms = &cache;
  }
  render::TransformCacheEntry entry{};
  render::PageTransformCache cache{};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Pdev holder;
  render::RenderPdev* pdev = &holder.pdev;
  if (size < 12) return 0;
  render::PclXlOutputChannel* channel = pdev->Output;
  Check(render::InitPageStore(channel, 0, 1) == 0);
  if (size > 12) Check(render::AppendToSpool(channel, static_cast<DWORD>(size - 12), data + 12) == static_cast<int>(size - 12));
  const int32_t extent[3] = {Word32(data), Word32(data + 4), Word32(data + 8)};
  std::memcpy(channel->pageExtents.records, extent, sizeof extent);
  channel->pageCount = 1;
  Check(render::OpenOutputFileChannel(channel, kOutput) == 0);
  render::ResetGraphicsState(pdev);
  pdev->PageLayout.bookletBinding = (data[0] & 1) ? 2 : 1;
  render::ReplayTransforms transforms{};
  transforms.count = 3;
  for (auto& m : transforms.matrix) {
    const float identity[6] = {1, 0, 0, 1, 0, 0};
    std::memcpy(m, identity, sizeof identity);
  }
  holder.entry.valid = 1;
  const int result = render::ApplyStoredForm(pdev, 0, 0x1F, &transforms, render::kNoStoredPage, 0, -1);
  Check(result == 0 || result == -1);
  Check(channel->recorder.state == 0);
  Check(holder.entry.valid == 1);
  render::CloseOutputFile(channel);
  render::DeleteTempFile(&channel->spool);
  render::FreeByteBuffer(&channel->pageRecords);
  render::FreeByteBuffer(&channel->pageExtents);
  channel->pageCount = 0;
  return 0;
}
