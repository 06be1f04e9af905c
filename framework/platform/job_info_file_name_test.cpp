/*
 * Checks the bytes that a job leaves in the key and the text made from them. The key is read back
 * through Key with the header's offsets, which pins the layout; the name is compared byte by byte
 * with the expected digits, which pins the digit table. Both matter because the name has to come
 * out the same wherever it is derived.
 */
#include "framework/platform/job_info_file_name.h"

#include <gtest/gtest.h>

#include <string>

namespace Kppf {
namespace {

// The record's name fields are non-const pointers, hence the casts; the strings are not copied and
// must outlive the record.
JOB_INFO_1W Job(SYSTEMTIME time, const char16_t* user, const char16_t* machine) {
  JOB_INFO_1W job{};
  job.Submitted = time;
  job.pUserName = const_cast<LPWSTR>(user);
  job.pMachineName = const_cast<LPWSTR>(machine);
  return job;
}

// The UTF-16 units stored at `offset` of the key, up to the first zero unit.
std::u16string UnitsAt(const JobInfoFileKey& key, size_t offset, size_t room) {
  std::u16string out;
  for (size_t i = 0; i < room; ++i) {
    const char16_t u = static_cast<char16_t>(key[offset + 2 * i] | (key[offset + 2 * i + 1] << 8));
    if (!u) break;
    out += u;
  }
  return out;
}

TEST(JobInfoFileName, FailsBeforeAJobIsSet) {
  CJobInfoFileName name;
  std::u16string out = u"kept";
  EXPECT_EQ(name.GetFileName(out), E_FAIL);
  EXPECT_EQ(out, u"kept");
}

TEST(JobInfoFileName, KeyKeepsTheTimeAndTheNamesEnds) {
  // The first row is too long on both sides: the 25-letter user loses its first five letters, the
  // 21-unit machine name its last six. The third row fits the limits of 20 and 15 exactly and is
  // kept whole.
  struct Case {
    const char16_t* user;
    const char16_t* machine;
    std::u16string keptUser;
    std::u16string keptMachine;
  } cases[] = {
      {u"abcdefghijklmnopqrstuvwxy", u"\\\\WORKSTATION-0123456", u"fghijklmnopqrstuvwxy", u"\\\\WORKSTATION-0"},
      {u"bob", u"PC", u"bob", u"PC"},
      {u"exactlytwentyletters", u"fifteen-letters", u"exactlytwentyletters", u"fifteen-letters"},
      {nullptr, nullptr, u"", u""},
  };
  for (const auto& c : cases) {
    CJobInfoFileName name;
    // The third number is SYSTEMTIME's day of the week, which the key leaves out; the day is the
    // 31 after it.
    ASSERT_EQ(name.SetJob(Job({2024, 12, 0, 31, 23, 59, 10, 999}, c.user, c.machine)), S_OK);
    const auto& key = name.Key();
    EXPECT_EQ(key[0] | (key[1] << 8), 2024);
    EXPECT_EQ(key[2], 12);
    EXPECT_EQ(key[3], 31);
    EXPECT_EQ(key[4], 23);
    EXPECT_EQ(key[5], 59);
    EXPECT_EQ(key[6], 10);
    EXPECT_EQ(key[7] | (key[8] << 8), 999);
    EXPECT_EQ(UnitsAt(key, kJobInfoKeyUserOffset, 21), c.keptUser);
    EXPECT_EQ(UnitsAt(key, kJobInfoKeyMachineOffset, 16), c.keptMachine);
    // The room after the kept units stays zero.
    EXPECT_EQ(key[kJobInfoKeyUserOffset + 40], 0);
    EXPECT_EQ(key[kJobInfoKeyUserOffset + 41], 0);
    // Bytes 81 and 82, the last of the key. The user's spare unit above is bytes 49 and 50, right
    // before the machine name at 51.
    EXPECT_EQ(key[kJobInfoKeyMachineOffset + 30], 0);
    EXPECT_EQ(key[kJobInfoKeyMachineOffset + 31], 0);
  }
}

TEST(JobInfoFileName, NameUsesTheStoredDigitTable) {
  CJobInfoFileName name;
  // Minute 0xAB and 0x0FFF milliseconds are no real times; SetJob stores them unchecked, and they
  // bring nibbles 10, 11 and 15 into the name.
  ASSERT_EQ(name.SetJob(Job({2024, 12, 0, 5, 14, 0xAB, 10, 0x0FFF}, u"user", u"host")), S_OK);
  std::u16string out;
  ASSERT_EQ(name.GetFileName(out), S_OK);
  ASSERT_EQ(out.size(), 2 * kJobInfoFileKeySize + 4);
  EXPECT_EQ(out.substr(out.size() - 4), u".fif");
  struct Case {
    size_t byte;
    std::u16string digits;
  } cases[] = {
      {0, u"D8"}, {1, u"07"},   // year 2024 = 0x07E8
      {2, u"0B"},               // month 12
      {3, u"05"},               // day
      {5, u"0A"},               // minute 0xAB: 10 is "0", 11 is "A"
      {6, u"00"},               // second 10
      {7, u"EE"}, {8, u"0E"},   // milliseconds 0x0FFF: 15 is "E"
      {9, u"75"}, {10, u"00"},  // 'u'
  };
  // Key byte n gives characters 2n and 2n + 1 of the name.
  for (const auto& c : cases) EXPECT_EQ(out.substr(2 * c.byte, 2), c.digits) << c.byte;
  // The search tells case apart, so the "f" letters of the extension do not disturb it.
  EXPECT_EQ(out.find(u'F'), std::u16string::npos);
  // The same job gives the same name again.
  CJobInfoFileName again;
  again.SetJob(Job({2024, 12, 0, 5, 14, 0xAB, 10, 0x0FFF}, u"user", u"host"));
  std::u16string second;
  ASSERT_EQ(again.GetFileName(second), S_OK);
  EXPECT_EQ(second, out);
}

}  // namespace
}  // namespace Kppf
