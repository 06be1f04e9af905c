// The job object of a printer DC: the DEVMODE it holds and when it takes
// the render plug-in's, the phase, the job-time steps it skips for jobs
// the driver made itself, and the model attributes it asks.
#include "ui/docevents/doc_event.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "compat/printer_dc.h"
#include "compat/winddiui.h"
#include "framework/settings/plugin_devmode_section.h"
#include "ui/docevents/data_job.h"
#include "ui/docevents/doc_event_flavours.h"
#include "ui/docevents/render_send_data.h"
#include "ui/testing/doc_event_fixture.h"

namespace {

using sheetui::CDocEvent;
using sheetui::CDocEventPCLQWL;
using sheetui::testing::DocEventTest;

// A DEVMODE of the Unidrv layout: the public part, a core part of
// `coreSize` bytes whose WORD at 8 says so (`claimedCore` when given), then
// (`section`) a plug-in section of `sectionSize` bytes whose header claims
// `claimedSection` (else its size); the private bytes are `fill`.
struct DevmodeShape {
  // With the defaults the private part is 16 + 40 = 56 bytes, and several cases below count on
  // that sum.
  WORD coreSize = 16;
  std::optional<WORD> claimedCore;
  // Without a section, dmDriverExtra equals coreSize and nothing follows the core part.
  bool section = true;
  DWORD sectionSize = 40;
  std::optional<DWORD> claimedSection;
  BYTE fill = 0x11;
  short orientation = 1;
};

// Fills the whole buffer with `fill` and then zeroes only the public part, so private bytes that
// no header overwrites still tell which DEVMODE they came from.
std::vector<BYTE> MakeDevmode(const DevmodeShape& shape) {
  const DWORD extra = shape.coreSize + (shape.section ? shape.sectionSize : 0);
  std::vector<BYTE> bytes(sizeof(DEVMODEW) + extra, shape.fill);
  auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
  std::memset(dm, 0, sizeof(DEVMODEW));
  dm->dmSize = sizeof(DEVMODEW);
  dm->dmDriverExtra = static_cast<WORD>(extra);
  dm->dmOrientation = shape.orientation;
  const WORD core = shape.claimedCore.value_or(shape.coreSize);
  // The size word takes bytes 8 and 9, so it is written only into a core part of at least 10
  // bytes. With a smaller core it would land in the section, or past the end of the buffer when
  // there is none.
  if (shape.coreSize >= 8 + sizeof core) std::memcpy(bytes.data() + sizeof(DEVMODEW) + 8, &core, sizeof core);
  if (shape.section) {
    Kppf::PluginDevmodeHeader header{};
    header.size = shape.claimedSection.value_or(shape.sectionSize);
    header.signature = Kppf::kPluginDevmodeSignature;
    // Copies only as much of the header as the section holds, so a section shorter than the header
    // does not make the copy run past the buffer.
    std::memcpy(bytes.data() + sizeof(DEVMODEW) + shape.coreSize, &header,
                std::min<size_t>(sizeof header, shape.sectionSize));
  }
  return bytes;
}

const DEVMODEW* Dm(const std::vector<BYTE>& bytes) { return reinterpret_cast<const DEVMODEW*>(bytes.data()); }

// Copies the bytes the job object holds at this moment, so a later SetDevmode does not change the
// result. It is empty when nothing is held.
std::vector<BYTE> Held(const CDocEvent& event) {
  const auto* bytes = reinterpret_cast<const BYTE*>(event.devmode());
  return bytes ? std::vector<BYTE>(bytes, bytes + event.devmodeSize()) : std::vector<BYTE>();
}

// Each case may first give a DEVMODE to be held, then gives a second one with `keep`. It then
// compares the two halves of the held copy separately: the public part with the new DEVMODE, the
// private part with whichever of the two should have supplied it.
TEST(DocEventDevmodeTest, SetDevmodeKeepsAHeldPrivatePartOnlyWhenItCan) {
  struct Case {
    const char* what;
    // With nullopt the first SetDevmode is left out, so the object is still empty when `given`
    // arrives.
    std::optional<DevmodeShape> held;
    DevmodeShape given;
    int keep;
    bool privateFromHeld;  // the held copy's private bytes stay
    bool sectionFound;
  };
  // The held shape is filled with 0x22 and the given ones with 0x11, so the comparison of the
  // private bytes can tell them apart.
  const DevmodeShape heldShape{.fill = 0x22};
  // The private part is kept only with a non-zero `keep`, equal sizes and a section already found
  // in the held copy. Of the sizes, 16 + 48 = 64 differs from the held 56, a claimed core of 56
  // leaves no byte for a section, and a claimed section of 41 is one more than the 40 bytes
  // present.
  const std::vector<Case> cases = {
      {"nothing held", std::nullopt, DevmodeShape{}, 1, false, false},
      {"nothing held, keep 0", std::nullopt, DevmodeShape{}, 0, false, true},
      {"same size, section held: kept", heldShape, DevmodeShape{.orientation = 2}, 1, true, true},
      {"same size, keep 0: the new one", heldShape, DevmodeShape{}, 0, false, true},
      {"other size: the new one, not looked up", heldShape, DevmodeShape{.sectionSize = 48}, 1, false, false},
      {"held without section: the new one", DevmodeShape{.section = false, .fill = 0x22},
       DevmodeShape{.section = false}, 1, false, false},
      {"core size past the private part", std::nullopt, DevmodeShape{.claimedCore = 200}, 0, false, false},
      {"core size equal to the private part", std::nullopt, DevmodeShape{.claimedCore = 56}, 0, false, false},
      {"section claiming more than there is", std::nullopt, DevmodeShape{.claimedSection = 41}, 0, false, false},
      {"section smaller than its header", std::nullopt, DevmodeShape{.claimedSection = 8}, 0, false, false},
      {"no room for a section header", std::nullopt, DevmodeShape{.sectionSize = 20, .claimedSection = 20}, 0, false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new object for each case, so neither a DEVMODE nor a section pointer carries over from the
    // one before.
    CDocEventPCLQWL event(nullptr, sheetui::kDocEventUnidrv);
    std::vector<BYTE> held;
    if (c.held) {
      held = MakeDevmode(*c.held);
      // Held with keep 0, because the section is looked up on that path. The first case shows that
      // a first DEVMODE given with keep 1 gets no lookup, and a later keep would then have no
      // section to rely on.
      ASSERT_EQ(event.SetDevmode(Dm(held), 0), held.size());
    }
    const std::vector<BYTE> given = MakeDevmode(c.given);
    // SetDevmode answers the size in bytes of the DEVMODE it took, public and private part
    // together.
    ASSERT_EQ(event.SetDevmode(Dm(given), c.keep), given.size());
    const std::vector<BYTE> now = Held(event);
    ASSERT_EQ(now.size(), given.size());
    // The public part is always the new one's.
    EXPECT_EQ(std::memcmp(now.data(), given.data(), sizeof(DEVMODEW)), 0);
    const std::vector<BYTE>& privateFrom = c.privateFromHeld ? held : given;
    EXPECT_TRUE(std::equal(now.begin() + sizeof(DEVMODEW), now.end(), privateFrom.begin() + sizeof(DEVMODEW)));
    if (c.sectionFound) {
      ASSERT_NE(event.pluginSection(), nullptr);
      // The section pointer must lead into the object's own copy, directly behind the public part
      // and the 16 core bytes, and not into the caller's buffer.
      EXPECT_EQ(reinterpret_cast<const BYTE*>(event.pluginSection()),
                reinterpret_cast<const BYTE*>(event.devmode()) + sizeof(DEVMODEW) + c.given.coreSize);
    } else {
      EXPECT_EQ(event.pluginSection(), nullptr);
    }
  }
  CDocEventPCLQWL event(nullptr, sheetui::kDocEventUnidrv);
  // A null DEVMODE is answered with size 0.
  EXPECT_EQ(event.SetDevmode(nullptr, 0), 0u);
}

// Reads the core size through the PostScript object for private parts just below, just at and well
// above the smallest accepted length, then checks the selectors of both flavours and the lower
// bound of the Unidrv one.
TEST(DocEventDevmodeTest, ThePostScriptCoreTellsItsSizeAtOffset114) {
  struct Case {
    WORD extra;
    DWORD size;
  };
  // With 116 private bytes the word at 114 is complete, yet the answer is 0; 117 is the first
  // length accepted. The 300 is then answered as written, although the private part has only 117
  // bytes: this call reads the word and does not measure it against dmDriverExtra.
  for (const Case& c : {Case{116, 0}, Case{117, 300}, Case{400, 300}}) {
    std::vector<BYTE> bytes(sizeof(DEVMODEW) + c.extra);
    auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmDriverExtra = c.extra;
    const WORD size = 300;
    // The smallest buffer has 116 private bytes, which is just enough for this word at 114 and
    // 115.
    std::memcpy(bytes.data() + sizeof(DEVMODEW) + 114, &size, sizeof size);
    sheetui::CDocEventPS ps(nullptr, sheetui::kDocEventPostScript);
    EXPECT_EQ(ps.GetCorePrivateSize(dm), c.size) << c.extra;
    EXPECT_EQ(ps.GetDevmodeSelector(), sheetui::kRenderStatePsDevmode);
  }
  CDocEventPCLQWL uni(nullptr, sheetui::kDocEventUnidrv);
  EXPECT_EQ(uni.GetDevmodeSelector(), sheetui::kRenderStateUnidrvDevmode);
  // Ten core bytes do hold the word at 8 and 9, but the Unidrv object wants at least 11 private
  // bytes before it reads it.
  const std::vector<BYTE> short10 = MakeDevmode({.coreSize = 10, .section = false});
  EXPECT_EQ(uni.GetCorePrivateSize(Dm(short10)), 0u) << "below 11 bytes";
}

TEST(DocEventDevmodeTest, ACreateDcPreWithoutPrivatePartHoldsNothing) {
  CDocEventPCLQWL event(nullptr, sheetui::kDocEventUnidrv);
  // No core and no section make dmDriverExtra 0, so only the public part is there.
  std::vector<BYTE> bare = MakeDevmode({.coreSize = 0, .section = false});
  DOCEVENT_CREATEDCPRE pre{nullptr, nullptr, reinterpret_cast<PDEVMODEW>(bare.data()), FALSE};
  EXPECT_EQ(event.DispatchEvent(DOCUMENTEVENT_CREATEDCPRE, nullptr, sizeof pre, &pre, 0, nullptr, nullptr),
            DOCUMENTEVENT_SUCCESS);
  EXPECT_EQ(event.devmode(), nullptr);
  const std::vector<BYTE> full = MakeDevmode({});
  // The record wants a non-const pointer, hence the cast. The comparison of the held bytes with
  // `full` below covers public and private part.
  pre.pdm = reinterpret_cast<PDEVMODEW>(const_cast<BYTE*>(full.data()));
  event.DispatchEvent(DOCUMENTEVENT_CREATEDCPRE, nullptr, sizeof pre, &pre, 0, nullptr, nullptr);
  EXPECT_EQ(Held(event), full);
  // A short record is not read.
  EXPECT_EQ(event.DispatchEvent(DOCUMENTEVENT_CREATEDCPRE, nullptr, 8, &pre, 0, nullptr, nullptr),
            DOCUMENTEVENT_SUCCESS);
}

// The id is taken only from an input that is present and at least a DWORD long. The rest of the
// step still runs, so the job counts as started either way.
TEST(DocEventDevmodeTest, AStartDocPostInputShorterThanAJobIdKeepsTheJobId) {
  CDocEventPCLQWL event(nullptr, sheetui::kDocEventUnidrv);
  const DWORD id = 77;
  // Three bytes are one short of the DWORD, so the id stays at its initial 0.
  event.DispatchEvent(DOCUMENTEVENT_STARTDOCPOST, nullptr, 3, const_cast<DWORD*>(&id), 0, nullptr, nullptr);
  EXPECT_EQ(event.jobId(), 0);
  event.DispatchEvent(DOCUMENTEVENT_STARTDOCPOST, nullptr, 4, const_cast<DWORD*>(&id), 0, nullptr, nullptr);
  EXPECT_EQ(event.jobId(), 77);
  // The size says 4 but the pointer is null, so the 77 read before must stay.
  event.DispatchEvent(DOCUMENTEVENT_STARTDOCPOST, nullptr, 4, nullptr, 0, nullptr, nullptr);
  EXPECT_EQ(event.jobId(), 77);
  EXPECT_EQ(event.phase(), 2) << "no render plug-in answered";
  EXPECT_TRUE(event.jobStarted());
}

// The image the fake render plug-in answers differs from the DEVMODE of the call in its
// orientation, which shows afterwards which of the two the handler holds. Each failing case breaks
// one condition: the size answered, the private size claimed or the public size.
TEST_F(DocEventTest, TheRenderPluginsImageIsTakenOnlyWhenItIsWhole) {
  Prepare();
  struct Case {
    const char* what;
    int answered;   // the size answered (-1: the image's)
    int extraDelta;  // added to the image's dmDriverExtra
    WORD dmSize;
    bool taken;
  };
  // 219 is one byte less than the 220 of a DEVMODEW. In the third case dmDriverExtra is raised by
  // 1 while the image keeps its length, so it claims one byte it does not carry.
  const std::vector<Case> cases = {
      {"the whole image", -1, 0, sizeof(DEVMODEW), true},
      {"219 bytes", 219, 0, sizeof(DEVMODEW), false},
      {"an image claiming more private bytes than it carries", -1, 1, sizeof(DEVMODEW), false},
      {"an image whose public part is too small", -1, 0, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts from the fixture's DEVMODE, so apart from the landscape mark only the field under
    // test differs.
    std::vector<BYTE> image = devmode_;
    auto* dm = reinterpret_cast<DEVMODEW*>(image.data());
    dm->dmOrientation = DMORIENT_LANDSCAPE;
    dm->dmDriverExtra = static_cast<WORD>(dm->dmDriverExtra + c.extraDelta);
    dm->dmSize = c.dmSize;
    render_.image = image;
    // An empty imageSize stands for the image's own length; a value left by the case before would
    // otherwise be answered again.
    render_.imageSize.reset();
    if (c.answered >= 0) render_.imageSize = c.answered;
    const HDC dc = Create();
    ASSERT_NE(dc, nullptr);
    CDocEvent* handler = LastHandler();
    ASSERT_NE(handler, nullptr);
    // Landscape is found only if the image was taken.
    EXPECT_EQ(handler->devmode()->dmOrientation == DMORIENT_LANDSCAPE, c.taken);
    if (!c.taken) EXPECT_EQ(Held(*handler), devmode_) << "the DEVMODE of the call stays";
    // Ends this DC within the loop, so each case works with the handler its own Create made.
    DeleteDC(dc);
  }
}

// Switches the orientation twice, first before and then after the document starts, and looks at
// the held DEVMODE after every step. Under Unidrv a later reset stays pending through the page
// start and is read at the page end.
TEST_F(DocEventTest, AResetDcBeforeTheDocumentIsReadAtOnceAfterItAtThePageEnd) {
  Prepare();
  std::vector<BYTE> landscape = devmode_;
  reinterpret_cast<DEVMODEW*>(landscape.data())->dmOrientation = DMORIENT_LANDSCAPE;
  std::vector<BYTE> portrait = devmode_;
  reinterpret_cast<DEVMODEW*>(portrait.data())->dmOrientation = DMORIENT_PORTRAIT;

  // Created in portrait, so that the first reset to landscape is a visible change.
  const HDC dc = Create(&portrait);
  CDocEvent* handler = LastHandler();
  ASSERT_NE(handler, nullptr);
  ASSERT_EQ(ResetDCW(dc, reinterpret_cast<const DEVMODEW*>(landscape.data())), dc);
  EXPECT_EQ(handler->devmode()->dmOrientation, DMORIENT_LANDSCAPE) << "before the document: at once";
  EXPECT_FALSE(handler->resetPending());

  ASSERT_GT(StartDocument(dc), 0);
  // Back to portrait while landscape is held; the old value must still be seen until the page
  // ends.
  ASSERT_EQ(ResetDCW(dc, reinterpret_cast<const DEVMODEW*>(portrait.data())), dc);
  EXPECT_TRUE(handler->resetPending());
  EXPECT_EQ(handler->devmode()->dmOrientation, DMORIENT_LANDSCAPE) << "after STARTDOC: not yet";
  StartPage(dc);
  EXPECT_EQ(handler->devmode()->dmOrientation, DMORIENT_LANDSCAPE);
  EndPage(dc);
  EXPECT_FALSE(handler->resetPending());
  EXPECT_EQ(handler->devmode()->dmOrientation, DMORIENT_PORTRAIT) << "at the page end";
  EndDoc(dc);
  DeleteDC(dc);
}

TEST_F(DocEventTest, UnderThePostScriptCoreTheResetIsReadAtTheNextPageStart) {
  // The argument true asks the fixture for the PostScript core, and the cast below confirms that
  // the handler really is of that flavour.
  Prepare(true);
  std::vector<BYTE> landscape = devmode_;
  reinterpret_cast<DEVMODEW*>(landscape.data())->dmOrientation = DMORIENT_LANDSCAPE;
  const HDC dc = Create();
  auto* handler = dynamic_cast<sheetui::CDocEventPS*>(LastHandler());
  ASSERT_NE(handler, nullptr);
  ASSERT_GT(StartDocument(dc), 0);
  ResetDCW(dc, reinterpret_cast<const DEVMODEW*>(landscape.data()));
  EXPECT_TRUE(handler->resetPending());
  // Here the page start clears the pending reset, so the first page already has the new
  // orientation, unlike under Unidrv, where it takes the page end.
  StartPage(dc);
  EXPECT_FALSE(handler->resetPending());
  EXPECT_EQ(handler->devmode()->dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(handler->pageCount(), 1);
  EndPage(dc);
  EndDoc(dc);
  DeleteDC(dc);
}

// Follows one document through its handler: phase 0 after the DC is made, phase 2 and the job id
// once StartDoc returns, and no handler left after DeleteDC.
TEST_F(DocEventTest, TheDocumentStartMarksItAndTheRenderPluginsAnswerSetsThePhase) {
  Prepare();
  const HDC dc = Create();
  CDocEvent* handler = LastHandler();
  EXPECT_EQ(handler->phase(), 0);
  const int job = StartDocument(dc);
  ASSERT_GT(job, 0);
  // Rendered in this process: phase 2 and the job data by escape.
  EXPECT_EQ(handler->phase(), 2);
  EXPECT_EQ(handler->jobId(), job);
  EXPECT_TRUE(handler->jobStarted());
  // The codes are in the order sent, so comparing the positions of two of them tells which came
  // first.
  const std::vector<ULONG> codes = render_.Codes(0);
  ASSERT_GE(codes.size(), 3u);
  // KQDl comes before the document starts (the escape at STARTDOC), KQDj
  // once the job exists.
  const auto enable = std::find(codes.begin(), codes.end(), sheetui::kEscEnableJobData);
  const auto data = std::find(codes.begin(), codes.end(), sheetui::kEscJobData);
  ASSERT_NE(enable, codes.end());
  ASSERT_NE(data, codes.end());
  EXPECT_LT(enable, data);
  // The job data must go out exactly once for the document.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), sheetui::kEscJobData), 1);
  EndDoc(dc);
  DeleteDC(dc);
  // Deleting the DC must also remove its job object from the handlers; one left over would be
  // counted here.
  EXPECT_EQ(sheetui::DocEventHandlerCount(), 0u);
}

TEST_F(DocEventTest, AJobTheDriverMadeItselfRunsNoJobTimeStep) {
  Prepare();
  std::vector<BYTE> marked = devmode_;
  // Marks only a copy, because the unmarked devmode_ is still needed for the ordinary job at the
  // end.
  ASSERT_EQ(sheetui::MarkDevmodeAsDataJob(printer_, reinterpret_cast<DEVMODEW*>(marked.data()),
                                          sheetui::kDocEventUnidrv),
            S_OK);
  // If marking left the bytes as they were, the rest would only test an ordinary job, so the test
  // stops here.
  ASSERT_NE(marked, devmode_);
  const HDC dc = Create(&marked);
  const int job = StartDocument(dc);
  EXPECT_GT(job, 0);
  EXPECT_EQ(EndDoc(dc), 1);
  DeleteDC(dc);
  // Skipping the steps must not look like a failure to the driver: both start events are still
  // answered with 1.
  for (const auto& e : driver_->events)
    if (e.event == DOCUMENTEVENT_STARTDOC || e.event == DOCUMENTEVENT_STARTDOCPOST) EXPECT_EQ(e.answer, 1);
  EXPECT_TRUE(render_.devices[0].jobData.empty()) << "no job data sent";
  // The same job of the application sends its job data.
  PrintDocument();
  // The ordinary job runs on a DC of its own and is recorded as the second device. It shows that
  // the empty list above comes from the mark and not from the fixture.
  EXPECT_EQ(render_.devices[1].jobData.size(), 1u);
}

// The value is compared exactly: "True" counts, while "False", the lower-case "true" and an
// attribute that does not exist do not.
TEST_F(DocEventTest, AModelCapabilityIsSupportedOnlyWhenItReadsTrue) {
  Prepare(false,
          "*CapSupport_KPTESTON: \"True\"\n*CapSupport_KPTESTOFF: \"False\"\n*CapSupport_KPTESTLOWER: \"true\"\n");
  const HDC dc = Create();
  CDocEvent* handler = LastHandler();
  ASSERT_NE(handler, nullptr);
  // The model reads its description once the document has started.
  ASSERT_GT(StartDocument(dc), 0);
  // This attribute is not among the lines added above, so it has to come from the description the
  // fixture supplies.
  EXPECT_TRUE(handler->IsModelCapSupported("CapSupport_VQJ"));
  EXPECT_TRUE(handler->IsModelCapSupported("CapSupport_KPTESTON"));
  EXPECT_FALSE(handler->IsModelCapSupported("CapSupport_KPTESTOFF"));
  EXPECT_FALSE(handler->IsModelCapSupported("CapSupport_KPTESTLOWER"));
  EXPECT_FALSE(handler->IsModelCapSupported("CapSupport_KPTESTMISSING"));
  EndDoc(dc);
  DeleteDC(dc);
}

// The options are not applied by the document start alone; after the first page they are in the
// model. A second page must not ask for them again.
TEST_F(DocEventTest, TheStoredFeatureOptionsAreAppliedAtThePageStepOnce) {
  Prepare();
  // The list is name, NUL, option, NUL, with one more NUL as its end. It is put together character
  // by character because a single literal would be cut at its first NUL.
  const std::string pairs = std::string("Finisher") + '\0' + "BFinisher" + '\0' + '\0';
  render_.featureOptions.assign(pairs.begin(), pairs.end());
  const HDC dc = Create();
  CDocEvent* handler = LastHandler();
  StartDocument(dc);
  EXPECT_FALSE(handler->storedBlockApplied());
  StartPage(dc);
  EndPage(dc);
  EXPECT_TRUE(handler->storedBlockApplied());
  std::string option;
  EXPECT_EQ(handler->model().GetCurrentOption("Finisher", option), S_OK);
  EXPECT_EQ(option, "BFinisher");
  // Remembers how many escapes the first page needed, so only those of the second page are
  // searched.
  const size_t queries = render_.devices[0].escapes.size();
  StartPage(dc);
  EndPage(dc);
  size_t featureQueries = 0;
  for (size_t i = queries; i < render_.devices[0].escapes.size(); ++i) {
    const auto& e = render_.devices[0].escapes[i];
    // Counts as a feature query a render-state query with 8 bytes of input whose first byte is 5;
    // other render-state queries are let through.
    if (e.code == sheetui::kEscQueryRenderState && e.input.size() == 8 && e.input[0] == 5) ++featureQueries;
  }
  EXPECT_EQ(featureQueries, 0u) << "applied once per document";
  EndDoc(dc);
  DeleteDC(dc);
}

}  // namespace
