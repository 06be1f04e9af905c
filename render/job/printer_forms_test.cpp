/*
 * Runs the form lookups of render/job/printer_forms.h against a test spooler that holds five known
 * forms. The fixture adds the forms in a fixed order and opens a printer, and the tests then
 * address the forms by that position or by name. Each lookup is held to its status code and to
 * what it leaves in its output arguments, on failure as well as on success. Blocks handed out are
 * freed with GlobalFree, whose null answer shows that they were live global blocks. The dimensions
 * are thousandths of a millimetre in the spooler's records and tenths in FormMetrics.
 */
#include "render/job/printer_forms.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compat/testing/spooler.h"
#include "compat/testing/test_system.h"

namespace {

using render::FormMetrics;
using render::kFormBadArgs;
using render::kFormDone;
using render::kFormMissing;
using render::kFormNoData;

// 40 units: longer than a copied form's name.
const std::u16string kLongName = u"Banner 210 x 900 mm, cut from a roll (1)";

// Holds the test spooler and one open printer handle for each test. The positions, flags and sizes
// set up here are repeated as literals in the tests, so a form added, moved or resized here
// changes their expected values.
class PrinterFormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests rely on 40 units: more than the 32 that a copied record or a metrics field keeps,
    // so that cutting the name shows.
    ASSERT_EQ(kLongName.size(), 40u);
    // Positions 1 to 5, in this order.
    AddForm(u"A4", FORM_BUILTIN, {210000, 297000}, {0, 0, 210000, 297000});
    // The 6350 margins are 63.5 tenths of a millimetre, an exact half for the rounding test.
    AddForm(u"Letter", FORM_BUILTIN, {215900, 279400}, {6350, 6350, 209550, 273050});
    // Left and top lie on either side of a half: 4249 is 42.49 tenths and rounds to 42, 4250 is
    // 42.5 and rounds to 43.
    AddForm(kLongName, FORM_USER, {210000, 900000}, {4249, 4250, 205751, 895749});
    // 7000000 is 70000 tenths, above the 65535 that a WORD holds, so this form has no metrics.
    AddForm(u"Wall chart", FORM_USER, {7000000, 1000000}, {0, 0, 7000000, 1000000});
    // The left edge of -49 is -0.49 tenths, which rounds to 0 and so still fits an unsigned field.
    AddForm(u"Press proof", FORM_PRINTER, {320000, 450000}, {-49, 0, 320000, 450000});
    printer_ = sys_.OpenNewLocalPrinter(u"Office Printer", u"KP Render Driver");
    ASSERT_NE(printer_, nullptr);
  }
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
  }

  // Returns void because ASSERT_TRUE leaves the function with a plain return.
  void AddForm(std::u16string name, DWORD flags, SIZEL size, RECTL area) {
    ASSERT_TRUE(sys_->spooler().AddForm(compat::SpoolerForm{std::move(name), flags, size, area}));
  }
  void RemoveAllForms() {
    for (const auto& f : sys_->spooler().Forms()) ASSERT_TRUE(sys_->spooler().RemoveForm(f.name));
  }
  // Gives a handle value that was valid and is now closed, to reach the paths where the spooler
  // itself refuses the call. The checks are EXPECT and not ASSERT because the function returns a
  // value.
  HANDLE ClosedHandle() {
    HANDLE h = nullptr;
    std::u16string name = u"Office Printer";
    EXPECT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
    EXPECT_TRUE(ClosePrinter(h));
    return h;
  }

  compat::testing::TestSystem sys_;
  HANDLE printer_ = nullptr;
};

TEST_F(PrinterFormsTest, EnumPrinterFormsListsEveryForm) {
  FORM_INFO_1W* forms = nullptr;
  DWORD bytes = 0;
  DWORD count = 0;
  ASSERT_EQ(render::EnumPrinterForms(printer_, &forms, &bytes, &count), kFormDone);
  ASSERT_EQ(count, 5u);
  std::vector<std::u16string> names;
  for (DWORD i = 0; i < count; ++i) {
    names.emplace_back(forms[i].pName);
    // Every name lies inside the block, after the records.
    const auto* at = reinterpret_cast<const BYTE*>(forms[i].pName);
    EXPECT_GE(at, reinterpret_cast<const BYTE*>(forms + count));
    // The end of the name counts its terminator: "A4" takes (2 + 1) * 2 = 6 bytes, and the last of
    // them must still lie within the reported size.
    EXPECT_LE(at + (names.back().size() + 1) * sizeof(WCHAR), reinterpret_cast<const BYTE*>(forms) + bytes);
  }
  EXPECT_EQ(names, (std::vector<std::u16string>{u"A4", u"Letter", kLongName, u"Wall chart", u"Press proof"}));
  EXPECT_EQ(forms[1].Size.cx, 215900);
  EXPECT_EQ(forms[4].Flags, FORM_PRINTER);
  EXPECT_EQ(GlobalFree(forms), nullptr);
}

TEST_F(PrinterFormsTest, EnumPrinterFormsFailures) {
  FORM_INFO_1W* forms = nullptr;
  // Size and count start nonzero, so the zeros expected further down must have been written by the
  // calls.
  DWORD bytes = 1;
  DWORD count = 1;
  EXPECT_EQ(render::EnumPrinterForms(printer_, nullptr, &bytes, &count), kFormBadArgs);
  EXPECT_EQ(render::EnumPrinterForms(printer_, &forms, nullptr, &count), kFormBadArgs);
  EXPECT_EQ(render::EnumPrinterForms(printer_, &forms, &bytes, nullptr), kFormBadArgs);
  EXPECT_EQ(render::EnumPrinterForms(ClosedHandle(), &forms, &bytes, &count), kFormNoData);
  EXPECT_EQ(forms, nullptr);
  EXPECT_EQ(bytes, 0u);
  EXPECT_EQ(count, 0u);
  // A printer without forms gives the same status as a handle that cannot be read.
  RemoveAllForms();
  EXPECT_EQ(render::EnumPrinterForms(printer_, &forms, &bytes, &count), kFormNoData);
  EXPECT_EQ(forms, nullptr);
}

TEST_F(PrinterFormsTest, GetFormByIndexCopiesOneEntry) {
  // Indexes count from 1, so 0 is a bad argument, while 6 and the largest DWORD are well-formed
  // but lie beyond the five forms. The copy of form 3 keeps the first 32 of its 40 name units.
  const struct {
    DWORD index;
    int status;
    std::u16string name;  // of the copy
    LONG width;
  } kCases[] = {
      {0, kFormBadArgs, u"", 0},
      {1, kFormDone, u"A4", 210000},
      {2, kFormDone, u"Letter", 215900},
      {3, kFormDone, kLongName.substr(0, 32), 210000},
      {5, kFormDone, u"Press proof", 320000},
      {6, kFormMissing, u"", 0},
      {0xFFFFFFFFu, kFormMissing, u"", 0},
  };
  for (const auto& c : kCases) {
    // Any non-null address serves here; a lookup that fails without writing its output would leave
    // it in place and be caught below.
    FORM_INFO_1W* form = reinterpret_cast<FORM_INFO_1W*>(&printer_);  // must be cleared
    EXPECT_EQ(render::GetFormByIndex(printer_, c.index, &form), c.status) << c.index;
    if (c.status != kFormDone) {
      EXPECT_EQ(form, nullptr) << c.index;
      continue;
    }
    // The 40 checked below is the size of FORM_INFO_1W in a 64-bit build: 4 bytes of flags, 4 of
    // padding, an 8-byte name pointer, 8 for the size and 16 for the rectangle.
    ASSERT_NE(form, nullptr);
    // The name follows the 40-byte record in the same block.
    EXPECT_EQ(reinterpret_cast<BYTE*>(form->pName), reinterpret_cast<BYTE*>(form) + 40) << c.index;
    EXPECT_EQ(std::u16string(form->pName), c.name) << c.index;
    EXPECT_EQ(form->Size.cx, c.width) << c.index;
    EXPECT_EQ(GlobalFree(form), nullptr);
  }
  EXPECT_EQ(render::GetFormByIndex(printer_, 1, nullptr), kFormBadArgs);
  FORM_INFO_1W* form = nullptr;
  EXPECT_EQ(render::GetFormByIndex(ClosedHandle(), 1, &form), kFormNoData);
  RemoveAllForms();
  EXPECT_EQ(render::GetFormByIndex(printer_, 1, &form), kFormNoData);
}

// Unlike the record copied by GetFormByIndex, the name alone comes back uncut, all 40 units of it.
TEST_F(PrinterFormsTest, GetFormNameByIndexCopiesTheWholeName) {
  LPWSTR name = nullptr;
  ASSERT_EQ(render::GetFormNameByIndex(printer_, 3, &name), kFormDone);
  EXPECT_EQ(std::u16string(name), kLongName);
  EXPECT_EQ(GlobalFree(name), nullptr);
  ASSERT_EQ(render::GetFormNameByIndex(printer_, 2, &name), kFormDone);
  EXPECT_EQ(std::u16string(name), u"Letter");
  EXPECT_EQ(GlobalFree(name), nullptr);

  // `name` still holds the address freed just above, so the null check that follows proves that
  // even a bad index clears the output.
  EXPECT_EQ(render::GetFormNameByIndex(printer_, 0, &name), kFormBadArgs);
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(render::GetFormNameByIndex(printer_, 6, &name), kFormMissing);
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(render::GetFormNameByIndex(printer_, 1, nullptr), kFormBadArgs);
  EXPECT_EQ(render::GetFormNameByIndex(ClosedHandle(), 1, &name), kFormNoData);
}

TEST_F(PrinterFormsTest, IsBuiltinFormByIndex) {
  // Positions 1 and 2 carry FORM_BUILTIN; 3 and 4 are user forms and 5 is a printer form. A bad
  // index also answers 0, so the result does not tell a missing form from one that is not built
  // in.
  const struct {
    DWORD index;
    int builtin;
  } kCases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {0xFFFFFFFFu, 0}};
  for (const auto& c : kCases) EXPECT_EQ(render::IsBuiltinFormByIndex(printer_, c.index), c.builtin) << c.index;
  EXPECT_EQ(render::IsBuiltinFormByIndex(ClosedHandle(), 1), 0);
}

TEST_F(PrinterFormsTest, GetFormByNameReadsOneForm) {
  FORM_INFO_1W* form = nullptr;
  // Names compare without regard to case; the block has the spooler's.
  ASSERT_EQ(render::GetFormByName(printer_, u"letter", &form), kFormDone);
  EXPECT_EQ(std::u16string(form->pName), u"Letter");
  EXPECT_EQ(form->Flags, FORM_BUILTIN);
  // The record keeps the spooler's thousandths; only GetFormMetrics converts.
  EXPECT_EQ(form->ImageableArea.right, 209550);
  EXPECT_EQ(GlobalFree(form), nullptr);
  ASSERT_EQ(render::GetFormByName(printer_, kLongName.c_str(), &form), kFormDone);
  EXPECT_EQ(std::u16string(form->pName), kLongName);
  EXPECT_EQ(GlobalFree(form), nullptr);

  EXPECT_EQ(render::GetFormByName(printer_, u"B5 (JIS)", &form), kFormMissing);
  EXPECT_EQ(form, nullptr);
  // An empty name is looked up and not found, whereas a null one is a bad argument.
  EXPECT_EQ(render::GetFormByName(printer_, u"", &form), kFormMissing);
  // By name, a closed handle reports kFormMissing, where the lookups by index report kFormNoData.
  EXPECT_EQ(render::GetFormByName(ClosedHandle(), u"A4", &form), kFormMissing);
  EXPECT_EQ(render::GetFormByName(printer_, nullptr, &form), kFormBadArgs);
  EXPECT_EQ(render::GetFormByName(printer_, u"A4", nullptr), kFormBadArgs);
}

TEST_F(PrinterFormsTest, GetFormMetricsInTenthsOfAMillimetre) {
  // A non-null name decides alone: index 1 beside "LETTER" still gives Letter, index 9 beside
  // "press proof" does no harm, and an unknown name does not fall back to the index. Edges round
  // to the nearest tenth with halves going up, so Letter's right edge of 209550 is 2095.5 and
  // becomes 2096, and its bottom of 273050 becomes 2731.
  const struct {
    const char* what;
    const char16_t* name;
    DWORD index;
    int status;
    WORD width, height, left, top, right, bottom;
    std::u16string formName;
  } kCases[] = {
      {"A4 by name", u"A4", 0, kFormDone, 2100, 2970, 0, 0, 2100, 2970, u"A4"},
      {"A4 by index", nullptr, 1, kFormDone, 2100, 2970, 0, 0, 2100, 2970, u"A4"},
      {"the name wins over the index", u"LETTER", 1, kFormDone, 2159, 2794, 64, 64, 2096, 2731, u"Letter"},
      {"halves round up", nullptr, 3, kFormDone, 2100, 9000, 42, 43, 2058, 8957, kLongName.substr(0, 32)},
      {"a slightly negative margin rounds to 0", u"press proof", 9, kFormDone, 3200, 4500, 0, 0, 3200, 4500,
       u"Press proof"},
      {"index 0", nullptr, 0, kFormBadArgs, 0, 0, 0, 0, 0, 0, u""},
      {"beyond the forms", nullptr, 6, kFormMissing, 0, 0, 0, 0, 0, 0, u""},
      {"unknown name", u"B5 (JIS)", 1, kFormMissing, 0, 0, 0, 0, 0, 0, u""},
      {"too wide for the record", u"Wall chart", 0, kFormNoData, 0, 0, 0, 0, 0, 0, u""},
  };
  for (const auto& c : kCases) {
    FormMetrics m;
    // Filling the record with a nonzero pattern exposes fields that the call leaves unwritten, on
    // failure too.
    std::memset(&m, 0xA5, sizeof(m));
    EXPECT_EQ(render::GetFormMetrics(printer_, c.name, c.index, &m), c.status) << c.what;
    if (c.status != kFormDone) {
      EXPECT_EQ(m.width, 0) << c.what;
      EXPECT_EQ(m.name[0], 0) << c.what;
      continue;
    }
    EXPECT_EQ(m.width, c.width) << c.what;
    EXPECT_EQ(m.height, c.height) << c.what;
    EXPECT_EQ(m.left, c.left) << c.what;
    EXPECT_EQ(m.top, c.top) << c.what;
    EXPECT_EQ(m.right, c.right) << c.what;
    EXPECT_EQ(m.bottom, c.bottom) << c.what;
    // The name fills the field from its start, zeros after it; a name of
    // 32 units or more fills it all, with no terminator.
    const std::u16string field(m.name, m.name + render::kFormNameUnits);
    // The whole field is compared, not a C string: "A4" must be followed by zeros up to the
    // field's end, and the cut long name gets no padding at all.
    EXPECT_EQ(field, c.formName + std::u16string(render::kFormNameUnits - c.formName.size(), u'\0')) << c.what;
  }
  EXPECT_EQ(render::GetFormMetrics(printer_, u"A4", 0, nullptr), kFormBadArgs);
}

}  // namespace
