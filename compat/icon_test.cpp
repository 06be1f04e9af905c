/*
 * Checks icon and cursor loading, sharing, destroying and drawing against a fake resource module
 * and the system's own ids. The tests compare returned handles, and read back the display's
 * objects, its live count and its list of drawings. The live count leaves shared icons out, so a
 * count of 0 at the end of a test means that the unshared icons it loaded were destroyed.
 */
#include "compat/icon.h"

#include <gtest/gtest.h>

#include <string>

#include "compat/gdi.h"
#include "compat/module.h"
#include "compat/testing/gdi.h"
#include "compat/testing/resource.h"
#include "compat/testing/ui_fixture.h"
#include "compat/window.h"

namespace {

using compat::testing::UiScriptTest;

// Registers a fake module with two icon groups, one numbered and one named, and one cursor group,
// then loads it for each test. The payload bytes are placeholders, since loading an icon checks
// only that the resource exists. The module has no bitmap resources, which one of the error cases
// relies on.
class IconTest : public UiScriptTest {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(compat::AddFakeResourceModule(system_->modules(), u"C:\\Windows\\System32\\kpicons.dll",
                                              "KPRESOURCE 1\n"
                                              "RESOURCE GROUP_ICON 3045 HEX\n00 00\nEND\n"
                                              "RESOURCE GROUP_ICON \"Warning\" HEX\n00 00\nEND\n"
                                              "RESOURCE GROUP_CURSOR 7 HEX\n00 00\nEND\n",
                                              error))
        << error;
    // Must follow the registration above, which is what makes this path loadable.
    module_ = LoadLibraryW(u"C:\\Windows\\System32\\kpicons.dll");
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    // Released while the simulated system still stands; the base class tears down after it.
    FreeLibrary(module_);
    UiScriptTest::TearDown();
  }
  compat::DisplayDevice& display() { return system_->display(); }
  HMODULE module_ = nullptr;
};

TEST_F(IconTest, LoadsIconsOfAModuleAndOfTheSystem) {
  // One load and its outcome: either the error expected, or the id and the width that the display
  // should hold. The id is 0 for an icon loaded by text name.
  struct Case {
    HINSTANCE instance;
    LPCWSTR name;
    UINT type;
    int cx, cy;
    DWORD error;  // 0: loads
    WORD id;
    int size;
  };
  // The lower-case "warning" finds the resource declared as "Warning". A wrong id fails by name
  // because the module has other resources of that type, while the bitmap case fails by type
  // because it has none at all.
  const Case cases[] = {
      {module_, MAKEINTRESOURCEW(3045), IMAGE_ICON, 16, 16, 0, 3045, 16},
      {module_, MAKEINTRESOURCEW(3045), IMAGE_ICON, 0, 0, 0, 3045, 32},
      {module_, u"warning", IMAGE_ICON, 48, 48, 0, 0, 48},
      {module_, MAKEINTRESOURCEW(7), IMAGE_CURSOR, 0, 0, 0, 7, 32},
      {module_, MAKEINTRESOURCEW(3046), IMAGE_ICON, 16, 16, ERROR_RESOURCE_NAME_NOT_FOUND, 0, 0},
      {module_, MAKEINTRESOURCEW(3045), IMAGE_CURSOR, 16, 16, ERROR_RESOURCE_NAME_NOT_FOUND, 0, 0},  // icons are no cursors
      {nullptr, IDI_WARNING, IMAGE_ICON, 16, 16, 0, 32515, 16},
      {nullptr, MAKEINTRESOURCEW(3045), IMAGE_ICON, 16, 16, ERROR_RESOURCE_NAME_NOT_FOUND, 0, 0},
      {nullptr, IDC_HAND, IMAGE_CURSOR, 0, 0, 0, 32649, 32},
      {module_, MAKEINTRESOURCEW(3045), IMAGE_BITMAP, 0, 0, ERROR_RESOURCE_TYPE_NOT_FOUND, 0, 0},  // an icon is no bitmap
  };
  for (const Case& c : cases) {
    // Clears what an earlier case left, so that the error compared below comes from this load.
    SetLastError(0);
    const auto icon = static_cast<HICON>(LoadImageW(c.instance, c.name, c.type, c.cx, c.cy, 0));
    EXPECT_EQ(icon == nullptr, c.error != 0) << c.id;
    if (!icon) {
      EXPECT_EQ(GetLastError(), c.error) << c.id;
      continue;
    }
    const std::optional<compat::GdiObject> o = display().Get(icon);
    ASSERT_TRUE(o.has_value());
    EXPECT_EQ(o->icon.module, c.instance);
    EXPECT_EQ(o->icon.id, c.id);
    EXPECT_EQ(o->icon.cx, c.size);
    EXPECT_EQ(o->icon.cursor, c.type == IMAGE_CURSOR);
    // Unshared icons are destroyed as the loop goes, which the count after it depends on.
    EXPECT_TRUE(DestroyIcon(icon));
  }
  EXPECT_EQ(display().LiveIcons(), 0u);
  EXPECT_EQ(LoadImageW(module_, MAKEINTRESOURCEW(3045), IMAGE_ICON, 0, 0, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

TEST_F(IconTest, SharedIconsAreOneHandleAndNeverDestroyed) {
  // The first two loads agree in source and size and must share a handle; a different size, or
  // leaving the flag out, must give another one.
  HANDLE a = LoadImageW(module_, MAKEINTRESOURCEW(3045), IMAGE_ICON, 16, 16, LR_SHARED);
  HANDLE b = LoadImageW(module_, MAKEINTRESOURCEW(3045), IMAGE_ICON, 16, 16, LR_SHARED);
  HANDLE other = LoadImageW(module_, MAKEINTRESOURCEW(3045), IMAGE_ICON, 32, 32, LR_SHARED);
  HANDLE own = LoadImageW(module_, MAKEINTRESOURCEW(3045), IMAGE_ICON, 16, 16, 0);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, other);
  EXPECT_NE(a, own);
  EXPECT_EQ(display().LiveIcons(), 1u);  // only the one of its own
  // Destroying a shared icon succeeds without removing it, as the reload on the next line shows.
  EXPECT_TRUE(DestroyIcon(static_cast<HICON>(a)));
  EXPECT_EQ(LoadImageW(module_, MAKEINTRESOURCEW(3045), IMAGE_ICON, 16, 16, LR_SHARED), a);  // still there
  EXPECT_EQ(LoadIconW(nullptr, IDI_INFORMATION), LoadIconW(nullptr, IDI_INFORMATION));
  EXPECT_TRUE(DestroyIcon(static_cast<HICON>(own)));
  // The first call removed the handle, so the second finds no icon and fails.
  EXPECT_FALSE(DestroyIcon(static_cast<HICON>(own)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_CURSOR_HANDLE);
  EXPECT_EQ(display().LiveIcons(), 0u);
}

TEST_F(IconTest, LoadIconWithScaleDownAnswersAnHresult) {
  HICON icon = nullptr;
  EXPECT_EQ(LoadIconWithScaleDown(nullptr, IDI_WARNING, 32, 32, &icon), S_OK);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(display().Get(icon)->icon.id, 32515);
  EXPECT_EQ(display().LiveIcons(), 1u);  // an icon of its own
  EXPECT_TRUE(DestroyIcon(icon));
  // The variable still holds the icon destroyed above; the failed load must overwrite it with
  // null.
  EXPECT_EQ(LoadIconWithScaleDown(module_, MAKEINTRESOURCEW(1), 16, 16, &icon),
            HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(icon, nullptr);
  EXPECT_EQ(LoadIconWithScaleDown(nullptr, IDI_WARNING, 16, 16, nullptr), E_INVALIDARG);
}

TEST_F(IconTest, DrawingIsRecordedWithTheIconsSourceAndPlace) {
  HWND w = MakeWindow(nullptr, WS_POPUP);
  HDC dc = GetDC(w);
  HICON icon = static_cast<HICON>(LoadImageW(module_, MAKEINTRESOURCEW(3045), IMAGE_ICON, 16, 16, LR_SHARED));
  // The icon was loaded at 16 by 16. Zero sizes draw it at that size, explicit ones win, and zero
  // sizes with DI_DEFAULTSIZE give the system's 32 by 32.
  EXPECT_TRUE(DrawIconEx(dc, 4, 5, icon, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_TRUE(DrawIconEx(dc, 6, 7, icon, 24, 20, 0, nullptr, DI_NORMAL));
  EXPECT_TRUE(DrawIconEx(dc, 8, 9, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE));
  EXPECT_TRUE(DrawIcon(dc, 1, 2, LoadIconW(nullptr, IDI_INFORMATION)));
  // A device context is a live display object, but of the wrong kind, so this tests the kind check
  // and not just the lookup.
  EXPECT_FALSE(DrawIconEx(dc, 0, 0, reinterpret_cast<HICON>(dc), 0, 0, 0, nullptr, DI_NORMAL));  // no icon
  EXPECT_FALSE(DrawIconEx(nullptr, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
  // Four entries, not six: the two refused drawings above leave no record.
  const auto drawn = display().IconsDrawn();
  ASSERT_EQ(drawn.size(), 4u);
  struct Expected {
    WORD id;
    int x, y, cx, cy;
  };
  const Expected expected[] = {{3045, 4, 5, 16, 16}, {3045, 6, 7, 24, 20}, {3045, 8, 9, 32, 32}, {32516, 1, 2, 32, 32}};
  for (size_t i = 0; i < drawn.size(); ++i) {
    EXPECT_EQ(drawn[i].window, w);
    EXPECT_EQ(drawn[i].source.id, expected[i].id);
    EXPECT_EQ(drawn[i].x, expected[i].x);
    EXPECT_EQ(drawn[i].y, expected[i].y);
    EXPECT_EQ(drawn[i].cx, expected[i].cx);
    EXPECT_EQ(drawn[i].cy, expected[i].cy);
  }
  EXPECT_EQ(drawn[0].source.module, module_);
  EXPECT_EQ(drawn[3].source.module, nullptr);
  ReleaseDC(w, dc);
}

TEST_F(IconTest, CursorsAreSharedHandles) {
  HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
  ASSERT_NE(hand, nullptr);
  EXPECT_EQ(LoadCursorW(nullptr, IDC_HAND), hand);
  EXPECT_NE(LoadCursorW(nullptr, IDC_ARROW), hand);
  EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
  // Setting answers the cursor it replaces, which lets the next lines put the old one back and see
  // the hand returned.
  HCURSOR before = SetCursor(hand);
  EXPECT_EQ(GetCursor(), hand);
  EXPECT_EQ(SetCursor(before), hand);
  // Destroyed only after it stopped being the current cursor; the same handle must still be
  // answered on the next load.
  EXPECT_TRUE(DestroyCursor(hand));  // shared: stays
  EXPECT_EQ(LoadCursorW(nullptr, IDC_HAND), hand);
  EXPECT_EQ(display().LiveIcons(), 0u);
}

}  // namespace
