/*
 * Ties the layout names of the margins, trimmer, folding and poster dialogs to the functions that
 * make their controls. The makers are templates grouped by the constructor arguments their
 * controls take, so a row needs just a name and a function address. Constant tables hold the rows,
 * and the accessors at the end hand them out as spans.
 */
#include "ui/paper/paper_control_names.h"

#include <memory>
#include <new>

#include "ui/paper/margin_fields.h"
#include "ui/paper/margins_entry.h"
#include "ui/paper/trim_width.h"

namespace sheetui {

namespace {

template <class Control>
std::unique_ptr<CCtrlBase> Make(const ControlArgs& a) {
  // The nothrow form gives an empty pointer when memory runs out, so whoever runs the row has to
  // test the result.
  return std::unique_ptr<CCtrlBase>(new (std::nothrow) Control(a.owner, a.dataMgr, a.dialog, a.name));
}

// Text controls take two more constructor arguments, the page and a 0, so Make cannot build them.
template <class Control>
std::unique_ptr<CCtrlBase> MakeText(const ControlArgs& a) {
  return std::unique_ptr<CCtrlBase>(new (std::nothrow) Control(a.owner, a.dataMgr, a.dialog, a.name, a.page, 0));
}

// A margin field: one decimal, ten stored units per shown unit, in the
// unit of "Units"; `kPortraitAxis` when the paper's width lies across its
// pair in portrait.
template <class Field, bool kPortraitAxis>
std::unique_ptr<CCtrlBase> MakeMarginField(const ControlArgs& a) {
  return std::unique_ptr<CCtrlBase>(new (std::nothrow) Field(a.owner, a.dataMgr, a.dialog, a.name, 1, 10, true,
                                                             kPortraitAxis ? "Portrait" : "Landscape"));
}

// The trim width: one decimal, ten stored units per shown unit, in the
// unit of "Units".
std::unique_ptr<CCtrlBase> MakeTrimWidth(const ControlArgs& a) {
  return std::unique_ptr<CCtrlBase>(new (std::nothrow)
                                        CSpinEditBox_TrimWidth(a.owner, a.dataMgr, a.dialog, a.name, 1, 10, true));
}

// The axis is a template argument because a row's function gets nothing but the ControlArgs: left
// and right pass "Portrait", top and bottom "Landscape".
constexpr NamedControl kMargins[] = {
    {kMarginFieldLeft, &MakeMarginField<CSpinEditBox_MarginLeft, true>},
    {kMarginFieldRight, &MakeMarginField<CSpinEditBox_MarginRight, true>},
    {kMarginFieldTop, &MakeMarginField<CSpinEditBox_MarginTop, false>},
    {kMarginFieldBottom, &MakeMarginField<CSpinEditBox_MarginBottom, false>},
    {"CMB_D071_MarginsPaperSize", &Make<CComboBox_MarginsPaperSize>},
    {"LST_D071_MarginsEntryList", &Make<CListBox_MarginsEntry>},
};

constexpr NamedControl kTrimmer[] = {
    {"CHK_D059_BookletTrim", &Make<CCheckBox_TrimWidth>},
    {"SPN_D059_TrimWidth", &MakeTrimWidth},
    {"TXT_D059_DisplayTrimWidth", &MakeText<CStaticText_DisplayTrimWidth>},
};

constexpr NamedControl kFolding[] = {
    {"SPN_D014_TrimWidth", &MakeTrimWidth},
    {"TXT_D014_TrimmingSize", &MakeText<CStaticText_TrimmingSize>},
};

constexpr NamedControl kPosterBooklet[] = {
    {"SPN_D061_TrimWidth", &MakeTrimWidth},
    {"TXT_D061_TrimmingSize", &MakeText<CStaticText_TrimmingSize>},
};

}  // namespace

// The tables have static storage, so the span stays valid after the call.
std::span<const NamedControl> MarginsControlRows() { return kMargins; }
std::span<const NamedControl> TrimmerControlRows() { return kTrimmer; }
std::span<const NamedControl> FoldingTrimControlRows() { return kFolding; }
std::span<const NamedControl> PosterBookletTrimControlRows() { return kPosterBooklet; }

}  // namespace sheetui
