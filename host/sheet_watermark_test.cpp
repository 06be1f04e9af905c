// kphost sheet on the sample's watermark tab and the watermark editor its
// New button opens: each watermark preview described below the tree of its
// page or dialog, its picture written with --pictures, and the mouse steps.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "host/sheet_command_fixture.h"
#include "host/sheet_walk.h"

namespace {

// The watermark tab's place among the pages of the sample's
// printing-preferences sheet: the one place this test knows it.
constexpr int kWatermarkPage = 4;

// The job's paper of the sample, A4, which the tab's and the editor's
// previews take.
constexpr long kA4Width = 210000;
constexpr long kA4Length = 297000;

// `text` as the registry listing quotes it: each backslash doubled.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += '\\';
    out += c;
  }
  return out;
}

class SheetWatermarkTest : public kphost::testing::SheetCommandTest {
 protected:
  static std::string WatermarkPageLine() { return PageLine(kWatermarkPage, "Watermark"); }

  // Whether the tree printed after the step line `step` (before the next
  // step) has a line starting with `start`.
  static bool ShownAfter(const std::string& text, const std::string& step, const std::string& start) {
    const size_t at = text.find("\n" + step + "\n");
    if (at == std::string::npos) return false;
    const size_t next = text.find("\n> ", at + 1);
    const size_t line = text.find("\n" + start, at);
    return line != std::string::npos && line < next;
  }

  // The numbers of the line of `text` after the first line that is
  // `after` and that starts with `start`: its decimal numbers in order
  // (a '-' before a digit makes it negative).
  static std::vector<long> NumbersOf(const std::string& text, const std::string& after, const std::string& start) {
    size_t at = text.find("\n" + after + "\n");
    if (at == std::string::npos) return {};
    at = text.find("\n" + start, at);
    if (at == std::string::npos) return {};
    const std::string line = text.substr(at + 1 + start.size(), text.find('\n', at + 1) - at - 1 - start.size());
    std::vector<long> numbers;
    for (size_t i = 0; i < line.size();) {
      const bool minus = line[i] == '-' && i + 1 < line.size() && std::isdigit(static_cast<unsigned char>(line[i + 1]));
      if (!minus && !std::isdigit(static_cast<unsigned char>(line[i]))) {
        ++i;
        continue;
      }
      size_t used = 0;
      numbers.push_back(std::stol(line.substr(i), &used));
      i += used;
    }
    return numbers;
  }
};

// A 24-bit .bmp as kphost writes one, its pixels as 0xRRGGBB, (0, 0) the
// top left.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels.at(static_cast<size_t>(y) * static_cast<size_t>(width) + x); }
};

Picture ReadPicture(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Picture p;
  if (bmp.size() < 54 || bmp.substr(0, 2) != "BM" || bmp[28] != 24) return p;
  const auto u32 = [&bmp](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bmp[at + static_cast<size_t>(i)]);
    return v;
  };
  const int w = static_cast<int>(u32(18));
  const int h = static_cast<int>(u32(22));
  const size_t stride = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
  if (w <= 0 || h <= 0 || bmp.size() < 54 + stride * static_cast<size_t>(h)) return p;
  p.width = w;
  p.height = h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t at = 54 + stride * static_cast<size_t>(h - 1 - y) + static_cast<size_t>(x) * 3;
      p.pixels.push_back(static_cast<uint32_t>(static_cast<uint8_t>(bmp[at + 2])) << 16 |
                         static_cast<uint32_t>(static_cast<uint8_t>(bmp[at + 1])) << 8 | static_cast<uint8_t>(bmp[at]));
    }
  return p;
}

// The tab's activation sets the preview up from the job: the job's paper
// (A4) upright: its height 10 pixels less than the window's, its width in
// A4's proportion, centred; the printable area is
// the paper's less its printable origin on each side. No watermark is
// current, so none is drawn; the first paint built the canvases, the next
// kept them. The picture is the back buffer as the window shows it: a white
// page in a frame, its shadow beside it.
TEST_F(SheetWatermarkTest, TheTabShowsItsPreviewAndItsPicture) {
  const std::filesystem::path dir = root_ / "pictures";
  std::string out, err;
  ASSERT_EQ(Run({"--page", std::to_string(kWatermarkPage), "--pictures", dir.string()}, out, err), 0) << out << err;
  EXPECT_EQ(err, "");
  const std::string header = "  preview BMP_T014_wmPreviewBitmap (tab), item 2400:";
  ExpectInOrder(out, {"> --page " + std::to_string(kWatermarkPage), WatermarkPageLine(),
                      "    Button #2403 \"&New...\" enabled visible tip: \"New...\"", header,
                      "    paper: A4, orientation Portrait",
                      "    watermark: none drawn (no name, or the record cannot be read)",
                      "    canvases: kept (1 build)"});
  // The first look at the tab built the canvases.
  ExpectInOrder(out, {WatermarkPageLine(), header, "    canvases: built by this paint (1 build)", "> --page " + std::to_string(kWatermarkPage)});

  const std::vector<long> page = NumbersOf(out, header, "    page: ");
  ASSERT_EQ(page.size(), 4u) << out;
  const long left = page[0], top = page[1], width = page[2], height = page[3];
  EXPECT_EQ(top, 5);
  EXPECT_EQ(width, height * kA4Width / kA4Length);

  // The printable area: the origin of the paper on each side, in
  // micrometres.
  const std::vector<long> area = NumbersOf(out, header, "    printable area: ");
  ASSERT_GE(area.size(), 4u) << out;
  EXPECT_GT(area[0], 0);
  EXPECT_EQ(area[2], kA4Width - area[0]);
  EXPECT_EQ(area[3], kA4Length - area[1]);
  EXPECT_TRUE(out.find("    margins: 0, 0, 0, 0 canvas pixels, 0, 0, 0, 0 control pixels") != std::string::npos)
      << out;

  const std::filesystem::path file = dir / "BMP_T014_wmPreviewBitmap.bmp";
  const Picture picture = ReadPicture(file);
  ASSERT_GT(picture.width, 0) << file;
  ExpectInOrder(out, {"picture of BMP_T014_wmPreviewBitmap: " + file.string() + " (" + std::to_string(picture.width) +
                          "x" + std::to_string(picture.height) + ")",
                      "> Cancel"});
  // The page is as high as the window less 10 pixels, centred across it.
  EXPECT_EQ(height, picture.height - 10);
  EXPECT_EQ(left, (picture.width - width) / 2);
  EXPECT_EQ(picture.at(static_cast<int>(left + width / 2), static_cast<int>(top + height / 2)), 0xFFFFFFu);
  const uint32_t frame = picture.at(static_cast<int>(left), static_cast<int>(top + height / 2));
  EXPECT_NE(frame, 0xFFFFFFu);
  // The shadow lies 3 pixels to the right and below, in the frame's colour.
  EXPECT_EQ(picture.at(static_cast<int>(left + width + 1), static_cast<int>(top + height + 1)), frame);
}

// The New button opens the watermark editor, whose preview is described in
// its tree as the tab's is (no frame, the editor's own shadow), on the
// job's paper (the sample's A4) as the editor opens it. With no watermark
// current the tab's preview does not take the mouse; the editor's new
// watermark has a name, so its preview drags it, the offsets shown in the
// editor's offset texts.
TEST_F(SheetWatermarkTest, TheEditorShowsItsPreviewAndDragsItsNewWatermark) {
  std::string out, err;
  ASSERT_EQ(Run({"--page", std::to_string(kWatermarkPage), "--down", "BMP_T014_wmPreviewBitmap=60,60", "--up",
                 "--click", "BTN_T014_NewWatermark", "--down", "BMP_D026_wmPreviewBitmap=80,80", "--move", "60,50",
                 "--up", "--cancel"},
                out, err),
            0)
      << out << err;
  const std::string none = "not taken, item 41038 \"\", item 41040 \"\"";
  ExpectInOrder(out, {"> --down BMP_T014_wmPreviewBitmap=60,60", "mouse on BMP_T014_wmPreviewBitmap: " + none, "> --up",
                      "mouse on BMP_T014_wmPreviewBitmap: " + none, "> --click BTN_T014_NewWatermark",
                      "dialog \"Edit Watermark\"", "    Static #41038 \"\" enabled visible",
                      "  preview BMP_D026_wmPreviewBitmap (editor), item 2420:",
                      "    paper: A4, orientation Portrait", "> --down BMP_D026_wmPreviewBitmap=80,80",
                      "mouse on BMP_D026_wmPreviewBitmap: dragging, wmHorizontal -20, wmVertical 110, item 41038 "
                      "\"-0.1\", item 41040 \"0.4\"",
                      "> --move 60,50",
                      "mouse on BMP_D026_wmPreviewBitmap: dragging, wmHorizontal -20, wmVertical 240, item 41038 "
                      "\"-0.1\", item 41040 \"0.9\"",
                      "> --up", "> --cancel", WatermarkPageLine() + " changed"});
  // Both previews have the same page in windows of their own sizes.
  const std::vector<long> editor = NumbersOf(out, "  preview BMP_D026_wmPreviewBitmap (editor), item 2420:", "    page: ");
  ASSERT_EQ(editor.size(), 4u) << out;
  EXPECT_EQ(editor[1], 5);
  EXPECT_EQ(editor[2], editor[3] * kA4Width / kA4Length);
}

// The editor opened by New starts a new watermark: its default name and
// text. A bitmap watermark without a file is refused with its message and
// the dialog stays open (the script then runs out inside it).
TEST_F(SheetWatermarkTest, TheEditorRefusesABitmapWatermarkWithoutAFile) {
  std::string out, err;
  EXPECT_EQ(Run({"--page", std::to_string(kWatermarkPage), "--click", "BTN_T014_NewWatermark", "--set",
                 "CMB_D026_wmType=#2", "--ok", "--answer", "ok", "--watermarks"},
                out, err),
            1)
      << out << err;
  ExpectInOrder(out, {"> --click BTN_T014_NewWatermark",
                      "watermark editor: a new watermark, name \"New Watermark\" (opened as \"\"), kind Text, text "
                      "\"Watermark\"; IsOpenWatermarkDialog True",
                      "dialog \"Edit Watermark\"", "> --ok",
                      "watermark editor: OK refused: a bitmap watermark without a file; the dialog stays open",
                      "message box \"No Bitmap File\": \"Choose the bitmap file of the watermark.\" -> ok",
                      "watermarks after the sheet:", "user watermarks: none", "  (no such key)"});
  EXPECT_NE(err.find("dialog 213 \"Edit Watermark\": the script's 1 action ran out before it ended"), std::string::npos)
      << err;
}

// A new bitmap watermark: the file dialog (started in the current folder,
// with the bitmap filter) chooses its file, the colour dialog (the current
// colour and 15 whites as custom colours) a colour, and the font dialog is
// cancelled; OK stores it as a user
// watermark without what a bitmap watermark does not use (colour 0, the
// default text, no frame), and the list and the registry show it after the
// sheet.
TEST_F(SheetWatermarkTest, TheEditorStoresANewBitmapWatermark) {
  const std::string file = "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\KPSMPLAY.DLL";
  std::string out, err;
  ASSERT_EQ(Run({"--page", std::to_string(kWatermarkPage), "--click", "BTN_T014_NewWatermark", "--set",
                 "CMB_D026_wmType=#2", "--file", file, "--click", "BTN_D026_wmOpenSelectBitmap", "--colour", "00aa00",
                 "--click", "BTN_D026_wmOpenStampColor", "--font", "cancel", "--click", "BTN_D026_wmOpenStampFont", "--ok",
                 "--watermarks"},
                out, err),
            0)
      << out << err;
  const std::string whites = " ffffff ffffff ffffff ffffff ffffff ffffff ffffff ffffff ffffff ffffff ffffff ffffff "
                             "ffffff ffffff ffffff";
  ExpectInOrder(out, {"> --click BTN_D026_wmOpenSelectBitmap",
                      "file dialog: IFileOpenDialog::Show, flags 0x229804, folder \"C:\\\", filters \"Bitmap files "
                      "(*.bmp)\" \"*.bmp\"; chosen \"" + file + "\"",
                      "> --colour 00aa00", "> --click BTN_D026_wmOpenStampColor",
                      "colour dialog: 72 bytes, flags 0x1, colour 000000, custom colours 000000" + whites +
                          "; chosen 00aa00",
                      "> --click BTN_D026_wmOpenStampFont", "> --ok",
                      "watermark editor: stored \"New Watermark\" (Bitmap) as a user watermark; the list holds 3 of 7",
                      "watermarks after the sheet:", "predefined 2: \"Confidential\"",
                      "user 1: \"New Watermark\" (Order 0)", "limit: 5 user watermarks at most",
                      "  004e00650077002000570061007400650072006d00610072006b \"New Watermark\"",
                      "    wmType REG_SZ \"Bitmap\"", "    wmText REG_SZ \"Watermark\"",
                      "    wmBitmap REG_SZ \"" + Escaped(file) + "\"", "    wmColor REG_DWORD 0",
                      "    wmBorder REG_SZ \"Off\""});
  // The font dialog opened, within the sample's size range, and was cancelled.
  const size_t font = out.find("\nfont dialog: 104 bytes, flags 0x42043, sizes 6 to 300, font ");
  ASSERT_NE(font, std::string::npos) << out;
  EXPECT_EQ(out.substr(out.find('\n', font + 1) - 11, 11), "; cancelled") << out;
}

// What the user types into the name and text boxes reaches the settings:
// OK stores the watermark under the typed name with the typed text. The
// font dialog opens on the current font within the sample's size range, 6
// to 300 points; the chosen font (in screen pixels, 96 per inch) is stored
// in points.
TEST_F(SheetWatermarkTest, TheEditorStoresTheTypedNameTextAndTheChosenFont) {
  std::string out, err;
  ASSERT_EQ(Run({"--page", std::to_string(kWatermarkPage), "--click", "BTN_T014_NewWatermark", "--set",
                 "EDT_D026_wmName=Office Copy", "--set", "EDT_D026_wmText=FOR OFFICE USE", "--font",
                 "Courier New/36", "--click", "BTN_D026_wmOpenStampFont", "--ok", "--watermarks"},
                out, err),
            0)
      << out << err;
  EXPECT_TRUE(ShownAfter(out, "> --set EDT_D026_wmName=Office Copy", "    Edit #41002 \"Office Copy\" enabled visible"))
      << out;
  EXPECT_TRUE(ShownAfter(out, "> --set EDT_D026_wmText=FOR OFFICE USE", "    Edit #2423 \"FOR OFFICE USE\" enabled visible"))
      << out;
  const size_t font = out.find("\nfont dialog: 104 bytes, flags 0x42043, sizes 6 to 300, font ");
  ASSERT_NE(font, std::string::npos) << out;
  const std::string line = out.substr(font + 1, out.find('\n', font + 1) - font - 1);
  EXPECT_NE(line.find("; chosen \"Courier New\" height -48 width 0 weight 400 charset 0"), std::string::npos) << line;
  ExpectInOrder(out, {"> --ok", "watermark editor: stored \"Office Copy\" (Text) as a user watermark; the list holds 3 of 7",
                      "watermarks after the sheet:", "user 1: \"Office Copy\" (Order 0)",
                      "    wmType REG_SZ \"Text\"", "    wmText REG_SZ \"FOR OFFICE USE\""});
  // The stored font: height 36 points, then width 0, then the face.
  const size_t logfont = out.find("    wmLogfont REG_BINARY 92 bytes ");
  ASSERT_NE(logfont, std::string::npos) << out;
  EXPECT_EQ(out.substr(logfont + 34, 16), "2400000000000000") << out;
}

// The name and text boxes take what their settings hold less the
// terminator: typing one character more leaves the box at its limit (63
// units for the name, 64 for the text), and OK stores what the box holds.
// A text of blanks only is refused when the box is left, with a message,
// and the text the box held before comes back.
TEST_F(SheetWatermarkTest, TheNameAndTextBoxesTakeWhatTheirSettingsHold) {
  const struct {
    const char* control;
    const char* item;
    size_t longest;
    const char* stored;  // the line of the watermark list or registry that shows the text
  } boxes[] = {
      {"EDT_D026_wmName", "41002", 63, "user 1: \"{}\" (Order 0)"},
      {"EDT_D026_wmText", "2423", 64, "    wmText REG_SZ \"{}\""},
  };
  for (const auto& box : boxes) {
    SCOPED_TRACE(box.control);
    const std::string longest(box.longest, 'W');
    const std::string typed = "--set " + std::string(box.control) + "=" + longest + "W";
    const std::string blanks = "--set " + std::string(box.control) + "=   ";
    std::string out, err;
    ASSERT_EQ(Run({"--page", std::to_string(kWatermarkPage), "--click", "BTN_T014_NewWatermark", "--set",
                   std::string(box.control) + "=" + longest + "W", "--set", std::string(box.control) + "=   ",
                   "--answer", "ok", "--ok", "--watermarks"},
                  out, err),
              0)
        << out << err;
    const std::string shown = "    Edit #" + std::string(box.item) + " \"" + longest + "\" enabled visible";
    EXPECT_TRUE(ShownAfter(out, "> " + typed, shown)) << out;
    EXPECT_TRUE(ShownAfter(out, "> " + blanks, shown)) << out;
    const size_t at = out.find("> " + blanks);
    ASSERT_NE(at, std::string::npos) << out;
    const std::string step = out.substr(at, out.find("\n> ", at + 1) - at);
    EXPECT_NE(step.find("\nmessage box "), std::string::npos) << step;
    std::string stored = box.stored;
    stored.replace(stored.find("{}"), 2, longest);
    ExpectInOrder(out, {"> --ok", "watermarks after the sheet:", stored});
  }
}

// --colour answers the colour dialog of the next click: cancelled, the
// dialog is printed as cancelled; an answer no colour dialog takes, or that
// no click follows, fails the run, and so does such a --font answer.
TEST_F(SheetWatermarkTest, AColourAnswerGoesToTheColourDialogOfTheNextClick) {
  const std::vector<std::string> open = {"--page", std::to_string(kWatermarkPage), "--click", "BTN_T014_NewWatermark"};
  {
    std::vector<std::string> args = open;
    args.insert(args.end(), {"--colour", "cancel", "--click", "BTN_D026_wmOpenStampColor", "--cancel"});
    std::string out, err;
    ASSERT_EQ(Run(args, out, err), 0) << out << err;
    ExpectInOrder(out, {"> --click BTN_D026_wmOpenStampColor",
                        "colour dialog: 72 bytes, flags 0x1, colour 000000, custom colours 000000 ffffff ffffff ffffff "
                        "ffffff ffffff ffffff ffffff ffffff ffffff ffffff ffffff ffffff ffffff ffffff ffffff; "
                        "cancelled"});
  }
  const struct {
    std::vector<std::string> more;
    const char* message;
  } failing[] = {
      {{"--colour", "00aa00", "--click", "BTN_D026_Defaults", "--cancel"},
       "--colour 00aa00: --click BTN_D026_Defaults opened no colour dialog"},
      {{"--colour", "00aa00", "--cancel"}, "--colour 00aa00: no --click opened a colour dialog for it"},
      {{"--font", "Arial/12", "--click", "BTN_D026_Defaults", "--cancel"},
       "--font Arial/12: --click BTN_D026_Defaults opened no font dialog"},
      {{"--font", "Arial/12", "--cancel"}, "--font Arial/12: no --click opened a font dialog for it"},
  };
  for (const auto& c : failing) {
    std::vector<std::string> args = open;
    args.insert(args.end(), c.more.begin(), c.more.end());
    std::string out, err;
    EXPECT_EQ(Run(args, out, err), 1) << out;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

TEST_F(SheetWatermarkTest, MouseStepsOnTheCommandLine) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--move", "1,2"}, "--move without the --down that presses the button"},
      {{"--up"}, "--up without the --down that presses the button"},
      {{"--down", "BMP_D026_wmPreviewBitmap=1,2"}, "--down BMP_D026_wmPreviewBitmap is not released"},
      {{"--down", "BMP_D026_wmPreviewBitmap=1,2", "--down", "BMP_D026_wmPreviewBitmap=1,2"},
       "--down while the button is held"},
      {{"--down", "BMP_D026_wmPreviewBitmap=1;2", "--up"}, "--down takes a point X,Y"},
      {{"--down", "=1,2", "--up"}, "--down takes CONTROL=X,Y"},
      {{"--down", "BMP_D026_wmPreviewBitmap=1,2", "--move", "x,3", "--up"}, "--move takes a point X,Y"},
  };
  for (const auto& c : cases) {
    std::string out, err;
    EXPECT_EQ(Run(c.args, out, err), 2) << c.args[0];
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
  // A control not on the page shown cannot be pressed.
  std::string out, err;
  EXPECT_EQ(Run({"--down", "BMP_D026_wmPreviewBitmap=1,2", "--up"}, out, err), 1);
  EXPECT_NE(err.find("no item BMP_D026_wmPreviewBitmap on the page shown"), std::string::npos) << err;
}

}  // namespace

namespace {

// The layout and watermark tab's place among the pages of the sample's
// printing-preferences sheet.
constexpr int kLayoutWatermarkPage = 11;

class SheetLayoutWatermarkTest : public kphost::testing::SheetCommandTest {
 protected:
  static std::string LayoutPageLine(bool changed = false) {
    return PageLine(kLayoutWatermarkPage, "Layout/Watermark") + (changed ? " changed" : "");
  }
  // The run of `steps` on the tab; its output.
  std::string RunOnTab(std::vector<std::string> steps, int code = 0) {
    std::string out, err;
    steps.insert(steps.begin(), {"--page", std::to_string(kLayoutWatermarkPage)});
    EXPECT_EQ(Run(steps, out, err), code) << out << err;
    return out;
  }
  // The line of the summary and the list as the tab prints them below its
  // tree.
  static std::vector<std::string> Summary(const std::string& shown, const std::string& list) {
    return {"  watermark summary EDT_T006_Watermark, item 3401: \"" + shown + "\"", "    list: " + list,
            "    registry: Software\\Kesto Palvane\\KP Sample\\WaterMark"};
  }
  static std::vector<std::string> Joined(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  }
};

// Shown, the tab reconciles nothing without a watermark: its summary shows
// no watermark, the list has it selected, the registry holds no user
// watermark; the picture shows the key of one monochrome upright page.
// The menu button's menu lists no watermark (checked) and the predefined
// ones, then New, Edit and Delete; a choice applies it, and Delete is greyed
// while a predefined watermark is current.
TEST_F(SheetLayoutWatermarkTest, TheTabShowsTheSummaryTheListAndTheMenu) {
  const std::string out =
      RunOnTab({"--click", "BTN_T006_Watermark", "--choose", "Draft", "--click", "BTN_T006_Watermark"});
  ExpectInOrder(out, Joined({{"> --page " + std::to_string(kLayoutWatermarkPage),
                              LayoutPageLine(), "    Edit #3401 \"None\" enabled visible tip: \"Watermark:\" read-only",
                              "  layout picture BMP_T006_BookletFinishingBitmap, item 3410: key M1PNNN, bitmap 40512"},
                             Summary("None", "*\"None\", \"Draft\", \"Confidential\""),
                             {"      (no such key)", "> --click BTN_T006_Watermark --choose Draft",
                              "  2 \"None                       \" checked", "  3 \"Draft\"", "  4 \"Confidential\"",
                              "  5 ---", "  6 \"&New...\"", "  7 \"&Edit...\"", "  8 \"&Delete\"", "  chosen: 3",
                              LayoutPageLine(true)},
                             Summary("Draft", "\"None\", *\"Draft\", \"Confidential\""),
                             {"> --click BTN_T006_Watermark", "  3 \"Draft\" checked", "  8 \"&Delete\" grayed",
                              "  chosen: none"}}));
}

// New opens the editor for a new watermark, which OK stores; Edit opens it
// on the current one, whose new text OK stores; Delete asks first: Cancel
// keeps the watermark, OK deletes it and the tab shows no watermark. The
// list and the registry follow each step.
TEST_F(SheetLayoutWatermarkTest, NewEditAndDeleteFromTheMenu) {
  const std::string out =
      RunOnTab({"--click", "BTN_T006_Watermark", "--choose", "New...", "--set", "EDT_D026_wmName=Mine", "--set",
                "EDT_D026_wmText=MINE", "--ok", "--click", "BTN_T006_Watermark", "--choose", "Edit...", "--set",
                "EDT_D026_wmText=OURS", "--ok", "--click", "BTN_T006_Watermark", "--choose", "Delete", "--click",
                "BTN_T006_Watermark", "--choose", "Delete", "--answer", "cancel", "--answer", "ok"});
  const std::vector<std::string> mine = Summary("Mine", "\"None\", \"Draft\", \"Confidential\", *\"Mine\"");
  ExpectInOrder(
      out,
      Joined({{"> --click BTN_T006_Watermark --choose New...", "  chosen: 6",
               "watermark editor: a new watermark, name \"New Watermark\" (opened as \"\"), kind Text, text "
               "\"Watermark\"; IsOpenWatermarkDialog True",
               "> --ok", LayoutPageLine(true)},
              mine,
              {"      004d0069006e0065 \"Mine\"", "        wmText REG_SZ \"MINE\"",
               "> --click BTN_T006_Watermark --choose Edit...", "  5 \"Mine\" checked", "  chosen: 8",
               "watermark editor: editing, name \"Mine\" (opened as \"Mine\"), kind Text, text \"MINE\"; "
               "IsOpenWatermarkDialog True",
               "> --ok"},
              mine,
              {"      004d0069006e0065 \"Mine\"", "        wmText REG_SZ \"OURS\"",
               "> --click BTN_T006_Watermark --choose Delete",
               "message box \"Delete Setting\": \"Delete the saved setting 'Mine'?\" -> cancel"},
              mine,
              {"      004d0069006e0065 \"Mine\"", "> --click BTN_T006_Watermark --choose Delete",
               "message box \"Delete Setting\": \"Delete the saved setting 'Mine'?\" -> ok", LayoutPageLine(true)},
              Summary("None", "*\"None\", \"Draft\", \"Confidential\""), {"> Cancel"}}));
  // Deleted: no entry is listed after the last step.
  const size_t last = out.rfind("> --click BTN_T006_Watermark --choose Delete");
  ASSERT_NE(last, std::string::npos);
  EXPECT_EQ(out.find("004d0069006e0065", last), std::string::npos) << out.substr(last);
}

// The picture's key follows the page layout, the pages a side and their
// order; two pages a side name the horizontal orders apart.
TEST_F(SheetLayoutWatermarkTest, ThePictureKeyAndTheOrdersFollowTheLayout) {
  const std::string out = RunOnTab({"--set", "CMB_T006_MultipleUp=2", "--set", "CMB_T006_ImageOrder=#3", "--set",
                                    "CMB_T006_MultipleUp=4", "--set", "RBN_T006_PageLayout_Poster=on"});
  ExpectInOrder(out, {"> --set CMB_T006_MultipleUp=2",
                      "    ComboBox #3409 \"Left Then Right\" enabled visible items: *\"Left Then Right\", \"Top to "
                      "Bottom\", \"Right Then Left\", \"Top to Bottom, Right First\"",
                      "  layout picture BMP_T006_BookletFinishingBitmap, item 3410: key M2PNNN, bitmap 40516",
                      "> --set CMB_T006_ImageOrder=#3",
                      "  layout picture BMP_T006_BookletFinishingBitmap, item 3410: key M2PRNN, bitmap 40520",
                      "> --set CMB_T006_MultipleUp=4",
                      "    ComboBox #3409 \"Right to Left\" enabled visible items: \"Left to Right\", \"Top to "
                      "Bottom\", *\"Right to Left\", \"Top to Bottom, Right First\"",
                      "  layout picture BMP_T006_BookletFinishingBitmap, item 3410: key M4PRNN, bitmap 40540",
                      "> --set RBN_T006_PageLayout_Poster=on",
                      "  layout picture BMP_T006_BookletFinishingBitmap, item 3410: poster key MBP2NN, bitmap 21040"});
}

}  // namespace
