// Test support for stored pages: a PDEV of the graphics fixture with the
// job's output started, a job output record (the transform cache), and
// pages stored with a marker of their own (a comment "page N" drawn on
// them), so that what a replay sends can be read back as the sequence of
// the stored pages it carries:
//
//   StorePages(3, 0x06);
//   render::ReplayStoredJob(Pdev());
//   EXPECT_EQ(Sheets(), (Strings{"0", "1", "2"}));
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/entry/render_pdev.h"
#include "render/job/job_controller.h"
#include "render/job/stored_pages.h"
#include "render/pclxl/form_overlay.h"
#include "render/pclxl/page_store.h"
#include "render/pclxl/stream_encoder.h"
#include "render/testing/graphics_fixture.h"

namespace render::testing {

class StoredPageTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    RenderPdev* p = Pdev();
    p->JobPage.jobState = kJobOpen | kJobOutputStarted;
    entry_ = TransformCacheEntry{};
    cache_ = PageTransformCache{};
    cache_.owner = p;
    cache_.entry = &entry_;
    cache_.output = p->Output;
    p->JobResources.PageTransforms = &cache_;
    // A4 sheets at 600 dots per inch.
    PaperLayout paper{};
    paper.width = 2100;
    paper.height = 2970;
    paper.printableWidth = 2000;
    paper.printableHeight = 2870;
    paper.offsetX = paper.offsetY = 50;
    paper.marginLeft = paper.marginRight = paper.marginTop = paper.marginBottom = 50;
    paper.fitsDevice = 1;
    p->PageLayout.formPaper = p->PageLayout.mediaPaper = paper;
    p->PageLayout.resolutionX = p->PageLayout.resolutionY = 600;
    p->PageLayout.paperSource = 1;
    p->PageLayout.nupCount = p->PageLayout.nupColumns = p->PageLayout.nupRows = 1;
    p->JobSettings.colorMode = 0;
    p->JobSettings.copies = 1;
    p->JobSettings.nupCount = 1;
  }
  void TearDown() override {
    Pdev()->JobResources.PageTransforms = nullptr;
    GraphicsTest::TearDown();
  }

  static std::string Marker(int page) { return "page " + std::to_string(page); }

  // Stores page `page` (the next of the store; the store begins with it
  // when there is none) with `kind`, colour state `pageValue`, and the
  // colour list {on, count} when `listCount` is not negative. The page is
  // begun as the page control does (its page start), carries its marker,
  // and ends (EndPage).
  void StorePage(WORD page, DWORD kind, int32_t pageValue = 1, int listCount = -1,
                 const std::vector<DWORD>& colours = {}) {
    RenderPdev* p = Pdev();
    if (!(p->JobPage.outputMode & kOutputStoredPages)) {
      ASSERT_EQ(BeginStoredJob(p, page, 2), 0);
    }
    ASSERT_EQ(BeginStoredPage(p, page, pageValue, kind, listCount >= 0 ? 1 : 0, listCount >= 0 ? listCount : 0, 0),
              0);
    for (size_t i = 0; i < colours.size() && i < 16; ++i) p->JobPage.colourList.colours[i] = colours[i];
    p->JobPage.physicalPageIndex = page;
    p->JobPage.jobState |= kJobPhysicalPageOpen;
    const float size[2] = {0, 0};
    ASSERT_EQ(DownloadFormMacro(p, 1, 2, 4, size), 0);
    if (kind & 0x20) {
      // The page's placement, recorded for the replay to place again.
      const float placed[6] = {1, 0, 0, 1, 0, 0};
      ASSERT_EQ(RecordFormPageState(p, placed), 0);
    }
    ASSERT_EQ(EmitComment(p, Marker(page).c_str()), 0);
    ASSERT_EQ(EmitEndPage(p), 0);
    ASSERT_EQ(EndFormStreamPage(p), 0);
    ASSERT_EQ(SetStoredPageHeader(p, &p->PageLayout, p->PageLayout.landscape, page), 0);
    ASSERT_EQ(CommitStoredPage(p, page), 0);
    p->JobPage.jobState &= ~kJobPhysicalPageOpen;
  }
  void StorePages(int count, DWORD kind) {
    for (int page = 0; page < count; ++page) StorePage(static_cast<WORD>(page), kind);
  }

  // What the printer was given, page by page (BeginPage to EndPage), each
  // as the markers it carries ("0", "0+1" for a side of two pages), "blank"
  // for a separator sheet; a new-section command between pages as "|".
  Strings Sheets() {
    const kphost::pclxl::Job& job = ReadAll();
    Strings out;
    bool inPage = false;
    std::string current;
    for (const kphost::pclxl::Operator& op : job.operators) {
      const std::string name = op.name;
      if (name == "BeginPage") {
        inPage = true;
        current.clear();
      } else if (name == "EndPage") {
        out.push_back(current.empty() ? "?" : current);
        inPage = false;
      } else if (name == "Comment") {
        const std::string text = op.Text("CommentData").value_or("");
        if (text == "KPSN=00" && !inPage) out.push_back("|");
        if (!inPage) continue;
        if (text == "KPCC=00") current = "blank";
        if (text.rfind("page ", 0) == 0) current += (current.empty() ? "" : "+") + text.substr(5);
      }
    }
    if (inPage) out.push_back(current + " (open)");
    return out;
  }

  TransformCacheEntry entry_{};
  PageTransformCache cache_{};
};

}  // namespace render::testing
