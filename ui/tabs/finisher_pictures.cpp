/*
 * Turns the current finishing options into bitmap numbers for two summary pictures, moves some
 * controls by the coil-punch offset, and handles a defaults button. Each picture control works out
 * the mixed-size state first and hands it to its chooser, FinisherPictureA or FinisherPictureB,
 * which picks from the tables or the Z-fold branches. The choosers keep no state and read the
 * options anew on each call. A result of 0 means that no picture fits the combination.
 */
#include "ui/tabs/finisher_pictures.h"

#include "framework/platform/data_mgr.h"
#include "framework/platform/text_conv.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/tabs/job_type_inputs.h"

namespace sheetui {

namespace {

struct Pick {
  const char* option;
  uint32_t bitmap;
};

// The bitmap of the first row whose option is current; 0 when none is.
template <size_t N>
uint32_t ByOption(Kppf::IDataMgr* dataMgr, const char* feature, const Pick (&rows)[N]) {
  for (const Pick& row : rows)
    if (IsCurrentOption(dataMgr, feature, row.option)) return row.bitmap;
  return 0;
}

// The binding side of a Z-folded job.
class Binding {
 public:
  // A mixed-size fit forces the left side whatever the orientation option says. With the fit on
  // and "RightBind" current, Pick(55252, 55239) still gives 55252. When neither side is set, Pick
  // gives 0.
  Binding(Kppf::IDataMgr* dataMgr, bool mixedSizeFit)
      : m_left(mixedSizeFit || IsCurrentOption(dataMgr, "ZFoldHalfSheetOrientation", "LeftBind")),
        m_right(!m_left && IsCurrentOption(dataMgr, "ZFoldHalfSheetOrientation", "RightBind")) {}
  bool Left() const { return m_left; }
  bool Right() const { return m_right; }
  uint32_t Pick(uint32_t left, uint32_t right) const { return m_left ? left : m_right ? right : 0; }

 private:
  // Must stay declared before m_right: members are initialised in declaration order, and m_right's
  // initialiser reads m_left.
  bool m_left;
  bool m_right;
};

constexpr Pick kFoldPictures[] = {
    {"BiFoldSingleInside", 55678},    {"BiFoldSingleOutside", 55679},   {"BiFoldMutiple", 55680},
    {"BiFoldAndStapleMultiple", 55681}, {"CTriFoldSingleInside", 55682}, {"CTriFoldSingleOutside", 55683},
    {"ZTriFoldSingleInside", 55684},  {"ZTriFoldSingleOutside", 55685},
};
// The same two bitmaps as the "BiFoldMutiple" and "BiFoldAndStapleMultiple" rows of the folding
// table.
constexpr Pick kBookletPictures[] = {{"Fold", 55680}, {"FoldAndStaple", 55681}};
constexpr Pick kOneStaplePictures[] = {
    {"P_TL_L_TL", 58014}, {"P_TL_L_TR", 55122}, {"P_BL_L_TL", 55120}, {"P_TR_L_BR", 55123}, {"P_BR_L_BL", 55121},
};
constexpr Pick kTwoStaplePictures[] = {
    {"P_L_L_T", 55151}, {"P_T_L_R", 55152}, {"P_B_L_L", 55153}, {"P_R_L_B", 55154},
};
constexpr Pick kFourStaplePictures[] = {
    {"P_L_L_T", 58005}, {"P_T_L_R", 58007}, {"P_B_L_L", 58004}, {"P_R_L_B", 58006},
};
constexpr Pick kCollatePictures[] = {{"On", 10022}, {"Off", 10023}};
// Both punch sets are looked up by the "2Staple" option, so the holes follow the edge chosen there
// even when no staple is set.
constexpr Pick kFirstPunchSet[] = {
    {"P_L_L_T", 55189}, {"P_T_L_R", 55190}, {"P_B_L_L", 55191}, {"P_R_L_B", 55192},
};
constexpr Pick kSecondPunchSet[] = {
    {"P_L_L_T", 55193}, {"P_T_L_R", 55194}, {"P_B_L_L", 55195}, {"P_R_L_B", 55196},
};

// Called only while "ZFoldHalfSheet" is "On". The staple count is decided first, then the binding
// side; a combination without a picture gives 0.
uint32_t ZFoldPictureA(Kppf::IDataMgr* dataMgr, const Binding& binding) {
  auto staple = [dataMgr](const char* option) { return IsCurrentOption(dataMgr, "StapleInMenu", option); };
  auto oneStaple = [dataMgr](const char* option) { return IsCurrentOption(dataMgr, "1Staple", option); };
  if (staple("Off")) {
    // With punching picture B shows the Z-fold.
    return IsCurrentOption(dataMgr, "PunchHoleInMenu", "None") ? binding.Pick(55252, 55239) : 0;
  }
  if (staple("Staple1")) {
    // With mixed sizes the "1Staple" position is not looked at; the binding side alone decides.
    // This test is wider than IsMixedSizeFit, which asks for two more options.
    if (IsCurrentOption(dataMgr, "EnableMixSizePrint", "True")) return binding.Pick(55240, 55241);
    // The same staple position gives a different bitmap per side: "P_TL_L_TL" is 55240 when bound
    // left and 55241 when bound right. A position not listed for the side, such as "P_TL_L_TR"
    // when bound left, gives 0.
    if (binding.Left()) {
      if (oneStaple("P_TL_L_TL") || oneStaple("P_BL_L_TL")) return 55240;
      return oneStaple("P_BR_L_BL") ? 55243 : 0;
    }
    if (binding.Right()) {
      if (oneStaple("P_TL_L_TL") || oneStaple("P_TL_L_TR")) return 55241;
      return oneStaple("P_TR_L_BR") ? 55242 : 0;
    }
    return 0;
  }
  if (staple("Staple2")) return binding.Pick(55244, 55245);
  if (staple("Staple4")) return binding.Pick(55246, 55247);
  return 0;
}

uint32_t StaplePicture(Kppf::IDataMgr* dataMgr) {
  if (IsCurrentOption(dataMgr, "StapleInMenu", "Staple1")) return ByOption(dataMgr, "1Staple", kOneStaplePictures);
  if (IsCurrentOption(dataMgr, "StapleInMenu", "Staple2")) return ByOption(dataMgr, "2Staple", kTwoStaplePictures);
  // Four staples take their edge from "2Staple" as well, only with another table: "P_T_L_R" is
  // 55152 for two staples and 58007 for four.
  if (IsCurrentOption(dataMgr, "StapleInMenu", "Staple4")) return ByOption(dataMgr, "2Staple", kFourStaplePictures);
  return 0;
}

// "2_4_Holes" is left out on purpose of this group, since FinisherPictureB gives it bitmaps of its
// own.
bool AreTwoOrThreeHoles(Kppf::IDataMgr* dataMgr) {
  return IsCurrentOption(dataMgr, "HolePunchingSettings", "2_Holes") ||
         IsCurrentOption(dataMgr, "HolePunchingSettings", "3_Holes") ||
         IsCurrentOption(dataMgr, "HolePunchingSettings", "2_3_Holes");
}

// Tells the debugger the bitmap `control` chose.
uint32_t Traced(CCtrlBase& control, uint32_t bitmap) {
  // Hands the number back unchanged, so it can wrap a return value; a 0 is traced too.
  const std::string text = control.GetName() + ", item " + std::to_string(control.GetControlID()) + ": bitmap " +
                           std::to_string(bitmap);
  OutputDebugStringW((kFinisherPictureTrace + Kppf::Utf8ToWide(text)).c_str());
  return bitmap;
}

}  // namespace

bool IsMixedSizeFit(Kppf::IDataMgr* dataMgr) {
  return IsCurrentOption(dataMgr, "pfsst_MixSizeSettingPattern", "Second") &&
         IsCurrentOption(dataMgr, "FitToOrientation", "On") && IsCurrentOption(dataMgr, "EnableMixSizePrint", "True");
}

uint32_t FinisherPictureA(Kppf::IDataMgr* dataMgr, bool mixedSizeFit) {
  // The order of these tests is the precedence: fold, Z-fold, booklet, staple, collate. Each
  // branch returns, so a folding type without a table row gives 0 and does not fall through to a
  // staple picture.
  if (!IsCurrentOption(dataMgr, "FoldingType", "Off")) return ByOption(dataMgr, "FoldingType", kFoldPictures);
  if (IsCurrentOption(dataMgr, "ZFoldHalfSheet", "On")) return ZFoldPictureA(dataMgr, Binding(dataMgr, mixedSizeFit));
  if (!IsCurrentOption(dataMgr, "BookletFinishing", "Off"))
    return ByOption(dataMgr, "BookletFinishing", kBookletPictures);
  if (!IsCurrentOption(dataMgr, "StapleInMenu", "Off")) return StaplePicture(dataMgr);
  // Collation is shown only when nothing else is set: with no punching and "Collate" at "On" the
  // result is 10022, while any punching gives 0 here.
  if (IsCurrentOption(dataMgr, "PunchHoleInMenu", "None")) return ByOption(dataMgr, "Collate", kCollatePictures);
  return 0;
}

uint32_t FinisherPictureB(Kppf::IDataMgr* dataMgr, bool mixedSizeFit) {
  const bool noPunch = IsCurrentOption(dataMgr, "PunchHoleInMenu", "None");
  const bool twoFour = IsCurrentOption(dataMgr, "HolePunchingSettings", "2_4_Holes");
  if (IsCurrentOption(dataMgr, "ZFoldHalfSheet", "On")) {
    const Binding binding(dataMgr, mixedSizeFit);
    // For a Z-fold the binding side replaces the "2Staple" edge: "2_Holes" bound right gives
    // 55249, and "2_4_Holes" bound right gives 55251. Other hole settings give 0.
    if (AreTwoOrThreeHoles(dataMgr)) return noPunch ? 0 : binding.Pick(55248, 55249);
    if (twoFour) return noPunch ? 0 : binding.Pick(55250, 55251);
    return 0;
  }
  if (noPunch) return 0;
  const bool vz = IsCurrentOption(dataMgr, "pfsst_FeatureSet", "VZ");
  const bool coil = IsCurrentOption(dataMgr, "PunchHoleInMenu", "CoilPunch") ||
                    IsCurrentOption(dataMgr, "PunchHoleInMenu", "CoilPunchTab");
  // Must come before the plain "2_4_Holes" test below, because a coil punch on a "VZ" device uses
  // the first set even with that setting. With "P_T_L_R" current, "2_4_Holes" gives 55190 for "VZ"
  // with a coil punch and 55194 otherwise.
  if (AreTwoOrThreeHoles(dataMgr) ||
      (vz && IsCurrentOption(dataMgr, "HolePunchingSettings", "None") &&
       IsCurrentOption(dataMgr, "CoilPunch", "True")) ||
      (twoFour && vz && coil))
    return ByOption(dataMgr, "2Staple", kFirstPunchSet);
  if (twoFour) return ByOption(dataMgr, "2Staple", kSecondPunchSet);
  return 0;
}

// ---------------------------------------------------------------- the finishing pictures

CBitmapCtrl_FinisherSummaryA::~CBitmapCtrl_FinisherSummaryA() = default;
// Both arguments are ignored, because the picture depends on many options and a change to any of
// them may alter it.
bool CBitmapCtrl_FinisherSummaryA::NeedsRedraw(uint32_t, bool) { return true; }
uint32_t CBitmapCtrl_FinisherSummaryA::GetBitmapNumber() { return GetBitmapID(); }
uint32_t CBitmapCtrl_FinisherSummaryA::GetBitmapID() {
  // Worked out again on each request, so that the binding side follows the current options and not
  // an earlier state.
  m_mixedSizeFit = IsMixedSizeFit(m_dataMgr);
  return Traced(*this, FinisherPictureA(m_dataMgr, m_mixedSizeFit));
}

CBitmapCtrl_FinisherSummaryB::~CBitmapCtrl_FinisherSummaryB() = default;
bool CBitmapCtrl_FinisherSummaryB::NeedsRedraw(uint32_t, bool) { return true; }
uint32_t CBitmapCtrl_FinisherSummaryB::GetBitmapNumber() { return GetBitmapID(); }
uint32_t CBitmapCtrl_FinisherSummaryB::GetBitmapID() {
  m_mixedSizeFit = IsMixedSizeFit(m_dataMgr);
  return Traced(*this, FinisherPictureB(m_dataMgr, m_mixedSizeFit));
}

// ---------------------------------------------------------------- moved controls

namespace {

// Moves the control window by the coil-punch offset when there is one.
void ShiftByCoilPunch(CCtrlBase& control) {
  CoilPunchOffset offset;
  // The window is left where it is when no offset is reported.
  if (GetCoilPunchControlOffset(control.GetDataMgr(), offset)) control.ShiftWindow(ToShift(offset), control.GetWindow());
}

// The favorites controls' initialisation over the base's `initialize`.
template <class Initialize>
bool InitializeFavoritesControl(CCtrlBase& control, Initialize initialize) {
  ShiftByCoilPunch(control);
  // A control outside the layout is hidden and answers false without the base initialisation being
  // run. The shift has already been tried by then.
  if (!control.IsInLayout()) {
    control.SetState(kDspStateHidden, nullptr);
    return false;
  }
  return initialize();
}

}  // namespace

CBitmapCtrl_OutputColor::~CBitmapCtrl_OutputColor() = default;
bool CBitmapCtrl_OutputColor::Initialize(CToolTip* toolTip) {
  // Unlike the favorites controls, this one makes no layout check of its own and goes on to the
  // base initialisation in every case.
  ShiftByCoilPunch(*this);
  return CSelectOptionBitmap::Initialize(toolTip);
}

CBitmapCtrl_Favorites::~CBitmapCtrl_Favorites() = default;
bool CBitmapCtrl_Favorites::Initialize(CToolTip* toolTip) {
  // The base is named explicitly in the call, which bypasses virtual dispatch; a plain Initialize
  // would come back to this override.
  return InitializeFavoritesControl(*this, [&] { return CBitmapCtrl::Initialize(toolTip); });
}

CStaticText_Favorites::~CStaticText_Favorites() = default;
bool CStaticText_Favorites::Initialize(CToolTip* toolTip) {
  return InitializeFavoritesControl(*this, [&] { return CStaticTextTitle::Initialize(toolTip); });
}

CButton_OpenSaveSetting::~CButton_OpenSaveSetting() = default;
bool CButton_OpenSaveSetting::Initialize(CToolTip* toolTip) {
  return InitializeFavoritesControl(*this, [&] { return CButton::Initialize(toolTip); });
}

CButton_OpenEditSetting::~CButton_OpenEditSetting() = default;
bool CButton_OpenEditSetting::Initialize(CToolTip* toolTip) {
  return InitializeFavoritesControl(*this, [&] { return CButton::Initialize(toolTip); });
}

// ---------------------------------------------------------------- the defaults button

CButton_DefaultPaperOutput::~CButton_DefaultPaperOutput() = default;

// The page language selects two separate steps. "PCL" and "TRNL" write the favorite selection and
// then run OnDefaultFuncID1646; "QWL" writes it and then takes the base default; "PS" runs
// OnDefaultFuncID1646 alone.
void CButton_DefaultPaperOutput::OnDefault() {
  std::string pdl;
  // An unreadable PDLKind matches none of the names below, so only the base default runs.
  if (FAILED(m_dataMgr->GetCurrentOption("PDLKind", pdl))) pdl.clear();
  if (pdl == "PCL" || pdl == "QWL" || pdl == "TRNL") m_dataMgr->SetCurrentOption("FavoriteCurrentSelName", "");
  if (pdl == "PS" || pdl == "PCL" || pdl == "TRNL") {
    OnDefaultFuncID1646();
  } else {
    CButton::OnDefault();
  }
}

}  // namespace sheetui
