// The image store: the grouping of bands into pictures, the store's list,
// the locks of its pixels, and, through DrawBitBlt with a recording
// stand-in of the colour engine, the engine's calls per picture and the
// held images written back as the host's PCL XL reader reads them.
#include "render/pclxl/image_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "compat/engine_objects.h"
#include "compat/memory.h"
#include "host/pclxl_reader/pclxl_image.h"
#include "render/entry/render_pdev.h"
#include "render/pclxl/bitmap_blt.h"
#include "render/pclxl/color_engine.h"
#include "render/pclxl/drawing.h"
#include "render/testing/graphics_fixture.h"

namespace render {
namespace {

namespace pclxl = kphost::pclxl;
using Rows = std::vector<std::vector<uint8_t>>;
using testing::Numbers;
using testing::Strings;

// --- Grouping ------------------------------------------------------------------

TEST(ImageGrouping, BandsSharingAWidthOrAHeightAreOnePicture) {
  // One call and the state it must leave. A 0 in pictureWidth or pictureHeight means the bands no
  // longer share that measure, so only the other one can still join a band to the picture.
  struct Step {
    DWORD width, height;
    int bits;
    int mode;
    BYTE rop3;
    int result;
    int32_t pictureWidth, pictureHeight;  // after the step
  };
  // The steps of a case run in order on one store, as each result depends on what the earlier
  // bands left. In the first case the 37-high band still matches on width 1000 and turns the
  // shared height to 0; the 999x80 band then matches neither width nor height and starts afresh.
  struct Case {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"horizontal bands, the last one shorter",
       {{1000, 100, 24, 2, 0xCC, 6, 1000, 100},
        {1000, 100, 24, 2, 0xCC, 7, 1000, 100},
        {1000, 37, 24, 2, 0xCC, 7, 1000, 0},
        {1000, 80, 24, 2, 0xCC, 7, 1000, 0},
        {999, 80, 24, 2, 0xCC, 6, 999, 80}}},
      {"vertical bands",
       {{100, 200, 32, 2, 0xCC, 6, 100, 200},
        {150, 200, 32, 2, 0xCC, 7, 0, 200},
        {170, 200, 32, 2, 0xCC, 7, 0, 200},
        {170, 201, 32, 2, 0xCC, 6, 170, 201}}},
      {"other width and height", {{50, 50, 16, 2, 0xCC, 6, 50, 50}, {60, 40, 16, 2, 0xCC, 6, 60, 40}}},
      {"another depth", {{50, 50, 24, 2, 0xCC, 6, 50, 50}, {50, 50, 32, 2, 0xCC, 6, 50, 50}}},
      {"not storable ends the picture",
       {{50, 50, 24, 2, 0xCC, 6, 50, 50},
        {50, 50, 8, 2, 0xCC, 8, 0, 0},
        {50, 50, 24, 2, 0xCC, 6, 50, 50},
        {50, 50, 24, 2, 0x66, 8, 0, 0},
        {50, 50, 24, 1, 0xCC, 8, 0, 0},
        {50, 50, 1, 2, 0xCC, 8, 0, 0},
        {50, 50, 24, 2, 0xCC, 6, 50, 50}}},
  };
  for (const Case& c : cases) {
    // A zeroed store is the state with no picture, so the first storable band of a case answers 6.
    ImageStore store{};
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      EXPECT_EQ(GroupImageForEngine(&store, s.width, s.height, s.bits, s.mode, s.rop3), s.result) << c.what << " " << i;
      EXPECT_EQ(store.pictureWidth, s.pictureWidth) << c.what << " " << i;
      EXPECT_EQ(store.pictureHeight, s.pictureHeight) << c.what << " " << i;
      // Only result 8 clears the kind; 6 and 7 both leave a picture that the next band may
      // continue.
      EXPECT_EQ(store.pictureKind, s.result == 8 ? 0 : kPictureCollecting) << c.what << " " << i;
    }
  }
  // The second band has another height, so pictureHeight drops to 0 here while firstHeight must
  // stay 100.
  ImageStore store{};
  GroupImageForEngine(&store, 1000, 100, 24, 2, 0xCC);
  GroupImageForEngine(&store, 1000, 37, 24, 2, 0xCC);
  EXPECT_EQ(store.firstWidth, 1000);
  EXPECT_EQ(store.firstHeight, 100) << "the first band's size stays";
  EXPECT_EQ(store.pictureDepth, 24);
  // A null store is answered as not storable, with no picture touched.
  EXPECT_EQ(GroupImageForEngine(nullptr, 1, 1, 24, 2, 0xCC), kGroupNotStorable);
}

// --- The list and its memory -------------------------------------------------------

class ImageStoreListTest : public ::testing::Test {
 protected:
  // Takes entries from the front because only the ends of the list may be removed. The 1 frees the
  // pixels too, so a test may leave entries behind without leaking them.
  ~ImageStoreListTest() override {
    while (store_.first) RemoveImageStoreEntry(&store_, store_.first, 1);
  }
  // Rows of `bytes` in a locked moveable block, as the image path has them.
  static BYTE* Pixels(DWORD bytes, HGLOBAL* handle, BYTE fill = 0x5A) {
    *handle = GlobalAlloc(GHND, bytes);
    // The lock is left on: StoreImage takes a locked moveable block with both its address and its
    // handle, and drops that lock itself when it succeeds.
    auto* p = static_cast<BYTE*>(GlobalLock(*handle));
    std::memset(p, fill, bytes);
    return p;
  }
  // Holds a 2x2 image whose bytes all equal `fill`, which lets a test tell entries apart later.
  // The 12 bytes are 2 x 2 pixels at three bytes each.
  int Store(CLIPOBJ* clip, BYTE fill = 0x5A) {
    ImageDescriptor d{};
    d.sourceWidth = 2;
    d.sourceHeight = 2;
    d.rawSize = 12;
    HGLOBAL handle = nullptr;
    BYTE* pixels = Pixels(12, &handle, fill);
    const RECTL target{0, 0, 2, 2};
    const int result = StoreImage(&store_, clip, &target, &d, &pixels, &handle);
    // When the store refuses, the block still belongs to the caller and is still locked, so it is
    // unlocked and freed here.
    if (result != 0) {
      GlobalUnlock(handle);
      GlobalFree(handle);
    }
    return result;
  }

  ImageStore store_{};
};

// Follows one block through its whole life: handed over, locked twice, unlocked, then freed with
// its entry. The lock count of the block itself is checked at each stage, not just the entry's
// fields.
TEST_F(ImageStoreListTest, TheStoreTakesOverThePixels) {
  auto clip = compat::Clip::Rectangle(RECTL{0, 0, 10, 10});
  ImageDescriptor d{};
  d.sourceWidth = 2;
  d.sourceHeight = 2;
  d.rawSize = 12;
  HGLOBAL handle = nullptr;
  BYTE* pixels = Pixels(12, &handle);
  // StoreImage clears `handle` on success, so the value is kept to query the block afterwards.
  const HGLOBAL original = handle;
  const RECTL target{3, 4, 5, 6};
  // The target and the clip bounds differ on purpose, which shows that each is kept in its own
  // field.
  ASSERT_EQ(StoreImage(&store_, clip->get(), &target, &d, &pixels, &handle), 0);
  EXPECT_EQ(pixels, nullptr);
  EXPECT_EQ(handle, nullptr);
  ASSERT_EQ(store_.count, 1);
  StoredImage* entry = store_.first;
  EXPECT_EQ(entry->pixels, original);
  EXPECT_EQ(entry->locked, nullptr);
  // GMEM_LOCKCOUNT masks the lock count out of the flags; 0 means the lock taken in Pixels was
  // released by the store.
  EXPECT_EQ(GlobalFlags(original) & GMEM_LOCKCOUNT, 0u) << "held unlocked";
  EXPECT_EQ(entry->clip.target.left, 3);
  EXPECT_EQ(entry->clip.clip.iDComplexity, DC_RECT);
  EXPECT_EQ(entry->clip.clip.rclBounds.right, 10);

  // Locked once, whatever the number of locks asked.
  BYTE* a = nullptr;
  BYTE* b = nullptr;
  HGLOBAL h = nullptr;
  ASSERT_EQ(LockStoredImage(entry, &a, &h), 0);
  ASSERT_EQ(LockStoredImage(entry, &b, &h), 0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(h, original);
  EXPECT_EQ(a[5], 0x5A);
  // Two requests add one lock only, so a single UnlockStoredImage brings the count back to 0.
  EXPECT_EQ(GlobalFlags(original) & GMEM_LOCKCOUNT, 1u);
  // Only its own address and handle unlock it.
  BYTE other = 0;
  // One half of the pair is wrong in each of these two calls; address and handle must both match,
  // and a refusal leaves the lock as it was.
  EXPECT_EQ(UnlockStoredImage(entry, &other, original), -1);
  EXPECT_EQ(UnlockStoredImage(entry, a, nullptr), -1);
  EXPECT_EQ(GlobalFlags(original) & GMEM_LOCKCOUNT, 1u);
  EXPECT_EQ(UnlockStoredImage(entry, a, original), 0);
  EXPECT_EQ(entry->locked, nullptr);
  EXPECT_EQ(entry->pixels, original) << "the handle stays";
  EXPECT_EQ(GlobalFlags(original) & GMEM_LOCKCOUNT, 0u);
  // Removing it with its pixels frees them.
  ASSERT_EQ(LockStoredImage(entry, &a, &h), 0);
  // The entry was locked again just before, so this also covers removing an image whose pixels are
  // still locked. `entry` must not be used after this call.
  EXPECT_EQ(RemoveImageStoreEntry(&store_, entry, 1), 0);
  // GlobalFlags answers GMEM_INVALID_HANDLE for a freed block, which proves that the memory went
  // with the entry.
  EXPECT_EQ(GlobalFlags(original), UINT{GMEM_INVALID_HANDLE});
  EXPECT_EQ(store_.count, 0);
  EXPECT_EQ(store_.first, nullptr);
  EXPECT_EQ(store_.last, nullptr);
}

TEST_F(ImageStoreListTest, ClipsThatCannotBeKeptLeaveThePixelsWithTheCaller) {
  auto empty = compat::Path::Make();
  // The clip says it is complex but its path has no records, so there is nothing to copy.
  auto emptyComplex = compat::Clip::Complex(*empty);
  CLIPOBJ unknown{};
  // 9 is none of DC_TRIVIAL, DC_RECT and DC_COMPLEX.
  unknown.iDComplexity = 9;
  struct Case {
    const char* what;
    CLIPOBJ* clip;
  } cases[] = {{"no clip", nullptr}, {"a complex clip without a path", emptyComplex->get()}, {"unknown", &unknown}};
  // Each case gets its own block, since a refused image must leave address, handle and lock with
  // the caller, who then frees them below.
  for (const Case& c : cases) {
    ImageDescriptor d{};
    d.rawSize = 12;
    HGLOBAL handle = nullptr;
    BYTE* pixels = Pixels(12, &handle);
    const RECTL target{0, 0, 2, 2};
    EXPECT_EQ(StoreImage(&store_, c.clip, &target, &d, &pixels, &handle), -1) << c.what;
    EXPECT_NE(pixels, nullptr) << c.what;
    ASSERT_NE(handle, nullptr) << c.what;
    EXPECT_EQ(GlobalFlags(handle) & GMEM_LOCKCOUNT, 1u) << c.what << ": still the caller's, still locked";
    EXPECT_EQ(store_.count, 0) << c.what;
    EXPECT_EQ(store_.first, nullptr) << c.what;
    GlobalUnlock(handle);
    GlobalFree(handle);
  }
  StoredClip copy{};
  // The clip is what fails here: the last call of this test passes a null target too and succeeds.
  EXPECT_EQ(CopyClipForStore(nullptr, nullptr, &copy), -1);
  auto trivial = compat::Clip::Trivial();
  EXPECT_EQ(CopyClipForStore(nullptr, trivial->get(), nullptr), -1);
  EXPECT_EQ(CopyClipForStore(nullptr, trivial->get(), &copy), 0);
}

TEST_F(ImageStoreListTest, AComplexClipKeepsACopyOfItsPath) {
  // One MoveTo and six LineTo make seven points, more than a record of four can hold, so the copy
  // has to deal with several records.
  auto region = compat::Path::Make(4);  // records of at most four points
  region->MoveTo(POINTFIX{0, 0});
  // FIX coordinates count sixteenths of a pixel, so 16 * i is i whole pixels. The squared y makes
  // the points lie on a curve, from (16, 16) to (96, 576), so a swapped or repeated point shows
  // up.
  for (LONG i = 1; i <= 6; ++i) region->LineTo(POINTFIX{16 * i, 16 * i * i});
  region->CloseFigure();
  auto clip = compat::Clip::Complex(*region);
  StoredClip copy{};
  const RECTL target{1, 2, 3, 4};
  ASSERT_EQ(CopyClipForStore(&target, clip->get(), &copy), 0);
  ASSERT_NE(copy.path, nullptr);
  // The records as the engine enumerates them, the points in one block.
  std::vector<std::vector<POINTFIX>> expected;
  // Starts again at the first record, wherever an earlier enumeration of this path stopped.
  PATHOBJ_vEnumStart(region->get());
  BOOL more = FALSE;
  size_t points = 0;
  do {
    PATHDATA d{};
    more = PATHOBJ_bEnum(region->get(), &d);
    // PATHDATA only points at its points, so they are copied before the next record is asked for.
    if (d.count) expected.emplace_back(d.pptfx, d.pptfx + d.count);
    points += d.count;
  } while (more);
  // With a single record the pointers of later records would go untested.
  ASSERT_GT(expected.size(), 1u);
  ASSERT_EQ(copy.pathRecords, expected.size());
  // A record takes 16 bytes and a point 8. Seven points in two records, for example, give (2 x 2 +
  // 7) x 8 = 88 bytes.
  EXPECT_EQ(copy.pathBytes, (2 * expected.size() + points) * 8);
  const auto* block = reinterpret_cast<const BYTE*>(copy.path);
  for (size_t r = 0; r < expected.size(); ++r) {
    ASSERT_EQ(copy.path[r].count, expected[r].size());
    const auto* at = reinterpret_cast<const BYTE*>(copy.path[r].pptfx);
    // The copied records must point into their own block, behind the array of records, and not at
    // the original path, which may be gone when the image is written.
    EXPECT_GE(at, block + expected.size() * sizeof(PATHDATA));
    EXPECT_LE(at + expected[r].size() * sizeof(POINTFIX), block + copy.pathBytes);
    for (size_t p = 0; p < expected[r].size(); ++p) {
      EXPECT_EQ(copy.path[r].pptfx[p].x, expected[r][p].x);
      EXPECT_EQ(copy.path[r].pptfx[p].y, expected[r][p].y);
    }
  }
  // Records and points share one allocation, so one GlobalFree releases both.
  GlobalFree(copy.path);
}

TEST_F(ImageStoreListTest, OnlyTheFirstOrTheLastEntryIsRemoved) {
  auto clip = compat::Clip::Trivial();
  // The fill value numbers the entries 1 to 4 in the order they are stored.
  for (BYTE fill : {1, 2, 3, 4}) ASSERT_EQ(Store(clip->get(), fill), 0);
  ASSERT_EQ(store_.count, 4);
  // Both middle entries are noted before anything is removed, as later checks compare the list's
  // ends with them.
  StoredImage* second = store_.first->next;
  StoredImage* third = second->next;
  // A refused removal must leave the entry and the count alone; both entries are used again below.
  EXPECT_EQ(RemoveImageStoreEntry(&store_, second, 1), -1);
  EXPECT_EQ(RemoveImageStoreEntry(&store_, third, 1), -1);
  EXPECT_EQ(store_.count, 4);
  // The last: its predecessor ends the list.
  ASSERT_EQ(RemoveImageStoreEntry(&store_, store_.last, 1), 0);
  EXPECT_EQ(store_.last, third);
  EXPECT_EQ(third->next, nullptr);
  // The first: its successor starts it.
  ASSERT_EQ(RemoveImageStoreEntry(&store_, store_.first, 1), 0);
  // With entries 4 and 1 gone, 2 and 3 remain, and 2 must no longer point back at the freed first
  // entry.
  EXPECT_EQ(store_.first, second);
  EXPECT_EQ(second->previous, nullptr);
  EXPECT_EQ(store_.count, 2);
  BYTE* pixels = nullptr;
  HGLOBAL h = nullptr;
  ASSERT_EQ(LockStoredImage(second, &pixels, &h), 0);
  EXPECT_EQ(pixels[0], 2) << "the images keep their order";
  UnlockStoredImage(second, pixels, h);
  // Without freeing them the pixels stay the caller's.
  ASSERT_EQ(RemoveImageStoreEntry(&store_, second, 0), 0);
  // `h` still names a valid block although its entry is gone, so freeing it falls to this test.
  EXPECT_EQ(GlobalFlags(h) & GMEM_INVALID_HANDLE, 0u);
  GlobalFree(h);
  // The last remaining entry is first and last at once, so its removal has to clear both ends of
  // the list.
  ASSERT_EQ(RemoveImageStoreEntry(&store_, third, 1), 0);
  EXPECT_EQ(store_.count, 0);
  EXPECT_EQ(store_.first, nullptr);
  // The entry is already freed, so the answer has to come from the store being empty.
  EXPECT_EQ(RemoveImageStoreEntry(&store_, third, 1), -1) << "an empty store";
}

// --- With the colour engine ---------------------------------------------------------

// A stand-in engine: each call recorded, the answers scripted; its
// conversion inverts every byte.
struct FakeEngine {
  std::vector<std::string> calls;
  // What each call answers. 0 means success, and for `end` also that the engine will convert;
  // `end` 1 means it wants no conversion, and 2 is an error.
  int begin = 0, param = 0, end = 0, convert = 0;
  std::vector<std::vector<BYTE>> looked;  // the first pixel of each picture band it was shown
};
// The engine is called through plain functions, so they reach the running test's recorder through
// this pointer. It must be set before the first engine call and stay set until the engine is
// closed.
FakeEngine* g_engine = nullptr;

// The arguments go into the text, so comparing the call lists also checks the mode and flag handed
// over.
int EngineBegin(uintptr_t, int mode, int flag) {
  g_engine->calls.push_back("begin " + std::to_string(mode) + " " + std::to_string(flag));
  return g_engine->begin;
}
int EngineParam(uintptr_t, const BYTE* pixels, int width, int height) {
  g_engine->calls.push_back("param " + std::to_string(width) + "x" + std::to_string(height));
  // Three bytes are one pixel, blue first. They are copied because the image can change after this
  // call.
  g_engine->looked.emplace_back(pixels, pixels + 3);
  return g_engine->param;
}
int EngineEnd(uintptr_t) {
  g_engine->calls.push_back("end");
  return g_engine->end;
}
int EngineConvert(uintptr_t, const BYTE* in, BYTE* out, int width, int height) {
  g_engine->calls.push_back("convert " + std::to_string(width) + "x" + std::to_string(height));
  // Each byte is read before its place is written, so `in` and `out` may be the same buffer. The
  // count starts as size_t{3} so that the product is formed in size_t.
  for (size_t i = 0; i < size_t{3} * width * height; ++i) out[i] = static_cast<BYTE>(255 - in[i]);
  return g_engine->convert;
}
// Recorded so that the tests can see whether a run that was begun is also ended, on the error
// paths too.
int EngineDelete(uintptr_t) {
  g_engine->calls.push_back("delete");
  return 0;
}
// Not recorded, so the call lists hold only what belongs to a picture's run.
int EngineFree(uintptr_t) { return 0; }

class HeldImagesTest : public testing::GraphicsTest {
 protected:
  // Puts the model, the store and the engine in place so that a 24-bit copy is held. A test that
  // changes colour settings afterwards calls Open again to bring them into the context.
  void SetUp() override {
    GraphicsTest::SetUp();
    // Clears these settings so that no colour correction takes part unless a test asks for it. 291
    // is in the list too and gets its real value below.
    for (WORD id : {273, 1314, 274, 275, 276, 277, 278, 279, 280, 281, 282, 283, 284, 285, 1326, 1327, 286, 287, 288,
                    1303, 1304, 1305, 291, 454, 455, 386})
      Model().values[id] = 0;
    Model().values[270] = 2;  // colour
    Model().values[293] = 2;  // the colour settings apply
    Model().values[348] = 600;
    Model().values[291] = 0x0103;  // the engine mode; its low byte goes to the engine
    g_engine = &engine_;
    // With limit 0 the images are written without compression, so their rows can be compared byte
    // for byte.
    ASSERT_EQ(CreateImageStore(Pdev(), 0), 0);
    // Points at a member of the fixture, not at allocated memory, so TearDown takes it out of the
    // job again before the base class cleans up.
    Pdev()->JobResources.ColorDetection = &detection_;
    Open();
  }
  void TearDown() override {
    CloseColorEngine(Pdev());
    FreeImageStore(Pdev());
    Pdev()->JobResources.ColorDetection = nullptr;
    if (Pdev()->JobResources.ImageWork) {
      // The work buffer is a separate allocation, so it goes before the structure that holds its
      // address.
      if (Pdev()->JobResources.ImageWork->buffer) GlobalFree(Pdev()->JobResources.ImageWork->buffer);
      GlobalFree(Pdev()->JobResources.ImageWork);
      Pdev()->JobResources.ImageWork = nullptr;
    }
    g_engine = nullptr;
    GraphicsTest::TearDown();
  }
  // The job's colour context with the stand-in engine in use.
  void Open() {
    // Closing first lets a test call Open repeatedly without leaving the former context behind.
    CloseColorEngine(Pdev());
    ASSERT_EQ(OpenColorEngine(&Pdev()->JobResources.Color, Pdev(), nullptr, nullptr, nullptr), 0);
    ColorContext* c = Pdev()->JobResources.Color;
    // Any engine value but 0 counts as an engine in use here; with 0 nothing is held.
    c->engine = 5;
    // The entries are given by position and must follow the order of the structure's fields; the
    // first is left null.
    c->entries = ColorEngineEntries{nullptr,    &EngineFree, &EngineBegin,  &EngineParam,
                                    &EngineEnd, &EngineDelete, &EngineConvert};
  }
  ImageStore& Store() { return *Pdev()->JobResources.Images; }

  // A 24-bit band whose pixel (x, y) is blue x, green y, red `red`.
  static std::unique_ptr<compat::Surface> Band(LONG width, LONG height, BYTE red, ULONG format = BMF_24BPP) {
    // Position and band can be read back from a pixel: (5, 2) with red 10 is 0x0A0205. Coordinates
    // wrap at 256, so x 999 gives blue 231. An 8-bit band holds index 1 throughout.
    auto s = compat::Surface::Bitmap(format, width, height, true);
    for (LONG y = 0; y < height; ++y)
      for (LONG x = 0; x < width; ++x)
        s->SetPixel(x, y, format == BMF_8BPP ? 1 : (ULONG{red} << 16) | (ULONG(y & 0xFF) << 8) | (x & 0xFF));
    return s;
  }
  // Draws the whole source at (x, y) in its own size, so no scaling alters the pixels the tests
  // compare.
  BOOL Draw(compat::Surface& source, LONG x, LONG y, CLIPOBJ* clip, ROP4 rop4 = 0xCCCC, XLATEOBJ* xlate = nullptr) {
    const SIZEL size = source.get()->sizlBitmap;
    RECTL target{x, y, x + size.cx, y + size.cy};
    RECTL sourceRect{0, 0, size.cx, size.cy};
    POINTL point{0, 0};
    return DrawBitBlt(Surface(), source.get(), nullptr, clip, xlate, &target, &sourceRect, &point, nullptr, nullptr,
                      nullptr, rop4, kBlitBitBlt, nullptr, 0);
  }
  struct Image {
    pclxl::ImageInfo info;
    Rows rows;
    LONG x = 0, y = 0;
  };
  // Decodes the images written so far, not just the new ones, so counts grow from call to call
  // within a test. The position of an image is that of the last SetCursor before it.
  std::vector<Image> Images() {
    const pclxl::Job& job = ReadAll();
    std::vector<Image> images;
    LONG x = 0, y = 0;
    for (size_t i = 0; i < job.operators.size(); ++i) {
      const std::string name = job.operators[i].name;
      if (name == "SetCursor") {
        x = static_cast<LONG>(job.operators[i].XyOf("Point")->x);
        y = static_cast<LONG>(job.operators[i].XyOf("Point")->y);
      }
      if (name != "BeginImage") continue;
      Image image;
      pclxl::ReadError error;
      EXPECT_TRUE(pclxl::CollectImage(job, i, image.info, error)) << error.Text();
      EXPECT_TRUE(pclxl::DecodeImage(image.info, image.rows, error)) << error.Text();
      image.x = x;
      image.y = y;
      images.push_back(std::move(image));
    }
    return images;
  }
  // Row 0 of a band as written: red first.
  static std::vector<uint8_t> ExpectedRow(LONG width, BYTE red, BYTE green, bool inverted) {
    std::vector<uint8_t> row;
    for (LONG x = 0; x < width; ++x) {
      const BYTE rgb[3] = {red, green, static_cast<BYTE>(x & 0xFF)};
      for (BYTE v : rgb) row.push_back(inverted ? static_cast<BYTE>(255 - v) : v);
    }
    return row;
  }

  FakeEngine engine_;
  DWORD detection_ = 0;
  std::unique_ptr<compat::Clip> trivial_ = compat::Clip::Trivial();
};

TEST_F(HeldImagesTest, ThreeBandsAreOnePictureForTheEngine) {
  // The first two bands match in both measures and the third shares the width 1000, so the three
  // are grouped as one picture.
  auto a = Band(1000, 100, 10), b = Band(1000, 100, 20), c = Band(1000, 37, 30);
  ASSERT_TRUE(Draw(*a, 0, 0, trivial_->get()));
  ASSERT_TRUE(Draw(*b, 0, 100, trivial_->get()));
  ASSERT_TRUE(Draw(*c, 0, 200, trivial_->get()));
  EXPECT_TRUE(Images().empty()) << "held until something else is drawn";
  EXPECT_EQ(Store().count, 3);
  EXPECT_TRUE(engine_.calls.empty());
  EXPECT_TRUE(ImagesHeld(Pdev()));

  ASSERT_EQ(FlushImageStore(Pdev(), 1), 0);
  // The engine is shown all three bands before the first is converted, since its correction
  // depends on the whole picture. The 3 is the low byte of the mode 0x0103.
  EXPECT_EQ(engine_.calls, (std::vector<std::string>{"begin 3 1", "param 1000x100", "param 1000x100", "param 1000x37",
                                                     "end", "convert 1000x100", "convert 1000x100", "convert 1000x37",
                                                     "delete"}));
  EXPECT_EQ(Store().count, 0);
  const auto images = Images();
  ASSERT_EQ(images.size(), 3u);
  const BYTE reds[3] = {10, 20, 30};
  const LONG tops[3] = {0, 100, 200};
  const uint32_t heights[3] = {100, 100, 37};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(images[i].info.width, 1000u);
    EXPECT_EQ(images[i].info.height, heights[i]);
    EXPECT_EQ(images[i].info.colorSpace, 2) << "eRGB";
    EXPECT_EQ(images[i].info.blocks[0].compressMode, pclxl::kNoCompression);
    EXPECT_EQ(images[i].x, 0);
    EXPECT_EQ(images[i].y, tops[i]);
    ASSERT_EQ(images[i].rows.size(), heights[i]);
    EXPECT_EQ(images[i].rows[0], ExpectedRow(1000, reds[i], 0, true)) << "the engine's conversion, red first";
    // Row 5 has green 5, which becomes 250; a second row shows that the rows kept their order.
    EXPECT_EQ(images[i].rows[5], ExpectedRow(1000, reds[i], 5, true));
  }
  // Flushing an empty store writes nothing and calls nothing.
  engine_.calls.clear();
  ASSERT_EQ(FlushImageStore(Pdev(), 1), 0);
  EXPECT_TRUE(engine_.calls.empty());
}

TEST_F(HeldImagesTest, ABandOfAnotherSizeStartsANewPictureAfterTheHeldOnes) {
  auto a = Band(300, 20, 10), b = Band(300, 20, 20), other = Band(120, 30, 40);
  ASSERT_TRUE(Draw(*a, 0, 0, trivial_->get()));
  ASSERT_TRUE(Draw(*b, 0, 20, trivial_->get()));
  // 120x30 shares neither the width 300 nor the height 20, so this draw itself runs the engine for
  // the first two bands and writes them before it holds its own.
  ASSERT_TRUE(Draw(*other, 500, 0, trivial_->get()));
  EXPECT_EQ(engine_.calls, (std::vector<std::string>{"begin 3 1", "param 300x20", "param 300x20", "end",
                                                     "convert 300x20", "convert 300x20", "delete"}));
  auto images = Images();
  ASSERT_EQ(images.size(), 2u) << "the first picture is written; the new band is held";
  EXPECT_EQ(images[1].y, 20);
  EXPECT_EQ(Store().count, 1);
  engine_.calls.clear();
  ASSERT_EQ(FlushImageStore(Pdev(), 1), 0);
  EXPECT_EQ(engine_.calls,
            (std::vector<std::string>{"begin 3 1", "param 120x30", "end", "convert 120x30", "delete"}));
  images = Images();
  ASSERT_EQ(images.size(), 3u);
  // The target kept in the store is still (500, 0), though the band is written only now.
  EXPECT_EQ(images[2].x, 500);
  EXPECT_EQ(images[2].rows[0], ExpectedRow(120, 40, 0, true));
}

TEST_F(HeldImagesTest, ImagesThatCannotBeHeldWriteTheHeldOnesFirst) {
  // The 8-bit band holds index 1, which this table turns into green.
  auto grey = compat::Translation::Table({0x000000, 0x00FF00});
  struct Case {
    const char* what;
    ULONG format;
    ROP4 rop;
  } cases[] = {{"8 bits", BMF_8BPP, 0xCCCC}, {"ROP3 0x66", BMF_24BPP, 0x6666}};
  // Both images fail the test for a storable copy, one by its depth and one by its ROP3. They are
  // written at once, and the held band must go first to keep the drawing order.
  for (const Case& c : cases) {
    Restart();
    engine_.calls.clear();
    auto held = Band(100, 10, 10);
    auto other = Band(8, 8, 50, c.format);
    ASSERT_TRUE(Draw(*held, 0, 0, trivial_->get())) << c.what;
    ASSERT_TRUE(Draw(*other, 200, 200, trivial_->get(), c.rop, c.format == BMF_8BPP ? grey->get() : nullptr))
        << c.what;
    const auto images = Images();
    ASSERT_EQ(images.size(), 2u) << c.what;
    EXPECT_EQ(images[0].info.width, 100u) << c.what << ": the held band first";
    EXPECT_EQ(images[1].info.width, 8u) << c.what << ": then the image at once";
    EXPECT_EQ(Store().count, 0) << c.what;
    EXPECT_FALSE(ImagesHeld(Pdev())) << c.what;
    // The five calls are begin, param, end, convert and delete for the held band; the other image
    // never reaches the engine.
    EXPECT_EQ(engine_.calls.size(), 5u) << c.what << ": one run for the held band only";
  }
}

TEST_F(HeldImagesTest, AnEngineThatWantsNoConversionStillGetsTheAdjustment) {
  Model().values[1314] = 1;
  Model().values[273] = 4;
  Model().values[277] = 40;  // image brightness: +20
  // The new settings take effect only once the context has been built again.
  Open();
  engine_.calls.clear();
  // 1 is an answer, not an error: the run ends without a convert call and the images are still
  // written.
  engine_.end = 1;
  auto a = Band(80, 4, 10), b = Band(80, 4, 20);
  ASSERT_TRUE(Draw(*a, 0, 0, trivial_->get()));
  ASSERT_TRUE(Draw(*b, 0, 4, trivial_->get()));
  ASSERT_EQ(FlushImageStore(Pdev(), 1), 0);
  EXPECT_EQ(engine_.calls,
            (std::vector<std::string>{"begin 3 1", "param 80x4", "param 80x4", "end", "delete"}));
  const auto images = Images();
  ASSERT_EQ(images.size(), 2u);
  std::vector<uint8_t> row;
  // Red is 10 + 20 = 30, green 0 + 20 = 20 and blue x + 20, at most 99, so no value is clipped at
  // 255.
  for (int x = 0; x < 80; ++x)
    for (int v : {10 + 20, 20, x + 20}) row.push_back(static_cast<uint8_t>(v));
  EXPECT_EQ(images[0].rows[0], row);
  EXPECT_FALSE(ImagesHeld(Pdev())) << "the engine said it converts nothing";
}

TEST_F(HeldImagesTest, TheMonitorTransformIsAppliedBeforeTheEngineLooks) {
  Model().values[286] = 1;
  Model().values[287] = 2;  // 9300 K
  Model().values[288] = 3;
  Open();
  auto a = Band(4, 2, 247);
  // The pixel the engine is shown is the transformed one.
  BYTE pixel[3] = {0, 0, 247};
  // Computes the expected pixel with the context's own transform, in place, from pixel (0, 0) of
  // the band: blue 0, green 0, red 247.
  ApplyColorTransform(Pdev()->JobResources.Color->monitor, pixel, pixel, 1);
  // If the transform left red at 247, the checks below could not tell whether it was applied.
  ASSERT_NE(pixel[2], 247);
  ASSERT_TRUE(Draw(*a, 0, 0, trivial_->get()));
  ASSERT_EQ(FlushImageStore(Pdev(), 1), 0);
  ASSERT_EQ(engine_.looked.size(), 1u);
  EXPECT_EQ(engine_.looked[0], (std::vector<BYTE>{pixel[0], pixel[1], pixel[2]}));
  const auto images = Images();
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].rows[0][0], 255 - pixel[2]) << "converted after the transform";
}

TEST_F(HeldImagesTest, AMissingClipWhileHoldingFails) {
  auto a = Band(50, 10, 10), b = Band(50, 10, 20);
  ASSERT_TRUE(Draw(*a, 0, 0, trivial_->get()));
  // The band would continue the picture, but without a clip it cannot be stored, so the draw fails
  // and nothing is flushed.
  EXPECT_FALSE(Draw(*b, 0, 10, nullptr));
  EXPECT_EQ(Store().count, 1) << "the held band stays";
  ASSERT_EQ(FlushImageStore(Pdev(), 1), 0);
  EXPECT_EQ(Images().size(), 1u);
}

// Makes each engine call fail in turn. The run stops at the failing call, and delete follows
// except when begin itself failed, as then no run was started.
TEST_F(HeldImagesTest, AnEngineErrorDropsTheHeldImagesAndFailsTheDrawing) {
  struct Case {
    const char* what;
    int begin, param, end, convert;
    std::vector<std::string> calls;
  } cases[] = {
      {"begin", 1, 0, 0, 0, {"begin 3 1"}},
      {"param", 0, 2, 0, 0, {"begin 3 1", "param 40x5", "delete"}},
      {"end", 0, 0, 2, 0, {"begin 3 1", "param 40x5", "param 40x5", "end", "delete"}},
      {"convert", 0, 0, 0, 1, {"begin 3 1", "param 40x5", "param 40x5", "end", "convert 40x5", "delete"}},
  };
  for (const Case& c : cases) {
    Restart();
    // Assigned in place, so g_engine still points at the right object.
    engine_ = FakeEngine{};
    engine_.begin = c.begin, engine_.param = c.param, engine_.end = c.end, engine_.convert = c.convert;
    auto a = Band(40, 5, 10), b = Band(40, 5, 20);
    ASSERT_TRUE(Draw(*a, 0, 0, trivial_->get())) << c.what;
    ASSERT_TRUE(Draw(*b, 0, 5, trivial_->get())) << c.what;
    // A fill first writes the held images: it fails with them.
    RECTL box{0, 0, 10, 10};
    // ROP 0 paints black and needs neither source nor clip, so only the flush of the held images
    // can make this call fail.
    EXPECT_FALSE(DrawBitBlt(Surface(), nullptr, nullptr, nullptr, nullptr, &box, nullptr, nullptr, nullptr, nullptr,
                            nullptr, 0x0000, kBlitBitBlt, nullptr, 0))
        << c.what;
    EXPECT_EQ(engine_.calls, c.calls) << c.what;
    EXPECT_EQ(Store().count, 0) << c.what;
    EXPECT_EQ(Store().first, nullptr) << c.what;
    // A conversion error drops the bands as well; none is written unconverted.
    EXPECT_TRUE(Images().empty()) << c.what;
  }
}

TEST_F(HeldImagesTest, HeldImagesTakeTheirClipAlong) {
  auto region = compat::Path::Make();
  region->MoveTo(POINTFIX{0, 0});
  // 16 * 30 is 30 pixels in sixteenths, so the clip is a triangle with two sides of 30 pixels.
  region->LineTo(POINTFIX{16 * 30, 0});
  region->LineTo(POINTFIX{0, 16 * 30});
  region->CloseFigure();
  auto triangle = compat::Clip::Complex(*region);
  auto a = Band(40, 5, 10), b = Band(40, 5, 20);
  // The two bands form one picture yet have different clips, so each entry has to carry its own.
  ASSERT_TRUE(Draw(*a, 0, 0, triangle->get()));
  auto box = compat::Clip::Rectangle(RECTL{0, 0, 20, 20});
  ASSERT_TRUE(Draw(*b, 0, 5, box->get()));
  EXPECT_TRUE(NewOperators().size() < 20) << "no clip written yet";
  ASSERT_EQ(FlushImageStore(Pdev(), 1), 0);
  Strings order;
  for (const auto* op : NewOperators()) {
    const std::string name = op->name;
    if (name == "SetClipReplace" || name == "SetClipRectangle" || name == "BeginImage") order.push_back(name);
  }
  // Each clip comes right before its own image: the path of the triangle as SetClipReplace, the
  // box as SetClipRectangle.
  EXPECT_EQ(order, (Strings{"SetClipReplace", "BeginImage", "SetClipRectangle", "BeginImage"}));
}

TEST_F(HeldImagesTest, HeldImagesInEachCompressionMode) {
  struct Case {
    WORD setting;
    int compression;
  } cases[] = {{0, pclxl::kNoCompression}, {1, pclxl::kNoCompression}, {2, pclxl::kJpegCompression}};
  for (const Case& c : cases) {
    Restart();
    // The compression mode is fixed when a store is made, so the one from SetUp is replaced before
    // anything is drawn.
    FreeImageStore(Pdev());
    ASSERT_EQ(CreateImageStore(Pdev(), c.setting), 0);
    auto a = Band(200, 20, 10);
    ASSERT_TRUE(Draw(*a, 0, 0, trivial_->get()));
    EXPECT_EQ(Store().count, 1);
    ASSERT_EQ(FlushImageStore(Pdev(), 1), 0);
    const auto images = Images();
    ASSERT_EQ(images.size(), 1u) << c.setting;
    EXPECT_EQ(images[0].info.blocks[0].compressMode, c.compression) << c.setting;
  }
}

TEST_F(HeldImagesTest, HeldImagesOnTurnedPaperAreTurned) {
  Pdev()->JobPage.trayPaperValue = 1;
  // Turning needs this work structure in the job. It starts zeroed, without a buffer, and TearDown
  // frees both.
  Pdev()->JobResources.ImageWork = static_cast<ImageWorkBuffer*>(GlobalAlloc(GPTR, sizeof(ImageWorkBuffer)));
  auto a = Band(80, 70, 10);
  // On turned paper the 80x70 band comes out 70 wide and 80 high. Its target ends at y 200 + 70 =
  // 270, which becomes x -270, and its left edge 100 becomes y.
  ASSERT_TRUE(Draw(*a, 100, 200, trivial_->get()));
  ASSERT_EQ(FlushImageStore(Pdev(), 1), 0);
  const auto images = Images();
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].info.width, 70u);
  EXPECT_EQ(images[0].info.height, 80u);
  EXPECT_EQ(images[0].x, -(200 + 70));
  EXPECT_EQ(images[0].y, 100);
  Numbers rotations;
  for (const auto* op : ReadAll().All("SetPageRotation")) rotations.push_back(static_cast<double>(op->Int("PageAngle").value_or(-1)));
  // 90 turns the page for the image and 270 completes the full circle, so later drawing finds the
  // page as it was.
  EXPECT_EQ(rotations, (Numbers{90, 270}));
}

TEST_F(HeldImagesTest, WithoutAnEngineNothingIsHeld) {
  // First the engine is missing, then, after Open has restored it, the mode is 0; either is enough
  // to have the image written at once.
  Pdev()->JobResources.Color->engine = 0;
  auto a = Band(50, 10, 10);
  ASSERT_TRUE(Draw(*a, 0, 0, trivial_->get()));
  EXPECT_EQ(Images().size(), 1u);
  EXPECT_EQ(Store().count, 0);
  Open();
  // Set after Open, so the mode takes effect without building the context again.
  Model().values[291] = 0;  // no engine mode
  ASSERT_TRUE(Draw(*a, 0, 0, trivial_->get()));
  EXPECT_EQ(Images().size(), 2u);
  EXPECT_TRUE(engine_.calls.empty());
}

TEST_F(HeldImagesTest, WithoutTheEngineTheStoreIsWrittenAsItIs) {
  auto a = Band(50, 10, 10);
  ASSERT_TRUE(Draw(*a, 0, 0, trivial_->get()));
  // With 0 the store is written without asking the engine, although one is open and the band was
  // held for it.
  ASSERT_EQ(FlushImageStore(Pdev(), 0), 0);
  EXPECT_TRUE(engine_.calls.empty());
  const auto images = Images();
  ASSERT_EQ(images.size(), 1u);
  // Not inverted: red 10, green 0 and blue x reach the output unchanged.
  EXPECT_EQ(images[0].rows[0], ExpectedRow(50, 10, 0, false));
  EXPECT_FALSE(ImagesHeld(Pdev()));
}

}  // namespace
}  // namespace render
