/*
 * Collects debugger texts in arrival order under one mutex, so threads can send and read at the
 * same time. Both entry points end in Record on the current System's log, the narrow one after a
 * conversion to UTF-16; readers get copies.
 */
#include "compat/debugapi.h"

#include <utility>

#include "compat/codepage.h"
#include "compat/testing/debug_output.h"
#include "compat/testing/system.h"

namespace compat {

std::vector<std::u16string> DebugOutput::Texts() const {
  std::lock_guard lock(mutex_);
  return texts_;
}

std::u16string DebugOutput::Joined() const {
  std::lock_guard lock(mutex_);
  std::u16string all;
  for (const std::u16string& text : texts_) all += text;
  return all;
}

void DebugOutput::Clear() {
  std::lock_guard lock(mutex_);
  texts_.clear();
}

void DebugOutput::Record(std::u16string text) {
  std::lock_guard lock(mutex_);
  texts_.push_back(std::move(text));
}

}  // namespace compat

extern "C" {

void OutputDebugStringW(LPCWSTR text) {
  if (!text) return;
  compat::System::Current().debugOutput().Record(text);
}

void OutputDebugStringA(LPCSTR text) {
  if (!text) return;
  const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (length <= 0) return;
  std::u16string wide(static_cast<size_t>(length), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
  // A source length of -1 counts the terminator too: "ab" gives 3, cut to 2; "" gives 1 and is
  // recorded empty.
  wide.resize(static_cast<size_t>(length - 1));
  compat::System::Current().debugOutput().Record(std::move(wide));
}

}  // extern "C"
