/*
 * Checks the shared behaviour of settings-by-id adapters: value kinds and sizes, narrow and wide
 * text transfer, pooled text pointers, and the table-driven adapter that ties option names to
 * numbers. The fixture starts a manager from a small description with an empty registration, and
 * the tests build their adapters on the stack and call them directly. Results therefore do not
 * depend on which adapters a manager would pick for an id. The text tests steer a stub through its
 * answer and failure switch, while the table tests change the current option of "Offset" and look
 * at it again after writes.
 */
#include "framework/ddm/ddm_adapter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/testing/ddm_model_fixture.h"

namespace Kppf::testing {
namespace {

// A text adapter of the test: one id, a text it answers, the texts written.
class TextAdapter : public CDdmAdapter {
 public:
  TextAdapter(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size) : CDdmAdapter(manager, kind, size) {}
  void GetIds(std::vector<WORD>& ids) override { ids.push_back(700); }
  // The failure check comes before the assignment, so a failing read leaves the caller's text as
  // it was. Tests that expect an untouched buffer or pointer rely on this.
  HRESULT GetString(const DEVMODEW*, DWORD, WORD, std::u16string& text) override {
    if (fail) return E_FAIL;
    text = answer;
    return S_OK;
  }
  // Records the text after the base class has converted it, so a test can tell a rejected write
  // (nothing recorded) from one that arrived.
  HRESULT SetString(DEVMODEW*, DWORD, WORD, const std::u16string& text) override {
    written.push_back(text);
    return S_OK;
  }
  std::u16string answer;
  bool fail = false;
  std::vector<std::u16string> written;
};

class DdmAdapterTest : public DdmModelTest {
 protected:
  // The base SetUp must run first. The empty registration keeps the coded adapters out of the
  // manager, and "Other" is an option the table further down has no row for, which gives the table
  // tests a readable state without a number.
  void SetUp() override {
    DdmModelTest::SetUp();
    DescriptionBuilder d;
    d.Feature("Offset", {"Off", "On", "Shift", "Other"});
    d.Feature("Staple", {"None", "One"});
    DdmModelOptions options;
    options.registration = [](CDeviceModelMgrDdm&) {};
    Start(d, options);
  }
};

TEST_F(DdmAdapterTest, KindsGiveCountsTypesAndByteSizes) {
  // Size counts bytes and the text count is in two-byte characters: 64 bytes give 32, and the odd
  // 65 also gives 32 characters and 64 bytes. Kinds 0 and 1 ignore the size, so 99 and 0 both end
  // as 4. Kind 3 gives 60 even for size 0, and the unknown kind 7 gives type -1 with no bytes.
  const struct {
    int32_t kind;
    DWORD size;
    DWORD count;
    int32_t type;
    DWORD bytes;
  } rows[] = {
      {0, 99, 4, 0, 4}, {1, 0, 4, 0, 4}, {2, 64, 32, 1, 64}, {2, 0, 0, 1, 0},
      {2, 65, 32, 1, 64}, {3, 0, 60, 2, 60}, {7, 10, 0, -1, 0},
  };
  for (const auto& row : rows) {
    TextAdapter adapter(&Manager(), row.kind, row.size);
    // Starts at a value no row expects, so a type that was never written fails the check.
    int32_t type = 99;
    EXPECT_EQ(adapter.GetValueSize(700, &type), row.count) << row.kind << "/" << row.size;
    EXPECT_EQ(type, row.type) << row.kind << "/" << row.size;
    // The preset "x" and -5 show that GetTypeInfo overwrites its outputs, leaving the feature name
    // empty for an adapter without one.
    std::string feature = "x";
    int32_t kind = -5;
    DWORD bytes = 0;
    EXPECT_TRUE(adapter.GetTypeInfo(700, feature, &kind, &bytes));
    EXPECT_EQ(feature, "");
    EXPECT_EQ(kind, row.kind);
    EXPECT_EQ(bytes, row.bytes) << row.kind << "/" << row.size;
  }
}

TEST_F(DdmAdapterTest, BaseAnswersAndIdSupport) {
  TextAdapter adapter(&Manager(), 1, 0);
  // A failing base read must leave the caller's number alone, hence the 5 that is checked again
  // afterwards.
  int32_t value = 5;
  EXPECT_EQ(adapter.GetValue(nullptr, 0, 700, &value), E_FAIL);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(adapter.SetValue(nullptr, 0, 700, 1), E_FAIL);
  LOGFONTW w{};
  LOGFONTA a{};
  EXPECT_EQ(adapter.SetLogFontW(700, &w), E_FAIL);
  EXPECT_EQ(adapter.SetLogFontA(700, &a), E_FAIL);
  EXPECT_EQ(adapter.GetLogFontW(700, &w), E_FAIL);
  EXPECT_EQ(adapter.GetLogFontA(700, &a), E_FAIL);
  std::vector<int32_t> values;
  EXPECT_FALSE(adapter.GetValueList(700, values));
  EXPECT_TRUE(adapter.IsIdSupported(700));
  EXPECT_FALSE(adapter.IsIdSupported(701));
  // Option names are compared with case, so "shift" is not "Shift". An unknown feature answers
  // false and not an error.
  EXPECT_TRUE(adapter.HasOption("Offset", "Shift"));
  EXPECT_FALSE(adapter.HasOption("Offset", "shift"));
  EXPECT_FALSE(adapter.HasOption("Nothing", "Off"));
}

TEST_F(DdmAdapterTest, NarrowTextReads) {
  TextAdapter adapter(&Manager(), 2, 64);  // 32 characters
  adapter.answer = std::u16string(40, u'k');
  char buffer[64];
  std::memset(buffer, 'x', sizeof buffer);
  DWORD length = 10;
  // A length of 10 is below the 32 characters of the setting, so the call fails, reports the
  // needed 32 through the length and leaves the buffer alone. The caller can then retry with the
  // reported length.
  EXPECT_EQ(adapter.GetStringA(nullptr, 0, 700, buffer, &length), E_FAIL);
  EXPECT_EQ(length, 32u);
  EXPECT_EQ(buffer[0], 'x');
  length = 32;
  ASSERT_EQ(adapter.GetStringA(nullptr, 0, 700, buffer, &length), S_OK);
  // The 40 characters are cut to 31, because the 32nd place holds the NUL.
  EXPECT_EQ(std::string(buffer), std::string(31, 'k'));
  EXPECT_EQ(length, 32u);
  EXPECT_EQ(adapter.GetStringA(nullptr, 0, 700, nullptr, &length), E_FAIL);
  EXPECT_EQ(adapter.GetStringA(nullptr, 0, 700, buffer, nullptr), E_FAIL);
  adapter.fail = true;
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(adapter.GetStringA(nullptr, 0, 700, buffer, &length), E_FAIL);
  EXPECT_EQ(buffer[0], 'x');

  // A write-only id reads as an empty text with success.
  adapter.fail = false;
  adapter.answer.clear();
  ASSERT_EQ(adapter.GetStringA(nullptr, 0, 700, buffer, &length), S_OK);
  EXPECT_STREQ(buffer, "");
  const WCHAR* text = nullptr;
  ASSERT_EQ(adapter.GetStringPtr(nullptr, 0, 700, &text), S_OK);
  EXPECT_EQ(std::u16string(text), u"");

  // Never half a double-byte character.
  sys_->setAnsiCodePage(932);
  // In code page 932 the letter takes two bytes. Of the 32 bytes one goes to the NUL, leaving 31:
  // "ab" and 14 letters fill 30, and a fifteenth letter would need byte 32. The text therefore
  // stops at 30 and not at 31.
  adapter.answer = u"ab" + std::u16string(20, u'\u3042');
  length = 32;
  ASSERT_EQ(adapter.GetStringA(nullptr, 0, 700, buffer, &length), S_OK);
  EXPECT_EQ(std::strlen(buffer), 30u);
}

TEST_F(DdmAdapterTest, NarrowTextWrites) {
  TextAdapter adapter(&Manager(), 2, 64);
  // The setting holds 32 characters, so a declared length of 33 is refused before SetString is
  // reached, as is a null text.
  EXPECT_EQ(adapter.SetStringA(nullptr, 0, 700, "abc", 33), E_FAIL);
  EXPECT_EQ(adapter.SetStringA(nullptr, 0, 700, nullptr, 3), E_FAIL);
  EXPECT_TRUE(adapter.written.empty());
  // The declared 32 is longer than the literal, so the conversion has to stop at the NUL. The byte
  // 0xE9 arrives as U+00E9 under the code page the fixture starts with.
  EXPECT_EQ(adapter.SetStringA(nullptr, 0, 700, "caf\xe9", 32), S_OK);
  // A text without its NUL ends at the declared length.
  const char unterminated[4] = {'w', 'x', 'y', 'z'};
  EXPECT_EQ(adapter.SetStringA(nullptr, 0, 700, unterminated, 4), S_OK);
  EXPECT_EQ(adapter.written, (std::vector<std::u16string>{u"caf\u00e9", u"wxyz"}));

  // Only text kinds take or give texts.
  TextAdapter integer(&Manager(), 1, 0);
  integer.answer = u"12";
  EXPECT_EQ(integer.SetStringA(nullptr, 0, 700, "1", 1), E_FAIL);
  EXPECT_TRUE(integer.written.empty());
  char buffer[8] = "x";
  DWORD length = sizeof buffer;
  EXPECT_EQ(integer.GetStringA(nullptr, 0, 700, buffer, &length), E_FAIL);
  const WCHAR* text = nullptr;
  EXPECT_EQ(integer.GetStringPtr(nullptr, 0, 700, &text), E_FAIL);
  EXPECT_EQ(text, nullptr);
}

TEST_F(DdmAdapterTest, PooledPointersOutliveLaterTexts) {
  TextAdapter adapter(&Manager(), 2, 64);
  adapter.answer = u"first";
  const WCHAR* first = nullptr;
  ASSERT_EQ(adapter.GetStringPtr(nullptr, 0, 700, &first), S_OK);
  std::vector<const WCHAR*> others;
  // The last character differs on every turn, so 200 different answers follow the first one. That
  // is meant to force the pool to grow while earlier pointers are still held.
  for (int i = 0; i < 200; ++i) {
    adapter.answer = u"text " + std::u16string(static_cast<size_t>(i % 30), u'x') + static_cast<char16_t>(u'A' + i);
    const WCHAR* p = nullptr;
    ASSERT_EQ(adapter.GetStringPtr(nullptr, 0, 700, &p), S_OK);
    others.push_back(p);
  }
  adapter.answer = u"first";
  const WCHAR* again = nullptr;
  ASSERT_EQ(adapter.GetStringPtr(nullptr, 0, 700, &again), S_OK);
  // Equal texts share one pooled copy: asking for "first" again gives the same address, not just
  // the same characters.
  EXPECT_EQ(again, first);
  EXPECT_EQ(std::u16string(first), u"first");
  EXPECT_EQ(std::u16string(others[0]), u"text A");
  adapter.fail = true;
  const WCHAR* untouched = u"keep";
  EXPECT_EQ(adapter.GetStringPtr(nullptr, 0, 700, &untouched), E_FAIL);
  EXPECT_EQ(std::u16string(untouched), u"keep");
}

// A table-driven adapter over "Offset": ids 331 and 474.
const MultiIdTableHead kOffsetHead = {"Offset", {331, 474, 0}};
// The value columns follow the order of the ids in the head, so "Shift" means 1 for id 331 and 3
// for id 474. "On" and "Shift" share the 1 in the first column, which makes a write through 331
// ambiguous and lets the list test look for duplicates.
const MultiIdTableRow kOffsetRows[] = {
    {"Off", {0, 0, 0}},
    {"On", {1, 2, 0}},
    {"Shift", {1, 3, 0}},
};

class OffsetAdapter : public CDdmAdpt_MultiIDs {
 public:
  OffsetAdapter(CDeviceModelMgrDdm* manager, int32_t kind, DWORD size)
      : CDdmAdpt_MultiIDs(manager, kind, size, kOffsetHead, kOffsetRows) {}
};

TEST_F(DdmAdapterTest, TableDrivenValues) {
  OffsetAdapter adapter(&Manager(), 0, 0);
  std::vector<WORD> ids;
  adapter.GetIds(ids);
  EXPECT_EQ(ids, (std::vector<WORD>{331, 474}));
  int32_t type = -1;
  EXPECT_EQ(adapter.GetValueSize(331, &type), 4u);
  EXPECT_EQ(type, 0);

  const struct {
    const char* option;
    int32_t first;
    int32_t second;
  } reads[] = {{"Off", 0, 0}, {"On", 1, 2}, {"Shift", 1, 3}};
  for (const auto& row : reads) {
    SetCurrent("Offset", row.option);
    int32_t value = -1;
    EXPECT_EQ(adapter.GetValue(nullptr, 0, 331, &value), S_OK) << row.option;
    EXPECT_EQ(value, row.first) << row.option;
    EXPECT_EQ(adapter.GetValue(nullptr, 0, 474, &value), S_OK) << row.option;
    EXPECT_EQ(value, row.second) << row.option;
  }
  int32_t value = 42;
  SetCurrent("Offset", "Other");  // no row
  EXPECT_EQ(adapter.GetValue(nullptr, 0, 331, &value), E_FAIL);
  // Id 0 fills the unused slot of the head and must not match as an id, although the third column
  // holds zeros that could be read.
  EXPECT_EQ(adapter.GetValue(nullptr, 0, 0, &value), E_FAIL);
  EXPECT_EQ(adapter.GetValue(nullptr, 0, 475, &value), E_FAIL);
  EXPECT_EQ(value, 42);

  // The writes run in order on one manager. A failing row names the option left by the last good
  // write, "Off", to show that nothing was stored. Value 1 through id 331 fits two rows and takes
  // the earlier one, "On".
  const struct {
    WORD id;
    int32_t value;
    HRESULT hr;
    const char* option;
  } writes[] = {
      {474, 3, S_OK, "Shift"}, {331, 1, S_OK, "On"}, {331, 0, S_OK, "Off"},
      {331, 9, E_FAIL, "Off"}, {475, 1, E_FAIL, "Off"}, {0, 0, E_FAIL, "Off"},
  };
  for (const auto& row : writes) {
    EXPECT_EQ(adapter.SetValue(nullptr, 0, row.id, row.value), row.hr) << row.id << "=" << row.value;
    EXPECT_EQ(Current("Offset"), row.option) << row.id << "=" << row.value;
  }

  // The list is added to, not replaced, and a value already present is skipped: {0} grows to {0,
  // 1}. The result tells whether anything was added, so a list that already holds 0, 2 and 3
  // answers false for id 474.
  std::vector<int32_t> values = {0};
  EXPECT_TRUE(adapter.GetValueList(331, values));
  EXPECT_EQ(values, (std::vector<int32_t>{0, 1}));
  values = {0, 2, 3};
  EXPECT_FALSE(adapter.GetValueList(474, values));
  values.clear();
  EXPECT_TRUE(adapter.GetValueList(474, values));
  EXPECT_EQ(values, (std::vector<int32_t>{0, 2, 3}));
  EXPECT_FALSE(adapter.GetValueList(999, values));
}

// The row and the id both match here, so the failures come from the description having no such
// feature. The second adapter has no table at all: it must give no ids and fail its reads without
// touching the null head.
TEST_F(DdmAdapterTest, TableReadFailsForAnUnknownFeature) {
  static const MultiIdTableHead head = {"Missing", {500, 0, 0}};
  static const MultiIdTableRow rows[] = {{"A", {1, 0, 0}}};
  CDdmAdpt_MultiIDs adapter(&Manager(), 0, 0, head, rows);
  int32_t value = 0;
  EXPECT_EQ(adapter.GetValue(nullptr, 0, 500, &value), E_FAIL);
  EXPECT_EQ(adapter.SetValue(nullptr, 0, 500, 1), E_FAIL);
  CDdmAdpt_MultiIDs empty(&Manager(), 0, 0, nullptr, nullptr, 0);
  std::vector<WORD> ids;
  empty.GetIds(ids);
  EXPECT_TRUE(ids.empty());
  EXPECT_EQ(empty.GetValue(nullptr, 0, 500, &value), E_FAIL);
  std::vector<int32_t> values;
  EXPECT_FALSE(empty.GetValueList(500, values));
}

}  // namespace
}  // namespace Kppf::testing
