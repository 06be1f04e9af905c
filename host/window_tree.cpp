#include "host/window_tree.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <sstream>
#include <utility>

#include "compat/codepage.h"

namespace kphost {
namespace {

// An edit control's ES_PASSWORD style bit.
constexpr DWORD kEditPasswordStyle = 0x0020;

void DescribeEdit(HWND window, WindowLine& line) {
  if (static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)) & kEditPasswordStyle) line.masked = true;
}

struct DescriberTable {
  std::mutex mutex;
  // Upper-cased class name -> describer.
  std::map<std::u16string, WindowDescriber> byClass;
};

DescriberTable& Describers() {
  // The classes the stand-in knows; the common controls add theirs.
  static DescriberTable* table = [] {
    auto* t = new DescriberTable;
    t->byClass[compat::UpcaseText(u"Edit")] = &DescribeEdit;
    return t;
  }();
  return *table;
}

std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (const unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", c);
          out += hex;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::u16string TextOf(HWND window) {
  const int length = GetWindowTextLengthW(window);
  if (length <= 0) return {};
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), length + 1)));
  return text;
}

WindowLine LineOf(HWND window) {
  WindowLine line;
  WCHAR name[256];
  const int n = GetClassNameW(window, name, 256);
  line.className = compat::Utf16ToUtf8(std::u16string_view(name, static_cast<size_t>(n > 0 ? n : 0)));
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
  if (style & WS_CHILD) line.id = GetDlgCtrlID(window);
  line.text = compat::Utf16ToUtf8(TextOf(window));
  line.enabled = IsWindowEnabled(window) != FALSE;
  line.visible = (style & WS_VISIBLE) != 0;
  line.focused = GetFocus() == window;
  WindowDescriber describer;
  {
    DescriberTable& table = Describers();
    std::lock_guard lock(table.mutex);
    auto it = table.byClass.find(compat::UpcaseText(std::u16string_view(name, static_cast<size_t>(n > 0 ? n : 0))));
    if (it != table.byClass.end()) describer = it->second;
  }
  if (describer) describer(window, line);
  return line;
}

void Print(HWND window, std::ostream& out, int indent) {
  out << std::string(static_cast<size_t>(indent) * 2, ' ') << FormatWindowLine(LineOf(window)) << '\n';
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    Print(child, out, indent + 1);
}

}  // namespace

void SetWindowDescriber(const std::u16string& className, WindowDescriber describer) {
  DescriberTable& table = Describers();
  std::lock_guard lock(table.mutex);
  if (describer) {
    table.byClass[compat::UpcaseText(className)] = std::move(describer);
  } else {
    table.byClass.erase(compat::UpcaseText(className));
  }
}

std::string FormatWindowLine(const WindowLine& line) {
  std::string out = line.className;
  if (line.id) {
    out += " #";
    out += std::to_string(*line.id);
  }
  out += ' ';
  out += line.masked ? std::string("***") : Quote(line.text);
  out += line.enabled ? " enabled" : " disabled";
  out += line.visible ? " visible" : " hidden";
  if (line.focused) out += " focused";
  if (line.checked) out += *line.checked ? " checked" : " unchecked";
  if (!line.items.empty()) {
    out += " items:";
    for (size_t i = 0; i < line.items.size(); ++i) {
      out += i ? ", " : " ";
      if (line.selected && *line.selected == i) out += '*';
      out += Quote(line.items[i]);
    }
  }
  if (line.tooltip) {
    out += " tip: ";
    out += Quote(*line.tooltip);
  }
  for (const std::string& note : line.notes) {
    out += ' ';
    out += note;
  }
  return out;
}

void PrintWindowTree(HWND root, std::ostream& out, int indent) {
  if (!root) {
    for (HWND top = FindWindowExW(nullptr, nullptr, nullptr, nullptr); top;
         top = FindWindowExW(nullptr, top, nullptr, nullptr))
      Print(top, out, indent);
    return;
  }
  if (!IsWindow(root) || root == GetDesktopWindow()) return;
  Print(root, out, indent);
}

std::string WindowTreeText(HWND root) {
  std::ostringstream out;
  PrintWindowTree(root, out);
  return out.str();
}

}  // namespace kphost
