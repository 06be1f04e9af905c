// kp-fuzz-link: kp_compat
// Any bytes as the payload of a DIALOG resource: the template parser reads
// them from a heap block of exactly their size (a read past the payload is
// caught), and accepts them with bounded counts and places or refuses them
// with "line N: what". An accepted template is then made into a dialog by
// CreateDialogParamW from a resource module that carries the same bytes,
// and destroyed: the dialog has one child per item (or is refused for an
// item class that is not registered), and every window and font it made is
// gone again.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "compat/dialog.h"
#include "compat/gdi.h"
#include "compat/testing/dialog.h"
#include "compat/testing/gdi.h"
#include "compat/testing/resource.h"
#include "compat/testing/ui_script.h"
#include "fuzz/fuzz_support.h"

namespace {

using kpfuzz::Check;

constexpr char16_t kModulePath[] = u"C:\\Windows\\System32\\kpfuzzdialog.dll";

INT_PTR Proc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

void RegisterItemClasses() {
  static bool done = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &DefWindowProcW;
    for (LPCWSTR name : {u"Button", u"Edit", u"Static", u"ListBox", u"ComboBox", u"KpFuzzItem"}) {
      WNDCLASSEXW info{};
      if (GetClassInfoExW(nullptr, name, &info)) continue;
      wc.lpszClassName = name;
      RegisterClassW(&wc);
    }
    return true;
  }();
  (void)done;
}

bool InUnits(const compat::DialogUnits& u) {
  return u.x >= -32768 && u.x <= 32767 && u.y >= -32768 && u.y <= 32767 && u.width >= 0 && u.width <= 32767 &&
         u.height >= 0 && u.height <= 32767;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  compat::System& system = kpfuzz::RunSystem("dialog-template");
  RegisterItemClasses();

  std::unique_ptr<char[]> payload(new char[size ? size : 1]);
  if (size) std::memcpy(payload.get(), data, size);
  compat::DialogTemplate t;
  std::string error;
  const bool accepted = compat::ParseDialogTemplate(std::string_view(payload.get(), size), t, error);
  if (!accepted) {
    Check(error.rfind("line ", 0) == 0);
    return 0;
  }
  Check(error.empty());
  Check(InUnits(t.units) && t.caption.size() <= compat::kMaxDialogText && t.items.size() <= compat::kMaxDialogItems);
  for (const compat::DialogItemTemplate& item : t.items)
    Check(InUnits(item.units) && item.id >= -1 && item.id <= 65535 && !item.className.empty() &&
          item.className.size() <= compat::kMaxDialogClassName && item.text.size() <= compat::kMaxDialogText &&
          (item.style & WS_CHILD));

  // The same bytes as the DIALOG resource 1 of a resource module.
  static const char kHex[] = "0123456789abcdef";
  std::string module = "KPRESOURCE 1\nRESOURCE DIALOG 1 HEX\n";
  for (size_t i = 0; i < size; ++i) {
    module += kHex[data[i] >> 4];
    module += kHex[data[i] & 15];
    module += (i % 32 == 31) ? '\n' : ' ';
  }
  module += "\nEND\n";
  std::string moduleError;
  Check(compat::AddFakeResourceModule(system.modules(), kModulePath, module, moduleError));
  HMODULE instance = LoadLibraryW(kModulePath);
  Check(instance != nullptr);

  // A window to be the parent of a WS_CHILD template and the owner of others.
  static HWND parent = CreateWindowExW(0, u"KpFuzzItem", u"", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                                       nullptr);
  Check(parent != nullptr);
  const size_t windows = compat::testing::LiveWindows();
  const size_t fonts = system.display().LiveFonts();
  SetLastError(0);
  HWND dialog = CreateDialogParamW(instance, MAKEINTRESOURCEW(1), parent, &Proc, 0);
  if (dialog) {
    size_t children = 0;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) ++children;
    Check(children == t.items.size());
    Check(DestroyWindow(dialog) != FALSE);
  } else {
    Check(GetLastError() == ERROR_CANNOT_FIND_WND_CLASS);
  }
  Check(compat::testing::LiveWindows() == windows);
  Check(system.display().LiveFonts() == fonts);
  system.uiScript().TakeFailures();
  FreeLibrary(instance);
  return 0;
}
