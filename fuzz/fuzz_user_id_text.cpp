// kp-fuzz-link: sheetui_core
// Any UTF-16 text (lone surrogates too) as a user ID, with a byte limit and
// one of the model code pages 932, 936, 949, 950 and 1252 taken from the
// input's first two bytes. The cut while typing gives a prefix of the text
// that fits the limit (or the text as it is when it cannot be measured),
// never half a surrogate pair; the user-ID test answers for any text, and a
// text over the limit never passes it. The login-name cut takes at most the
// limit and its encoding begins the text's, never ending on a lead byte.
#include <cstdint>
#include <string>

#include "compat/windows.h"
#include "framework/platform/text_conv.h"
#include "fuzz/fuzz_support.h"
#include "ui/tabs/accounting_dialog.h"
#include "ui/tabs/user_id_edits.h"

namespace {

constexpr UINT kCodePages[] = {932, 936, 949, 950, 1252};

int Bytes(const std::u16string& text, UINT codePage) {
  return WideCharToMultiByte(codePage, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr) - 1;
}

std::string Narrow(const std::u16string& text, UINT codePage) {
  const int bytes = Bytes(text, codePage);
  if (bytes <= 0) return {};
  std::string narrow(static_cast<size_t>(bytes) + 1, '\0');
  WideCharToMultiByte(codePage, 0, text.c_str(), -1, narrow.data(), bytes + 1, nullptr, nullptr);
  narrow.resize(static_cast<size_t>(bytes));
  return narrow;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 4096) return 0;
  const UINT codePage = kCodePages[data[0] % 5];
  const uint32_t limit = data[1] % 40;
  std::u16string text;
  for (size_t i = 2; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));

  std::u16string cut = text;
  const bool removed = Kppf::TruncateToByteLimit(cut, codePage, limit);
  kpfuzz::Check(text.compare(0, cut.size(), cut) == 0);
  kpfuzz::Check(removed == (cut.size() != text.size()));
  const int bytes = Bytes(cut, codePage);
  if (bytes >= 0 && removed) kpfuzz::Check(static_cast<uint32_t>(bytes) <= limit);
  if (removed && !cut.empty()) {
    const char16_t last = cut.back();
    const char16_t next = text[cut.size()];
    kpfuzz::Check(!(last >= 0xD800 && last <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF));
  }

  const bool valid = sheetui::IsValidUserIdText(text, codePage, limit, data[1] % 5, true);
  const int textBytes = Bytes(text, codePage);
  if (valid) kpfuzz::Check(textBytes >= 0 && static_cast<uint32_t>(textBytes) <= limit);

  if (textBytes >= 0) {
    const std::u16string login = sheetui::CutLoginName(text, codePage, limit);
    const std::string whole = Narrow(text, codePage);
    const std::string kept = Narrow(login, codePage);
    kpfuzz::Check(kept.size() <= limit);
    kpfuzz::Check(whole.compare(0, kept.size(), kept) == 0);
    size_t at = 0;  // the kept bytes end on a character boundary of the whole
    while (at < kept.size()) at += IsDBCSLeadByteEx(codePage, static_cast<BYTE>(whole[at])) && at + 1 < whole.size() ? 2 : 1;
    kpfuzz::Check(at == kept.size());
  }
  return 0;
}
