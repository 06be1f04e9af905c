// kp-fuzz-link: sheetui_core kppf
// The image-settings preview's pictures come from the layout module: any
// bytes as the payload of a bitmap resource, and any settings, through the
// preview's load (the colour table read, adjusted and made a palette, the
// rows set into a bitmap; any other picture loaded as it stands) and
// through the palette adjustment alone.
//
// A 256-colour picture is made only when everything it claims lies within
// the payload, and then at its own size, each pixel of an 8-bit picture
// being the adjusted colour of its index (so nothing outside the payload
// was read); a picture that cannot be read gives no bitmap. The adjustment
// keeps every component in 0..255, changes no entry outside its range, and
// with monochrome output leaves only greys in it. Every bitmap, context and
// palette made is deleted again (the sanitizer sees any overflow).
//
// Input: three little-endian 32-bit settings (lightness, contrast,
// saturation, given to every part), one flags byte (bit 0 monochrome
// output, bit 1 all parts at once, bit 2 a settings part cannot be read),
// then the payload.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "compat/gdi.h"
#include "compat/module.h"
#include "compat/testing/gdi.h"
#include "compat/testing/resource.h"
#include "framework/platform/text_conv.h"
#include "framework/testing/fake_data_mgr.h"
#include "fuzz/fuzz_support.h"
#include "ui/controls/image_palette.h"
#include "ui/controls/image_preview_controls.h"

namespace {

using kpfuzz::Check;

constexpr char16_t kModulePath[] = u"C:\\Windows\\System32\\kpfuzzpreview.dll";

class SettingsModel : public Kppf::testing::FailingDataMgr {
 public:
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    const auto it = current.find(feature);
    option = it == current.end() ? std::string() : it->second;
    return it == current.end() ? E_FAIL : S_OK;
  }
  HRESULT GetCurrentOptionInt(const std::string& feature, int32_t& value) override {
    const auto it = numbers.find(feature);
    value = it == numbers.end() ? 0 : it->second;
    return it == numbers.end() ? E_FAIL : S_OK;
  }
  bool GetResource(const std::string&, const std::string&, std::u16string&, UINT&) override { return false; }
  std::map<std::string, std::string> current;
  std::map<std::string, int32_t> numbers;
};

int32_t Read32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 13 || size > 64 * 1024) return 0;
  compat::System& system = kpfuzz::RunSystem("preview-palette");
  compat::DisplayDevice& display = system.display();
  const int32_t lightness = Read32(data), contrast = Read32(data + 4), saturation = Read32(data + 8);
  const uint8_t flags = data[12];
  const bool mono = flags & 1;
  // The payload in a buffer of its own size: a read past it is the
  // sanitizer's.
  const std::vector<BYTE> payload(data + 13, data + size);

  // The adjustment alone.
  std::array<RGBQUAD, 256> table{};
  for (size_t i = 0; i < 256; ++i) {
    table[i] = RGBQUAD{static_cast<BYTE>(i * 3), static_cast<BYTE>(i * 5 + 1), static_cast<BYTE>(255 - i), 0};
  }
  const std::array<RGBQUAD, 256> before = table;
  sheetui::AdjustPaletteRange(table.data(), 98, 113, lightness, contrast, saturation, mono);
  for (size_t i = 0; i < 256; ++i) {
    if (i < 98 || i > 113) {
      Check(std::memcmp(&table[i], &before[i], sizeof(RGBQUAD)) == 0);
    } else if (mono) {
      Check(table[i].rgbRed == table[i].rgbGreen && table[i].rgbGreen == table[i].rgbBlue);
    }
  }

  // The load, as the preview makes it from a resource module.
  static const char kHex[] = "0123456789abcdef";
  std::string module = "KPRESOURCE 1\nRESOURCE BITMAP 1 HEX\n";
  for (size_t i = 0; i < payload.size(); ++i) {
    module += kHex[payload[i] >> 4];
    module += kHex[payload[i] & 15];
    module += (i % 32 == 31) ? '\n' : ' ';
  }
  module += "\nEND\n";
  std::string error;
  Check(compat::AddFakeResourceModule(system.modules(), kModulePath, module, error));
  const HMODULE instance = LoadLibraryW(kModulePath);
  Check(instance != nullptr);

  SettingsModel model;
  if (mono) model.current["ColorSwitch"] = "Mono";
  if (flags & 2) model.current["ElementSettingsMode"] = "All";
  for (const sheetui::ImageSettingsElement& element : sheetui::kImageSettingsElements) {
    model.numbers[element.lightness] = lightness;
    model.numbers[element.contrast] = contrast;
    if (!(flags & 4)) model.numbers[element.saturation] = saturation;
  }
  const size_t bitmaps = display.LiveBitmaps();
  const size_t contexts = display.LiveDeviceContexts();
  {
    sheetui::CBitmapCtrl_ImageSettingsPreview preview(nullptr, &model, nullptr, "BMP_T017_ImageSettingsPreview");
    const HBITMAP bitmap = preview.LoadBitmap(instance, 1);
    sheetui::PalettePicture picture;
    const sheetui::PictureKind kind = sheetui::ReadPalettePicture(payload.data(), payload.size(), picture);
    if (kind == sheetui::PictureKind::kBroken) Check(bitmap == nullptr);
    if (bitmap) {
      BITMAP info{};
      Check(GetObjectW(bitmap, sizeof info, &info) == static_cast<int>(sizeof info));
      Check(info.bmWidth > 0 && info.bmHeight > 0);
      if (kind == sheetui::PictureKind::kPalette) {
        Check(info.bmWidth == picture.header.biWidth && info.bmHeight == picture.height);
        Check(picture.rows >= payload.data() && picture.rowBytes <= payload.size() &&
              static_cast<size_t>(picture.rows - payload.data()) <= payload.size() - picture.rowBytes);
        if (picture.header.biBitCount == 8) {
          preview.AdjustColorTable(picture.colors.data());
          const compat::PixelSurface pixels = display.BitmapPixels(bitmap);
          const size_t stride = (static_cast<size_t>(info.bmWidth) + 3) / 4 * 4;
          const bool topDown = picture.header.biHeight < 0;
          for (int y = 0; y < info.bmHeight; ++y) {
            const BYTE* row = picture.rows + stride * static_cast<size_t>(topDown ? y : info.bmHeight - 1 - y);
            for (int x = 0; x < info.bmWidth; ++x) {
              const RGBQUAD& c = picture.colors[row[x]];
              Check(pixels.at(x, y) == RGB(c.rgbRed, c.rgbGreen, c.rgbBlue));
            }
          }
        }
      }
      Check(DeleteObject(bitmap) != FALSE);
    }
  }
  Check(display.LiveBitmaps() == bitmaps);
  Check(display.LiveDeviceContexts() == contexts);
  FreeLibrary(instance);
  return 0;
}
