/*
 * Runs the ICC profile check on files built for each case, then tests the box that reports a
 * failed check and the functions that cut a file name out of a path. lcms2 makes valid profiles in
 * memory, single header fields are overwritten where a case needs a value of its own, and
 * CheckFile writes the bytes behind the path before it runs the check. The message test skips the
 * files and hands result codes straight to ShowProfileError.
 */
#include "ui/paper/icc_profile_check.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "compat/testing/message_box.h"
#include "compat/testing/test_system.h"
#include "framework/platform/text_conv.h"
#include "framework/testing/fake_data_mgr.h"
#include "framework/testing/fake_model_mgr.h"
#include "framework/testing/framework_fixture.h"

namespace {

using compat::testing::WriteHostFile;
using sheetui::CCommCheckICCProFile;

// Profiles made by lcms2: its sRGB profile, with the connection space,
// device class or colour space changed as asked.
std::string MakeProfile(cmsProfileClassSignature deviceClass, cmsColorSpaceSignature pcs,
                        cmsColorSpaceSignature space = cmsSigRgbData) {
  cmsHPROFILE h = cmsCreate_sRGBProfile();
  cmsSetDeviceClass(h, deviceClass);
  cmsSetPCS(h, pcs);
  cmsSetColorSpace(h, space);
  cmsUInt32Number size = 0;
  // With a null buffer the save only reports the size needed; the second call then fills a string
  // of exactly that size.
  EXPECT_TRUE(cmsSaveProfileToMem(h, nullptr, &size));
  std::string bytes(size, '\0');
  EXPECT_TRUE(cmsSaveProfileToMem(h, bytes.data(), &size));
  cmsCloseProfile(h);
  return bytes;
}

std::string Code(const std::string& bytes, size_t at) { return bytes.substr(at, 4); }

// A data manager whose strings are markers naming their id, and which
// answers the two profile paths.
class ProfileDataMgr : public Kppf::testing::FailingDataMgr {
 public:
  std::map<std::string, std::u16string> paths;
  bool LoadStringFromDlls(const std::u16string&, UINT id, std::u16string& text) override {
    // The marker shows which string was loaded and whether a name was put into it: id 4088 gives
    // "{4088:%1}", and "{4088:gone.icc}" once formatted.
    text = u"{" + Kppf::Utf8ToWide(std::to_string(id)) + u":%1}";
    return true;
  }
  bool GetResourceDllName(const std::string&, std::u16string& list) override {
    list = u"strings.dll";
    return true;
  }
  HRESULT GetCurrentOptionW(const std::string& feature, std::u16string& option) override {
    const auto it = paths.find(feature);
    // A feature without an entry fails to read, which is how a test removes a path.
    if (it == paths.end()) return E_FAIL;
    option = it->second;
    return S_OK;
  }
};

class IccProfileCheckTest : public ::Kppf::testing::FrameworkTest {
 protected:
  void SetUp() override { model_.featureAttributes[{"MonitorICCSetting", "*MaxLength:"}] = {"260"}; }
  // Null `bytes` writes no file, so the check meets a missing one, while an empty string writes a
  // file of length zero. The two give different codes, -2 and -3.
  int32_t CheckFile(const std::u16string& path, const std::string* bytes) {
    if (bytes) WriteHostFile(sys_.Host(path.c_str()), *bytes);
    CCommCheckICCProFile check("MonitorICCSetting", path, &model_);
    const bool ok = check.Check();
    EXPECT_EQ(ok, check.Result() > 0);
    return check.Result();
  }
  Kppf::testing::ScriptedModelMgr model_;
};

TEST_F(IccProfileCheckTest, LcmsProfilesCarryTheHeaderFieldsAtTheirOffsets) {
  // What the check reads, confirmed by lcms2 reading the same profile back.
  const std::string bytes = MakeProfile(cmsSigInputClass, cmsSigLabData);
  cmsHPROFILE h = cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
  ASSERT_NE(h, nullptr);
  // Signatures lie in the file with the high byte first, so the number is unpacked from the top:
  // 0x73636E72 gives "scnr" on a host of either byte order.
  auto sig = [](uint32_t s) {
    return std::string{char(s >> 24), char(s >> 16), char(s >> 8), char(s)};
  };
  EXPECT_EQ(Code(bytes, 12), sig(cmsGetDeviceClass(h)));
  EXPECT_EQ(Code(bytes, 16), sig(cmsGetColorSpace(h)));
  EXPECT_EQ(Code(bytes, 20), sig(cmsGetPCS(h)));
  EXPECT_EQ(Code(bytes, 36), sig(cmsMagicNumber));
  EXPECT_EQ(Code(bytes, 12), "scnr");
  EXPECT_EQ(Code(bytes, 20), "Lab ");
  cmsCloseProfile(h);
}

TEST_F(IccProfileCheckTest, ResultsOfProfilesAndFiles) {
  std::string nicc = MakeProfile(cmsSigDisplayClass, cmsSigXYZData);
  std::memcpy(nicc.data() + 36, "nicc", 4);
  // Only the four bytes at 36 differ from the accepted copy, and only in being capitals of the
  // usual signature, so this case also fixes that the comparison minds the case.
  std::string badSignature = nicc;
  std::memcpy(badSignature.data() + 36, "ACSP", 4);
  std::string badPcs = MakeProfile(cmsSigDisplayClass, cmsSigXYZData);
  std::memcpy(badPcs.data() + 20, "Luv ", 4);
  const std::string monitor = MakeProfile(cmsSigDisplayClass, cmsSigXYZData);
  struct {
    const char* what;
    std::string bytes;
    // Above zero is accepted: 1, or 2 for the signature "nicc". A wrong device class or a wrong
    // colour space is enough by itself for -6, as "printer RGB" and "CMYK monitor" show.
    int32_t result;
  } const cases[] = {
      {"sRGB monitor", monitor, 1},
      {"RGB monitor with a Lab connection space", MakeProfile(cmsSigDisplayClass, cmsSigLabData), 1},
      {"scanner", MakeProfile(cmsSigInputClass, cmsSigXYZData), 1},
      {"printer RGB", MakeProfile(cmsSigOutputClass, cmsSigLabData), -6},
      {"CMYK", MakeProfile(cmsSigOutputClass, cmsSigLabData, cmsSigCmykData), -6},
      {"CMYK monitor", MakeProfile(cmsSigDisplayClass, cmsSigXYZData, cmsSigCmykData), -6},
      {"abstract", MakeProfile(cmsSigAbstractClass, cmsSigLabData), -6},
      {"signature nicc", nicc, 2},
      {"signature neither", badSignature, -5},
      {"connection space neither", badPcs, -7},
      {"132 bytes", monitor.substr(0, 132), 1},
      {"131 bytes", monitor.substr(0, 131), -3},
      {"empty file", "", -3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CheckFile(u"C:\\color\\p.icc", &c.bytes), c.result);
  }
  // This name has to differ from the one in the loop, whose file still exists after the last case.
  EXPECT_EQ(CheckFile(u"C:\\color\\missing.icc", nullptr), -2);
}

TEST_F(IccProfileCheckTest, PathLengthCountsUtf8Bytes) {
  const std::string monitor = MakeProfile(cmsSigDisplayClass, cmsSigXYZData);
  const std::u16string ascii = u"C:\\color\\a.icc";       // 14 bytes
  const std::u16string accented = u"C:\\color\\\u00e9.icc";  // 14 characters, 15 bytes
  struct {
    std::u16string path;
    // The limit is inclusive: 14 bytes pass "14" and fail "13". The accented path has 14
    // characters too but needs "15". An empty path gives -10 with or without a limit.
    const char* limit;  // null: no *MaxLength:
    int32_t result;
  } const cases[] = {
      {ascii, "14", 1},      {ascii, "13", -10},   {accented, "15", 1}, {accented, "14", -10},
      {ascii, nullptr, 1},   {u"", "260", -10},    {u"", nullptr, -10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit ? c.limit : "(no limit)");
    // Removes the limit left by SetUp or by the case before, which would otherwise still apply to
    // the cases without one.
    model_.featureAttributes.erase({"MonitorICCSetting", "*MaxLength:"});
    if (c.limit) model_.featureAttributes[{"MonitorICCSetting", "*MaxLength:"}] = {c.limit};
    EXPECT_EQ(CheckFile(c.path, c.path.empty() ? nullptr : &monitor), c.result);
  }
  // The limit is that of the variable named, not of another one.
  model_.featureAttributes[{"MonitorICCSetting", "*MaxLength:"}] = {"5"};
  // CheckFile would ask for "MonitorICCSetting", so the steps are written out here. The 14-byte
  // path would fail if the limit of 5 were applied to it.
  WriteHostFile(sys_.Host(ascii.c_str()), monitor);
  CCommCheckICCProFile input("InputImageICCSetting", ascii, &model_);
  EXPECT_TRUE(input.Check());
}

TEST_F(IccProfileCheckTest, ErrorMessageNamesTheFile) {
  ProfileDataMgr dm;
  struct {
    std::u16string path;
    // Codes -3 and -6 share one box. An empty path still brings up a box with an empty name, but a
    // path without a backslash shows nothing and answers 0.
    int32_t code;
    UINT caption;
    std::u16string text;  // empty: nothing shown
  } const cases[] = {
      {u"C:\\color\\gone.icc", -2, 4087, u"{4088:gone.icc}"},
      {u"C:\\color\\long.icc", -10, 4091, u"{4092:long.icc}"},
      {u"C:\\color\\short.icc", -3, 4093, u"{4094:short.icc}"},
      {u"C:\\color\\cmyk.icc", -6, 4093, u"{4094:cmyk.icc}"},
      {u"", -10, 4091, u"{4092:}"},
      {u"noslash.icc", -2, 0, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Kppf::WideToUtf8(c.path));
    sys_->messageBoxes().Clear();
    sys_->messageBoxes().QueueReply(IDOK);
    const int answer = sheetui::ShowProfileError(&dm, nullptr, c.path, c.code);
    const auto shown = sys_->messageBoxes().Shown();
    if (c.text.empty()) {
      EXPECT_EQ(answer, 0);
      EXPECT_TRUE(shown.empty());
      continue;
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(shown[0].caption, u"{" + Kppf::Utf8ToWide(std::to_string(c.caption)) + u":%1}");  // not formatted
    EXPECT_EQ(shown[0].text, c.text);
    // The type packs the icon and the buttons into separate groups of bits. MB_OK is zero, so it
    // can only be tested with the rest masked out.
    EXPECT_EQ(shown[0].type & 0xF0u, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_EQ(shown[0].type & 0x0Fu, static_cast<UINT>(MB_OK));
  }
}

TEST_F(IccProfileCheckTest, FileNameIsTheTextAfterTheLastBackslash) {
  ProfileDataMgr dm;
  dm.paths["MonitorICCSetting"] = u"C:\\Windows\\System32\\Spool\\Drivers\\Color\\sRGB.icm";
  dm.paths["InputImageICCSetting"] = u"scanner.icc";
  EXPECT_EQ(sheetui::ProfileFileName(&dm, "ProfileMonitor"), u"sRGB.icm");
  EXPECT_EQ(sheetui::ProfileFileName(&dm, "ProfileInputImage"), u"");  // no backslash
  EXPECT_EQ(sheetui::ProfileFileName(&dm, "Other"), u"");
  dm.paths.erase("MonitorICCSetting");
  EXPECT_EQ(sheetui::ProfileFileName(&dm, "ProfileMonitor"), u"");
  // A path that ends in a backslash has nothing after it, so the name is empty.
  EXPECT_EQ(sheetui::ProfileFileNameOf(u"C:\\dir\\"), u"");
}

}  // namespace
