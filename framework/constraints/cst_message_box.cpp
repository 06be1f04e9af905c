#include "framework/constraints/cst_message_box.h"

#include <algorithm>

#include "framework/platform/data_mgr.h"

namespace Kppf {

namespace {

// One paragraph as the box shows it. Without inserts the text stands as it
// is; with them it goes through the system formatter, each insert a string.
// A text the formatter refuses is shown unformatted. The formatter cannot
// know how many inserts there are, so the array is filled up to the highest
// insert number with empty strings: an insert beyond the given ones shows as
// nothing instead of reading past the array.
std::u16string FormatParagraph(const MessageParagraph& paragraph) {
  if (paragraph.inserts.empty()) return paragraph.text;
  constexpr size_t kHighestInsert = 99;
  static const char16_t kEmpty[] = u"";
  std::vector<DWORD_PTR> arguments(std::max(kHighestInsert, paragraph.inserts.size()),
                                   reinterpret_cast<DWORD_PTR>(kEmpty));
  for (size_t i = 0; i < paragraph.inserts.size(); ++i)
    arguments[i] = reinterpret_cast<DWORD_PTR>(paragraph.inserts[i].c_str());
  LPWSTR buffer = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                     paragraph.text.c_str(), 0, 0, reinterpret_cast<LPWSTR>(&buffer), 0,
                     reinterpret_cast<va_list*>(arguments.data()));
  if (!buffer) return paragraph.text;
  std::u16string text(buffer, length);
  LocalFree(buffer);
  return text;
}

}  // namespace

CMessage::CMessage(IDataMgr* dataMgr, const std::u16string& stringDlls, HWND owner, UINT style)
    : m_dataMgr(dataMgr), m_stringDlls(stringDlls), m_owner(owner), m_style(style) {}

CMessage::~CMessage() = default;

void CMessage::SetCaption(const std::u16string& caption) { m_caption = caption; }

void CMessage::LoadCaption(UINT id) {
  std::u16string text;
  if (m_dataMgr && m_dataMgr->LoadStringFromDlls(m_stringDlls, id, text)) m_caption = std::move(text);
}

void CMessage::AddText(const std::u16string& text, const std::vector<std::u16string>& inserts) {
  m_paragraphs.push_back(MessageParagraph{text, inserts});
}

void CMessage::AddTextById(UINT id, const std::vector<std::u16string>& inserts) {
  std::u16string text;
  if (!m_dataMgr || !m_dataMgr->LoadStringFromDlls(m_stringDlls, id, text)) text.clear();
  m_paragraphs.push_back(MessageParagraph{std::move(text), inserts});
}

std::u16string CMessage::BuildText() const {
  std::u16string text;
  for (const MessageParagraph& paragraph : m_paragraphs) text += FormatParagraph(paragraph);
  return text;
}

int CMessage::Show() { return MessageBoxW(m_owner, BuildText().c_str(), m_caption.c_str(), m_style); }

int CMessage::ShowWithCheck(int defaultResult, const std::u16string& registryValue) {
  const std::u16string text = BuildText() + u'\n';
  return SHMessageBoxCheckW(m_owner, text.c_str(), m_caption.c_str(), m_style, defaultResult, registryValue.c_str());
}

}  // namespace Kppf
