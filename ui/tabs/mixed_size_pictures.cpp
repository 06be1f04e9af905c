/*
 * Turns the current print settings into bitmap numbers for two picture controls, and redraws,
 * paints and traces those controls. Both lookup tables are generated on first use and then kept;
 * the first control copies its table into a map of its own, while the second scans the shared
 * table at each query. A refresh only prepares the control and asks for a redraw, and the bitmap
 * number is worked out from the settings whenever GetBitmapNumber is called. The options behind
 * the first picture live in one process-wide array, so a feature that cannot be read keeps the
 * value of an earlier computation, even one made by another control.
 */
#include "ui/tabs/mixed_size_pictures.h"

#include <vector>

#include "framework/platform/data_mgr.h"
#include "framework/platform/text_conv.h"
#include "ui/tabs/job_type_inputs.h"
#include "ui/tabs/paper_summary.h"

namespace sheetui {

namespace {

// Every hole count has the value 1, so the picture tells only whether the sheet is punched.
constexpr MixCodeOption kPunchOptions[] = {{"None", 0}, {"2Hole", 1}, {"3Hole", 1}, {"4Hole", 1}};
constexpr MixCodeOption kOnOffOptions[] = {{"Off", 0}, {"On", 1}};
constexpr MixCodeOption kBindingOptions[] = {{"LeftBind", 0}, {"RightBind", 1}};
constexpr MixCodeOption kOrientationOptions[] = {{"Portrait", 0}, {"Landscape", 1}};
constexpr MixCodeOption kRotationOptions[] = {{"Off", 0}, {"Portrait", 1}, {"Landscape", 2}, {"All", 3}};
// "Staple2" and "Staple4" share the value 2 and therefore the same bitmaps.
constexpr MixCodeOption kStapleOptions[] = {{"Off", 0}, {"Staple1", 1}, {"Staple2", 2}, {"Staple4", 2}};
// The paper's value is 1; the big papers shift it by one more.
constexpr MixCodeOption kPaperOptions[] = {
    {"A4", 1}, {"B5", 1}, {"Letter", 1}, {"16KAI", 1}, {"16KAI_GCO", 1},
    {"A3", 2}, {"B4", 2}, {"Tabloid", 2}, {"8KAI", 2}, {"8KAI_GCO", 2},
};

// The position of a field matters: entry i belongs to element i of the current values and of
// kStartValues. The shifts leave each value its own bits, two for rotation, staple and paper, so
// adding the shifted values can never carry into a neighbour.
constexpr MixCodeField kFields[] = {
    {"PunchHoleInMenu", kPunchOptions, 0},      {"ZFoldHalfSheet", kOnOffOptions, 2},
    {"ZFoldHalfSheetOrientation", kBindingOptions, 3}, {"MixPageOrientation", kOrientationOptions, 4},
    {"Orientation", kOrientationOptions, 5},    {"ImageRotation", kRotationOptions, 6},
    {"StapleInMenu", kStapleOptions, 8},        {"PaperSize", kPaperOptions, 10},
};

// Bitmap of generated entry 0. Entry 767 gets 56567, so the numbers end right before the plain
// portrait sheet.
constexpr int32_t kFirstCodeBitmap = 55800;

// One digit of the generated table order: the field's values in the order
// the digit counts them (each already shifted into place).
struct CodeDigit {
  std::vector<int32_t> values;
};

// Reads each index as a number with mixed bases, one digit per field, and adds up the values its
// digits select. Index 9 gives binding 1 (8), punch 0, mixed orientation 0 and Z-fold 1 (4); the
// other digits are 0, where small paper still adds 1024. The code is 1036 and its bitmap 55809.
// Reordering the digits or their values would pair codes with the wrong bitmaps.
std::vector<MixPictureCode> GenerateCodeTable() {
  // Fastest first.
  const CodeDigit digits[] = {
      {{0, 1 << 3}},                   // binding: LeftBind, RightBind
      {{0, 1}},                        // punch: none, holes
      {{0, 1 << 4}},                   // mixed-page orientation
      {{0, 1 << 2}},                   // Z-fold
      {{0, 2 << 6, 1 << 6, 3 << 6}},   // rotation: Off, Landscape, Portrait, All
      {{0, 1 << 5}},                   // orientation
      {{0, 1 << 8, 2 << 8}},           // staple: Off, one, two
      {{1 << 10, 1 << 11}},            // paper: small, big
  };
  // The product of the digit sizes, 2 * 2 * 2 * 2 * 4 * 2 * 3 * 2 = 768.
  size_t count = 1;
  for (const CodeDigit& digit : digits) count *= digit.values.size();
  std::vector<MixPictureCode> table;
  table.reserve(count + 2);
  for (size_t index = 0; index < count; ++index) {
    size_t rest = index;
    int32_t code = 0;
    for (const CodeDigit& digit : digits) {
      code += digit.values[rest % digit.values.size()];
      rest /= digit.values.size();
    }
    table.push_back({code, kFirstCodeBitmap + static_cast<int32_t>(index)});
  }
  // The largest code the fields can form is 2813, so these two entries never replace a combination
  // and no combination leads to them.
  table.push_back({4096, kMixPlainPortrait});
  table.push_back({4097, kMixPlainLandscape});
  return table;
}

// The second picture by rotation, paper, orientation and mixed-page
// orientation; the bitmaps for fit Off, "Pattern1" and another binding.
struct SecondPatternRow {
  int32_t rotation;
  int32_t paper;
  int32_t orientation;
  int32_t mixOrientation;
  // One bitmap per fit, in the order of the fits array in BuildSecondPatternTable.
  int32_t bitmaps[3];
};

// The parts of a pattern code use separate groups of bits, so their sum is different for each
// combination. The smallest possible sum is 0x21111, which leaves 0 free to mean that there is no
// code.
constexpr int32_t kRotOff = 0x1000, kRotPortrait = 0x2000, kRotLandscape = 0x4000, kRotOther = 0x8000;
constexpr int32_t kSmall = 1, kBig = 2;
constexpr int32_t kPortrait = 0x10, kLandscape = 0x20;
constexpr int32_t kMixPortrait = 0x100, kMixLandscape = 0x200;
constexpr int32_t kFitOff = 0x20000, kFitPattern1 = 0x110000, kFitOther = 0x210000;

// All 4 * 2 * 2 * 2 = 32 combinations have a row. Bitmaps may repeat within a row or between rows,
// but the codes made from them do not.
constexpr SecondPatternRow kSecondPatternRows[] = {
    {kRotOff, kSmall, kPortrait, kMixPortrait, {27202, 27202, 27235}},
    {kRotOff, kSmall, kPortrait, kMixLandscape, {27201, 27200, 27232}},
    {kRotOff, kSmall, kLandscape, kMixPortrait, {27247, 27210, 27247}},
    {kRotOff, kSmall, kLandscape, kMixLandscape, {27244, 27208, 27244}},
    {kRotOff, kBig, kPortrait, kMixPortrait, {27261, 27224, 27260}},
    {kRotOff, kBig, kPortrait, kMixLandscape, {27263, 27226, 27263}},
    {kRotOff, kBig, kLandscape, kMixPortrait, {27217, 27216, 27248}},
    {kRotOff, kBig, kLandscape, kMixLandscape, {27219, 27218, 27251}},
    {kRotPortrait, kSmall, kPortrait, kMixPortrait, {27207, 27207, 27238}},
    {kRotPortrait, kSmall, kPortrait, kMixLandscape, {27205, 27204, 27236}},
    {kRotPortrait, kSmall, kLandscape, kMixPortrait, {27246, 27211, 27246}},
    {kRotPortrait, kSmall, kLandscape, kMixLandscape, {27244, 27208, 27244}},
    {kRotPortrait, kBig, kPortrait, kMixPortrait, {27256, 27229, 27257}},
    {kRotPortrait, kBig, kPortrait, kMixLandscape, {27259, 27230, 27259}},
    {kRotPortrait, kBig, kLandscape, kMixPortrait, {27216, 27217, 27249}},
    {kRotPortrait, kBig, kLandscape, kMixLandscape, {27219, 27218, 27251}},
    {kRotLandscape, kSmall, kPortrait, kMixPortrait, {27202, 27202, 27235}},
    {kRotLandscape, kSmall, kPortrait, kMixLandscape, {27200, 27201, 27233}},
    {kRotLandscape, kSmall, kLandscape, kMixPortrait, {27243, 27214, 27243}},
    {kRotLandscape, kSmall, kLandscape, kMixLandscape, {27241, 27213, 27241}},
    {kRotLandscape, kBig, kPortrait, kMixPortrait, {27261, 27224, 27260}},
    {kRotLandscape, kBig, kPortrait, kMixLandscape, {27262, 27227, 27262}},
    {kRotLandscape, kBig, kLandscape, kMixPortrait, {27221, 27220, 27252}},
    {kRotLandscape, kBig, kLandscape, kMixLandscape, {27222, 27223, 27254}},
    {kRotOther, kSmall, kPortrait, kMixPortrait, {27207, 27207, 27238}},
    {kRotOther, kSmall, kPortrait, kMixLandscape, {27204, 27205, 27237}},
    {kRotOther, kSmall, kLandscape, kMixPortrait, {27242, 27215, 27242}},
    {kRotOther, kSmall, kLandscape, kMixLandscape, {27241, 27213, 27241}},
    {kRotOther, kBig, kPortrait, kMixPortrait, {27256, 27229, 27257}},
    {kRotOther, kBig, kPortrait, kMixLandscape, {27258, 27231, 27258}},
    {kRotOther, kBig, kLandscape, kMixPortrait, {27220, 27221, 27253}},
    {kRotOther, kBig, kLandscape, kMixLandscape, {27222, 27223, 27254}},
};

// Expands each row into three pairs, one per fit. The big landscape row with mixed portrait and no
// rotation gives 0x21122 for 27217, 0x111122 for 27216 and 0x211122 for 27248.
std::vector<MixPictureCode> BuildSecondPatternTable() {
  const int32_t fits[] = {kFitOff, kFitPattern1, kFitOther};
  std::vector<MixPictureCode> table;
  for (const SecondPatternRow& row : kSecondPatternRows)
    for (int column = 0; column < 3; ++column)
      table.push_back({row.rotation + row.paper + row.orientation + row.mixOrientation + fits[column],
                       row.bitmaps[column]});
  return table;
}

// Listed in the order of kFields. Together these values give code 1024, the first generated entry.
const MixPictureValues kStartValues = {"None", "Off", "LeftBind", "Portrait", "Portrait", "Off", "Off", "A4"};

// A null data manager counts as a failed read, as does any result other than S_OK, so callers need
// no check of their own.
bool ReadOption(Kppf::IDataMgr* dataMgr, const char* feature, std::string& option) {
  return dataMgr && dataMgr->GetCurrentOption(feature, option) == S_OK;
}

}  // namespace

// The table is a function static, built once at the first call, so the returned span stays valid
// for later callers.
std::span<const MixPictureCode> MixBitmapCodeTable() {
  static const std::vector<MixPictureCode> table = GenerateCodeTable();
  return table;
}

std::span<const MixCodeField> MixCodeFields() { return kFields; }

// Hands out the shared array itself, not a copy: whatever a caller writes is what the next
// computation starts from.
MixPictureValues& MixPictureCurrentValues() {
  static MixPictureValues values = kStartValues;
  return values;
}

void ResetMixPictureCurrentValues() { MixPictureCurrentValues() = kStartValues; }

std::map<int32_t, int32_t> LoadMixBitmapMap() {
  std::map<int32_t, int32_t> bitmaps;
  for (const MixPictureCode& pair : MixBitmapCodeTable()) bitmaps[pair.code] = pair.bitmap;
  return bitmaps;
}

int32_t MixPlainSheet(Kppf::IDataMgr* dataMgr) {
  return IsCurrentOption(dataMgr, "Orientation", "Portrait") ? kMixPlainPortrait : kMixPlainLandscape;
}

// Works in two passes: first it refreshes the shared values from the settings, then it adds up the
// code from those values. The second pass thus also covers features that could not be read this
// time.
int32_t ComputeMixPictureId(Kppf::IDataMgr* dataMgr, const std::map<int32_t, int32_t>& bitmaps) {
  MixPictureValues& values = MixPictureCurrentValues();
  for (size_t i = 0; i < values.size(); ++i) {
    std::string option;
    if (ReadOption(dataMgr, kFields[i].feature, option)) values[i] = option;
  }
  // Checked after the update, so the shared values follow the settings even when there is no map
  // to search.
  if (bitmaps.empty()) return MixPlainSheet(dataMgr);
  int32_t code = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    const MixCodeOption* found = nullptr;
    for (const MixCodeOption& option : kFields[i].options)
      if (values[i] == option.option) {
        found = &option;
        break;
      }
    // The unknown option stays in the shared values. Later calls end here too until that feature
    // is read with an option from its list.
    if (!found) return kMixPlainPortrait;
    // The paper's value names the shift: 1 at 10 for a small paper, 1 at 11
    // for a big one.
    code += found->value << kFields[i].shift;
  }
  const auto it = bitmaps.find(code);
  return it != bitmaps.end() ? it->second : MixPlainSheet(dataMgr);
}

// While the box is clear, the eight features are not read and the shared values stay as they are.
int32_t MixPictureBitmapId(Kppf::IDataMgr* dataMgr, bool mixedSizeTicked, const std::map<int32_t, int32_t>& bitmaps) {
  return mixedSizeTicked ? ComputeMixPictureId(dataMgr, bitmaps) : MixPlainSheet(dataMgr);
}

std::span<const MixPictureCode> MixSecondPatternTable() {
  static const std::vector<MixPictureCode> table = BuildSecondPatternTable();
  return table;
}

// All five features must be readable, even the binding, which has no influence when the fit is
// "Off". The paper class comes from the macro lists and not from kPaperOptions, so the two
// pictures may class a paper differently.
int32_t MixSecondPatternCode(Kppf::IDataMgr* dataMgr) {
  std::string orientation, mixOrientation, rotation, fit, binding;
  if (!ReadOption(dataMgr, "Orientation", orientation) || !ReadOption(dataMgr, "MixPageOrientation", mixOrientation) ||
      !ReadOption(dataMgr, "ImageRotation", rotation) || !ReadOption(dataMgr, "FitToOrientation", fit) ||
      !ReadOption(dataMgr, "BindPosition", binding))
    return 0;
  int32_t paper = 0;
  // The small list is asked first, so a paper found in both lists counts as small.
  if (IsCurrentPaperSizeInMacro(dataMgr, "@CM_PaperSize_Small"))
    paper = kSmall;
  else if (IsCurrentPaperSizeInMacro(dataMgr, "@CM_PaperSize_Big"))
    paper = kBig;
  else
    return 0;
  // The last case takes every other text, not just "All", so an unknown rotation still gets a
  // valid code.
  const int32_t rotationPart = rotation == "Off"         ? kRotOff
                               : rotation == "Portrait"  ? kRotPortrait
                               : rotation == "Landscape" ? kRotLandscape
                                                         : kRotOther;
  // The binding is looked at only when the fit is not "Off".
  const int32_t fitPart = fit == "Off" ? kFitOff : binding == "Pattern1" ? kFitPattern1 : kFitOther;
  return paper + (orientation == "Portrait" ? kPortrait : kLandscape) +
         (mixOrientation == "Portrait" ? kMixPortrait : kMixLandscape) + rotationPart + fitPart;
}

int32_t MixSecondPatternBitmapId(Kppf::IDataMgr* dataMgr) {
  // Worked out first because three of the exits below return it: mixed sizes off, no code, and no
  // matching pair.
  const int32_t plain =
      IsCurrentOption(dataMgr, "Orientation", "Portrait") ? kMixSecondPlainPortrait : kMixSecondPlainLandscape;
  if (IsCurrentOption(dataMgr, "EnableMixSizePrint", "False")) return plain;
  const int32_t code = MixSecondPatternCode(dataMgr);
  if (code == 0) return plain;
  for (const MixPictureCode& pair : MixSecondPatternTable())
    if (pair.code == code) return pair.bitmap;
  return plain;
}

// ---- the controls

void TraceMixPicture(CBitmapCtrl& picture, const std::string& className, const std::string& what) {
  const HWND window = picture.GetWindow();
  // Without a window the trace still goes out, with item 0.
  const int item = window ? GetDlgCtrlID(window) : 0;
  // Nothing is put between the class name and what, so the caller's text has to bring its own
  // comma or line feed.
  const std::string text = picture.GetName() + ", item " + std::to_string(item) + ": " + className + what;
  OutputDebugStringW((kMixedSizePictureTrace + Kppf::Utf8ToWide(text)).c_str());
}

namespace {

// ", bitmap B" of the bitmap the last paint drew (0 for none).
std::string DrawnBitmap(const CBitmapCtrl& picture) {
  // Reads the image list the paint leaves behind, so it is meaningful only after
  // CBitmapCtrl::OnPaint.
  const std::vector<ImageRecord>& images = picture.GetImages();
  return ", bitmap " + std::to_string(images.empty() ? 0u : images.front().number);
}

}  // namespace

CBitmapCtrl_MixBitmap::CBitmapCtrl_MixBitmap(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                                             const std::string& name)
    : CBitmapCtrl(owner, dataMgr, dialog, name) {
  // During construction a virtual call reaches this class's own version. A derived class that
  // overrides LoadBitmapMap has to call it again itself.
  LoadBitmapMap();
}

CBitmapCtrl_MixBitmap::~CBitmapCtrl_MixBitmap() = default;

// Ignores the message and redraws without comparing anything, since the check box or a setting may
// have changed.
LRESULT CBitmapCtrl_MixBitmap::Refresh(CMsgInfo*) {
  Subclass();
  UpdateState();
  RedrawPicture(kMixPictureRedrawFlags);
  return 1;
}

void CBitmapCtrl_MixBitmap::RedrawPicture(UINT flags) {
  // The check matters because RedrawWindow takes a null window as the desktop. The two null
  // arguments stand for the whole client area.
  if (m_window) RedrawWindow(m_window, nullptr, nullptr, flags);
}

uint32_t CBitmapCtrl_MixBitmap::GetBitmapNumber() { return GetBitmapID(); }

// The check box's item id is looked up at each call, and the && chain stops before an id that was
// not filled in is used. A missing data manager, resource or dialog counts as not ticked, and so
// does the indeterminate state, as only BST_CHECKED is accepted.
uint32_t CBitmapCtrl_MixBitmap::GetBitmapID() {
  std::u16string module;
  UINT item = 0;
  const bool ticked = m_dataMgr && m_dataMgr->GetResource(kMixSizeCheckItem, "Resource", module, item) &&
                      m_dialog && IsDlgButtonChecked(m_dialog, static_cast<int>(item)) == BST_CHECKED;
  return ticked ? ComputePictureId() : static_cast<uint32_t>(MixPlainSheet(m_dataMgr));
}

uint32_t CBitmapCtrl_MixBitmap::ComputePictureId() {
  return static_cast<uint32_t>(ComputeMixPictureId(m_dataMgr, m_bitmaps));
}

void CBitmapCtrl_MixBitmap::LoadBitmapMap() { m_bitmaps = LoadMixBitmapMap(); }

bool CBitmapCtrl_MixBitmap::OnPaint() {
  const bool painted = CBitmapCtrl::OnPaint();
  // Has to follow the paint, whose image list it reports. It also runs when the paint failed, and
  // the paint's own result is still returned.
  TraceMixPicture(*this, "CBitmapCtrl_MixBitmap", DrawnBitmap(*this));
  return painted;
}

bool CBitmapCtrl_MixBitmap::PrepareBackground(HDC memory, int width, int height) {
  // The background DC doubles as the mark that the copy exists. Taking the pixels again later
  // would pick up the picture already drawn in the window and not the background beneath it.
  if (!m_backgroundDc) {
    RECT client{};
    if (!m_window || !GetClientRect(m_window, &client)) return false;
    if (!CaptureBackground(client.right - client.left, client.bottom - client.top)) return false;
  }
  // The source is the captured size and not the current client size, so a 77 x 143 copy fills a
  // 154 x 286 target completely.
  return StretchBlt(memory, 0, 0, width, height, m_backgroundDc, 0, 0, m_backgroundSize.cx, m_backgroundSize.cy,
                    SRCCOPY) != FALSE;
}

CBitmapCtrl_MixBitmap_Second::~CBitmapCtrl_MixBitmap_Second() = default;

// Differs from the first picture's refresh in calling CollectChanges before anything else. The
// redraw is still asked for each time, whatever was collected.
LRESULT CBitmapCtrl_MixBitmap_Second::Refresh(CMsgInfo*) {
  CollectChanges();
  Subclass();
  UpdateState();
  RedrawPicture(kMixPictureRedrawFlags);
  return 1;
}

void CBitmapCtrl_MixBitmap_Second::RedrawPicture(UINT flags) {
  if (m_window) RedrawWindow(m_window, nullptr, nullptr, flags);
}

uint32_t CBitmapCtrl_MixBitmap_Second::GetBitmapNumber() { return GetBitmapID(); }

// Keeps no map and no state: every call reads the settings again and searches the shared pattern
// table.
uint32_t CBitmapCtrl_MixBitmap_Second::GetBitmapID() {
  return static_cast<uint32_t>(MixSecondPatternBitmapId(m_dataMgr));
}

bool CBitmapCtrl_MixBitmap_Second::OnPaint() {
  // The paint comes first here as well, so that DrawnBitmap sees the bitmap just drawn.
  const bool painted = CBitmapCtrl::OnPaint();
  TraceMixPicture(*this, "CBitmapCtrl_MixBitmap_Second", DrawnBitmap(*this));
  return painted;
}

}  // namespace sheetui
