// The forms database of the stand-in spooler: EnumFormsW, GetFormW,
// AddFormW, SetFormW, DeleteFormW and their rights.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compat/spooler.h"
#include "compat/testing/spooler.h"
#include "compat/testing/test_system.h"

namespace {

using compat::PrinterRights;
using compat::SpoolerForm;

// A flat copy of one form record. The name is an owned string, so a Listed stays valid after the
// buffer its record pointed into is gone, and the defaulted comparison lets a test check a
// complete list in one step.
struct Listed {
  DWORD flags;
  std::u16string name;
  LONG cx, cy, left, top, right, bottom;
  bool operator==(const Listed&) const = default;
};

// A null pName becomes an empty string here, because building a u16string from a null pointer is
// undefined.
Listed FromInfo(const FORM_INFO_1W& f) {
  return {f.Flags, f.pName ? f.pName : u"", f.Size.cx, f.Size.cy, f.ImageableArea.left, f.ImageableArea.top,
          f.ImageableArea.right, f.ImageableArea.bottom};
}

// The imageable area is derived from the size with a different inset for each axis, so swapped
// fields show up in a comparison. Letter, 215900 by 279400, gets the area 1, 2, 215899, 279398.
SpoolerForm Form(const char16_t* name, DWORD flags, LONG cx, LONG cy) {
  return SpoolerForm{name, flags, {cx, cy}, {1, 2, cx - 1, cy - 2}};
}

// The record borrows the characters of `name`, so the caller's string must outlive it; the
// non-const reference keeps a temporary from being passed. The flags are set to FORM_PRINTER,
// which lets the add and set tests show that a caller's flags are not stored.
FORM_INFO_1W Info(std::u16string& name, LONG cx, LONG cy, RECTL area) {
  return FORM_INFO_1W{FORM_PRINTER, name.data(), {cx, cy}, area};
}

// Gives each test a system of its own with one driver, one printer and four forms that cover the
// three form flags. The tests call the Win32 functions through printer_ or a server handle and
// then look at the result through spooler().
class SpoolerFormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The driver has to go in first, since AddPrinter refuses a printer whose driver is not
    // installed.
    compat::SpoolerDriver d;
    d.name = u"Forms Driver";
    ASSERT_TRUE(spooler().AddDriver(d));
    compat::SpoolerPrinter p;
    p.name = u"Forms Printer";
    p.driverName = u"Forms Driver";
    ASSERT_TRUE(spooler().AddPrinter(p));
    // The order of this list matters: the tests compare complete name lists and reach the user
    // form "Mine" by index 3.
    for (const auto& f : {Form(u"Letter", FORM_BUILTIN, 215900, 279400), Form(u"A4", FORM_BUILTIN, 210000, 297000),
                          Form(u"Tray Label", FORM_PRINTER, 100000, 50000), Form(u"Mine", FORM_USER, 90000, 80000)})
      ASSERT_TRUE(spooler().AddForm(f));
    printer_ = Open(u"Forms Printer", PRINTER_ACCESS_USE);
  }
  // TearDown also runs when an ASSERT in SetUp returned early, and then printer_ may still be
  // null.
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
  }

  compat::Spooler& spooler() { return sys_->spooler(); }

  // A null name opens the print server itself. The name is copied first because OpenPrinterW takes
  // a pointer to writable text. A failed open is recorded with EXPECT, since ASSERT cannot be used
  // in a function that returns a value, so the caller may get a null handle.
  HANDLE Open(const char16_t* name, DWORD access) {
    std::u16string n = name ? name : u"";
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(name ? n.data() : nullptr, &h, &defaults)) << GetLastError();
    return h;
  }

  // EnumFormsW in two calls; the names must lie in the buffer after the
  // records.
  std::vector<Listed> Enumerate(HANDLE h) {
    // `returned` starts at 7 so that the zero checked below must have been written by the failing
    // call.
    DWORD needed = 0, returned = 7;
    EXPECT_FALSE(EnumFormsW(h, 1, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(returned, 0u);
    // Sized from the first call's answer, so the second call proves that `needed` is enough. An
    // empty database would fail the checks above, because there the first call already succeeds.
    std::vector<BYTE> buf(needed);
    EXPECT_TRUE(EnumFormsW(h, 1, buf.data(), needed, &needed, &returned)) << GetLastError();
    std::vector<Listed> out;
    const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buf.data());
    for (DWORD i = 0; i < returned; ++i) {
      const auto* name = reinterpret_cast<const BYTE*>(forms[i].pName);
      // Names may start right behind the last record but not inside the record array.
      EXPECT_GE(name, buf.data() + returned * sizeof(FORM_INFO_1W));
      // The length counts the terminating NUL and is doubled to bytes: "A4" takes (2 + 1) * 2 = 6.
      // Ending exactly at the buffer's end is allowed.
      EXPECT_LE(name + (std::char_traits<char16_t>::length(forms[i].pName) + 1) * 2, buf.data() + needed);
      out.push_back(FromInfo(forms[i]));
    }
    return out;
  }

  // Reads the stored forms through the host interface, so the answer does not depend on a handle,
  // its access or the printer's rights.
  std::vector<std::u16string> Names() {
    std::vector<std::u16string> names;
    for (const auto& f : spooler().Forms()) names.push_back(f.name);
    return names;
  }

  // Destroyed only after TearDown has run, so printer_ is closed while the system still exists.
  compat::testing::TestSystem sys_;
  HANDLE printer_ = nullptr;
};

// Forms belong to the spooler and not to one printer, so a printer handle and a server handle must
// give the same list in the order of insertion.
TEST_F(SpoolerFormsTest, EnumerationListsEveryFormInOrderThroughPrinterAndServer) {
  const std::vector<Listed> expected = {
      {FORM_BUILTIN, u"Letter", 215900, 279400, 1, 2, 215899, 279398},
      {FORM_BUILTIN, u"A4", 210000, 297000, 1, 2, 209999, 296998},
      {FORM_PRINTER, u"Tray Label", 100000, 50000, 1, 2, 99999, 49998},
      {FORM_USER, u"Mine", 90000, 80000, 1, 2, 89999, 79998},
  };
  EXPECT_EQ(Enumerate(printer_), expected);
  // Opened with no access bits at all, which shows that listing forms needs none.
  HANDLE server = Open(nullptr, 0);
  EXPECT_EQ(Enumerate(server), expected);
  ClosePrinter(server);

  DWORD needed = 0, returned = 0;
  // The buffer is missing here too, yet the error names the level, so the level is checked before
  // the size. The null handle below likewise wins over the missing buffer.
  EXPECT_FALSE(EnumFormsW(printer_, 2, nullptr, 0, &needed, &returned));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
  EXPECT_FALSE(EnumFormsW(nullptr, 1, nullptr, 0, &needed, &returned));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(SpoolerFormsTest, EmptyDatabaseNeedsNoBytes) {
  // Names() returns a copy, so forms can be removed during the loop. The built-in forms go as
  // well: the host's RemoveForm is not bound by the rule that DeleteFormW keeps for them.
  for (const auto& name : Names()) ASSERT_TRUE(spooler().RemoveForm(name));
  HANDLE server = Open(nullptr, 0);
  DWORD needed = 5, returned = 5;
  // With no forms there is nothing to write, so the first call succeeds even with a null buffer.
  // Both counters start at 5 to show that they are set to zero.
  EXPECT_TRUE(EnumFormsW(server, 1, nullptr, 0, &needed, &returned));
  EXPECT_EQ(needed, 0u);
  EXPECT_EQ(returned, 0u);
  ClosePrinter(server);
}

TEST_F(SpoolerFormsTest, GetFormFindsANameWithoutRegardToCase) {
  // The case differs from the stored name on purpose; the record that comes back carries the
  // stored spelling, "Tray Label".
  std::u16string name = u"tray LABEL";
  DWORD needed = 0;
  EXPECT_FALSE(GetFormW(printer_, name.data(), 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(GetFormW(printer_, name.data(), 1, buf.data(), needed, &needed));
  EXPECT_EQ(FromInfo(*reinterpret_cast<FORM_INFO_1W*>(buf.data())),
            (Listed{FORM_PRINTER, u"Tray Label", 100000, 50000, 1, 2, 99999, 49998}));
  std::u16string unknown = u"Nope";
  // The buffer is large enough from the call before, so the failure can come only from the name.
  EXPECT_FALSE(GetFormW(printer_, unknown.data(), 1, buf.data(), needed, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FORM_NAME);
}

TEST_F(SpoolerFormsTest, AddAppendsAUserFormAndRefusesBadRecords) {
  std::u16string name = u"Card";
  // Info marks the record as FORM_PRINTER, while the stored form must come out as FORM_USER.
  FORM_INFO_1W card = Info(name, 50000, 80000, {0, 0, 50000, 80000});
  ASSERT_TRUE(AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&card))) << GetLastError();
  // The record's printer flag is not taken over.
  EXPECT_EQ(Enumerate(printer_).back(), (Listed{FORM_USER, u"Card", 50000, 80000, 0, 0, 50000, 80000}));

  // `taken` differs from the stored "Mine" only in case. `empty` still yields a valid pointer to a
  // NUL, which makes it a different case from the null pointer in nullName.
  std::u16string taken = u"MINE", empty, flat = u"Flat";
  FORM_INFO_1W again = Info(taken, 1000, 1000, {});
  FORM_INFO_1W noName = Info(empty, 1000, 1000, {});
  // Written out by hand because Info takes its name from a string and so cannot produce a null
  // pointer.
  FORM_INFO_1W nullName = {FORM_USER, nullptr, {1000, 1000}, {}};
  FORM_INFO_1W zero = Info(flat, 1000, 0, {});
  // Each row breaks one rule: a duplicate name, an empty name, a null name, a height of zero and a
  // missing record. The duplicate and the bad size have error codes of their own.
  const struct {
    FORM_INFO_1W* record;
    DWORD error;
  } cases[] = {
      {&again, ERROR_FILE_EXISTS},          {&noName, ERROR_INVALID_PARAMETER},
      {&nullName, ERROR_INVALID_PARAMETER}, {&zero, ERROR_INVALID_FORM_SIZE},
      {nullptr, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(c.record)));
    EXPECT_EQ(GetLastError(), c.error);
  }
  // "Card" is already taken by now, yet the answer is the level error, so the level is judged
  // before the name.
  EXPECT_FALSE(AddFormW(printer_, 2, reinterpret_cast<LPBYTE>(&card)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
  // The refused calls must leave nothing behind; the one accepted form stands at the end.
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Letter", u"A4", u"Tray Label", u"Mine", u"Card"}));
}

TEST_F(SpoolerFormsTest, SetChangesSizeAndAreaButNotBuiltInForms) {
  // `name` selects the form, without regard to case. The name inside the record, "Renamed", and
  // its FORM_PRINTER flag are ignored, so the form stays "Mine" with FORM_USER.
  std::u16string name = u"mine", ignored = u"Renamed";
  FORM_INFO_1W bigger = Info(ignored, 91000, 81000, {3, 4, 90000, 80000});
  ASSERT_TRUE(SetFormW(printer_, name.data(), 1, reinterpret_cast<LPBYTE>(&bigger))) << GetLastError();
  // Index 3 again: a change keeps the form's place in the list.
  EXPECT_EQ(Enumerate(printer_)[3], (Listed{FORM_USER, u"Mine", 91000, 81000, 3, 4, 90000, 80000}));

  std::u16string builtIn = u"A4", unknown = u"Nope";
  // `bigger` was accepted a moment ago, so the refusal is due to the form being built in and not
  // to the record.
  EXPECT_FALSE(SetFormW(printer_, builtIn.data(), 1, reinterpret_cast<LPBYTE>(&bigger)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(SetFormW(printer_, unknown.data(), 1, reinterpret_cast<LPBYTE>(&bigger)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FORM_NAME);
  FORM_INFO_1W zero = Info(ignored, 0, 81000, {});
  EXPECT_FALSE(SetFormW(printer_, name.data(), 1, reinterpret_cast<LPBYTE>(&zero)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FORM_SIZE);
  // The refused zero width must not have touched the size set earlier.
  EXPECT_EQ(Enumerate(printer_)[3].cx, 91000);
}

TEST_F(SpoolerFormsTest, DeleteRemovesUserAndPrinterFormsOnly) {
  // The error is compared only in rows where `removed` is false; the 0 in the others is a filler.
  const struct {
    const char16_t* name;
    bool removed;
    DWORD error;
  } cases[] = {
      {u"tray label", true, 0},
      {u"Letter", false, ERROR_INVALID_PARAMETER},
      {u"Nope", false, ERROR_INVALID_FORM_NAME},
      {u"", false, ERROR_INVALID_FORM_NAME},
      {u"MINE", true, 0},
  };
  for (const auto& c : cases) {
    std::u16string name = c.name;
    // Read again for each row because earlier rows shrink the list: "tray label" takes it from 4
    // to 3 and "MINE" from 3 to 2.
    const size_t before = spooler().Forms().size();
    EXPECT_EQ(DeleteFormW(printer_, name.data()) != FALSE, c.removed) << std::string(name.begin(), name.end());
    EXPECT_EQ(spooler().Forms().size(), before - (c.removed ? 1 : 0));
    if (!c.removed) { EXPECT_EQ(GetLastError(), c.error); }
  }
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Letter", u"A4"}));
}

TEST_F(SpoolerFormsTest, RightsDenyAddDeleteAndChangeSeparately) {
  // manageForms governs adding and deleting together, changeForms governs SetFormW alone, and
  // neither implies the other.
  const struct {
    bool manage, change;
    bool addOk, setOk, deleteOk;
  } cases[] = {
      {true, true, true, true, true},
      {true, false, true, false, true},
      {false, true, false, true, false},
      {false, false, false, false, false},
  };
  for (const auto& c : cases) {
    PrinterRights rights;
    rights.manageForms = c.manage;
    rights.changeForms = c.change;
    // printer_ was opened in SetUp, before these changes, so the rights are consulted on each call
    // and not fixed when the handle is opened.
    ASSERT_TRUE(spooler().SetRights(u"Forms Printer", rights));
    std::u16string name = u"Probe", existing = u"Mine";
    FORM_INFO_1W form = Info(name, 1000, 2000, {0, 0, 1000, 2000});
    EXPECT_EQ(AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&form)) != FALSE, c.addOk);
    if (!c.addOk) { EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED); }
    EXPECT_EQ(SetFormW(printer_, existing.data(), 1, reinterpret_cast<LPBYTE>(&form)) != FALSE, c.setOk);
    if (!c.setOk) { EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED); }
    // When the add succeeded, its own form is deleted again; otherwise "Mine" is the target and
    // must survive. Either way the round ends with the same four names, which the next row relies
    // on.
    EXPECT_EQ(DeleteFormW(printer_, (c.addOk ? name : existing).data()) != FALSE, c.deleteOk);
    if (!c.deleteOk) { EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED); }
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Letter", u"A4", u"Tray Label", u"Mine"}));
  }
}

TEST_F(SpoolerFormsTest, ServerHandleWritesNeedAdministration) {
  std::u16string name = u"Server Form";
  FORM_INFO_1W form = Info(name, 1000, 2000, {});
  // On a server handle the access asked for at opening decides: enumeration alone does not allow
  // writing forms.
  HANDLE plain = Open(nullptr, SERVER_ACCESS_ENUMERATE);
  EXPECT_FALSE(AddFormW(plain, 1, reinterpret_cast<LPBYTE>(&form)));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ClosePrinter(plain);
  HANDLE admin = Open(nullptr, SERVER_ALL_ACCESS);
  EXPECT_TRUE(AddFormW(admin, 1, reinterpret_cast<LPBYTE>(&form))) << GetLastError();
  EXPECT_TRUE(DeleteFormW(admin, name.data())) << GetLastError();
  ClosePrinter(admin);
  EXPECT_EQ(Names().size(), 4u);
}

TEST_F(SpoolerFormsTest, HostInterfaceRefusesDuplicatesAndRemovesByName) {
  // The host interface also compares names without case, so "a4" collides with "A4". An empty name
  // is refused as well.
  EXPECT_FALSE(spooler().AddForm(Form(u"a4", FORM_USER, 1, 1)));
  EXPECT_FALSE(spooler().AddForm(Form(u"", FORM_USER, 1, 1)));
  // "Letter" is a built-in form, and the host may still remove it; the second attempt finds
  // nothing.
  EXPECT_TRUE(spooler().RemoveForm(u"LETTER"));
  EXPECT_FALSE(spooler().RemoveForm(u"Letter"));
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"A4", u"Tray Label", u"Mine"}));
  // The forms are part of the state that Snapshot and Restore carry.
  const compat::SpoolerState saved = spooler().Snapshot();
  ASSERT_TRUE(spooler().RemoveForm(u"A4"));
  // Brings A4 back at its old place at the front, not at the end as a fresh AddForm would.
  spooler().Restore(saved);
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"A4", u"Tray Label", u"Mine"}));
}

}  // namespace

// A fresh system's database: the forms sit at their paper numbers.
TEST(SpoolerBuiltInFormsTest, StandAtTheirPaperNumbersAndCannotBeDeleted) {
  // A system without the fixture's forms, because forms added earlier would shift the positions
  // checked below.
  compat::testing::TestSystem sys;
  sys->spooler().AddBuiltInForms();
  const std::vector<SpoolerForm> forms = sys->spooler().Forms();
  // An ASSERT, since the loop below indexes up to DMPAPER_A5, which is 11 and so lands on index
  // 10, the last one.
  ASSERT_EQ(forms.size(), 11u);
  struct Case {
    SHORT paper;
    const char16_t* name;
    LONG cx, cy;
  };
  // Sizes are in thousandths of a millimetre: A4, 210 mm wide, is 210000.
  for (const Case& c : {Case{DMPAPER_LETTER, u"Letter", 215900, 279400}, Case{DMPAPER_LEGAL, u"Legal", 215900, 355600},
                        Case{DMPAPER_A3, u"A3", 297000, 420000}, Case{DMPAPER_A4, u"A4", 210000, 297000},
                        Case{DMPAPER_A5, u"A5", 148000, 210000}}) {
    // Paper numbers start at 1 and the list at 0, so DMPAPER_LETTER, which is 1, is found at index
    // 0.
    const SpoolerForm& f = forms[static_cast<size_t>(c.paper - 1)];
    EXPECT_EQ(f.name, c.name);
    EXPECT_EQ(f.flags, FORM_BUILTIN);
    EXPECT_EQ(f.size.cx, c.cx);
    EXPECT_EQ(f.size.cy, c.cy);
  }
  // A second call adds nothing; a user's form keeps its place after them.
  ASSERT_TRUE(sys->spooler().AddForm(Form(u"Mine", FORM_USER, 90000, 80000)));
  sys->spooler().AddBuiltInForms();
  // Eleven built-in forms plus "Mine"; the repeated call must not duplicate them.
  EXPECT_EQ(sys->spooler().Forms().size(), 12u);

  // Opened with administration so that the refusal below comes from the form being built in and
  // not from missing access.
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
  HANDLE server = nullptr;
  ASSERT_TRUE(OpenPrinterW(nullptr, &server, &defaults));
  std::u16string a4 = u"A4";
  EXPECT_FALSE(DeleteFormW(server, a4.data()));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  ClosePrinter(server);
}
