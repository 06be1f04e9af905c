/*
 * Reads a device description, in text or binary form, into one tree of key and value nodes. Load
 * chooses the form from the file's first bytes; both ways end in AddStatementNode, Descend and
 * Ascend, so repeated keys follow the same rules in both. These share the cursor m_current, which
 * stands on the node last added or found. Each list starts with a node without a key (the root, or
 * a block's first child), and in a block that node holds the link to the parent. Text flows from
 * Refill through NextChar to ReadStatement, which fills m_tokens for ParseTextFile.
 */
#include "framework/model/dxd_tree.h"

#include <stdexcept>

#include "framework/model/device_description_binary.h"
#include "framework/platform/text_conv.h"

namespace Kppf {

// ---------------------------------------------------------------- CParseNode

CParseNode::~CParseNode() {
  // Later siblings are freed one after the other: a long list would
  // otherwise nest one destructor call per node.
  std::unique_ptr<CParseNode> next = std::move(m_next);
  // Each node gives up its successor before it is destroyed, so its own destructor finds no list
  // to walk. Children still nest one destructor per level, which the block depth limit bounds.
  while (next) {
    std::unique_ptr<CParseNode> after = std::move(next->m_next);
    next.reset();
    next = std::move(after);
  }
}

const CParseNode* CParseNode::FirstChild() const { return m_firstChild.get(); }
const CParseNode* CParseNode::NextSibling() const { return m_next.get(); }
const std::string& CParseNode::Key() const { return m_key; }
const std::string& CParseNode::Value() const { return m_value; }

// ------------------------------------------------------------------ CDxdTree

namespace {

constexpr DWORD kBinaryHeaderSize = 44;

bool IsOneOf(const std::string& s, std::initializer_list<const char*> names) {
  for (const char* n : names) {
    if (s == n) return true;
  }
  return false;
}

// An included file is named by its base name: no folders, no drive, no "..".
bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of("\\/:") == std::string::npos;
}

}  // namespace

// m_current points at the node m_root owns, so the root has to exist first. It stays without a
// key, and top-level statements become its later siblings.
CDxdTree::CDxdTree(const std::u16string& path) : m_root(std::make_unique<CParseNode>()), m_current(m_root.get()) {
  Load(path);
}

CDxdTree::~CDxdTree() { CloseFile(); }

// Definitions are dropped but the nodes stay, so loading another file merges it into the tree
// already built.
void CDxdTree::Load(const std::u16string& path) {
  m_defines.clear();
  m_current = m_root.get();
  if (IsBinaryFile(path)) {
    DeviceDescriptionBinary binary;
    // Record 0 is passed over, since index 0 stands for "none" in the links between records. If
    // Read fails, nothing is merged.
    if (binary.Read(path)) MergeBinary(binary, 1);
  } else {
    ParseTextFile(path);
  }
}

const CParseNode* CDxdTree::GetRoot() const { return m_root.get(); }

int CDxdTree::GetDepth() const { return m_depth; }

void CDxdTree::ThrowNotFound(const std::u16string& path) const {
  throw std::invalid_argument(WideToUtf8(path) + " is not found");
}

bool CDxdTree::IsBinaryFile(const std::u16string& path) {
  // A file no longer than the header cannot hold any records and is treated as text.
  if (FindFileSize(path.c_str()) <= kBinaryHeaderSize) return false;
  CKpFile file;
  if (!file.Open(path.c_str(), 0)) ThrowNotFound(path);
  BYTE head[kBinaryHeaderSize];
  if (file.Read(head, kBinaryHeaderSize) != kBinaryHeaderSize) return false;
  return head[0] == 0 && head[1] == 0;
}

void CDxdTree::ParseTextFile(const std::u16string& path) {
  if (m_includeDepth >= kMaxIncludeDepth) {
    throw std::invalid_argument(WideToUtf8(path) + " is included too deeply");
  }
  // The including file (if any) is set aside while this one is read, and
  // put back however this one ends.
  struct Nesting {
    // The destructor also runs when an exception leaves ParseTextFile, so the outer file, its
    // pushed-back character and the include depth are restored then too.
    CDxdTree& tree;
    std::unique_ptr<SourceFile> outer;
    int pushedBack;
    ~Nesting() {
      tree.CloseFile();
      tree.m_file = std::move(outer);
      // In `#INCLUDE "a.dxd" {` the brace has been pushed back before the include is read;
      // OpenFile clears that slot, and without this line the brace would be lost.
      tree.m_pushedBack = pushedBack;
      --tree.m_includeDepth;
    }
  } nesting{*this, std::move(m_file), m_pushedBack};
  // Counted once `nesting` exists and before the open can throw, so that each increment meets its
  // decrement.
  ++m_includeDepth;

  if (!OpenFile(path)) ThrowNotFound(path);
  while (ReadStatement()) {
    const std::string& keyword = m_tokens[0];
    if (IsInclude(keyword)) {
      // Built before the recursive call, which overwrites m_tokens with the included file's
      // statements. `keyword` refers into m_tokens as well and must not be read after that call.
      const std::u16string included = DirectoryOf(path) + Utf8ToWide(m_tokens[1]);
      if (!IsPlainFileName(m_tokens[1])) ThrowNotFound(included);
      ParseTextFile(included);
    } else if (IsDefine(keyword)) {
      m_defines.emplace(m_tokens[1], m_tokens[2]);  // the first definition stays
    } else if (EndsWithColon(keyword)) {
      // Definitions are applied to the value, not to the keyword. A statement whose first token
      // fits none of these cases, such as a blank line, adds nothing.
      AddStatementNode(keyword, ExpandDefines(m_tokens[1]));
    } else if (IsOpenBrace(keyword)) {
      Descend();
    } else if (IsCloseBrace(keyword)) {
      if (!Ascend()) throw std::invalid_argument("too many close braces");
    }
  }
  // The depth is not saved per file, so an included file must also end at depth 0.
  if (m_depth != 0) throw std::invalid_argument("lack of close brace");
}

// Adds the sibling records from firstRecord on, up to a record with key index 0 or the end of the
// table, and calls itself for each block of children. Links that run in a circle end in the
// exception Descend throws at its depth limit.
void CDxdTree::MergeBinary(const DeviceDescriptionBinary& binary, DWORD firstRecord) {
  if (binary.IsEmpty()) return;
  const DWORD count = binary.RecordCount();
  for (DWORD i = firstRecord; i < count; ++i) {
    const DeviceDescriptionNode& record = binary.Records()[i];
    if (record.keyIndex == 0) break;
    // Our builder never writes an empty key; a node with one would pass
    // for a list-start node.
    if (binary.StringAt(record.keyIndex)[0] == '\0') continue;
    AddStatementNode(binary.StringAt(record.keyIndex), binary.StringAt(record.valueIndex));
    if (record.firstChild != 0) {
      Descend();
      MergeBinary(binary, record.firstChild);
      // Puts the cursor back on the owning node, so the next record is added beside it and not
      // among its children.
      Ascend();
    }
  }
}

CParseNode* CDxdTree::FirstSibling() const {
  CParseNode* n = m_current;
  while (n->m_previous) n = n->m_previous;
  return n;
}

CParseNode* CDxdTree::LastSibling() const {
  CParseNode* n = m_current;
  while (n->m_next) n = n->m_next.get();
  return n;
}

// Decides whether a statement reuses a node or adds one, and leaves m_current there so that a
// following "{" opens the right block. A second "*Feature: A" keeps the first one's children and
// adds to them. For a key outside both keyword lists and without children, value X followed by
// value Y leaves one node with Y. "*Menu: A" then "*Menu: B" gives two nodes, and another "*Menu:
// A" returns to the first and empties it.
void CDxdTree::AddStatementNode(const std::string& key, const std::string& value) {
  if (IsMergeKeyword(key)) {
    if (FindKeyValue(key, value)) return;  // a block that follows adds to its children
  } else if (FindKey(key)) {
    if (!m_current->m_firstChild && !IsListKeyword(key)) {
      SetValue(value);  // a later simple attribute overrides an earlier one
      return;
    }
    if (FindKeyValue(key, value)) {
      m_current->m_firstChild.reset();  // a block that follows replaces them
      return;
    }
  }
  // FindKey may have moved the cursor to an earlier node, but AppendNode goes to the end of the
  // list, so file order is kept.
  AppendNode();
  SetKeyValue(key, value);
}

void CDxdTree::AppendNode() {
  CParseNode* last = LastSibling();
  // The forward link owns the new node and the backward one is a plain pointer. No parent is set,
  // because Ascend finds it through the start node.
  last->m_next = std::make_unique<CParseNode>();
  last->m_next->m_previous = last;
  m_current = last->m_next.get();
}

void CDxdTree::SetKeyValue(const std::string& key, const std::string& value) {
  m_current->m_key = key;
  m_current->m_value = value;
}

void CDxdTree::SetValue(const std::string& value) { m_current->m_value = value; }

// Looks through the current list only, backwards from the cursor and then forwards, so the nearest
// earlier match wins. The cursor moves on a match and stays put otherwise. The start node cannot
// match, as no statement is added with an empty key.
bool CDxdTree::FindKeyValue(const std::string& key, const std::string& value) {
  for (CParseNode* n = m_current; n; n = n->m_previous) {
    if (n->m_key == key && n->m_value == value) return m_current = n, true;
  }
  for (CParseNode* n = m_current->m_next.get(); n; n = n->m_next.get()) {
    if (n->m_key == key && n->m_value == value) return m_current = n, true;
  }
  return false;
}

// Same search order as FindKeyValue. With several nodes of one key, the one at or nearest before
// the cursor is taken.
bool CDxdTree::FindKey(const std::string& key) {
  for (CParseNode* n = m_current; n; n = n->m_previous) {
    if (n->m_key == key) return m_current = n, true;
  }
  for (CParseNode* n = m_current->m_next.get(); n; n = n->m_next.get()) {
    if (n->m_key == key) return m_current = n, true;
  }
  return false;
}

void CDxdTree::Descend() {
  if (m_depth >= kMaxBlockDepth) throw std::invalid_argument("too deeply nested blocks");
  CParseNode* owner = m_current;
  if (owner->m_firstChild) {
    m_current = owner->m_firstChild.get();
    // A reopened block goes on after its last child, so new statements follow the existing ones.
    m_current = LastSibling();
  } else {
    // A new block gets its keyless start node first; Ascend depends on the parent link set here.
    owner->m_firstChild = std::make_unique<CParseNode>();
    owner->m_firstChild->m_parent = owner;
    m_current = owner->m_firstChild.get();
  }
  ++m_depth;
}

bool CDxdTree::Ascend() {
  if (m_depth < 1) return false;
  // The start node is reached by walking back, since later siblings carry no parent link.
  m_current = FirstSibling()->m_parent;
  --m_depth;
  return true;
}

bool CDxdTree::IsMergeKeyword(const std::string& key) const {
  return IsOneOf(key, {"*Feature:", "*Option:", "*MinMaxSb:", "*MinMaxDb:", "*InhibitCharsSb:", "*InhibitCharsDb:"});
}

bool CDxdTree::IsListKeyword(const std::string& key) const {
  return IsOneOf(key, {"*Tab:", "*Dialog:", "*PropSheet:", "*PropPage:", "*Menu:", "*Constraint:", "*MenuSeparator:"});
}

bool CDxdTree::IsOpenBrace(const std::string& token) const { return token == "{"; }
bool CDxdTree::IsCloseBrace(const std::string& token) const { return token == "}"; }
bool CDxdTree::EndsWithColon(const std::string& token) const { return !token.empty() && token.back() == ':'; }
bool CDxdTree::IsInclude(const std::string& keyword) const { return keyword == "*INCLUDE:" || keyword == "#INCLUDE"; }
bool CDxdTree::IsDefine(const std::string& keyword) const { return keyword == "#DEFINE"; }

// Empty pieces are kept: "a..b" gives "a", "" and "b", and an empty value gives one empty piece.
// Joining the pieces with dots therefore restores the value.
std::vector<std::string> CDxdTree::SplitAtDots(const std::string& value) const {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    const size_t dot = value.find('.', start);
    pieces.push_back(value.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return pieces;
}

// Replaces whole pieces between dots: with A defined as X, "A.B" becomes "X.B" while "AB.B" stays.
// A replacement is not expanded again.
std::string CDxdTree::ExpandDefines(const std::string& value) const {
  if (m_defines.empty()) return value;
  std::string result;
  bool first = true;
  for (const std::string& piece : SplitAtDots(value)) {
    if (!first) result += '.';
    first = false;
    const auto it = m_defines.find(piece);
    result += it == m_defines.end() ? piece : it->second;
  }
  return result;
}

std::u16string CDxdTree::DirectoryOf(const std::u16string& path) const {
  const size_t slash = path.rfind(u'\\');
  // The backslash is kept, so a file name can be appended directly.
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

// ------------------------------------------------------------- reading bytes

bool CDxdTree::OpenFile(const std::u16string& path) {
  auto source = std::make_unique<SourceFile>();
  if (!source->file.Open(path.c_str(), 0)) return false;
  source->path = path;
  // The new source takes over only once it is open; a failed open leaves m_file as it was.
  m_file = std::move(source);
  m_pushedBack = -1;
  return true;
}

void CDxdTree::CloseFile() { m_file.reset(); }

bool CDxdTree::Refill() {
  if (!m_file) return false;
  // Unread bytes must be used up before the buffer is overwritten. A read of 0 bytes means the end
  // of the file.
  if (m_file->position < m_file->length) return true;
  if (!m_file->buffer) m_file->buffer = std::make_unique_for_overwrite<char[]>(kReadChunk);
  m_file->length = m_file->file.Read(m_file->buffer.get(), static_cast<DWORD>(kReadChunk));
  m_file->position = 0;
  return m_file->length > 0;
}

int CDxdTree::NextChar() {
  if (m_pushedBack >= 0) {
    const int c = m_pushedBack;
    m_pushedBack = -1;
    return c;
  }
  if (!Refill()) return -1;
  // The cast keeps byte 0xFF at 255; as a negative char it would look like the -1 that marks the
  // end.
  return static_cast<unsigned char>(m_file->buffer[m_file->position++]);
}

// There is one slot, so a character must be taken back out before another is pushed.
void CDxdTree::PushBack(int c) { m_pushedBack = c; }

// A pushed-back character still counts as input, even when the file itself is used up.
bool CDxdTree::AtEnd() { return m_pushedBack < 0 && !Refill(); }

// --------------------------------------------------------------- statements

CDxdTree::CharClass CDxdTree::ClassOf(int c) const {
  switch (c) {
    case '"': return CharClass::Quote;
    case '(': return CharClass::OpenParen;
    case ')': return CharClass::CloseParen;
    case '{': return CharClass::OpenBrace;
    case '}': return CharClass::CloseBrace;
    case ' ':
    case '\t':
    case '\0': return CharClass::Blank;  // the binary form's strings end at a NUL
    case '\r':
    case '\n': return CharClass::LineBreak;
    case '%': return CharClass::Percent;
    default: return CharClass::Other;
  }
}

void CDxdTree::AppendChar(int c) { m_tokens[m_tokenIndex] += static_cast<char>(c); }

// Drops a comment, "*%" or "//" up to the line break, and returns that break so the statement
// before it still ends. For a lone '*', as in "*Feature:", the character after it is pushed back
// and read again.
int CDxdTree::SkipComment(int c) {
  if (c != '*' && c != '/') return c;
  const int next = NextChar();
  if ((c == '*' && next == '%') || (c == '/' && next == '/')) {
    int d = NextChar();
    while (d >= 0 && d != '\r' && d != '\n') d = NextChar();
    return d;
  }
  if (next >= 0) PushBack(next);
  return c;
}

// Splits the next statement into at most three tokens; false means no input is left. `*Option:
// "A4"` gives "*Option:" and "A4". A blank line gives true with empty tokens.
bool CDxdTree::ReadStatement() {
  for (std::string& t : m_tokens) t.clear();
  m_tokenIndex = 0;
  m_parenDepth = 0;
  m_escape = false;
  m_state = State::Blank;
  if (AtEnd()) return false;
  while (true) {
    int c = NextChar();
    if (c < 0) break;
    // Inside quotes "//" and "*%" are ordinary text.
    if (m_state != State::Quoted) {
      c = SkipComment(c);
      if (c < 0) break;  // a comment ran to the end of the file
    }
    const CharClass cls = ClassOf(c);
    bool ended = false;
    // Quoted text may run over several lines and keeps its breaks. The index test covers a quote
    // opened right after the third token: that text is dropped, so the line break must still end
    // the statement.
    if (cls == CharClass::LineBreak && !(m_state == State::Quoted && m_tokenIndex < 3)) {
      ended = true;
    } else if (m_tokenIndex >= 3) {
      // Bytes after the third token are dropped up to the line break.
    } else {
      switch (m_state) {
        case State::Blank: m_state = OnBlankChar(c, cls, ended); break;
        case State::Word: m_state = OnWordChar(c, cls, ended); break;
        case State::Paren: m_state = OnParenChar(c, cls, ended); break;
        case State::Quoted: m_state = OnQuotedChar(c, cls, ended); break;
      }
    }
    // Stopping here returns a last statement that has no line break after it.
    if (ended || AtEnd()) break;
  }
  return true;
}

CDxdTree::State CDxdTree::OnBlankChar(int c, CharClass cls, bool& ended) {
  switch (cls) {
    case CharClass::Quote: return State::Quoted;
    case CharClass::OpenParen:
      AppendChar(c);
      m_parenDepth = 1;
      return State::Paren;
    case CharClass::OpenBrace:
    case CharClass::CloseBrace:
      // A brace forms a statement of its own. In `*Feature: A {` it is pushed back, and the next
      // ReadStatement returns "{".
      if (m_tokenIndex == 0) {
        AppendChar(c);
      } else {
        PushBack(c);
      }
      ended = true;
      return State::Blank;
    case CharClass::Blank: return State::Blank;
    default:  // ')', '%', other
      AppendChar(c);
      return State::Word;
  }
}

CDxdTree::State CDxdTree::OnWordChar(int c, CharClass cls, bool& ended) {
  switch (cls) {
    case CharClass::Quote:
      // A quote directly after a word starts a new token, so `*Option:"A4"` splits like the form
      // with a blank.
      ++m_tokenIndex;
      return State::Quoted;
    // A parenthesis continues the word: "F(1, 2)" becomes the single token "F(1,2)", its blank
    // dropped by OnParenChar.
    case CharClass::OpenParen:
      AppendChar(c);
      m_parenDepth = 1;
      return State::Paren;
    case CharClass::OpenBrace:
    case CharClass::CloseBrace:
      PushBack(c);
      ended = true;
      return State::Word;
    case CharClass::Blank:
      ++m_tokenIndex;
      m_parenDepth = 0;
      return State::Blank;
    default:  // ')', '%', other
      AppendChar(c);
      return State::Word;
  }
}

CDxdTree::State CDxdTree::OnParenChar(int c, CharClass cls, bool&) {
  switch (cls) {
    case CharClass::OpenParen:
      AppendChar(c);
      ++m_parenDepth;
      return State::Paren;
    case CharClass::CloseParen:
      AppendChar(c);
      // Only the parenthesis that closes the outermost one ends the token, so "((a)b)" stays
      // whole.
      if (--m_parenDepth == 0) {
        ++m_tokenIndex;
        return State::Blank;
      }
      return State::Paren;
    case CharClass::Blank: return State::Paren;
    default:  // quote, braces, '%', other
      AppendChar(c);
      return State::Paren;
  }
}

CDxdTree::State CDxdTree::OnQuotedChar(int c, CharClass cls, bool&) {
  if (c == '\0') return State::Quoted;  // dropped, an escape before it still pending
  if (cls == CharClass::Quote && !m_escape) {
    ++m_tokenIndex;
    return State::Blank;
  }
  // A percent sign makes the next character literal: `%"` gives a quote and "%%" one percent sign.
  if (cls == CharClass::Percent && !m_escape) {
    m_escape = true;
    return State::Quoted;
  }
  AppendChar(c);
  m_escape = false;
  return State::Quoted;
}

}  // namespace Kppf
