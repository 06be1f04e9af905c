// Test support: a PDEV over device data a test writes, for the tests of
// the device fonts. The PDEV has its own heap, both markers, the fixture's
// two readers and an owner with a scripted model (FakeDdmModel); fonts are
// added as kind-11 records of the writer (AddFont) and the tables built
// with Build. The system's installed TrueType families are empty unless a
// test sets them (SetInstalledFaces) or makes their enumeration fail.
//
//   AddFont(spec, "Helvetica");
//   ASSERT_EQ(Build(), 1);
//   EXPECT_EQ(Pdev()->DeviceFontCount, 1u);
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compat/testing/gdi.h"
#include "compat/windows.h"
#include "render/entry/device_font_tables.h"
#include "render/entry/render_pdev.h"
#include "render/testing/device_data_fixture.h"
#include "render/testing/device_font_helpers.h"
#include "render/testing/fake_ddm_model.h"

namespace render::testing {

// The NUL-ended UTF-16 string at `offset` of the metrics, read inside
// their cjThis bytes.
inline std::u16string IfiString(const IFIMETRICS& m, PTRDIFF offset) {
  const auto* bytes = reinterpret_cast<const BYTE*>(&m);
  std::u16string text;
  for (PTRDIFF at = offset; at + 1 < static_cast<PTRDIFF>(m.cjThis); at += 2) {
    char16_t c = 0;
    std::memcpy(&c, bytes + at, 2);
    if (!c) break;
    text += c;
  }
  return text;
}

class DeviceFontTest : public DeviceDataTest {
 protected:
  DeviceFontTest() {
    pdev_.LeadMarker = pdev_.TrailMarker = kRenderPdevMarker;
    pdev_.Heap = HeapCreate(0, 8192, 0);
    pdev_.DddFile = &ddd_;
    pdev_.CddFile = &cdd_;
    pdev_.Owner = &owner_;
    model_ = new FakeDdmModel();
    owner_.Model = model_;
  }
  ~DeviceFontTest() override {
    if (pdev_.ModelFontNames) GlobalFree(pdev_.ModelFontNames);
    if (pdev_.Heap) HeapDestroy(pdev_.Heap);
  }

  RenderPdev* Pdev() { return &pdev_; }
  FakeDdmModel& Model() { return *model_; }

  // Adds font record `id` (in the .cdd, as the sample keeps them).
  void AddFont(const DeviceFontSpec& spec, const std::string& secondName, uint16_t id = 0,
               const std::string& fontName = "", uint16_t symbolSet = 0) {
    writer_.Add(11, id ? id : static_cast<uint16_t>(++fonts_), MakeFontRecord(spec, secondName, fontName, symbolSet),
                DdFile::Cdd);
  }
  // Opens the written pair and builds the PDEV's tables.
  int Build() {
    EXPECT_EQ(Open(), 0);
    return BuildDeviceFontTables(&pdev_);
  }
  void SetInstalledFaces(const std::vector<std::u16string>& faces) {
    std::vector<compat::InstalledFontFamily> families;
    for (const std::u16string& face : faces) families.push_back({face});
    sys_->display().setFontFamilies(families);
  }
  void FailFontEnumeration() { sys_->display().setFontEnumerationFails(true); }

  // The metrics of offered font `face` (from 1).
  const IFIMETRICS& Metrics(ULONG face) { return *DeviceFontMetrics(pdev_.DeviceFonts[face - 1]); }
  std::u16string FaceName(ULONG face) { return StringAt(Metrics(face), Metrics(face).dpwszFaceName); }
  static std::u16string StringAt(const IFIMETRICS& m, PTRDIFF offset) { return IfiString(m, offset); }

  RenderPdev pdev_{};
  COemPdev owner_;
  FakeDdmModel* model_ = nullptr;  // owned by owner_
  uint16_t fonts_ = 0;
};

}  // namespace render::testing
