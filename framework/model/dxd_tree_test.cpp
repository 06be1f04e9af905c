/*
 * Checks how description source text, included files and the binary form end up in one CDxdTree. A
 * test writes its sources under C:\desc on the test system, lets the tree's constructor or Load
 * read them, and compares the nodes, flattened into one string, with the expected text. Error
 * tests compare the exception's message instead. Most cases work through files and the tree's
 * public face, so they fix the visible results and leave the reader's inner states free to change.
 * Binary input comes from a real Build and Write round trip, or from bytes that only look binary.
 */
#include "framework/model/dxd_tree.h"

#include <gtest/gtest.h>

#include <list>
#include <stdexcept>
#include <string>

#include "compat/testing/test_system.h"
#include "framework/model/device_description_binary.h"
#include "framework/model/device_description_plugin_bin.h"
#include "framework/platform/kp_file.h"
#include "framework/testing/framework_fixture.h"

namespace Kppf {
namespace {

using compat::testing::TestSystem;
using compat::testing::WriteHostFile;

// The written nodes of a list as "key=value" items, a block in braces:
// "*Feature:=Duplex{*Option:=None;*Option:=Long}". A block whose list-start
// node has children of its own shows them as "<hanging ...>".
std::string Dump(const CParseNode* first) {
  std::string out;
  // Passing the root works because its later siblings are the top level, and the root itself,
  // being a list-start node, prints nothing unless something hangs below it.
  for (const CParseNode* n = first; n; n = n->NextSibling()) {
    if (n->IsListStart()) {
      if (n->FirstChild()) out += "<hanging " + Dump(n->FirstChild()) + ">";
      continue;
    }
    if (!out.empty() && out.back() != '{' && out.back() != '>') out += ';';
    out += n->Key() + "=" + n->Value();
    // An opened but empty block still owns a list-start node, so it prints "{}", while a node that
    // never had a block prints nothing after its value.
    if (n->FirstChild()) out += "{" + Dump(n->FirstChild()) + "}";
  }
  return out;
}

// Fixture that puts sources on the test system and turns a load into either a string of nodes or
// an error message.
class DxdTreeTest : public ::Kppf::testing::FrameworkTest {
 protected:
  // Writes `text` as C:\desc\<name> and answers its Windows path.
  std::u16string Write(const std::u16string& name, const std::string& text) {
    // Parse uses the name main.dxd for each text, so table-driven tests depend on a later write
    // replacing the earlier content.
    const std::u16string path = u"C:\\desc\\" + name;
    WriteHostFile(system_.Host(path), text);
    return path;
  }
  std::string Parse(const std::string& text) {
    CDxdTree tree(Write(u"main.dxd", text));
    return Dump(tree.GetRoot());
  }
  // The message of the error that reading `path` raises ("" for none).
  static std::string ErrorOf(const std::u16string& path) {
    // The tree is built only for what its constructor throws. An exception of another type is not
    // caught here and fails the test, which keeps the error contract to std::invalid_argument.
    try {
      CDxdTree tree(path);
    } catch (const std::invalid_argument& e) {
      return e.what();
    }
    return "";
  }

  compat::testing::TestSystem& system_ = sys_;
};

// The text is a std::string, not a char pointer, so that a case can carry NUL bytes. The name only
// labels a failure.
struct ParseCase {
  const char* name;
  std::string text;
  std::string tree;
};

TEST_F(DxdTreeTest, StatementsAndMerges) {
  // A repeated *Feature: with the same value reopens its block. *Tab:, or a *Name: that has a
  // block, gets a fresh block for an equal value and a new sibling for a different one. Without a
  // block, *DefaultOption: just takes the new value. In the backwards-then-forwards case the
  // reopened block starts at option B: A is found behind it and becomes current, then C matches
  // nothing on either side and goes after the last sibling, giving A, B, C.
  const ParseCase cases[] = {
      {"repeated feature blocks merge", "*Feature: Duplex\n{\n*Option: None\n}\n*Feature: Duplex\n{\n*Option: DuplexLongEdge\n}\n",
       "*Feature:=Duplex{*Option:=None;*Option:=DuplexLongEdge}"},
      {"simple attribute keeps the last value", "*DefaultOption: A4\n*Name: x\n*DefaultOption: Letter\n",
       "*DefaultOption:=Letter;*Name:=x"},
      {"list keyword with other values", "*Tab: A\n*Tab: B\n", "*Tab:=A;*Tab:=B"},
      {"list keyword with the same value replaces its block",
       "*Tab: A\n{\n*Item: 1\n*Item2: 2\n}\n*Tab: A\n{\n*Item: 3\n}\n", "*Tab:=A{*Item:=3}"},
      {"attribute with a block then another value", "*Name: a\n{\n*X: 1\n}\n*Name: b\n", "*Name:=a{*X:=1};*Name:=b"},
      {"attribute with a block and the same value again", "*Name: a\n{\n*X: 1\n}\n*Name: a\n{\n*Y: 2\n}\n",
       "*Name:=a{*Y:=2}"},
      {"merge only within one level", "*Option: A\n*Feature: F\n{\n*Option: A\n}\n",
       "*Option:=A;*Feature:=F{*Option:=A}"},
      {"search goes backwards then forwards",
       "*Feature: F\n{\n*Option: A\n*Option: B\n}\n*Feature: F\n{\n*Option: A\n{\n*V: 1\n}\n*Option: C\n}\n",
       "*Feature:=F{*Option:=A{*V:=1};*Option:=B;*Option:=C}"},
      {"quoted value keeps its blanks", "*Name: \"two  blanks\"\n", "*Name:=two  blanks"},
      {"unquoted value ends at a blank", "*Name: one two\n", "*Name:=one"},
      {"quoted value over two lines keeps CR LF", "*Text: \"line1\r\nline2\"\r\n*Next: x\r\n",
       "*Text:=line1\r\nline2;*Next:=x"},
      {"blanks inside parentheses are dropped", "*PageDimensions: (a , b)\n*DataType: BYTE( 1 , 2 )\n",
       "*PageDimensions:=(a,b);*DataType:=BYTE(1,2)"},
      {"nested parentheses", "*P: ((1, 2), (3))\n", "*P:=((1,2),(3))"},
      {"percent escapes in quotes", "*T: \"50%% a%\"b\"\n", "*T:=50% a\"b"},
      {"percent outside quotes is plain", "*T: 50%\n", "*T:=50%"},
      {"quote right after the keyword", "*Name:\"q r\"\n", "*Name:=q r"},
      {"empty quoted value", "*DefaultOption: \"\"\n", "*DefaultOption:="},
      {"last line without a line break", "*A: 1\n*B: 2", "*A:=1;*B:=2"},
      {"comment lines", "*% comment *Feature: X\n// *Feature: Y\n*A: 1\n", "*A:=1"},
      {"comment after a value", "*A: 1 // note\n*B: 2*% note\n", "*A:=1;*B:=2"},
      {"comment openers inside quotes are text", "*A: \"a//b*%%c\"\n", "*A:=a//b*%c"},
      {"lone star and slash", "*A: a*b/c\n", "*A:=a*b/c"},
      {"brace right after a word", "*Feature: F{\n*Option: O\n}\n", "*Feature:=F{*Option:=O}"},
      {"braces on one line", "*Feature: F { *Option: O } *Name: n\n", "*Feature:=F{*Option:=O};*Name:=n"},
      {"third token ends at its line break even in a quote", "*A: a b\"c d\n*B: e\n", "*A:=a;*B:=e"},
      {"tokens past the third are dropped", "*A: a b c \"d\n*B: e\n", "*A:=a;*B:=e"},
      {"lines without a keyword are ignored", "word\n\"quoted\"\n  \n*A: 1\n", "*A:=1"},
      {"byte-order mark is part of the first keyword", "\xEF\xBB\xBF*ModelName: x\n", "\xEF\xBB\xBF*ModelName:=x"},
      {"keyword without a value", "*Flag:\n", "*Flag:="},
      {"empty block", "*Feature: F\n{\n}\n", "*Feature:=F{}"},
      {"block opened at the start hangs below the root", "{\n*A: 1\n}\n*B: 2\n", "<hanging *A:=1>*B:=2"},
      {"block directly inside a block hangs", "*F: x\n{\n{\n*A: 1\n}\n}\n", "*F:=x{<hanging *A:=1>}"},
  };
  // Each case gets a tree of its own, so neither nodes nor definitions leak from one text into the
  // next.
  for (const ParseCase& c : cases) {
    EXPECT_EQ(Parse(c.text), c.tree) << c.name;
  }
}

TEST_F(DxdTreeTest, NulBytesAreNoPartOfAnyToken) {
  using namespace std::string_literals;
  // The s suffix keeps the literal's full length; converted from a plain char pointer, the text
  // would stop at its first NUL. In the first case the NULs leave "*Default" as the first token,
  // which has no colon, so the whole line is ignored and only *Name: remains.
  const ParseCase cases[] = {
      {"NUL inside a keyword splits it", "*Feature: F\n{\n*Default\0\0Option: C\n*Name: n\n}\n"s,
       "*Feature:=F{*Name:=n}"},
      {"NUL after the colon", "*A:\0x\n"s, "*A:=x"},
      {"NUL ends an unquoted value", "*A: x\0y\n*B: z\n"s, "*A:=x;*B:=z"},
      {"a quoted value drops it", "*A: \"a\0b\"\n"s, "*A:=ab"},
      {"an escape before it stays pending", "*A: \"a%\0\"b\"\n"s, "*A:=a\"b"},
      {"a parenthesised value drops it", "*P: (1\0, 2)\n"s, "*P:=(1,2)"},
      {"NUL alone on a line", "\0\n*A: 1\n"s, "*A:=1"},
  };
  for (const ParseCase& c : cases) {
    EXPECT_EQ(Parse(c.text), c.tree) << c.name;
  }
  // The binary form built from such a text answers what the tree holds.
  CDxdTree tree(Write(u"nul.dxd", "*Name: \"a\0b\"\n*Feature: F\0G\n"s));
  DeviceDescriptionBinary binary;
  ASSERT_TRUE(binary.Build(tree));
  // The description takes the binary over by move, so `binary` must not be used after this line.
  CDeviceDescription_PlugIn_bin description(std::move(binary));
  std::list<std::string> values;
  description.GetChildValues(nullptr, values, "", true);
  // "a\0b" was quoted, so the NUL vanished and "ab" stayed whole. In F\0G it acted as a blank,
  // which made G a third token that the statement does not use.
  EXPECT_EQ(values, (std::list<std::string>{"ab", "F"}));
  DescriptionNodeRef feature;
  EXPECT_EQ(description.FindChildByValue(nullptr, &feature, "*Feature:", "F"), S_OK);
}

TEST_F(DxdTreeTest, BraceAfterThreeTokensIsDropped) {
  // The brace is dropped, so the block's content lands on the top level and
  // its closing brace has no block to close.
  EXPECT_EQ(ErrorOf(Write(u"a.dxd", "*Feature: F extra {\n*Option: O\n}\n")), "too many close braces");
  // Here the second brace belongs to *Option:, so the closing brace has a partner. The option
  // still lands beside the feature, not inside it.
  EXPECT_EQ(Parse("*Feature: F extra {\n*Option: O\n{\n}\n"), "*Feature:=F;*Option:=O{}");
}

TEST_F(DxdTreeTest, Definitions) {
  // The value is split at its dot into STR and 1000. Only STR is a defined name, so its
  // replacement takes that place and the dot is put back.
  EXPECT_EQ(Parse("#DEFINE STR RESDLL.Strings\n*rcNameID: STR.1000\n"), "*rcNameID:=RESDLL.Strings.1000");
  // The first definition wins; replacement texts are not expanded again;
  // keywords are never expanded; empty pieces stay.
  EXPECT_EQ(Parse("#DEFINE N A4\n#DEFINE N Letter\n#DEFINE M N\n*X: N.x\n*Y: M\n#DEFINE *K: k\n*K: N..N\n"),
            "*X:=A4.x;*Y:=N;*K:=A4..A4");
}

TEST_F(DxdTreeTest, LoadAddsAFileWithoutTheFirstFilesDefinitions) {
  CDxdTree tree(Write(u"a.dxd", "#DEFINE N A4\n*Feature: Duplex\n{\n*Option: None\n*DefaultOption: N\n}\n"));
  // Load clears the definitions first, so the N in this file stays N. The A4 from the first file
  // survives because it was expanded when its statement was read.
  tree.Load(Write(u"b.dxdt", "*Feature: Duplex\n{\n*Option: DuplexLongEdge\n*Name: N\n}\n"));
  EXPECT_EQ(Dump(tree.GetRoot()),
            "*Feature:=Duplex{*Option:=None;*DefaultOption:=A4;*Option:=DuplexLongEdge;*Name:=N}");
  // A load that succeeds has closed each block it opened, so the next one starts from the top
  // level again.
  EXPECT_EQ(tree.GetDepth(), 0);
}

TEST_F(DxdTreeTest, IncludeReadsBesideTheIncludingFile) {
  // The late STR at the end has no effect, because the including file defined STR first. That is
  // why the option after both includes reads S.A3.
  Write(u"inc.dxi", "*Feature: PaperSize\n{\n*Option: STR.A4\n}\n#DEFINE STR late\n");
  CDxdTree tree(Write(u"a.dxd",
                      "#DEFINE STR S\n*INCLUDE: inc.dxi\n#INCLUDE inc.dxi\n*Feature: PaperSize\n{\n*Option: STR.A3\n}\n"));
  // Definitions are shared with the included file; the included nodes sit
  // at the include's place; the second include merges into the first.
  EXPECT_EQ(Dump(tree.GetRoot()), "*Feature:=PaperSize{*Option:=S.A4;*Option:=S.A3}");
}

TEST_F(DxdTreeTest, Errors) {
  // The include inside a block fails although its outer file is balanced: open blocks are counted
  // across files, so inc.dxi ends while the outer block is still open. Folder and drive parts of
  // an included name are appended to the including file's directory as written, without being
  // resolved, and the messages show this.
  const struct {
    const char* name;
    std::string text;
    std::string error;
  } cases[] = {
      {"close brace at the top level", "*A: 1\n}\n", "too many close braces"},
      {"end of file inside a block", "*F: x\n{\n*A: 1\n", "lack of close brace"},
      {"include inside a block", "*F: x\n{\n*INCLUDE: inc.dxi\n}\n", "lack of close brace"},
      {"missing included file", "*INCLUDE: missing.dxi\n", "C:\\desc\\missing.dxi is not found"},
      {"included name with a folder", "*INCLUDE: ..\\inc.dxi\n", "C:\\desc\\..\\inc.dxi is not found"},
      {"included name with a drive", "*INCLUDE: C:inc.dxi\n", "C:\\desc\\C:inc.dxi is not found"},
  };
  // The file has to exist, or the include inside a block would report a missing file and not the
  // brace error.
  Write(u"inc.dxi", "*A: 1\n");
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf(Write(u"e.dxd", c.text)), c.error) << c.name;
  }
  EXPECT_EQ(ErrorOf(u"C:\\desc\\none.dxd"), "C:\\desc\\none.dxd is not found");
}

TEST_F(DxdTreeTest, IncludeCycleIsBounded) {
  Write(u"b.dxi", "*B: 1\n*INCLUDE: a.dxd\n");
  const std::string error = ErrorOf(Write(u"a.dxd", "*A: 1\n*INCLUDE: b.dxi\n"));
  // Two files take turns in this cycle, so which one is named depends on whether the bound is odd
  // or even. Checking only the message's tail keeps the test valid if kMaxIncludeDepth changes.
  EXPECT_NE(error.find(" is included too deeply"), std::string::npos) << error;
  // With a single file in the cycle the name is certain, so the full message can be compared.
  EXPECT_EQ(ErrorOf(Write(u"self.dxd", "*INCLUDE: self.dxd\n")), "C:\\desc\\self.dxd is included too deeply");
}

TEST_F(DxdTreeTest, NestingIsBounded) {
  // Opens exactly kMaxBlockDepth blocks, 256, and closes them all, which must still load. Wrapping
  // the same text in one more pair of braces makes the innermost block the 257th and must fail.
  std::string deep;
  for (int i = 0; i < CDxdTree::kMaxBlockDepth; ++i) deep += "*F: x\n{\n";
  for (int i = 0; i < CDxdTree::kMaxBlockDepth; ++i) deep += "}\n";
  EXPECT_EQ(ErrorOf(Write(u"ok.dxd", deep)), "");
  EXPECT_EQ(ErrorOf(Write(u"deep.dxd", "{\n" + deep + "}\n")), "too deeply nested blocks");
}

TEST_F(DxdTreeTest, SourceOfMoreThan44BytesWithTwoZeroBytesIsBinary) {
  // Read as text, the bytes below give one node (the two zero bytes read as
  // blanks); taken as a binary description they fail its checks and add
  // nothing.
  std::string text("\0\0*X: y\n", 8);
  // Pads to the limit: 8 bytes of text, 35 blanks and a line break make 44. The limit itself still
  // counts as text, since a binary file has to be larger.
  text += std::string(44 - text.size() - 1, ' ') + "\n";
  ASSERT_EQ(text.size(), 44u);
  CDxdTree tree(Write(u"text44.dxd", text));
  EXPECT_EQ(Dump(tree.GetRoot()), "*X:=y");
  EXPECT_FALSE(tree.IsBinaryFile(u"C:\\desc\\text44.dxd"));

  // One added blank makes 45 bytes, and with the two leading zero bytes that is enough to choose
  // the binary reader.
  CDxdTree other(Write(u"bin45.dxd", text + " "));
  EXPECT_TRUE(other.IsBinaryFile(u"C:\\desc\\bin45.dxd"));
  EXPECT_EQ(Dump(other.GetRoot()), "");
}

TEST_F(DxdTreeTest, BinarySourceMergesByTheSameRules) {
  CDxdTree first(Write(u"a.dxd",
                       "*Feature: Duplex\n{\n*Option: None\n{\n*V: 1\n}\n*Option: Empty\n{\n}\n}\n*Tab: T\n{\n*C: 1\n}\n"));
  DeviceDescriptionBinary binary;
  ASSERT_TRUE(binary.Build(first));
  CKpFile file;
  ASSERT_TRUE(file.Open(u"C:\\desc\\a.dxdb", 1));
  // Write must report as many bytes as the header promises.
  ASSERT_EQ(binary.Write(file), binary.Header().totalSize);
  // The file is closed before Load opens the same path for reading.
  file.Close();

  CDxdTree tree(Write(u"b.dxd", "*Feature: Duplex\n{\n*Option: Long\n}\n*Tab: T\n{\n*C: 0\n*D: 0\n}\n"));
  EXPECT_EQ(Dump(tree.GetRoot()), "*Feature:=Duplex{*Option:=Long};*Tab:=T{*C:=0;*D:=0}");
  tree.Load(u"C:\\desc\\a.dxdb");
  // The feature keeps Long and gains None and Empty, while the *Tab: block is replaced, so D is
  // gone and C is 1. The "{}" after Empty shows that an empty block survives the binary form.
  EXPECT_EQ(Dump(tree.GetRoot()),
            "*Feature:=Duplex{*Option:=Long;*Option:=None{*V:=1};*Option:=Empty{}};*Tab:=T{*C:=1}");
}

}  // namespace
}  // namespace Kppf
