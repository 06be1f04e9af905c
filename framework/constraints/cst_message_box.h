// CMessage: one modal message box of the user-interface plug-in, built from
// the package's string resources. A message is a caption and paragraphs;
// each paragraph is a text with its own insert strings. Used as a stack
// object: construct, set or load the caption, add paragraphs, show (any
// number of times: showing does not change the object).
#pragma once

#include <string>
#include <vector>

#include "compat/message_box.h"
#include "compat/windows.h"

namespace Kppf {

class IDataMgr;

struct MessageParagraph {
  std::u16string text;
  std::vector<std::u16string> inserts;
};

class CMessage {
 public:
  // `dataMgr` (not owned, may be null: every text then is missing) loads the
  // texts from `stringDlls`, a comma-separated list of resource DLL names
  // (IDataMgr::GetResourceDllName of the kind "String"). `style` is the
  // MB_* type passed unchanged to the box.
  CMessage(IDataMgr* dataMgr, const std::u16string& stringDlls, HWND owner, UINT style);
  virtual ~CMessage();

  virtual void SetCaption(const std::u16string& caption);
  // The caption becomes string `id`; it keeps its old value when no DLL of
  // the list holds the id.
  virtual void LoadCaption(UINT id);
  // Appends a paragraph. Without inserts the text is shown verbatim; with
  // inserts it is formatted as a FormatMessageW text (%1 is the first
  // insert, %% a percent sign, %n a line break, %0 ends it).
  virtual void AddText(const std::u16string& text, const std::vector<std::u16string>& inserts = {});
  // Appends a paragraph of string `id` (empty text when no DLL holds it).
  virtual void AddTextById(UINT id, const std::vector<std::u16string>& inserts = {});
  // MessageBoxW with the full text: the button id (IDOK, IDCANCEL, IDYES,
  // IDNO, ...), 0 when the box cannot be shown.
  virtual int Show();
  // SHMessageBoxCheckW with the full text and one line feed after it; the
  // default result without a box once the user ticked "don't show again"
  // for `registryValue`.
  virtual int ShowWithCheck(int defaultResult, const std::u16string& registryValue);

  // The paragraphs formatted and run together, without separator (a
  // paragraph that is to start a new line carries its own line break).
  std::u16string BuildText() const;

  const std::u16string& caption() const { return m_caption; }
  const std::vector<MessageParagraph>& paragraphs() const { return m_paragraphs; }
  HWND owner() const { return m_owner; }
  UINT style() const { return m_style; }
  const std::u16string& stringDlls() const { return m_stringDlls; }

 protected:
  IDataMgr* m_dataMgr;
  std::u16string m_stringDlls;
  HWND m_owner;
  UINT m_style;
  std::u16string m_caption;
  std::vector<MessageParagraph> m_paragraphs;
};

}  // namespace Kppf
