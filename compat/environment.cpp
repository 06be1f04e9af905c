/*
 * Answers the environment and command line calls from the settings of System::Current(), read anew
 * on every call. Both expansion calls run the same scan and then apply their own size protocol:
 * one answers the length needed even when nothing was copied, the other fails. Splitting happens
 * in two steps: the arguments are first built as separate strings, then packed into a single
 * LocalAlloc block that the caller owns. Refused parameters set the last error and give 0, FALSE
 * or null.
 */
#include "compat/environment.h"

#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "compat/memory.h"
#include "compat/module.h"
#include "compat/testing/module.h"
#include "compat/testing/system.h"

namespace {

size_t Length(LPCWSTR text) { return std::char_traits<char16_t>::length(text); }

// Works in one pass from left to right. Values go straight to the output and are not scanned
// again, so a "%" inside a value stays literal and a variable that names itself cannot loop.
std::u16string Expand(std::u16string_view source) {
  const compat::System& system = compat::System::Current();
  std::u16string out;
  size_t i = 0;
  while (i < source.size()) {
    const size_t open = source.find(u'%', i);
    if (open == std::u16string_view::npos) {
      out.append(source.substr(i));
      break;
    }
    out.append(source.substr(i, open - i));
    const size_t close = source.find(u'%', open + 1);
    if (close == std::u16string_view::npos) {
      out.append(source.substr(open));
      break;
    }
    const std::u16string_view name = source.substr(open + 1, close - open - 1);
    // An empty name is never looked up, so "%%" comes out as "%%" and does not shrink to one "%".
    const std::optional<std::u16string> value =
        name.empty() ? std::nullopt : system.environmentVariable(name);
    if (value) {
      out.append(*value);
    } else {
      out.append(source.substr(open, close - open + 1));
    }
    i = close + 1;
  }
  return out;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Yields at least one element, since the program name is pushed even when empty: a line that
// starts with a blank gives "" first. Blanks are not required after a quoted name, so "a"b splits
// into a and b.
std::vector<std::u16string> SplitCommandLine(std::u16string_view line) {
  std::vector<std::u16string> args;
  size_t i = 0;
  // The program name: no escapes.
  std::u16string first;
  if (i < line.size() && line[i] == u'"') {
    ++i;
    while (i < line.size() && line[i] != u'"') first += line[i++];
    if (i < line.size()) ++i;  // the closing quote
  } else {
    while (i < line.size() && !IsBlank(line[i])) first += line[i++];
  }
  args.push_back(std::move(first));
  for (;;) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size()) break;
    std::u16string arg;
    bool quoted = false;
    while (i < line.size() && (quoted || !IsBlank(line[i]))) {
      // The run of backslashes is counted before anything is written, because its meaning depends
      // on what follows. With a quote next, 3 give one backslash and a literal quote, 2 give one
      // backslash and a quote that toggles; without one, all are kept.
      if (line[i] == u'\\') {
        size_t n = 0;
        while (i < line.size() && line[i] == u'\\') ++n, ++i;
        if (i < line.size() && line[i] == u'"') {
          arg.append(n / 2, u'\\');
          if (n % 2) {
            arg += u'"';
            ++i;
          }
          // an even run leaves the quote for the next round
        } else {
          arg.append(n, u'\\');
        }
      } else if (line[i] == u'"') {
        // Must be tested before the toggle. The pair adds one quote and leaves quoting on, so the
        // blanks after it still belong to this argument.
        if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
          arg += u'"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        arg += line[i++];
      }
    }
    // Pushed even when empty, which is how a bare "" becomes an argument of its own.
    args.push_back(std::move(arg));
  }
  return args;
}

}  // namespace

extern "C" {

DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR dest, DWORD size) {
  if (!source) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::u16string out = Expand(std::u16string_view(source, Length(source)));
  const size_t needed = out.size() + 1;
  // All or nothing: a short buffer is left untouched, and the caller learns of it only by
  // comparing the answer with its size.
  if (dest && size >= needed) std::memcpy(dest, out.c_str(), needed * sizeof(char16_t));
  return static_cast<DWORD>(needed);
}

BOOL ExpandEnvironmentStringsForUserW(HANDLE token, LPCWSTR source, LPWSTR dest, DWORD size) {
  if (token) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!source || !dest) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::u16string out = Expand(std::u16string_view(source, Length(source)));
  if (size < out.size() + 1) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(dest, out.c_str(), (out.size() + 1) * sizeof(char16_t));
  return TRUE;
}

LPWSTR GetCommandLineW() {
  // Every text handed out is kept, so an earlier answer stays valid after
  // the command line setting changes.
  static std::mutex lock;
  // A set keeps its elements in place as it grows, so the pointers handed out stay good; a vector
  // could move them. Equal texts share one entry, so repeated calls with an unchanged setting add
  // nothing.
  static std::set<std::u16string> texts;
  std::u16string line = compat::System::Current().commandLine();
  std::lock_guard<std::mutex> g(lock);
  return const_cast<LPWSTR>(texts.insert(std::move(line)).first->c_str());
}

LPWSTR* CommandLineToArgvW(LPCWSTR cmdLine, int* numArgs) {
  if (!numArgs) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<std::u16string> args;
  if (!cmdLine || !*cmdLine) {
    // The path is taken whole and not split, so one with spaces remains a single argument.
    args.push_back(compat::System::Current().modules().programPath());
  } else {
    args = SplitCommandLine(std::u16string_view(cmdLine, Length(cmdLine)));
  }
  size_t units = 0;
  for (const auto& a : args) units += a.size() + 1;
  // One extra slot holds the closing null. For "p" and "a b" with 8-byte pointers the table takes
  // 24 bytes and the texts 2 + 4 units, 36 bytes in all. Putting the table first keeps the
  // pointers aligned at the start of the block.
  const size_t table = (args.size() + 1) * sizeof(LPWSTR);
  auto* block = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, table + units * sizeof(char16_t)));
  if (!block) return nullptr;
  auto* pointers = reinterpret_cast<LPWSTR*>(block);
  auto* text = reinterpret_cast<LPWSTR>(block + table);
  for (size_t k = 0; k < args.size(); ++k) {
    pointers[k] = text;
    std::memcpy(text, args[k].c_str(), (args[k].size() + 1) * sizeof(char16_t));
    text += args[k].size() + 1;
  }
  pointers[args.size()] = nullptr;
  *numArgs = static_cast<int>(args.size());
  return pointers;
}

}  // extern "C"
