// The picture of how the printed sheet comes out (the layout tab's and the
// two booklet dialogs' "BookletFinishingBitmap" items): pages per side and
// their order, booklet binding, subsets, folding and stapling, poster
// tiles and crop marks, colour or monochrome, orientation and rotation.
//
//   CBitmapCtrl_NupBooklet  a picture control whose bitmap number comes
//                           from up to eleven settings, composed into a
//                           short key and looked up in its tables; it
//                           repaints on every refresh (the settings it
//                           follows are not its own feature's) and never
//                           changes a setting
//
// The keys, letter by letter (each letter an exact, case-sensitive match of
// the feature's current option; a feature that cannot be read matches
// nothing). The rotation letter is R when the current options of
// "Orientation" and "ImageRotation" are equal or "ImageRotation" is "All",
// else N.
//
//   N-up (PageLayout "None"), six letters: colour (C for OutputColor
//   "Auto", else M), pages per side ("None" 1, "2Up" 2, "4Up" 4, "6Up" 6,
//   "8Up" 8, "9Up" 9, "16Up" A, "32Up" C, else none), orientation (P for
//   "Portrait", else L), order (N with one page; with two R for
//   "Converse_Horz", else N; otherwise "Regular_Vert" C, "Converse_Horz" R,
//   "Converse_Vert" Q, else N), outlines (B for DrawOutlines "On" with more
//   than one page, else N), rotation. Bitmaps 40300 to 40723.
//   Booklet (PageLayout "Booklet" and MultipleUp other than 2Up to 8Up),
//   seven or eight letters: colour, finishing (B for BookletFinishing
//   "Off", else H), orientation, binding (L for BindEdge "LeftTop", else
//   R), subsets (C for Divide "NoSubsets", else S), stapling (H for
//   "FoldAndStaple", else N), rotation, then B when DrawOutlines is "On".
//   Bitmaps 40028 to 40283.
//   Poster (any other PageLayout): colour (CP for "Auto", else MB),
//   orientation, tiles (PosterMode "1x2" 12, "1x3" 13, "1x4" 14, "2x2" 2,
//   "3x3" 3, else 4), crop marks (C for PosterCropMarks "On", else N),
//   rotation. Bitmaps 21000 to 21079; 13 and 14 tiles have no crop marks.
//
// A booklet of 2, 4, 6 or 8 pages a side takes its bitmap from a table of
// 192 by pages per side, image order, orientation, finishing and outlines
// (BookletNupIndex); with the booklet-creation dialog open
// ("IsOpenBookletCreationDialog" "True") and BookletLayout "Off", an N-up
// sheet that is folded shows bitmap 40284, folded and stapled 40285. A key
// that no table holds gives 0: no picture. Each choice is told to the
// debugger: kLayoutPictureTrace, the layout name, ", item " and the dialog
// item, ": " and how the bitmap was found ("key K", "booklet index I",
// "poster key K", "folded sheet" or "folded and stapled sheet"), ", bitmap "
// and the bitmap (0 for none).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "ui/dialogs/bitmap_ctrl.h"

namespace sheetui {

// One key of a picture table and its bitmap number.
struct PictureKey {
  std::string_view key;
  int32_t number;
};

// The layout keys (256 booklet keys and 424 N-up keys), the poster keys,
// and the booklet N-up bitmaps by BookletNupIndex (0: no picture).
std::span<const PictureKey> LayoutPictureKeys();
std::span<const PictureKey> PosterPictureKeys();
std::span<const int32_t> BookletNupPictures();

inline constexpr char16_t kLayoutPictureTrace[] = u"Layout picture: ";

// The bitmaps of a folded, and a folded and stapled, N-up sheet while the
// booklet-creation dialog is open.
inline constexpr int32_t kFoldedSheetPicture = 40284;
inline constexpr int32_t kFoldedStapledSheetPicture = 40285;

class CBitmapCtrl_NupBooklet : public CBitmapCtrl {
 public:
  // The picture control, then its two tables filled.
  CBitmapCtrl_NupBooklet(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name);
  // The poster table emptied, then the layout table.
  ~CBitmapCtrl_NupBooklet() override;

  // True: the picture follows settings the change flags do not report.
  bool NeedsRedraw(uint32_t flags, bool synced) override;
  // The bitmap of the current settings (see the file note); 0 for none.
  uint32_t GetBitmapNumber() override;

  // The keys of the current settings, as GetBitmapNumber composes them.
  std::string ComposeNupKey();
  std::string ComposeBookletKey();
  std::string ComposePosterKey();
  // The index into BookletNupPictures of the current settings.
  size_t BookletNupIndex();

  const std::map<std::string, int32_t>& GetLayoutTable() const { return m_layoutPictures; }
  const std::map<std::string, int32_t>& GetPosterTable() const { return m_posterPictures; }

 private:
  std::string Current(const std::string& feature);
  bool Is(const std::string& feature, const char* option);
  char RotationLetter();
  static int32_t Find(const std::map<std::string, int32_t>& table, const std::string& key);

  std::map<std::string, int32_t> m_layoutPictures;
  std::map<std::string, int32_t> m_posterPictures;
};

}  // namespace sheetui
