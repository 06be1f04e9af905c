// Test fixture of the watermark record, stores and list: a test system of
// its own, the watermark stores given back before and after each test, and
// a scripted data manager that holds one complete Text watermark in its
// watermark settings (and a font of weight 400, "Arial", in "wmLogfont").
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "compat/windows.h"
#include "compat/wingdi.h"
#include "framework/testing/framework_fixture.h"
#include "ui/testing/fake_scripted_data_mgr.h"
#include "ui/watermark/water_mark_list.h"

namespace sheetui::testing {

// The 92 bytes of a LOGFONTW.
inline std::vector<BYTE> FontBytes(const LOGFONTW& font) {
  const BYTE* bytes = reinterpret_cast<const BYTE*>(&font);
  return std::vector<BYTE>(bytes, bytes + sizeof font);
}

inline LOGFONTW TestFont(LONG weight = 400, const std::u16string& face = u"Arial") {
  LOGFONTW font;
  std::memset(&font, 0, sizeof font);
  font.lfHeight = 36;
  font.lfWeight = weight;
  font.lfCharSet = 1;
  face.copy(font.lfFaceName, std::min<size_t>(face.size(), 31));
  return font;
}

// The settings of a Text watermark "Draft" into `dm`.
inline void FillWatermarkSettings(ScriptedDataMgr& dm) {
  dm.current["wmName"] = "Draft";
  dm.current["wmType"] = "Text";
  dm.current["wmTimeFormat"] = "Date";
  dm.current["wmText"] = "DRAFT";
  dm.current["wmBitmap"] = "";
  dm.current["wmColor"] = "255";
  dm.current["wmAngle"] = "45";
  dm.current["wmScale"] = "100";
  dm.current["wmDensity"] = "50";
  dm.current["wmPosition"] = "Center";
  dm.current["wmHorizontal"] = "0";
  dm.current["wmVertical"] = "-20";
  dm.current["wmBorder"] = "Off";
  dm.current["wmRepeatOnWholePage"] = "Off";
  dm.stored["wmLogfont"] = FontBytes(TestFont());
}

class WatermarkTest : public Kppf::testing::FrameworkTest {
 protected:
  WatermarkTest() {
    Kppf::CWaterMarkList::ReleaseInstances();
    FillWatermarkSettings(dm_);
  }
  ~WatermarkTest() override { Kppf::CWaterMarkList::ReleaseInstances(); }

  ScriptedDataMgr dm_;
};

}  // namespace sheetui::testing
