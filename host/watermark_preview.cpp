/*
 * Shows a watermark in the tab's and the editor's previews without a user interface, and replays
 * mouse steps on the editor's one. WatermarkPreviewCommand parses the arguments,
 * RunWatermarkPreview selects the watermark and applies the settings, and ShowPreviews makes the
 * windows, describes both previews and sends the steps as mouse messages. No message loop runs
 * here, so painting and posted messages are driven by hand.
 */
#include "host/watermark_preview.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <system_error>

#include "compat/gdi.h"
#include "compat/testing/gdi.h"
#include "compat/testing/registry.h"
#include "compat/testing/system.h"
#include "compat/window.h"
#include "compat/window_state.h"
#include "framework/platform/text_conv.h"
#include "host/demo.h"
#include "host/sample_model.h"
#include "host/watermark.h"
#include "host/surface_bmp.h"
#include "ui/dialogs/msg_info.h"
#include "ui/entry/data_mgr.h"
#include "ui/watermark/water_mark_list.h"
#include "ui/watermark/watermark_preview.h"

namespace kphost {
namespace {

constexpr char16_t kWindowClass[] = u"KpHostPreviewWindow";
constexpr char kTabName[] = "BMP_T014_wmPreviewBitmap";
constexpr char kEditorName[] = "BMP_D026_wmPreviewBitmap";
constexpr int kWindowLeft = 10;
constexpr int kWindowTop = 10;

int Usage(std::ostream& err, const std::string& message) {
  err << "kphost: watermark: preview: " << message << "\nusage: " << kWatermarkPreviewSynopsis << "\n";
  return 2;
}

std::string Quoted(const std::u16string& text) { return QuotedWatermarkText(text); }

// The preview on the window the host made for it, as a page attaches it.
class HostedPreview : public sheetui::CBitmapCtrl_WatermarkPreview {
 public:
  HostedPreview(Kppf::IDataMgr* dataMgr, HWND dialog, HWND window, const std::string& name)
      : CBitmapCtrl_WatermarkPreview(nullptr, dataMgr, dialog, name) {
    m_window = window;
  }
  // The layout of the page holds the preview.
  bool IsInLayout() override { return true; }
};

void RegisterWindowClass() {
  static bool done = false;
  if (done) return;
  WNDCLASSW wc{};
  wc.lpfnWndProc = &DefWindowProcW;
  wc.lpszClassName = kWindowClass;
  RegisterClassW(&wc);
  done = true;
}

void Describe(HostedPreview& preview, const std::string& name, std::ostream& out) {
  out << "preview " << name << " (" << (preview.IsTab() ? "tab" : "editor") << "):\n"
      << sheetui::DescribeWatermarkPreview(preview);
}

std::string ItemText(HWND dialog, int id) {
  // The zeroed buffer gives an empty text when the item cannot be read; a text over 63 units is
  // cut.
  WCHAR text[64] = {};
  GetDlgItemTextW(dialog, id, text, 64);
  return Kppf::WideToUtf8(text);
}

bool WritePicture(HostedPreview& preview, const std::filesystem::path& dir, const std::string& name,
                  std::ostream& out, std::ostream& err) {
  // No folder means no pictures were asked for, which counts as success. An error in making the
  // folder is not reported by itself; it shows as the failed write below.
  if (dir.empty()) return true;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const std::filesystem::path file = dir / (name + ".bmp");
  const compat::PixelSurface pixels = compat::System::Current().display().BitmapPixels(preview.GetBackBuffer());
  if (pixels.width == 0 || !WriteSurfaceBmp(pixels, file)) {
    err << "kphost: watermark: preview: " << file.string() << ": cannot be written\n";
    return false;
  }
  out << "  picture: " << file.string() << " (" << pixels.width << " x " << pixels.height << ")\n";
  return true;
}

int ShowPreviews(sheetui::CDataMgr& dataMgr, const WatermarkPreviewOptions& options, std::ostream& out,
                 std::ostream& err) {
  RegisterWindowClass();
  // Two previews side by side with a margin of 10 around each: at width 200 the dialog is 2 * 200
  // + 3 * 10 = 430 wide and the columns start at 10 and 220.
  const HWND dialog = CreateWindowExW(0, kWindowClass, u"Watermark", WS_POPUP | WS_VISIBLE, 0, 0,
                                      2 * options.width + 3 * kWindowLeft, options.height + 2 * kWindowTop, nullptr,
                                      nullptr, nullptr, nullptr);
  if (dialog == nullptr) {
    err << "kphost: watermark: preview: no window can be made\n";
    return 1;
  }
  // These two children exist for their ids, by which ItemText reads them back after each mouse
  // step; for a child window the menu argument carries the id.
  for (int id : {sheetui::CBitmapCtrl_WatermarkPreview::kHorizontalText,
                 sheetui::CBitmapCtrl_WatermarkPreview::kVerticalText})
    CreateWindowExW(0, kWindowClass, u"", WS_CHILD | WS_VISIBLE, 0, 0, 40, 12, dialog,
                    reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
  int code = 0;
  std::unique_ptr<HostedPreview> editor;
  HWND editorWindow = nullptr;
  int column = 0;
  for (const char* name : {kTabName, kEditorName}) {
    const int left = kWindowLeft + column++ * (options.width + kWindowLeft);
    const HWND window = CreateWindowExW(0, kWindowClass, u"", WS_CHILD | WS_VISIBLE, left, kWindowTop,
                                        options.width, options.height, dialog, nullptr, nullptr, nullptr);
    auto preview = std::make_unique<HostedPreview>(&dataMgr, dialog, window, name);
    preview->InitDisplay(nullptr);
    // Any pending paint is handled at once, before the description and the picture below are
    // taken.
    UpdateWindow(window);
    Describe(*preview, name, out);
    if (!WritePicture(*preview, options.pictures, name, out, err)) code = 1;
    // The tab's preview ends with this pass. The editor's is kept for the steps, which use
    // `editor` and `editorWindow` without a test, so one of the names must give a preview that is
    // no tab.
    if (preview->IsTab()) continue;
    editor = std::move(preview);
    editorWindow = window;
  }
  compat::DisplayDevice& display = compat::System::Current().display();
  RECT screen{};
  // Steps are relative to the editor's window while the cursor is set in screen coordinates: with
  // a width of 200 the window is at 220,10, and step 5,7 puts the cursor at 225,17.
  GetWindowRect(editorWindow, &screen);
  for (const WatermarkPreviewStep& step : options.steps) {
    const bool up = step.kind == "up";
    // The cursor and the button state are set before the message is sent, so a handler that asks
    // for them finds them in step with it. A move counts as made with the button held; an up
    // leaves the cursor where the last step put it.
    if (!up) display.setCursorPos(POINT{screen.left + step.x, screen.top + step.y});
    display.setKeyDown(VK_LBUTTON, !up);
    const UINT message = step.kind == "down" ? WM_LBUTTONDOWN : step.kind == "move" ? WM_MOUSEMOVE : WM_LBUTTONUP;
    SendMessageW(editorWindow, message, up ? 0 : MK_LBUTTON, up ? 0 : MAKELPARAM(step.x, step.y));
    int32_t h = 0, v = 0;
    dataMgr.GetCurrentOptionInt("wmHorizontal", h);
    dataMgr.GetCurrentOptionInt("wmVertical", v);
    out << step.kind;
    if (!up) out << " " << step.x << "," << step.y;
    out << ": " << sheetui::DescribePreviewDrag(editor->IsDragging(), h, v) << ", item 41038 \""
        << ItemText(dialog, sheetui::CBitmapCtrl_WatermarkPreview::kHorizontalText) << "\", item 41040 \"" << ItemText(dialog, sheetui::CBitmapCtrl_WatermarkPreview::kVerticalText) << "\"\n";
    // Done after the step's line is printed, so that line shows the state before the refresh.
    // Removing each message ends the loop once the queue holds no more of them.
    if (up) {
      // The refresh the button-up posted to the dialog.
      MSG msg{};
      while (PeekMessageW(&msg, dialog, WM_APP + 1, WM_APP + 1, PM_REMOVE)) editor->Refresh(nullptr);
      UpdateWindow(editorWindow);
    }
  }
  if (!options.steps.empty()) {
    out << "after the mouse steps:\n";
    Describe(*editor, kEditorName, out);
    // Same folder and name as before the steps, so this picture takes the place of the earlier
    // one.
    if (!WritePicture(*editor, options.pictures, kEditorName, out, err)) code = 1;
  }
  // The preview goes before the windows it was given are destroyed with the dialog.
  editor.reset();
  DestroyWindow(dialog);
  return code;
}

}  // namespace

int RunWatermarkPreview(const WatermarkPreviewOptions& options, std::ostream& out, std::ostream& err) {
  const auto use = [&](compat::System&, sheetui::CDataMgr& dataMgr) {
    // The settings come last so that they override what the selection brought in; a non-zero code
    // from either step ends the run before any window is made.
    if (const int code = SelectNamedWatermark(dataMgr, options.select, "watermark: preview", err)) return code;
    sheetui::InitWatermarkPreview(&dataMgr);
    if (const int code = ApplyWatermarkSettings(dataMgr, options.sets, "watermark: preview", err)) return code;
    std::u16string name;
    dataMgr.GetCurrentOptionW("wmName", name);
    out << "watermark: " << (name.empty() ? std::string("(none)") : Quoted(name)) << "\n";
    return ShowPreviews(dataMgr, options, out, err);
  };
  return WithWatermarkDataMgr(options.root, options.data, "watermark: preview", err, use);
}

int WatermarkPreviewCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") {
      out << "usage: " << kWatermarkPreviewSynopsis << "\n" << kWatermarkPreviewDescription;
      return 0;
    }
  WatermarkPreviewOptions options;
  bool select = false, size = false, pictures = false, root = false, data = false;
  // Both numbers must use up their whole part: "300x200" gives 300 and 200, while "12a,5" fails as
  // stoi stops after 2 of 3 characters. An empty or too large number makes stoi throw, which
  // counts as false.
  const auto pair = [](const std::string& text, char at, int& a, int& b) {
    const size_t sep = text.find(at);
    if (sep == std::string::npos) return false;
    try {
      size_t used = 0;
      a = std::stoi(text.substr(0, sep), &used);
      if (used != sep) return false;
      b = std::stoi(text.substr(sep + 1), &used);
      return used == text.size() - sep - 1;
    } catch (const std::exception&) {
      return false;
    }
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes no value, so it is dealt with before the test for one.
    if (a == "--up") {
      options.steps.push_back({"up", 0, 0});
      continue;
    }
    bool* seen = a == "--select"     ? &select
                 : a == "--size"     ? &size
                 : a == "--pictures" ? &pictures
                 : a == "--root"     ? &root
                 : a == "--data"     ? &data
                                     : nullptr;
    const bool repeated = a == "--set" || a == "--down" || a == "--move";
    if (seen == nullptr && !repeated) {
      if (!a.empty() && a[0] == '-') return Usage(err, "unknown option " + a);
      return Usage(err, "unexpected argument '" + a + "'");
    }
    if (seen != nullptr && *seen) return Usage(err, a + " is given more than once");
    // Only a leading "--" is refused, so negative coordinates such as "-5,7" are accepted.
    if (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1].rfind("--", 0) == 0)
      return Usage(err, a + " needs a value");
    const std::string& value = args[++i];
    if (seen != nullptr) *seen = true;
    if (a == "--select") {
      options.select = Kppf::Utf8ToWide(value);
    } else if (a == "--set") {
      // Splits at the first equals sign: "a=b=c" sets a to "b=c", and "a=" gives an empty value.
      const size_t eq = value.find('=');
      if (eq == std::string::npos || eq == 0) return Usage(err, "--set takes FEATURE=VALUE, not '" + value + "'");
      options.sets.emplace_back(value.substr(0, eq), value.substr(eq + 1));
    } else if (a == "--size") {
      if (!pair(value, 'x', options.width, options.height) || options.width < 20 || options.height < 20 ||
          options.width > 2000 || options.height > 2000)
        return Usage(err, "--size " + value + " is no WxH from 20x20 to 2000x2000");
    } else if (a == "--down" || a == "--move") {
      // Dropping the dashes leaves "down" or "move", the words ShowPreviews compares.
      WatermarkPreviewStep step{a.substr(2), 0, 0};
      if (!pair(value, ',', step.x, step.y)) return Usage(err, a + " takes X,Y, not '" + value + "'");
      options.steps.push_back(step);
    } else if (a == "--pictures") {
      options.pictures = value;
    } else if (a == "--root") {
      options.root = value;
    } else {
      options.data = value;
    }
  }
  if (!root || !data) return Usage(err, std::string(!root ? "--root DIR" : "--data DIR") + " is missing");
  std::error_code ec;
  if (!std::filesystem::is_directory(options.data / "sample", ec))
    return Usage(err, "--data " + options.data.string() + " holds no sample model (no folder 'sample' in it)");
  return RunWatermarkPreview(options, out, err);
}

}  // namespace kphost
