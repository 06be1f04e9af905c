// The document-event dispatcher: the event filter of each core driver with
// its probe mutex, one job object per printer handle from CREATEDCPRE to
// DELETEDC, and the module reference each job object holds.
#include "ui/docevents/doc_event_dispatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/kernel.h"
#include "compat/module.h"
#include "compat/testing/module.h"
#include "compat/testing/system.h"
#include "compat/testing/test_system.h"
#include "compat/winddiui.h"
#include "ui/docevents/doc_event.h"
#include "ui/docevents/doc_event_flavours.h"
#include "ui/entry/dll_entry.h"

namespace {

using sheetui::DispatchDocumentEvent;
using sheetui::FindDocEventHandler;

// Printer handles of the tests: the dispatcher only uses them as keys.
HANDLE Printer(int n) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x1000 + n)); }

// The registry behind the dispatcher is process-wide, so a job object left by one test would be
// seen by the next. The tests therefore keep to printer numbers 0 to 7, which the destructor
// clears.
class DocEventDispatchTest : public ::testing::Test {
 protected:
  ~DocEventDispatchTest() override {
    // DELETEDC on a number without a job object is just answered as unsupported, so the loop need
    // not know which ones a test used. The default kind also serves for PostScript job objects,
    // because this event finds its object by handle alone.
    for (int n = 0; n < 8; ++n) Event(n, DOCUMENTEVENT_DELETEDC);
    sheetui::SetModuleHandle(nullptr);
  }

  // The codes the filter lists for `kind` with `elements` offered.
  static std::vector<DWORD> Filter(int kind, UINT elements, UINT* needed = nullptr, INT* answer = nullptr) {
    // The 16 extra bytes keep their 0xEE filler unless the dispatcher writes beyond the size it
    // was told, which the loop below detects.
    std::vector<BYTE> buffer(DocEventFilterSize(elements) + 16, 0xEE);
    auto* filter = reinterpret_cast<DOCEVENT_FILTER*>(buffer.data());
    filter->cbSize = static_cast<UINT>(DocEventFilterSize(elements));
    filter->cElementsAllocated = elements;
    // The filter query is answered before any registry lookup, so it needs neither a printer
    // handle nor a job object.
    const INT result = DispatchDocumentEvent(nullptr, nullptr, DOCUMENTEVENT_QUERYFILTER, 0, nullptr,
                                             filter->cbSize, filter, nullptr, kind);
    if (answer) *answer = result;
    if (needed) *needed = filter->cElementsNeeded;
    EXPECT_LE(filter->cElementsReturned, elements);
    // Nothing past the offered elements is written.
    for (size_t i = DocEventFilterSize(elements); i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xEE) << i;
    std::vector<DWORD> codes(filter->aDocEventCall, filter->aDocEventCall + filter->cElementsReturned);
    return codes;
  }
  // Sends one event as the core driver would. CREATEDCPRE carries its record, whose last field
  // marks an information context; other events go without input. `kind` matters here just for
  // CREATEDCPRE, since later events are routed by the handle.
  static INT Event(int printer, int event, bool ic = false, int kind = sheetui::kDocEventUnidrv) {
    DOCEVENT_CREATEDCPRE pre{nullptr, nullptr, nullptr, ic ? TRUE : FALSE};
    const bool withPre = event == DOCUMENTEVENT_CREATEDCPRE;
    return DispatchDocumentEvent(Printer(printer), nullptr, event, withPre ? sizeof pre : 0, withPre ? &pre : nullptr,
                                 0, nullptr, nullptr, kind);
  }
  // A module of the driver folder standing for the plug-in's own.
  HMODULE OwnModule() {
    // CreateDocEventHandler asks for the path of the module set here and loads it again, so the
    // module must be loadable by its full path. The load made here is the test's own reference,
    // which the caller gives back with FreeLibrary.
    sys_->modules().AddFakeModule("kpdocevt.dll", {});
    const std::u16string path = sys_->driverDirectory() + u"\\kpdocevt.dll";
    const HMODULE module = LoadLibraryW(reinterpret_cast<LPCWSTR>(path.c_str()));
    EXPECT_NE(module, nullptr);
    sheetui::SetModuleHandle(module);
    return module;
  }

  // Members are destroyed after the destructor's body, so the fake modules still exist while the
  // closing DELETEDC events give back their load references.
  compat::testing::TestSystem sys_;
};

// The codes come out ascending because the dispatcher tries 1 to 14 in turn. Offering 14 elements
// rules out truncation, so the number needed must equal the length of the list.
TEST_F(DocEventDispatchTest, EachCoreDriverListsItsEventsInOrder) {
  struct Case {
    const char* what;
    int kind;
    bool mutexHeld;
    std::vector<DWORD> codes;
  };
  // Holding the mutex adds exactly code 11 for the two known kinds. Kind 0 stays at 1 and 10 even
  // then, because an unknown kind is turned down before the mutex is probed.
  const std::vector<Case> cases = {
      {"PostScript", 1, false, {1, 2, 4, 5, 6, 10, 13, 14}},
      {"Unidrv", 3, false, {1, 2, 3, 4, 5, 6, 7, 8, 10, 13, 14}},
      {"PostScript, settings mutex held", 1, true, {1, 2, 4, 5, 6, 10, 11, 13, 14}},
      {"Unidrv, settings mutex held", 3, true, {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 13, 14}},
      {"another kind", 2, false, {1, 10}},
      {"another kind, a mutex held", 0, true, {1, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HANDLE held[2] = {};
    // The probe looks at existence, not ownership, so the mutexes are created unowned.
    if (c.mutexHeld) {
      held[0] = CreateMutexA(nullptr, FALSE, sheetui::kPostScriptProbeMutex);
      held[1] = CreateMutexA(nullptr, FALSE, sheetui::kUnidrvProbeMutex);
    }
    UINT needed = 0;
    INT answer = 0;
    EXPECT_EQ(Filter(c.kind, 14, &needed, &answer), c.codes);
    EXPECT_EQ(answer, DOCUMENTEVENT_SUCCESS);
    EXPECT_EQ(needed, c.codes.size());
    // Closed within the pass, or the following case would start with the mutexes still present.
    for (HANDLE h : held)
      if (h) CloseHandle(h);
  }
  // The mutex of the other core driver does not count.
  const HANDLE other = CreateMutexA(nullptr, FALSE, sheetui::kPostScriptProbeMutex);
  // 11 is the Unidrv list without ESCAPE; had the PostScript mutex counted, there would be 12.
  EXPECT_EQ(Filter(3, 14).size(), 11u);
  CloseHandle(other);
}

// Probing creates the mutex when it is absent. If that handle stayed open, the next query would
// find the mutex and list code 11 with no application asking for it.
TEST_F(DocEventDispatchTest, TheProbeLeavesNoMutexBehind) {
  for (int kind : {1, 3}) {
    Filter(kind, 14);
    for (const char* name : {sheetui::kPostScriptProbeMutex, sheetui::kUnidrvProbeMutex}) {
      // Clears any older error, so that ERROR_ALREADY_EXISTS can only stem from the creation that
      // follows.
      SetLastError(0);
      const HANDLE mine = CreateMutexA(nullptr, FALSE, name);
      ASSERT_NE(mine, nullptr);
      EXPECT_NE(GetLastError(), ERROR_ALREADY_EXISTS) << name << " left by kind " << kind;
      CloseHandle(mine);
    }
  }
}

// Counting goes on after the room is used up: with 5 elements the Unidrv list stops at code 5 but
// still reports 11 needed, and PostScript with no elements reports 8. The caller can thus learn
// how much to offer.
TEST_F(DocEventDispatchTest, TheFilterWritesNoMoreThanTheCoreDriverOffers) {
  UINT needed = 0;
  EXPECT_EQ(Filter(3, 5, &needed), (std::vector<DWORD>{1, 2, 3, 4, 5}));
  EXPECT_EQ(needed, 11u);
  EXPECT_EQ(Filter(1, 0, &needed), std::vector<DWORD>{});
  EXPECT_EQ(needed, 8u);
  // An output too small for the record's head is not written at all.
  DWORD small[2] = {0, 0};
  // The 8 bytes here do not reach the code array, which starts after four UINT fields.
  EXPECT_EQ(DispatchDocumentEvent(nullptr, nullptr, DOCUMENTEVENT_QUERYFILTER, 0, nullptr, sizeof small, small,
                                  nullptr, 3),
            DOCUMENTEVENT_UNSUPPORTED);
  // The size of 100 would be enough, so it is the null pointer alone that is refused.
  EXPECT_EQ(DispatchDocumentEvent(nullptr, nullptr, DOCUMENTEVENT_QUERYFILTER, 0, nullptr, 100, nullptr, nullptr, 3),
            DOCUMENTEVENT_UNSUPPORTED);
  // The room of the output counts as much as the elements it claims.
  std::vector<BYTE> buffer(DocEventFilterSize(3));
  auto* filter = reinterpret_cast<DOCEVENT_FILTER*>(buffer.data());
  // Claims 14 elements in a buffer made for 3; the smaller of the two limits wins.
  filter->cElementsAllocated = 14;
  EXPECT_EQ(DispatchDocumentEvent(nullptr, nullptr, DOCUMENTEVENT_QUERYFILTER, 0, nullptr,
                                  static_cast<ULONG>(buffer.size()), filter, nullptr, 3),
            DOCUMENTEVENT_SUCCESS);
  EXPECT_EQ(filter->cElementsReturned, 3u);
}

// The counts of 2 and 0 are of the whole registry, so this test relies on earlier ones having left
// it empty.
TEST_F(DocEventDispatchTest, OneJobObjectLivesPerPrinterHandleFromCreationToDeletion) {
  EXPECT_EQ(Event(0, DOCUMENTEVENT_STARTDOC), DOCUMENTEVENT_UNSUPPORTED) << "no job object yet";
  EXPECT_EQ(Event(0, DOCUMENTEVENT_CREATEDCPRE), DOCUMENTEVENT_SUCCESS);
  EXPECT_EQ(Event(1, DOCUMENTEVENT_CREATEDCPRE, false, sheetui::kDocEventPostScript), DOCUMENTEVENT_SUCCESS);
  // The registry owns the object; this pointer is good until the handle's DELETEDC.
  sheetui::CDocEvent* unidrv = FindDocEventHandler(Printer(0));
  ASSERT_NE(unidrv, nullptr);
  EXPECT_NE(dynamic_cast<sheetui::CDocEventPCLQWL*>(unidrv), nullptr);
  EXPECT_NE(dynamic_cast<sheetui::CDocEventPS*>(FindDocEventHandler(Printer(1))), nullptr);
  EXPECT_EQ(sheetui::DocEventHandlerCount(), 2u);
  // DELETEDC's own answer (0) becomes 1; the handle has nothing afterwards.
  EXPECT_EQ(Event(0, DOCUMENTEVENT_DELETEDC), DOCUMENTEVENT_SUCCESS);
  EXPECT_EQ(FindDocEventHandler(Printer(0)), nullptr);
  EXPECT_EQ(Event(0, DOCUMENTEVENT_ENDPAGE), DOCUMENTEVENT_UNSUPPORTED);
  // The change of 0 into 1 applies after a job object has handled DELETEDC. Without one the
  // dispatcher returns earlier, so a repeated DELETEDC stays unsupported.
  EXPECT_EQ(Event(0, DOCUMENTEVENT_DELETEDC), DOCUMENTEVENT_UNSUPPORTED);
  EXPECT_NE(FindDocEventHandler(Printer(1)), nullptr);
  EXPECT_EQ(Event(1, DOCUMENTEVENT_DELETEDC), DOCUMENTEVENT_SUCCESS);
  EXPECT_EQ(sheetui::DocEventHandlerCount(), 0u);
}

TEST_F(DocEventDispatchTest, AnInformationContextOrAnotherKindGetsNoJobObject) {
  // An information context is answered with success before any job object is made, which is why
  // the events that follow on this handle find nothing.
  EXPECT_EQ(Event(2, DOCUMENTEVENT_CREATEDCPRE, true), DOCUMENTEVENT_SUCCESS);
  EXPECT_EQ(FindDocEventHandler(Printer(2)), nullptr);
  for (int event : {DOCUMENTEVENT_CREATEDCPOST, DOCUMENTEVENT_STARTDOC, DOCUMENTEVENT_STARTDOCPOST,
                    DOCUMENTEVENT_ENDDOC, DOCUMENTEVENT_ESCAPE, DOCUMENTEVENT_DELETEDC})
    EXPECT_EQ(Event(2, event), DOCUMENTEVENT_UNSUPPORTED) << event;
  // Unlike the information context, an unknown kind gets as far as creation, which yields null, so
  // CREATEDCPRE itself is unsupported.
  EXPECT_EQ(Event(3, DOCUMENTEVENT_CREATEDCPRE, false, 2), DOCUMENTEVENT_UNSUPPORTED);
  EXPECT_EQ(sheetui::CreateDocEventHandler(Printer(3), 4), nullptr);
  EXPECT_EQ(FindDocEventHandler(Printer(3)), nullptr);
  // An unknown event code of a living job object.
  Event(4, DOCUMENTEVENT_CREATEDCPRE);
  // The handle has a job object, so this answer comes from the object's own DispatchEvent and not
  // from a failed lookup.
  EXPECT_EQ(Event(4, 99), DOCUMENTEVENT_UNSUPPORTED);
  EXPECT_EQ(Event(4, 0), DOCUMENTEVENT_UNSUPPORTED);
}

TEST_F(DocEventDispatchTest, EachJobObjectHoldsOneReferenceOfTheModule) {
  const HMODULE module = OwnModule();
  // The base already includes the load made by OwnModule, so the differences below count job
  // objects alone.
  const uint64_t base = compat::ModuleReferenceCount(module);
  Event(0, DOCUMENTEVENT_CREATEDCPRE);
  EXPECT_EQ(compat::ModuleReferenceCount(module), base + 1);
  const sheetui::CDocEvent* first = FindDocEventHandler(Printer(0));
  // A second CREATEDCPRE of the handle replaces the job object: the count
  // stays that of one.
  Event(0, DOCUMENTEVENT_CREATEDCPRE);
  // The old object's reference is freed before the new one is taken: base + 1 falls to base and
  // rises again. The test's own load keeps the module present in between.
  EXPECT_EQ(compat::ModuleReferenceCount(module), base + 1);
  EXPECT_NE(FindDocEventHandler(Printer(0)), nullptr);
  (void)first;
  Event(1, DOCUMENTEVENT_CREATEDCPRE);
  EXPECT_EQ(compat::ModuleReferenceCount(module), base + 2);
  Event(0, DOCUMENTEVENT_DELETEDC);
  Event(1, DOCUMENTEVENT_DELETEDC);
  EXPECT_EQ(compat::ModuleReferenceCount(module), base);
  FreeLibrary(module);
}

TEST_F(DocEventDispatchTest, WithoutTheModulesPathNoReferenceIsTakenOrGivenBack) {
  const HMODULE module = OwnModule();
  const uint64_t base = compat::ModuleReferenceCount(module);
  // With the path unreadable, creation returns early and the registry entry keeps a null module.
  sys_->modules().setFileNamesFail(true);
  Event(0, DOCUMENTEVENT_CREATEDCPRE);
  ASSERT_NE(FindDocEventHandler(Printer(0)), nullptr);
  EXPECT_EQ(compat::ModuleReferenceCount(module), base);
  // Paths can be read again before the deletion, so the unchanged count shows that the release
  // depends on what the entry recorded, not on whether the path is readable by then.
  sys_->modules().setFileNamesFail(false);
  Event(0, DOCUMENTEVENT_DELETEDC);
  EXPECT_EQ(compat::ModuleReferenceCount(module), base) << "the module was given back a reference it did not lend";
  FreeLibrary(module);
}

}  // namespace
