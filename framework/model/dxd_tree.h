// CDxdTree: reads the device description's source files into one tree of
// CParseNodes, merging repeated definitions as it goes. The finished tree is
// turned into the binary description (device_description_binary.h).
//
// Source text is read as bytes (UTF-8 by convention). A statement is at most
// three tokens on one line: a keyword ending in ':' and its value, "{" and
// "}" on their own, "*INCLUDE:"/"#INCLUDE" with a file name, "#DEFINE" with
// a name and its replacement. Comments start with "*%" or "//"; a quoted
// token keeps blanks and line breaks, and '%' in it makes the next byte
// literal; a parenthesised token drops its blanks. A NUL byte is never
// part of a token (the binary form's strings end at one): it separates
// tokens as a blank does, and a quoted or parenthesised token drops it.
//
// Errors are std::invalid_argument with exactly one of the messages
//   "<path in UTF-8> is not found"   a source or included file cannot be opened
//   "too many close braces"          a '}' with no block open
//   "lack of close brace"            a file ends inside a block
// and two bounds of this reader:
//   "<path in UTF-8> is included too deeply"  more than kMaxIncludeDepth files
//                                            open at once (an include cycle)
//   "too deeply nested blocks"              more than kMaxBlockDepth blocks open
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/platform/kp_file.h"

namespace Kppf {

class DeviceDescriptionBinary;

// One node: keyword (with its '*' and ':'), value, and the ordered list of
// children. Every child list starts with an empty list-start node (empty key
// and value) that carries the parent link; statements never match it and the
// binary form leaves it out. The tree's root is such a node, and its later
// siblings are the top level of the description.
class CParseNode {
 public:
  CParseNode() = default;
  CParseNode(const CParseNode&) = delete;
  CParseNode& operator=(const CParseNode&) = delete;
  // Frees the node's children and every later sibling.
  virtual ~CParseNode();

  // The first node of the child list (a list-start node), null without one.
  virtual const CParseNode* FirstChild() const;
  virtual const CParseNode* NextSibling() const;
  virtual const std::string& Key() const;
  virtual const std::string& Value() const;

  // True for a list-start node (empty key).
  bool IsListStart() const { return m_key.empty(); }

 private:
  friend class CDxdTree;

  CParseNode* m_parent = nullptr;               // set on the first node of a child list only
  std::unique_ptr<CParseNode> m_firstChild;     // owned
  CParseNode* m_previous = nullptr;
  std::unique_ptr<CParseNode> m_next;           // owned by the previous sibling
  std::string m_value;
  std::string m_key;
};

class CDxdTree {
 public:
  // Files open at once (a file and the files it includes, nested).
  static constexpr int kMaxIncludeDepth = 32;
  // Blocks open at once.
  static constexpr int kMaxBlockDepth = 256;
  // Bytes read from a source file at a time.
  static constexpr size_t kReadChunk = 64 * 1024;

  // An empty tree, then Load(path). Errors of that file leave the constructor.
  explicit CDxdTree(const std::u16string& path);
  CDxdTree(const CDxdTree&) = delete;
  CDxdTree& operator=(const CDxdTree&) = delete;
  // Closes a file still open and frees every node.
  virtual ~CDxdTree();

  // Adds one more source file: clears the definitions, starts at the top
  // level and reads the file as a binary description when IsBinaryFile says
  // so (one that fails its checks adds nothing), else as text.
  void Load(const std::u16string& path);

  // The root (a list-start node); the top level follows it as its siblings.
  virtual const CParseNode* GetRoot() const;

  // Reads one text file completely into the tree at the current node.
  virtual void ParseTextFile(const std::u16string& path);
  // Takes over the records of `binary` run by run from record `firstRecord`
  // (1 for the top level), as statements without definition expansion.
  virtual void MergeBinary(const DeviceDescriptionBinary& binary, DWORD firstRecord);
  // Adds or merges the node of a statement `key: value` at the current level.
  virtual void AddStatementNode(const std::string& key, const std::string& value);
  // True when the file is larger than 44 bytes (directory entry, low 32
  // bits), its first 44 bytes can be read and the first two are zero. A
  // file larger than 44 bytes that cannot be opened raises the not-found
  // error.
  virtual bool IsBinaryFile(const std::u16string& path);
  // Blocks opened and not yet closed.
  virtual int GetDepth() const;

 protected:
  // '}': back to the node owning the current level; false at the top level.
  virtual bool Ascend();
  // '{': into the children of the current node: its last child, or a new
  // list-start node when it has none.
  virtual void Descend();
  // A new node after the last sibling of the current level; it becomes the
  // current node.
  virtual void AppendNode();
  virtual void SetKeyValue(const std::string& key, const std::string& value);
  virtual void SetValue(const std::string& value);
  // Searches the current level: the current node, then backwards to the
  // first sibling, then forwards from the node after the current one. The
  // first match becomes the current node.
  virtual bool FindKeyValue(const std::string& key, const std::string& value);
  virtual bool FindKey(const std::string& key);
  virtual bool IsMergeKeyword(const std::string& key) const;
  virtual bool IsListKeyword(const std::string& key) const;
  virtual bool IsOpenBrace(const std::string& token) const;
  virtual bool IsCloseBrace(const std::string& token) const;
  virtual bool EndsWithColon(const std::string& token) const;
  // Reads the next statement into the three tokens; false at the end of the
  // file (nothing read).
  virtual bool ReadStatement();
  // Drops a comment that starts at `c` and answers the line break that ends
  // it (-1 at the end of the file); otherwise answers `c`.
  virtual int SkipComment(int c);
  virtual bool IsInclude(const std::string& keyword) const;
  virtual bool IsDefine(const std::string& keyword) const;
  // Replaces each '.'-separated piece of `value` that is a defined name.
  virtual std::string ExpandDefines(const std::string& value) const;
  // The pieces of `value` between its dots; empty pieces are kept.
  virtual std::vector<std::string> SplitAtDots(const std::string& value) const;
  // Opens `path` for reading; false when it cannot be opened.
  virtual bool OpenFile(const std::u16string& path);
  virtual void CloseFile();
  // The next byte (the pushed-back one first), -1 at the end of the file.
  virtual int NextChar();
  virtual void PushBack(int c);
  virtual bool AtEnd();
  // `path` up to and including its last '\' (empty without one).
  virtual std::u16string DirectoryOf(const std::u16string& path) const;

  enum class State { Blank, Word, Paren, Quoted };
  enum class CharClass { Quote, OpenParen, CloseParen, OpenBrace, CloseBrace, Blank, LineBreak, Percent, Other };
  // The handlers of the four states: each may store the byte and names the
  // next state; `ended` is set when the byte ends the statement.
  virtual State OnWordChar(int c, CharClass cls, bool& ended);
  virtual State OnBlankChar(int c, CharClass cls, bool& ended);
  virtual State OnQuotedChar(int c, CharClass cls, bool& ended);
  virtual State OnParenChar(int c, CharClass cls, bool& ended);
  virtual CharClass ClassOf(int c) const;
  virtual void AppendChar(int c);

 private:
  // The source file being read, buffered.
  struct SourceFile {
    CKpFile file;
    std::u16string path;
    std::unique_ptr<char[]> buffer;  // kReadChunk bytes
    size_t length = 0;
    size_t position = 0;
  };
  bool Refill();
  [[noreturn]] void ThrowNotFound(const std::u16string& path) const;
  CParseNode* LastSibling() const;
  CParseNode* FirstSibling() const;

  std::string m_tokens[3];
  int m_tokenIndex = 0;
  int m_parenDepth = 0;
  State m_state = State::Blank;
  int m_pushedBack = -1;
  bool m_escape = false;
  std::unique_ptr<SourceFile> m_file;
  int m_includeDepth = 0;
  std::map<std::string, std::string> m_defines;
  std::unique_ptr<CParseNode> m_root;
  CParseNode* m_current = nullptr;
  int m_depth = 0;
};

}  // namespace Kppf
