// The accounting attributes an application sets by escape: their lengths
// from the model, the encoded passwords, and their way through the job
// information into the PJL job header.
#include "render/job/job_attributes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "compat/memory.h"
#include "framework/platform/value_scrambler.h"
#include "render/entry/model_queries.h"
#include "render/job/job_data_receiver.h"
#include "render/job/job_settings.h"
#include "render/testing/ddm_pdev_fixture.h"

namespace {

// Set makes a real, allowed call; Field and Flags read the block back directly, so the tests see
// the stored bytes and not just the return value.
class JobAttributesTest : public render::testing::DdmPdevTest {
 protected:
  // The size includes the NUL, so an empty text arrives with size 1 and gets past the check for
  // size 0.
  ULONG Set(ULONG code, const std::string& text) {
    return render::HandleJobAttributeEscape(Pdev(), code, static_cast<ULONG>(text.size() + 1), text.c_str(), false,
                                            true);
  }
  // The NUL-terminated text at `offset` of the attribute block.
  std::string Field(size_t offset) {
    return reinterpret_cast<const char*>(Pdev()->JobState.Attributes.bytes + offset);
  }
  WORD Flags() {
    WORD f = 0;
    // The flags are the first two bytes of the block, copied out because a byte array need not be
    // aligned for a WORD.
    std::memcpy(&f, Pdev()->JobState.Attributes.bytes, 2);
    return f;
  }
};

// Covers the three sources of a length: a usable model length, the default for a printer and the
// default for other devices. The kept count is the capacity less its NUL, such as 9 - 1 = 8 for an
// account id on a printer.
TEST_F(JobAttributesTest, TextsAreCutToTheirLengths) {
  const std::string ten = "0123456789", long300(300, 'n');
  const struct {
    const char* what;
    ULONG code;
    size_t offset;
    const char* maxLength;  // "*MaxLength:" of the attribute, null for none
    const char* deviceType;  // pfsst_DeviceType, null for none
    std::string text;
    size_t kept;
  } cases[] = {
      {"ACID with a length of 8", render::kEscAccountId, 132, "8", nullptr, ten, 8},
      {"ACID on a printer", render::kEscAccountId, 132, nullptr, "Printer", std::string(30, 'a'), 8},
      {"ACID on another device", render::kEscAccountId, 132, nullptr, "MFP", std::string(30, 'a'), 24},
      {"ACID with an unusable length", render::kEscAccountId, 132, "65", "MFP", std::string(30, 'a'), 24},
      {"ACNA on a printer", render::kEscAccountName, 588, nullptr, "Printer", std::string(20, 'c'), 12},
      {"ACNA on another device", render::kEscAccountName, 588, nullptr, nullptr, std::string(80, 'c'), 64},
      {"ACNA with a length of 260", render::kEscAccountName, 588, "260", "Printer", long300, 260},
      {"JOAU", render::kEscOwnerName, 2, nullptr, "Printer", std::string(40, 'o'), 32},
      {"JOAU with a length of 0", render::kEscOwnerName, 2, "0", nullptr, std::string(40, 'o'), 32},
      {"JOAU with a length of 64", render::kEscOwnerName, 2, "64", nullptr, long300, 64},
      {"DAID", render::kEscBillingId, 262, nullptr, nullptr, std::string(40, 'd'), 32},
      {"LUNA", render::kEscLoginName, 327, nullptr, nullptr, long300, 255},
      {"LUNA with a length of 10", render::kEscLoginName, 327, "10", nullptr, long300, 10},
  };
  const struct {
    ULONG code;
    const char* item;
  } items[] = {{render::kEscAccountId, "ACID"},  {render::kEscAccountName, "ACNA"}, {render::kEscOwnerName, "JOAU"},
               {render::kEscBillingId, "DAID"}, {render::kEscLoginName, "LUNA"}};
  for (const auto& c : cases) {
    // The cases share one PDEV and model, so the block, the lengths and the device type are
    // cleared to keep one case from deciding the next.
    std::memset(&Pdev()->JobState.Attributes, 0, sizeof Pdev()->JobState.Attributes);
    Model().optionAttributes.clear();
    Model().current.erase("pfsst_DeviceType");
    for (const auto& item : items)
      if (item.code == c.code && c.maxLength)
        Model().optionAttributes[std::string("PJLInfo/") + item.item + "/*MaxLength:"] = {c.maxLength};
    if (c.deviceType) Model().current["pfsst_DeviceType"] = c.deviceType;
    EXPECT_EQ(Set(c.code, c.text), 1u) << c.what;
    EXPECT_EQ(Field(c.offset), c.text.substr(0, c.kept)) << c.what;
    EXPECT_NE(Flags(), 0) << c.what;
  }
}

TEST_F(JobAttributesTest, EmptyOwnerIsRefusedAnEmptyBillingIdStored) {
  EXPECT_EQ(Set(render::kEscOwnerName, ""), 0xFFFFFFFFu);
  EXPECT_EQ(Flags(), 0);
  // The old text is put in without its flag, so both the emptied field and the new flag must come
  // from the call.
  std::memcpy(Pdev()->JobState.Attributes.bytes + 262, "old", 4);
  EXPECT_EQ(Set(render::kEscBillingId, ""), 1u);
  EXPECT_EQ(Flags(), render::kAttrBillingId);
  EXPECT_EQ(Field(262), "");
  // Size 0 fails even with a good pointer, and a null pointer fails even with a size.
  EXPECT_EQ(render::HandleJobAttributeEscape(Pdev(), render::kEscBillingId, 0, "x", false, true), 0xFFFFFFFFu)
      << "no text";
  EXPECT_EQ(render::HandleJobAttributeEscape(Pdev(), render::kEscBillingId, 4, nullptr, false, true), 0xFFFFFFFFu);
}

TEST_F(JobAttributesTest, TextIsReadOnlyInsideTheInput) {
  const char text[] = {'a', 'b', 'c', 'd'};  // no NUL
  // With size 3 no NUL is found inside the input, so the length is 3 and the d is left out.
  EXPECT_EQ(render::HandleJobAttributeEscape(Pdev(), render::kEscBillingId, 3, text, false, true), 1u);
  EXPECT_EQ(Field(262), "abc");
}

TEST_F(JobAttributesTest, PasswordsAreEncodedFromTheirFirstTwelveCharacters) {
  const std::string twenty = "abcdefghijklmnopqrst";
  const struct {
    ULONG code;
    size_t offset;
    WORD flag;
  } cases[] = {{render::kEscOwnerPassword, 67, render::kAttrOwnerPassword},
               {render::kEscAccountPassword, 197, render::kAttrAccountPassword}};
  for (const auto& c : cases) {
    EXPECT_EQ(Set(c.code, twenty), 1u);
    char expected[render::kAccountFieldBytes] = {};
    // Encoding just the first twelve characters, abcdefghijkl, gives the same field when the cut
    // comes before the encoding.
    ASSERT_TRUE(render::EncodeAccountField(twenty.substr(0, 12).c_str(), expected));
    EXPECT_EQ(Field(c.offset), std::string(expected));
    EXPECT_NE(Field(c.offset), twenty.substr(0, 12)) << "never the clear text";
    // Flags add up in the block: in the second round the owner password's flag is still set, hence
    // the mask.
    EXPECT_EQ(Flags() & c.flag, c.flag);
  }
}

TEST_F(JobAttributesTest, InterfaceVerdictAndSupportQuestion) {
  const std::string text = "owner";
  for (ULONG code = render::kEscOwnerName; code <= render::kEscAccountName; ++code) {
    // The question carries no input, so its answer rests on the code and the verdict alone.
    EXPECT_EQ(render::HandleJobAttributeEscape(Pdev(), code, 0, nullptr, true, true), 1u) << code;
    EXPECT_EQ(render::HandleJobAttributeEscape(Pdev(), code, 0, nullptr, true, false), 0u) << code;
    EXPECT_EQ(render::HandleJobAttributeEscape(Pdev(), code, 6, text.c_str(), false, false), 0u) << code;
  }
  EXPECT_EQ(Flags(), 0) << "a closed interface stores nothing";
  // One past the last code there is no field, which gives 0 even when allowed, unlike the -1 of a
  // refused value.
  EXPECT_EQ(render::HandleJobAttributeEscape(Pdev(), 0x1087, 6, text.c_str(), false, true), 0u);
  EXPECT_EQ(render::JobAttributeInterfaceId(render::kEscOwnerName), 0x1110);
  EXPECT_EQ(render::JobAttributeInterfaceId(render::kEscAccountName), 0x1116);
}

TEST(CopyJobAttributeTextTest, Cases) {
  BYTE out[8];
  // The x filling shows which bytes a call has touched; the three refused calls must leave it.
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(render::CopyJobAttributeText(0, "abc", 8, out), 0);
  EXPECT_EQ(render::CopyJobAttributeText(4, nullptr, 8, out), 0);
  EXPECT_EQ(render::CopyJobAttributeText(4, "abc", 8, nullptr), 0);
  EXPECT_EQ(out[0], 'x');
  // Nine characters are found, but capacity 5 leaves room for four and the NUL.
  EXPECT_EQ(render::CopyJobAttributeText(10, "abcdefghi", 5, out), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out)), "abcd");
  EXPECT_EQ(out[5], 'x') << "no more than the capacity";
  EXPECT_EQ(render::CopyJobAttributeText(3, "ab", 8, out), 1);
  EXPECT_EQ(std::memcmp(out, "ab\0\0\0\0\0\0", 8), 0) << "zero-filled";
}

// The attributes reach the job header through the job information the
// first page fills from the block.
TEST_F(JobAttributesTest, AttributesReachTheJobHeaderCleaned) {
  Model().current["AccountingSystem"] = "Device";
  Model().current["AccountIDSelection"] = "UseAll";
  Model().globals["*CapSupport_VQJ:"] = "True";
  Model().globals["*CapSupport_VQJ_CHARGE:"] = "True";
  auto* receiver = new render::CJobDataReceiver();
  Pdev()->Owner->JobDataReceiver = receiver;
  receiver->JobInfo.BuildIndex();
  // At 28 characters the name fits the 32 of the default capacity, so what is missing later was
  // removed on the way to the header, not cut off.
  ASSERT_EQ(Set(render::kEscOwnerName, "Ann\r\n@PJL ENTER LANGUAGE=\"X\""), 1u);
  ASSERT_EQ(Set(render::kEscAccountId, "4711"), 1u);
  ASSERT_EQ(Set(render::kEscBillingId, "B-7"), 1u);
  ASSERT_EQ(Set(render::kEscAccountName, "Sales"), 1u);
  ASSERT_TRUE(render::SetJobInfoFromRecord(receiver->JobInfo, render::kJobAttributeRecordSize,
                                           Pdev()->JobState.Attributes.bytes));
  char* header = nullptr;
  DWORD length = 0;
  ASSERT_TRUE(render::BuildPjlJobHeader(Pdev()->Owner, &header, &length, 1, nullptr));
  // The header is copied by its length and its block freed at once, before the checks that read
  // the copy.
  const std::string text(header, length);
  GlobalFree(header);
  EXPECT_NE(text.find("@PJL SET JOBATTR=\"@ACID=4711\""), std::string::npos) << text;
  EXPECT_NE(text.find("@PJL SET JOBATTR=\"@DAID=B-7\""), std::string::npos) << text;
  EXPECT_NE(text.find("@PJL SET JOBATTR=\"@ACNA=Sales\""), std::string::npos) << text;
  const size_t owner = text.find("@JOAU=");
  ASSERT_NE(owner, std::string::npos) << text;
  // The line runs from the owner attribute to the next line end. Had the CR and LF survived, it
  // would stop after Ann.
  const std::string line = text.substr(owner, text.find("\r\n", owner) - owner);
  EXPECT_EQ(line, "@JOAU=Ann@PJL ENTER LANGUAGE=X\"") << "no quote inside, no line of its own";
  EXPECT_EQ(text.find("\n@PJL ENTER LANGUAGE=\"X"), std::string::npos);
  EXPECT_EQ(text.find("\n@PJL ENTER LANGUAGE=X"), std::string::npos);
}

}  // namespace
