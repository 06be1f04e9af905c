// The single-bitmap pictures of the mixed-size dialog: which ready-made
// bitmap shows the current mixed-size combination.
//
// The first picture turns eight settings into a picture code (each feature's
// value shifted left by its shift, summed) and looks the code up in
// MixBitmapCodeTable; the second ("pfsst_MixSizeSettingPattern" "Second")
// builds a pattern code from the paper class, the two orientations, the
// rotation and the fit, and searches MixSecondPatternTable. A combination
// without an entry shows a plain portrait or landscape sheet.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>

#include "ui/dialogs/bitmap_ctrl.h"

namespace Kppf {
class IDataMgr;
}  // namespace Kppf

namespace sheetui {

// One constant pair of a picture table: a code and the bitmap resource id.
struct MixPictureCode {
  int32_t code = 0;
  int32_t bitmap = 0;
  bool operator==(const MixPictureCode&) const = default;
};

// The plain sheets, portrait and landscape, of the first picture.
inline constexpr int32_t kMixPlainPortrait = 56568;
inline constexpr int32_t kMixPlainLandscape = 56569;
// The plain sheets of the second picture.
inline constexpr int32_t kMixSecondPlainPortrait = 27264;
inline constexpr int32_t kMixSecondPlainLandscape = 27265;

// The 770 pairs of the first picture, bitmaps 55800 to 56569 in table order.
// The 768 field combinations come first, generated with the binding
// ("ZFoldHalfSheetOrientation") varying fastest, then the punch
// ("PunchHoleInMenu"), the mixed-page orientation, the Z-fold, the rotation
// (in the order Off, Landscape, Portrait, All), the orientation, the staple
// (Off, one, two) and the paper class (small, big) slowest; the plain sheets
// {4096, 56568} and {4097, 56569} close the table.
std::span<const MixPictureCode> MixBitmapCodeTable();

// One option of a picture-code field and its value.
struct MixCodeOption {
  const char* option;
  int32_t value;
};
// One of the eight picture-code fields: the feature, its options, and the
// shift of its value (a big paper shifts by 11 instead of 10).
struct MixCodeField {
  const char* feature;
  std::span<const MixCodeOption> options;
  int32_t shift;
};
// The eight fields in the order of the current values.
std::span<const MixCodeField> MixCodeFields();

// The current options of the eight fields, process-wide: each computation
// replaces those it can read and keeps the others. They start at "None",
// "Off", "LeftBind", "Portrait", "Portrait", "Off", "Off", "A4".
using MixPictureValues = std::array<std::string, 8>;
MixPictureValues& MixPictureCurrentValues();
// Back to the starting values.
void ResetMixPictureCurrentValues();

// The first picture's map from picture code to bitmap: every pair of the
// table in order (a later pair of the same code replaces the bitmap).
std::map<int32_t, int32_t> LoadMixBitmapMap();

// The plain sheet by "Orientation": portrait for "Portrait", else landscape.
int32_t MixPlainSheet(Kppf::IDataMgr* dataMgr);
// The bitmap of the first picture's current combination: the current values
// updated, then the code looked up in `bitmaps`. An option outside the field
// table gives the portrait sheet at once (also in landscape); an empty map
// or a code the map lacks gives MixPlainSheet.
int32_t ComputeMixPictureId(Kppf::IDataMgr* dataMgr, const std::map<int32_t, int32_t>& bitmaps);
// The first picture: ComputeMixPictureId while the mixed-size box is ticked,
// else MixPlainSheet.
int32_t MixPictureBitmapId(Kppf::IDataMgr* dataMgr, bool mixedSizeTicked, const std::map<int32_t, int32_t>& bitmaps);

// The 96 pairs of the second picture, searched in order: rotation, paper
// class, orientation, mixed-page orientation and fit, the last varying
// fastest.
std::span<const MixPictureCode> MixSecondPatternTable();
// The second picture's pattern code: paper 1 (small) or 2 (big),
// "Orientation" 0x10 / 0x20, "MixPageOrientation" 0x100 / 0x200,
// "ImageRotation" 0x1000 (Off), 0x2000 (Portrait), 0x4000 (Landscape) or
// 0x8000, fit 0x20000 ("FitToOrientation" "Off"), 0x110000 ("BindPosition"
// "Pattern1") or 0x210000. 0 when one of them cannot be read or the paper is
// in neither macro list.
int32_t MixSecondPatternCode(Kppf::IDataMgr* dataMgr);
// The second picture: the plain sheet (27264 portrait, 27265 landscape)
// while "EnableMixSizePrint" is "False", for code 0 or a code not in the
// table; else the first matching row's bitmap.
int32_t MixSecondPatternBitmapId(Kppf::IDataMgr* dataMgr);

// The layout item of the mixed-size check box.
inline constexpr char kMixSizeCheckItem[] = "CHK_D010_EnableMixSizePrint";
// What a refresh asks of the picture's window: invalidate, internal paint,
// erase, frame.
inline constexpr UINT kMixPictureRedrawFlags = 0x407;

// What each picture of the mixed-size dialog tells the debugger after it
// painted: the prefix, its layout name, ", item " and the window's dialog
// item id, ": " and the picture's class; the single-bitmap pictures add
// ", bitmap " and the bitmap they drew, the layered one a line feed and its
// layers in drawing order, one line each ("layer 24034 at 32,31"), then
// "layers failed" when a step failed.
inline constexpr char16_t kMixedSizePictureTrace[] = u"Mixed-size picture: ";
// Tells the debugger `picture` (a picture of the class `className`) drew
// `what`: kMixedSizePictureTrace, the header, then `what`.
void TraceMixPicture(CBitmapCtrl& picture, const std::string& className, const std::string& what);

// BMP_D010_MixBitmap: the first picture.
class CBitmapCtrl_MixBitmap : public CBitmapCtrl {
 public:
  // The picture-code map is filled here (LoadBitmapMap).
  CBitmapCtrl_MixBitmap(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name);
  ~CBitmapCtrl_MixBitmap() override;
  // Subclass, UpdateState, then the window is redrawn (0x407). 1.
  LRESULT Refresh(CMsgInfo* message) override;
  // GetBitmapID.
  uint32_t GetBitmapNumber() override;
  // MixPictureBitmapId with whether the dialog's mixed-size box is ticked.
  virtual uint32_t GetBitmapID();
  virtual uint32_t ComputePictureId();
  // Fills the map anew from MixBitmapCodeTable.
  virtual void LoadBitmapMap();
  // The window's pixels, taken once at the client size, stretched onto
  // `memory`. False when the window gives no device context.
  bool PrepareBackground(HDC memory, int width, int height) override;
  // The bitmap's paint, then the trace (kMixedSizePictureTrace).
  bool OnPaint() override;
  const std::map<int32_t, int32_t>& GetBitmapMap() const { return m_bitmaps; }

 protected:
  virtual void RedrawPicture(UINT flags);

 private:
  std::map<int32_t, int32_t> m_bitmaps;
};

// BMP_D010_MixBitmap under the second pattern.
class CBitmapCtrl_MixBitmap_Second : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;
  ~CBitmapCtrl_MixBitmap_Second() override;
  // CollectChanges, Subclass, UpdateState, then the window is redrawn
  // (0x407). 1.
  LRESULT Refresh(CMsgInfo* message) override;
  uint32_t GetBitmapNumber() override;
  // MixSecondPatternBitmapId.
  virtual uint32_t GetBitmapID();
  // The bitmap's paint, then the trace (kMixedSizePictureTrace).
  bool OnPaint() override;

 protected:
  virtual void RedrawPicture(UINT flags);
};

}  // namespace sheetui
