/*
 * Works out again, by arithmetic, the bitmap numbers that the picture control's tables should
 * hold, then checks which number or key given settings lead to. The table tests rebuild each key
 * and its number from nested loops, so a mistyped key, a shifted number or an extra entry shows up
 * as a mismatch. The settings tests put options into a scripted model, build a control on it and
 * ask for a bitmap number or a composed key. The model belongs to the fixture and is shared by the
 * cases of one test, so each case replaces its options as a whole before the control reads them.
 */
#include "ui/controls/nup_booklet_bitmap.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "compat/testing/ui_fixture.h"
#include "ui/testing/fake_scripted_data_mgr.h"

namespace sheetui {
namespace {

// The fixture holds the model and each control is a local built on its address, so the model
// outlives the controls that read it. GoogleTest makes a new fixture object for each test, so
// options set in one test do not reach the next.
class NupBookletTest : public compat::testing::UiScriptTest {
 protected:
  // The picture with `settings` as the model's current options.
  uint32_t NumberWith(const std::map<std::string, std::string>& settings) {
    // The whole map is assigned, not merged: an option that the previous case set and this one
    // leaves out is gone, which is how a case makes a feature unreadable.
    model_.current = settings;
    CBitmapCtrl_NupBooklet picture(nullptr, &model_, nullptr, "BMP_T006_BookletFinishingBitmap");
    return picture.GetBitmapNumber();
  }
  testing::ScriptedDataMgr model_;
};

// The booklet keys again from their eight letters: 40028 + 128m + 64l +
// 32h + 16r + 8s + 4f + 2t + b.
TEST_F(NupBookletTest, TheBookletKeysFollowTheirFormula) {
  CBitmapCtrl_NupBooklet picture(nullptr, &model_, nullptr, "BMP_T006_BookletFinishingBitmap");
  const std::map<std::string, int32_t>& table = picture.GetLayoutTable();
  // Each value from 0 to 255 is one combination of the eight two-way choices, and its bits are the
  // weights of the formula, so the expected number is simply 40028 + bits. Example: bits 37 = 32 +
  // 4 + 1 sets h, f and b, which spells CHPLCHNB, number 40065.
  for (int bits = 0; bits < 256; ++bits) {
    const bool m = bits & 128, l = bits & 64, h = bits & 32, r = bits & 16, s = bits & 8, f = bits & 4, t = bits & 2,
               b = bits & 1;
    std::string key;
    key += m ? 'M' : 'C';
    key += h ? 'H' : 'B';
    key += l ? 'L' : 'P';
    key += r ? 'R' : 'L';
    key += s ? 'S' : 'C';
    key += f ? 'H' : 'N';
    key += t ? 'R' : 'N';
    // The last letter is present or absent, not one of two: without outlines the key ends after
    // seven letters. Lookups match the full string, so a filler letter here would find nothing.
    if (b) key += 'B';
    const int32_t expected = 40028 + 128 * m + 64 * l + 32 * h + 16 * r + 8 * s + 4 * f + 2 * t + b;
    const auto it = table.find(key);
    // The assertion ends the test when the key is missing; going on would dereference the end
    // iterator on the next line.
    ASSERT_NE(it, table.end()) << key;
    EXPECT_EQ(it->second, expected) << key;
  }
  // Fixed pairs written out by hand, independent of the loop: an error made alike in the loop and
  // in the table would still be caught here.
  EXPECT_EQ(table.at("CBPLCNN"), 40028);
  EXPECT_EQ(table.at("CBPLCNNB"), 40029);
  EXPECT_EQ(table.at("CHPLCNN"), 40060);  // position 2 weighs 32, position 3 64
  EXPECT_EQ(table.at("MHLRSHRB"), 40283);
}

// The N-up keys again: 40300 + 212 for M + the count's offset + inner.
TEST_F(NupBookletTest, TheNupKeysFollowTheirFormula) {
  CBitmapCtrl_NupBooklet picture(nullptr, &model_, nullptr, "BMP_T006_BookletFinishingBitmap");
  const std::map<std::string, int32_t>& table = picture.GetLayoutTable();
  // One pages-per-side letter and where its block of numbers starts within a colour.
  struct Count {
    char letter;
    int offset;
  };
  // Each offset is the sum of the block sizes before it. One page takes 4 numbers (2 orientations
  // x 2 rotations), two pages 16 (2 orders and 2 outline states more), each other count 32 (4
  // orders). 4 + 16 + 6 x 32 = 212, which is why monochrome starts 212 after colour.
  const Count counts[] = {{'1', 0}, {'2', 4}, {'4', 20}, {'6', 52}, {'8', 84}, {'9', 116}, {'A', 148}, {'C', 180}};
  std::set<int32_t> seen;
  for (int colour = 0; colour < 2; ++colour) {
    for (const Count& count : counts) {
      // The position of a letter in this string is its weight in the number, so the sequence
      // matters: in NCRQ, Q is at 3 and adds 12, while with two pages R is at 1 and adds 4.
      const std::string orders = count.letter == '1' ? "N" : count.letter == '2' ? "NR" : "NCRQ";
      const std::string outlines = count.letter == '1' ? "N" : "NB";
      for (int o = 0; o < 2; ++o) {
        for (size_t q = 0; q < orders.size(); ++q) {
          for (size_t u = 0; u < outlines.size(); ++u) {
            for (int t = 0; t < 2; ++t) {
              std::string key;
              key += colour ? 'M' : 'C';
              key += count.letter;
              key += o ? 'L' : 'P';
              key += orders[q];
              key += outlines[u];
              key += t ? 'R' : 'N';
              int inner = 0;
              if (count.letter == '1') {
                // Order and outlines have a single letter each with one page, so orientation moves
                // up to weight 2 and the block is just 0 to 3.
                inner = 2 * o + t;
              } else if (count.letter == '2') {
                // Two orders instead of four halve the orientation weight to 8. C2PRBR: 4 for R, 2
                // for B, 1 for the rotation make 7, and 40300 + 4 + 7 = 40311.
                inner = 8 * o + 4 * static_cast<int>(q) + 2 * static_cast<int>(u) + t;
              } else {
                // C4PQBR: 12 for Q, 2 for B, 1 for the rotation make 15, and 40300 + 20 + 15 =
                // 40335.
                inner = 16 * o + 4 * static_cast<int>(q) + 2 * static_cast<int>(u) + t;
              }
              const int32_t expected = 40300 + 212 * colour + count.offset + inner;
              const auto it = table.find(key);
              ASSERT_NE(it, table.end()) << key;
              EXPECT_EQ(it->second, expected) << key;
              // A set drops duplicates, so its size below also proves that no two keys expect the
              // same number.
              seen.insert(expected);
            }
          }
        }
      }
    }
  }
  // 424 keys, one for each number from 40300 to 40723; with the 256
  // booklet keys that is the whole table.
  EXPECT_EQ(seen.size(), 424u);
  // From 40300 to 40723 there are 424 numbers; with 424 distinct values between these ends, no
  // number is skipped.
  EXPECT_EQ(*seen.begin(), 40300);
  EXPECT_EQ(*seen.rbegin(), 40723);
  // The loops only prove that the expected keys exist. The exact size, 256 + 424, rules out
  // further keys that no loop asked for.
  EXPECT_EQ(table.size(), 680u);
  EXPECT_EQ(table.at("C2PRBR"), 40311);
  EXPECT_EQ(table.at("C4PQBR"), 40335);
  EXPECT_EQ(table.at("MCLQBR"), 40723);
}

// The poster keys again: 21000 + 40 for MB + 20 for L + offset + inner.
TEST_F(NupBookletTest, ThePosterKeysFollowTheirFormula) {
  CBitmapCtrl_NupBooklet picture(nullptr, &model_, nullptr, "BMP_T006_BookletFinishingBitmap");
  const std::map<std::string, int32_t>& table = picture.GetPosterTable();
  // One tile count: its letters in the key, where its numbers start within an orientation, and
  // whether it has pictures with crop marks.
  struct Tiles {
    const char* letters;
    int offset;
    bool crops;
  };
  // A count with crop marks takes 4 numbers, one without takes 2, so an orientation spans 4 x 4 +
  // 2 x 2 = 20 and a colour 40, the two weights in the formula.
  const Tiles tiles[] = {{"2", 0, true},   {"3", 4, true},   {"4", 8, true},
                         {"12", 12, true}, {"13", 16, false}, {"14", 18, false}};
  size_t count = 0;
  for (int colour = 0; colour < 2; ++colour) {
    for (int l = 0; l < 2; ++l) {
      for (const Tiles& tile : tiles) {
        for (int crop = 0; crop < 2; ++crop) {
          for (int rotation = 0; rotation < 2; ++rotation) {
            std::string key = colour ? "MB" : "CP";
            key += l ? 'L' : 'P';
            key += tile.letters;
            key += crop ? 'C' : 'N';
            key += rotation ? 'R' : 'N';
            const auto it = table.find(key);
            // For these counts the key with crop marks must be absent, not present with a 0, and
            // no number is set aside for it.
            if (crop && !tile.crops) {
              EXPECT_EQ(it, table.end()) << key;
              continue;
            }
            // Without crop-mark pictures the rotation alone tells the two numbers apart. CPP12CR
            // has both: 2 + 1 on top of offset 12 gives 21015.
            const int inner = tile.crops ? 2 * crop + rotation : rotation;
            ASSERT_NE(it, table.end()) << key;
            EXPECT_EQ(it->second, 21000 + 40 * colour + 20 * l + tile.offset + inner) << key;
            ++count;
          }
        }
      }
    }
  }
  EXPECT_EQ(count, 80u);
  EXPECT_EQ(table.size(), 80u);
  EXPECT_EQ(table.at("CPP2NN"), 21000);
  EXPECT_EQ(table.at("CPP12CR"), 21015);
  EXPECT_EQ(table.at("MBL14NR"), 21079);
}

// The booklet N-up table again from its index: 2Up in a vertical order has
// no picture, the rest count on from 14000.
TEST_F(NupBookletTest, TheBookletNupTableFollowsItsIndex) {
  const auto pictures = BookletNupPictures();
  ASSERT_EQ(pictures.size(), 192u);
  // Counts pictures, not slots: it stands still on the empty slots, so from the first gap on a
  // bitmap number can't be had by adding the index to 14000.
  int32_t next = 14000;
  for (int u = 0; u < 4; ++u) {
    for (int g = 0; g < 4; ++g) {
      for (int o = 0; o < 2; ++o) {
        for (int k = 0; k < 3; ++k) {
          for (int d = 0; d < 2; ++d) {
            // A mixed-radix index with outlines fastest: one step of d is 1, of k 2, of o 6, of g
            // 12, of u 48. 4Up with the rest at 0 is slot 48, but 24 slots before it are empty, so
            // it holds 14024.
            const size_t index = static_cast<size_t>((((u * 4 + g) * 2 + o) * 3 + k) * 2 + d);
            const bool none = u == 0 && (g == 1 || g == 3);
            EXPECT_EQ(pictures[index], none ? 0 : next) << index;
            if (!none) ++next;
          }
        }
      }
    }
  }
  // 192 slots less the two empty orders of 2Up, 12 slots each, leave 168 pictures.
  EXPECT_EQ(next, 14168);
}

TEST_F(NupBookletTest, TheBitmapNumberOfTheSettings) {
  using Settings = std::map<std::string, std::string>;
  // One page a side, colour, portrait, no rotation.
  const Settings plain = {{"PageLayout", "None"},        {"MultipleUp", "None"},  {"OutputColor", "Auto"},
                          {"Orientation", "Portrait"},   {"ImageRotation", "Off"}, {"ImageOrder", "Converse_Vert"},
                          {"DrawOutlines", "On"},        {"BookletLayout", "Off"}, {"BookletFinishing", "Fold"}};
  // The base is taken by value, so the shared settings stay as they are; a change overrides an
  // option or adds one that the base lacks.
  const auto with = [&](Settings base, const Settings& changes) {
    for (const auto& [feature, option] : changes) base[feature] = option;
    return base;
  };
  // Outlines stay on from the plain settings, so the one-page booklet composes the eight-letter
  // CHPLCHNB.
  const Settings booklet = with(plain, {{"PageLayout", "Booklet"},
                                        {"BindEdge", "LeftTop"},
                                        {"Divide", "NoSubsets"},
                                        {"BookletFinishing", "FoldAndStaple"}});
  const Settings poster = with(plain, {{"PageLayout", "Poster"}, {"PosterMode", "2x2"}, {"PosterCropMarks", "Off"}});
  struct Case {
    const char* name;
    Settings settings;
    uint32_t number;
  };
  // The open-dialog rows show that a folded sheet goes ahead of the key lookup: 4Up would
  // otherwise compose C4PQBN, 40334, yet 40284 is expected. In the booklet rows 9Up goes by its
  // key, while 2Up to 8Up go by index, where an option that is not listed counts as 0: 6Up starts
  // after 24 + 48 pictures, at 14072.
  const Case cases[] = {
      {"one page: order and outlines do not count", plain, 40300},
      {"rotation All in landscape", with(plain, {{"Orientation", "Landscape"}, {"ImageRotation", "All"}}), 40303},
      {"rotation equal to the orientation", with(plain, {{"ImageRotation", "Portrait"}}), 40301},
      {"2Up Regular_Vert is the horizontal picture",
       with(plain, {{"MultipleUp", "2Up"}, {"ImageOrder", "Regular_Vert"}, {"DrawOutlines", "Off"}}), 40304},
      {"2Up Converse_Vert too",
       with(plain, {{"MultipleUp", "2Up"}, {"ImageOrder", "Converse_Vert"}, {"DrawOutlines", "Off"}}), 40304},
      {"2Up Converse_Horz", with(plain, {{"MultipleUp", "2Up"}, {"ImageOrder", "Converse_Horz"}}), 40310},
      {"4Up Converse_Vert outlined, rotated",
       with(plain, {{"MultipleUp", "4Up"}, {"ImageRotation", "All"}}), 40335},
      {"16Up is count letter A", with(plain, {{"MultipleUp", "16Up"}, {"ImageOrder", "Regular_Horz"},
                                              {"DrawOutlines", "Off"}}), 40300 + 148},
      {"32Up monochrome landscape",
       with(plain, {{"MultipleUp", "32Up"}, {"OutputColor", "Gray"}, {"Orientation", "Landscape"},
                    {"ImageRotation", "All"}}), 40723},
      {"an unlisted count has no picture", with(plain, {{"MultipleUp", "64Up"}}), 0},
      {"an unreadable count has no picture", with(plain, {{"MultipleUp", ""}}), 0},
      // The booklet-creation dialog's folded sheets.
      {"dialog open, folded", with(plain, {{"IsOpenBookletCreationDialog", "True"}, {"MultipleUp", "4Up"}}), 40284},
      {"dialog open, folded and stapled",
       with(plain, {{"IsOpenBookletCreationDialog", "True"}, {"BookletFinishing", "FoldAndStaple"}}), 40285},
      {"dialog open, not folded",
       with(plain, {{"IsOpenBookletCreationDialog", "True"}, {"BookletFinishing", "Off"}}), 40300},
      {"dialog open, booklet layout on",
       with(plain, {{"IsOpenBookletCreationDialog", "True"}, {"BookletLayout", "On"}}), 40300},
      {"dialog closed", with(plain, {{"IsOpenBookletCreationDialog", "False"}}), 40300},
      // Booklets.
      {"booklet of one page a side", booklet, 40065},
      {"booklet of 9Up", with(booklet, {{"MultipleUp", "9Up"}, {"OutputColor", "Gray"}, {"Orientation", "Landscape"},
                                        {"BindEdge", "RightBottom"}, {"Divide", "Subsets"},
                                        {"ImageRotation", "All"}}), 40283},
      {"booklet of 2Up vertical has no picture",
       with(booklet, {{"MultipleUp", "2Up"}, {"ImageOrder", "Regular_Vert"}}), 0},
      {"booklet of 4Up",
       with(booklet, {{"MultipleUp", "4Up"}, {"ImageOrder", "Regular_Horz"}, {"BookletFinishing", "Off"},
                      {"DrawOutlines", "Off"}}), 14024},
      {"booklet of 2Up landscape folded outlined",
       with(booklet, {{"MultipleUp", "2Up"}, {"ImageOrder", "Regular_Horz"}, {"Orientation", "Landscape"},
                      {"BookletFinishing", "Fold"}}), 14011},
      {"booklet of 8Up, the last", with(booklet, {{"MultipleUp", "8Up"}, {"Orientation", "Landscape"},
                                                  {"BookletFinishing", "Fold"}}), 14167},
      {"booklet: unlisted options count as the first",
       with(booklet, {{"MultipleUp", "6Up"}, {"ImageOrder", "Diagonal"}, {"Orientation", "Upside"},
                      {"BookletFinishing", "Staple"}, {"DrawOutlines", "Maybe"}}), 14072},
      // Posters.
      {"poster 2x2", poster, 21000},
      {"poster 1x2 with crop marks, rotated",
       with(poster, {{"PosterMode", "1x2"}, {"PosterCropMarks", "On"}, {"ImageRotation", "Portrait"}}), 21015},
      {"poster 1x3 with crop marks has no picture", with(poster, {{"PosterMode", "1x3"}, {"PosterCropMarks", "On"}}), 0},
      {"poster 1x4 with crop marks has no picture", with(poster, {{"PosterMode", "1x4"}, {"PosterCropMarks", "On"}}), 0},
      {"poster 4x4 is count 4", with(poster, {{"PosterMode", "4x4"}}), 21008},
      {"poster 1x4 monochrome landscape rotated",
       with(poster, {{"PosterMode", "1x4"}, {"OutputColor", "Gray"}, {"Orientation", "Landscape"},
                     {"ImageRotation", "All"}}), 21079},
      {"an unreadable page layout is a poster", with(poster, {{"PageLayout", ""}}), 21000},
  };
  for (const Case& c : cases) {
    // erase returns the iterator after the removed entry, so either branch moves on without
    // touching an invalid one. The work is done on a copy because the cases are const.
    Settings settings = c.settings;
    // An empty option stands for a feature that cannot be read.
    for (auto it = settings.begin(); it != settings.end();) it = it->second.empty() ? settings.erase(it) : ++it;
    EXPECT_EQ(NumberWith(settings), c.number) << c.name;
  }
  // NumberWith replaces just the current options, so one check after the loop covers the cases
  // together.
  EXPECT_TRUE(model_.writes.empty()) << "the picture changed a setting";
}

// The keys themselves, letter by letter, for the settings that pick each
// letter apart.
TEST_F(NupBookletTest, TheKeysOfTheSettings) {
  using Settings = std::map<std::string, std::string>;
  // Picks the composer to call. The composers are called directly, so these cases need no
  // PageLayout.
  enum Kind { kNup, kBooklet, kPoster };
  const Settings nup = {{"OutputColor", "Auto"}, {"MultipleUp", "None"}, {"Orientation", "Portrait"},
                        {"ImageRotation", "Landscape"}, {"ImageOrder", "Regular_Horz"}, {"DrawOutlines", "Off"}};
  // BookletFinishing feeds two letters, the second and the sixth: FoldAndStaple gives H and H, Off
  // gives B and N as in CBPRSNN.
  const Settings booklet = {{"OutputColor", "Auto"},  {"BookletFinishing", "FoldAndStaple"},
                            {"Orientation", "Portrait"}, {"BindEdge", "LeftTop"},
                            {"Divide", "NoSubsets"},  {"ImageRotation", "Off"},
                            {"DrawOutlines", "Off"}};
  // The rotation letter is R here because the two options are equal; neither value matters by
  // itself.
  const Settings poster = {{"OutputColor", "Auto"}, {"Orientation", "Landscape"}, {"PosterMode", "2x2"},
                           {"PosterCropMarks", "On"}, {"ImageRotation", "Landscape"}};
  const auto with = [](Settings base, const Settings& changes) {
    for (const auto& [feature, option] : changes) base[feature] = option;
    return base;
  };
  struct Case {
    Kind kind;
    Settings settings;
    const char* key;
  };
  const Case cases[] = {
      {kNup, nup, "C1PNNN"},
      {kNup, with(nup, {{"OutputColor", "Gray"}, {"MultipleUp", "4Up"}, {"Orientation", "Landscape"},
                        {"ImageOrder", "Converse_Vert"}, {"DrawOutlines", "On"}, {"ImageRotation", "All"}}),
       "M4LQBR"},
      // With two pages a side only Converse_Horz changes the order letter.
      {kNup, with(nup, {{"MultipleUp", "2Up"}, {"ImageOrder", "Regular_Vert"}}), "C2PNNN"},
      {kNup, with(nup, {{"MultipleUp", "2Up"}, {"ImageOrder", "Converse_Horz"}}), "C2PRNN"},
      {kNup, with(nup, {{"MultipleUp", "4Up"}, {"ImageOrder", "Regular_Vert"}}), "C4PCNN"},
      {kNup, with(nup, {{"MultipleUp", "4Up"}, {"ImageOrder", "Converse_Horz"}}), "C4PRNN"},
      {kNup, with(nup, {{"MultipleUp", "4Up"}, {"ImageOrder", "Sideways"}}), "C4PNNN"},
      {kNup, with(nup, {{"MultipleUp", "16Up"}}), "CAPNNN"},
      {kNup, with(nup, {{"MultipleUp", "32Up"}, {"DrawOutlines", "On"}}), "CCPNBN"},
      // One letter short: no table holds it.
      {kNup, with(nup, {{"MultipleUp", "12Up"}}), "CPNNN"},
      {kBooklet, booklet, "CHPLCHN"},
      {kBooklet, with(booklet, {{"DrawOutlines", "On"}}), "CHPLCHNB"},
      {kBooklet, with(booklet, {{"BookletFinishing", "Off"}, {"BindEdge", "RightBottom"}, {"Divide", "Subsets"}}),
       "CBPRSNN"},
      {kPoster, poster, "CPL2CR"},
      {kPoster, with(poster, {{"PosterMode", "5x5"}}), "CPL4CR"},
      {kPoster, with(poster, {{"OutputColor", "Gray"}, {"PosterMode", "1x3"}, {"PosterCropMarks", "Off"}}),
       "MBL13NR"},
  };
  for (const Case& c : cases) {
    model_.current = c.settings;
    CBitmapCtrl_NupBooklet picture(nullptr, &model_, nullptr, "BMP_T006_BookletFinishingBitmap");
    const std::string key = c.kind == kNup       ? picture.ComposeNupKey()
                            : c.kind == kBooklet ? picture.ComposeBookletKey()
                                                 : picture.ComposePosterKey();
    EXPECT_EQ(key, c.key);
  }
  // PageLayout has to be added here: unreadable, it would count as a poster, and these settings
  // would compose CPP4NN and show 21008 instead of no picture.
  model_.current = with(nup, {{"MultipleUp", "12Up"}, {"PageLayout", "None"}});
  CBitmapCtrl_NupBooklet picture(nullptr, &model_, nullptr, "BMP_T006_BookletFinishingBitmap");
  EXPECT_EQ(picture.GetBitmapNumber(), 0u);
  // Links the two halves of the test: keys that the composers produced above are spelled as the
  // tables spell them.
  EXPECT_EQ(picture.GetLayoutTable().count("CHPLCHN"), 1u);
  EXPECT_EQ(picture.GetPosterTable().count("CPL2CR"), 1u);
}

TEST_F(NupBookletTest, ThePictureIsRedrawnOnEveryRefresh) {
  CBitmapCtrl_NupBooklet picture(nullptr, &model_, nullptr, "BMP_T006_BookletFinishingBitmap");
  // Not even a refresh that reports no change may be skipped, since a setting the picture depends
  // on can change without a flag.
  EXPECT_TRUE(picture.NeedsRedraw(0, false));
  EXPECT_TRUE(picture.NeedsRedraw(1, true));
}

}  // namespace
}  // namespace sheetui
