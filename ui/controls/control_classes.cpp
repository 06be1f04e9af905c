/*
 * Turns a control's class name into a live control. One constant table pairs each buildable class
 * name with a maker function and its type_info; another gives the base class of some names.
 * Resolve looks a name up and, failing that, climbs from a given base until it meets a buildable
 * class. The entry's maker then takes the common arguments, the layout row and the HandedOver
 * bundle, and returns an empty pointer when something it insists on is absent or memory runs out.
 * Some makers move objects out of the bundle, so it changes as controls are built. NameOf goes
 * back from control to name.
 */
#include "ui/controls/control_classes.h"
#include "ui/docevents/vlk_handler.h"

#include <new>
#include <string>
#include <utility>

#include "ui/controls/booklet_controls.h"
#include "ui/controls/color_controls.h"
#include "ui/controls/device_options_controls.h"
#include "ui/controls/form_address_controls.h"
#include "ui/controls/graphics_controls.h"
#include "ui/controls/header_footer_controls.h"
#include "ui/controls/image_preview_controls.h"
#include "ui/controls/nup_booklet_bitmap.h"
#include "ui/controls/paper_controls.h"
#include "ui/controls/print_position_controls.h"
#include "ui/controls/special_pages_controls.h"
#include "ui/controls/watermark_controls.h"
#include "ui/controls/zoom_controls.h"
#include "ui/dialogs/bitmap_ctrl.h"
#include "ui/dialogs/button.h"
#include "ui/dialogs/check_box.h"
#include "ui/dialogs/combo_box.h"
#include "ui/dialogs/combo_box_input_bin.h"
#include "ui/dialogs/ctrl_base.h"
#include "ui/dialogs/dsp_info.h"
#include "ui/dialogs/edit_box.h"
#include "ui/dialogs/edit_box_decimal.h"
#include "ui/dialogs/edit_box_value.h"
#include "ui/dialogs/edit_combo_box.h"
#include "ui/dialogs/list_box.h"
#include "ui/dialogs/node_item.h"
#include "ui/dialogs/radio_buttons.h"
#include "ui/dialogs/slider_ctrl.h"
#include "ui/dialogs/static_text.h"
#include "ui/entry/pending_dialog_services.h"
#include "ui/favorites/edit_setting_controls.h"
#include "ui/favorites/edit_setting_dialog.h"
#include "ui/favorites/favorite_ps_dialogs.h"
#include "ui/favorites/favorite_save_dialog.h"
#include "ui/favorites/favorite_tree_view.h"
#include "ui/favorites/select_favorite_name.h"
#include "ui/paper/custom_form_controls.h"
#include "ui/paper/custom_form_list.h"
#include "ui/paper/enter_user_details.h"
#include "ui/paper/finishing_bitmap.h"
#include "ui/paper/form_register.h"
#include "ui/paper/margin_fields.h"
#include "ui/paper/margins_entry.h"
#include "ui/paper/output_bin_text.h"
#include "ui/paper/poster_dialog.h"
#include "ui/paper/profile_page.h"
#include "ui/paper/trim_width.h"
#include "ui/paper/watermark_buttons.h"
#include "ui/paper/wayfind.h"
#include "ui/paper/wayfind_displays.h"
#include "ui/paper/zoom_box.h"
#include "ui/specialpages/sp_dialog_controls.h"
#include "ui/specialpages/sp_paper_selection.h"
#include "ui/tabs/about_dialog.h"
#include "ui/tabs/accounting_dialog.h"
#include "ui/tabs/booklet_dialog.h"
#include "ui/tabs/finisher_pictures.h"
#include "ui/tabs/folding_dialog.h"
#include "ui/tabs/job_type_controls.h"
#include "ui/tabs/mixed_layer_picture.h"
#include "ui/tabs/mixed_size_dialog.h"
#include "ui/tabs/mixed_size_pictures.h"
#include "ui/tabs/paper_tab_controls.h"
#include "ui/tabs/separator_locations.h"
#include "ui/tabs/status_links.h"
#include "ui/tabs/stored_job_dialogs.h"
#include "ui/tabs/user_id_edits.h"
#include "ui/watermark/default_watermark_button.h"
#include "ui/watermark/page_layout_options.h"
#include "ui/watermark/stamp_buttons.h"
#include "ui/watermark/watermark_name_box.h"
#include "ui/watermark/watermark_position.h"
#include "ui/watermark/watermark_menu.h"
#include "ui/watermark/watermark_preview.h"

namespace sheetui {

// Defaulting these four here, after the includes, means the code that moves and destroys the
// members is generated where the included types are complete. A smart pointer to a class that is
// only declared in the header would need that. Declaring the moves also suppresses the implicit
// copies, which suits a bundle whose contents some makers take away.
HandedOver::HandedOver() = default;
HandedOver::HandedOver(HandedOver&&) noexcept = default;
HandedOver& HandedOver::operator=(HandedOver&&) noexcept = default;
HandedOver::~HandedOver() = default;

// The spans and the fallback pointer own nothing, so both tables and the fallback registry must
// outlive this object. A null fallback ends the chain: lookups that miss here then report nothing
// found.
CControlClasses::CControlClasses(std::span<const ControlClass> classes, std::span<const ControlLineage> lineage,
                                 const CControlClasses* fallback)
    : m_classes(classes), m_lineage(lineage), m_fallback(fallback) {}

// Scans the own table in order, then asks the fallback, which does the same with its own. An own
// entry therefore hides a fallback entry of the same name, and the first of two equal names wins.
// The comparison is exact, including case. The result points into the table and must not be freed;
// null means no registry in the chain has the name.
const ControlClass* CControlClasses::Find(std::string_view name) const {
  for (const ControlClass& entry : m_classes) {
    if (entry.name == name) return &entry;
  }
  return m_fallback ? m_fallback->Find(name) : nullptr;
}

// Climbs one step only; Resolve repeats it to climb further. An empty result means no base is
// known, and that is what ends Resolve's loop. As in Find, the own table is asked before the
// fallback.
std::string_view CControlClasses::BaseOf(std::string_view name) const {
  for (const ControlLineage& entry : m_lineage) {
    if (entry.name == name) return entry.base;
  }
  return m_fallback ? m_fallback->BaseOf(name) : std::string_view();
}

// Tries the exact class first, then the given base, then that base's own bases. The walk starts
// from baseName, so a class that is not in the table is never looked up in the lineage itself, and
// an unknown class with an empty baseName gives null. For an unlisted class with base
// "CEditBoxMBCS_UserID", both names miss in Find, BaseOf gives "CEditBoxMBCS", and the second pass
// returns that entry.
const ControlClass* CControlClasses::Resolve(std::string_view className, std::string_view baseName) const {
  if (const ControlClass* made = Find(className)) return made;
  // The lineage has no loops; the bound keeps a faulty one from spinning.
  std::string_view name = baseName;
  // The first pass tests baseName itself, so at most 16 names are tried: the given base and 15
  // above it. An empty name leaves the loop early, either because none was given or because the
  // last base has no entry.
  for (int depth = 0; depth < 16 && !name.empty(); ++depth) {
    // Find also searches the fallback, so a name the fallback can build is taken before the search
    // moves on to a more general base.
    if (const ControlClass* made = Find(name)) return made;
    name = BaseOf(name);
  }
  return nullptr;
}

// Matches the exact class, not its bases: a control whose class derives from a listed one but has
// no entry itself gives an empty name rather than its base's. The name found is the table's own
// text, so it does not depend on the control's lifetime.
std::string_view CControlClasses::NameOf(const CCtrlBase& control) const {
  // Applied to a reference to a polymorphic object, typeid yields the class the object was built
  // as, not CCtrlBase.
  const std::type_info& type = typeid(control);
  for (const ControlClass& entry : m_classes) {
    // Compares the type_info objects rather than their addresses, since the language does not
    // promise a single type_info object per type across modules.
    if (*entry.type == type) return entry.name;
  }
  return m_fallback ? m_fallback->NameOf(control) : std::string_view();
}

namespace {

// The common last step of nearly all makers. It allocates without throwing, so running out of
// memory gives an empty pointer, the same answer a maker gives for a row it refuses. An exception
// from the control's constructor still reaches the caller.
template <class Control, class... Args>
std::unique_ptr<CCtrlBase> New(Args&&... args) {
  // std::forward passes references on and consumes nothing itself. When the allocation fails the
  // constructor does not run, so an object a maker offered with std::move stays in the HandedOver
  // bundle.
  return std::unique_ptr<CCtrlBase>(new (std::nothrow) Control(std::forward<Args>(args)...));
}

// Lets each maker supply its own default title while a row can override it. A row that names 7
// gives 7 whichever maker asks; one left at kOwnTitle gives 0 through Text or View and 3 through
// Group. The sentinel has to be tested before the cast, or it would be passed on as if it were a
// real title number.
UINT TitleOr(const ControlRow& row, UINT own) {
  return row.params.titleId == ControlParams::kOwnTitle ? own : static_cast<UINT>(row.params.titleId);
}

// The common arguments alone.
template <class Control>
std::unique_ptr<CCtrlBase> Plain(const ControlArgs& a, const ControlRow&, HandedOver&) {
  // The row and the bundle are unnamed because they are not used here, yet they stay in the
  // signature: every maker in the table must have the same function type. Anything a layout row
  // sets in its params is thus ignored for classes registered with Plain.
  return New<Control>(a.owner, a.dataMgr, a.dialog, a.name);
}
// The save and load dialogs' name boxes and Delete button work on the
// dialog's favorites display information: without it they make none.
template <class Control>
std::unique_ptr<CCtrlBase> FavoriteBox(const ControlArgs& a, const ControlRow&, HandedOver& h) {
  // Both objects are required; one without the other is refused as well. They are passed on
  // without std::move, so the bundle still has them for the dialog's next box or button.
  if (!h.favoriteRegInfo || !h.favoriteUIInfo) return nullptr;
  return New<Control>(a.owner, a.dataMgr, a.dialog, a.name, h.favoriteRegInfo, h.favoriteUIInfo);
}
// Same conditions as FavoriteBox, but the page name goes in between the control's name and the
// favorites objects. The dialog's OK button, CButton_FavoriteOk_PS, is registered with Button
// instead, so it is made even when the favorites objects are absent.
template <class Control>
std::unique_ptr<CCtrlBase> FavoriteButton(const ControlArgs& a, const ControlRow&, HandedOver& h) {
  if (!h.favoriteRegInfo || !h.favoriteUIInfo) return nullptr;
  return New<Control>(a.owner, a.dataMgr, a.dialog, a.name, a.page, h.favoriteRegInfo, h.favoriteUIInfo);
}
// A push button keeps the page's name.
template <class Control>
std::unique_ptr<CCtrlBase> Button(const ControlArgs& a, const ControlRow&, HandedOver&) {
  return New<Control>(a.owner, a.dataMgr, a.dialog, a.name, a.page);
}
// A static text takes its page's name as its text source; title 0 unless
// the row names one.
template <class Control>
std::unique_ptr<CCtrlBase> Text(const ControlArgs& a, const ControlRow& row, HandedOver&) {
  // The page goes before the title here, whereas Group and View pass no page at all. A class moved
  // from one maker to another therefore needs a constructor with the matching argument order.
  return New<Control>(a.owner, a.dataMgr, a.dialog, a.name, a.page, TitleOr(row, 0));
}
// A radio group: title 3 unless the row names one.
template <class Control>
std::unique_ptr<CCtrlBase> Group(const ControlArgs& a, const ControlRow& row, HandedOver&) {
  // Only for classes whose constructor takes a title. CRadioButtons_OutputColor passes 3 to its
  // base itself and takes four arguments, so it is registered with Plain, and a title in its row
  // has no effect.
  return New<Control>(a.owner, a.dataMgr, a.dialog, a.name, TitleOr(row, 3));
}
// A list view: its own title unless the row names one.
template <class Control>
std::unique_ptr<CCtrlBase> View(const ControlArgs& a, const ControlRow& row, HandedOver&) {
  // Passing 0 stands for the view's own title. CListView_SP_Summary is registered with Plain, so
  // it does not take a title from its row.
  return New<Control>(a.owner, a.dataMgr, a.dialog, a.name, TitleOr(row, 0));
}
// A decimal box needs its decimals and scale: a row without them makes
// none.
template <class Control>
std::unique_ptr<CCtrlBase> Decimal(const ControlArgs& a, const ControlRow& row, HandedOver&) {
  const ControlParams& p = row.params;
  // Zero decimals are valid, a scale of zero is not. With decimals 0 and scale 1 the box is made;
  // with decimals -1 it is refused, which also keeps the cast below from turning -1 into 65535.
  if (p.decimals < 0 || p.scale < 1) return nullptr;
  return New<Control>(a.owner, a.dataMgr, a.dialog, a.name, static_cast<uint16_t>(p.decimals), p.scale,
                      p.unitConversion);
}
// A summary button: the page the row names (else its own) and the box it
// mirrors.
template <class Control>
std::unique_ptr<CCtrlBase> Summary(const ControlArgs& a, const ControlRow& row, HandedOver&) {
  // An empty summaryPage means the row names none. The explicit std::string gives both branches of
  // the conditional one type and makes a copy that does not lean on the row's text.
  const std::string page = row.params.summaryPage.empty() ? a.page : std::string(row.params.summaryPage);
  // The name of the mirrored box is not checked: a row without one still makes the button, with an
  // empty name.
  return New<Control>(a.owner, a.dataMgr, a.dialog, a.name, page, std::string(row.params.summaryEdit));
}
// Passes the row's showAutoPaper through as it stands; no value of it makes the maker refuse.
template <class Control>
std::unique_ptr<CCtrlBase> Trays(const ControlArgs& a, const ControlRow& row, HandedOver&) {
  return New<Control>(a.owner, a.dataMgr, a.dialog, a.name, row.params.showAutoPaper);
}
// A margin box: a decimal box that also takes the orientation its row
// gives; a row without one makes none.
template <class Control>
std::unique_ptr<CCtrlBase> Margin(const ControlArgs& a, const ControlRow& row, HandedOver&) {
  const ControlParams& p = row.params;
  // The checks of Decimal plus one for the orientation. A row with decimals 1, scale 10 and no
  // orientation would make a box through Decimal but makes none here, so the four margin classes
  // must not be given rows written for a plain decimal box.
  if (p.decimals < 0 || p.scale < 1 || p.orientation.empty()) return nullptr;
  return New<Control>(a.owner, a.dataMgr, a.dialog, a.name, static_cast<uint16_t>(p.decimals), p.scale,
                      p.unitConversion, std::string(p.orientation));
}
// Gives the tray information away to the box. Of the makers here only this one uses it, and a
// second paper summary built from the same bundle would get whatever the move left behind. Its
// absence is not checked, so the box is made either way.
std::unique_ptr<CCtrlBase> PaperSummary(const ControlArgs& a, const ControlRow&, HandedOver& handed) {
  return New<CEditBox_PaperSummary>(a.owner, a.dataMgr, a.dialog, a.name, std::move(handed.trayInfo));
}
// Passes the watermark list without std::move, because DefaultWatermark draws on the same bundle
// member and may be called after this. No list is no reason to refuse: the button is made
// regardless.
std::unique_ptr<CCtrlBase> NewWatermark(const ControlArgs& a, const ControlRow&, HandedOver& handed) {
  return New<CButton_NewWM>(a.owner, a.dataMgr, a.dialog, a.name, a.page, handed.watermarkList);
}
// A page-order button needs its direction: a row without one makes none.
std::unique_ptr<CCtrlBase> PageOrder(const ControlArgs& a, const ControlRow& row, HandedOver&) {
  // Zero counts as a direction; only a negative value means that the row gives none.
  if (row.params.direction < 0) return nullptr;
  return New<CButton_SP_Move>(a.owner, a.dataMgr, a.dialog, a.name, a.page, row.params.direction);
}
// Goes through the class's own Create instead of New, so allocation and any refusal are decided
// there, and its result is returned unchanged.
std::unique_ptr<CCtrlBase> PrinterStatus(const ControlArgs& a, const ControlRow&, HandedOver&) {
  return CButton_PrinterStatus::Create(a.owner, a.dataMgr, a.dialog, a.name, a.page);
}
// The About banner keeps the comment text it draws.
std::unique_ptr<CCtrlBase> AboutLogo(const ControlArgs& a, const ControlRow&, HandedOver&) {
  // The text is fetched through the data manager once, while the control is being made, and not
  // again by this maker.
  return New<CBitmapCtrl_CorporationLogo>(a.owner, a.dataMgr, a.dialog, a.name, GetAboutCommentText(a.dataMgr));
}
// The delete button looks the process-wide list up at each use rather than
// keeping the one handed over, which the process may renew while the page
// lives.
std::unique_ptr<CCtrlBase> DeleteWatermark(const ControlArgs& a, const ControlRow&, HandedOver&) {
  // The null stands in the argument place where NewWatermark passes the list. It has to be
  // nullptr: New deduces its argument types, and a plain 0 would arrive as an int, which does not
  // convert to a pointer.
  return New<CButton_DelWM>(a.owner, a.dataMgr, a.dialog, a.name, a.page, nullptr);
}
// Unlike the delete button, this one is given the list from the bundle, again without std::move so
// that the bundle keeps it for other buttons.
std::unique_ptr<CCtrlBase> DefaultWatermark(const ControlArgs& a, const ControlRow&, HandedOver& handed) {
  return New<CButton_DefaultWatermark>(a.owner, a.dataMgr, a.dialog, a.name, a.page, handed.watermarkList);
}
// Moves the handler into the button, so one bundle can equip one such button; a second would get
// the moved-from member. As with the tray information, a missing handler does not stop the button
// from being made.
std::unique_ptr<CCtrlBase> Sealmark(const ControlArgs& a, const ControlRow&, HandedOver& handed) {
  return New<CButton_OpenSealmarkSettings>(a.owner, a.dataMgr, a.dialog, a.name, a.page,
                                           std::move(handed.vlkHandler));
}

// The Edit Settings dialog's controls work on the dialog's working list
// (its user data): without it they make none.
template <class Control>
std::unique_ptr<CCtrlBase> EditSettingButton(const ControlArgs& a, const ControlRow&, HandedOver& h) {
  // The cast checks nothing. Whoever fills userData for a dialog holding these controls must store
  // the address of a CFavoriteDataCache there and keep that object alive for as long as the
  // controls use it. The null test below only catches a dialog that supplied no user data.
  auto* list = reinterpret_cast<CFavoriteDataCache*>(h.userData);
  if (!list) return nullptr;
  return New<Control>(a.owner, a.dataMgr, a.dialog, a.name, a.page, list);
}
// The variant without a page name, for the dialog's list box and edit boxes. It reads the same
// userData, so all the controls of one dialog work on a single list and see each other's changes.
template <class Control>
std::unique_ptr<CCtrlBase> EditSettingControl(const ControlArgs& a, const ControlRow&, HandedOver& h) {
  auto* list = reinterpret_cast<CFavoriteDataCache*>(h.userData);
  if (!list) return nullptr;
  return New<Control>(a.owner, a.dataMgr, a.dialog, a.name, list);
}
// Makes one fixed class and so needs no template parameter; the rule for userData is the same as
// for the buttons.
std::unique_ptr<CCtrlBase> FavoriteTree(const ControlArgs& a, const ControlRow&, HandedOver& h) {
  auto* list = reinterpret_cast<CFavoriteDataCache*>(h.userData);
  if (!list) return nullptr;
  return New<CTreeView_Favorite>(a.owner, a.dataMgr, a.dialog, a.name, list);
}

// The custom paper-size dialog's controls that keep the printer's forms.
template <class Control>
std::unique_ptr<CCtrlBase> FormPlain(const ControlArgs& a, const ControlRow&, HandedOver& h) {
  // The store is passed without std::move since several controls of the dialog receive it from one
  // bundle. It is not tested either: unlike the favorites makers, the Form makers build their
  // controls even when formStore is empty.
  return New<Control>(a.owner, a.dataMgr, a.dialog, a.name, h.formStore);
}
// The store comes last, after the page. The dialog's OK and Cancel buttons are registered with
// Button, so only the save and delete buttons receive it.
template <class Control>
std::unique_ptr<CCtrlBase> FormButton(const ControlArgs& a, const ControlRow&, HandedOver& h) {
  return New<Control>(a.owner, a.dataMgr, a.dialog, a.name, a.page, h.formStore);
}
// Text with the store added at the end, keeping the default title 0.
template <class Control>
std::unique_ptr<CCtrlBase> FormText(const ControlArgs& a, const ControlRow& row, HandedOver& h) {
  return New<Control>(a.owner, a.dataMgr, a.dialog, a.name, a.page, TitleOr(row, 0), h.formStore);
}
// View with the store added; an unnamed title again becomes 0.
template <class Control>
std::unique_ptr<CCtrlBase> FormView(const ControlArgs& a, const ControlRow& row, HandedOver& h) {
  return New<Control>(a.owner, a.dataMgr, a.dialog, a.name, TitleOr(row, 0), h.formStore);
}
// Applies the same limits as Decimal and adds the store last. A row with negative decimals or a
// scale below 1 makes no box, whether or not there is a store. The two checks are separate copies,
// so a change to the accepted ranges has to be made in both, and in Margin.
template <class Control>
std::unique_ptr<CCtrlBase> FormDecimal(const ControlArgs& a, const ControlRow& row, HandedOver& h) {
  const ControlParams& p = row.params;
  if (p.decimals < 0 || p.scale < 1) return nullptr;
  return New<Control>(a.owner, a.dataMgr, a.dialog, a.name, static_cast<uint16_t>(p.decimals), p.scale,
                      p.unitConversion, h.formStore);
}

// The image-type preview's tables are filled as soon as it is made.
std::unique_ptr<CCtrlBase> ImageTypePreview(const ControlArgs& a, const ControlRow&, HandedOver&) {
  // Allocates directly instead of through New, which returns a CCtrlBase pointer: the two fill
  // calls need the concrete type.
  auto* made = new (std::nothrow) CBitmapCtrl_ImageTypePreview(a.owner, a.dataMgr, a.dialog, a.name);
  // A failed allocation skips the filling and comes back as an empty pointer, just as New would
  // return it.
  if (made) {
    made->FillPictureTable();
    made->FillOptionBits();
  }
  return std::unique_ptr<CCtrlBase>(made);
}

// Takes the lookup name and the type_info from the same token, so Find and NameOf cannot disagree
// about a class, and renaming a class also changes the name that layouts must use. The maker is a
// separate argument, and nothing ties it to the name: if it built another class, the entry would
// still compile, but NameOf would not recognise the control by it. Using typeid on a class needs
// its full definition, hence a header for every entry. A maker with a comma between template
// arguments would be split by the preprocessor.
#define KP_CONTROL_CLASS(name, make) {#name, make, &typeid(name)}

// The classes the plug-in builds: the generic controls and their kin, then
// the feature controls.
constexpr ControlClass kPluginClasses[] = {
    KP_CONTROL_CLASS(CStaticText, &Text<CStaticText>),
    KP_CONTROL_CLASS(CStaticTextWithGroup, &Text<CStaticTextWithGroup>),
    KP_CONTROL_CLASS(CStaticTextTitle, &Text<CStaticTextTitle>),
    KP_CONTROL_CLASS(CStaticTextDescription, &Text<CStaticTextDescription>),
    KP_CONTROL_CLASS(CStaticText_Units, &Text<CStaticText_Units>),
    KP_CONTROL_CLASS(CStaticText_Info, &Text<CStaticText_Info>),
    KP_CONTROL_CLASS(CStaticControl, &Plain<CStaticControl>),
    KP_CONTROL_CLASS(CComboBox, &Plain<CComboBox>),
    KP_CONTROL_CLASS(CIconicComboBox, &Plain<CIconicComboBox>),
    KP_CONTROL_CLASS(CComboBox_InputBinAndPaperInfo, &Trays<CComboBox_InputBinAndPaperInfo>),
    KP_CONTROL_CLASS(CEditComboBox, &Plain<CEditComboBox>),
    KP_CONTROL_CLASS(CListBox, &Plain<CListBox>),
    KP_CONTROL_CLASS(CListView, &View<CListView>),
    KP_CONTROL_CLASS(CEditBox, &Plain<CEditBox>),
    KP_CONTROL_CLASS(CEditBoxSBCS, &Plain<CEditBoxSBCS>),
    KP_CONTROL_CLASS(CEditBoxMBCS, &Plain<CEditBoxMBCS>),
    KP_CONTROL_CLASS(CEditBox_Value, &Plain<CEditBox_Value>),
    KP_CONTROL_CLASS(CSpinEditBox, &Plain<CSpinEditBox>),
    KP_CONTROL_CLASS(CEditBox_Decimal, &Decimal<CEditBox_Decimal>),
    KP_CONTROL_CLASS(CSpinEditBox_Decimal, &Decimal<CSpinEditBox_Decimal>),
    KP_CONTROL_CLASS(CButton, &Button<CButton>),
    KP_CONTROL_CLASS(CButton_DOT, &Button<CButton_DOT>),
    KP_CONTROL_CLASS(CButtonSummary, &Summary<CButtonSummary>),
    KP_CONTROL_CLASS(CRadioButtons, &Group<CRadioButtons>),
    KP_CONTROL_CLASS(CRadioButtons_withGroupBox, &Plain<CRadioButtons_withGroupBox>),
    KP_CONTROL_CLASS(CRadioButtons_Units, &Plain<CRadioButtons_Units>),
    KP_CONTROL_CLASS(CCheckBox, &Plain<CCheckBox>),
    KP_CONTROL_CLASS(CBitmapCtrl, &Plain<CBitmapCtrl>),
    KP_CONTROL_CLASS(CClickBitmap, &Plain<CClickBitmap>),
    KP_CONTROL_CLASS(CSelectOptionBitmap, &Plain<CSelectOptionBitmap>),
    KP_CONTROL_CLASS(CActionBitmap, &Plain<CActionBitmap>),
    KP_CONTROL_CLASS(CTimeCtrl, &Plain<CTimeCtrl>),
    KP_CONTROL_CLASS(CSliderCtrl, &Plain<CSliderCtrl>),
    KP_CONTROL_CLASS(CTreeView, &Plain<CTreeView>),
    // Feature controls.
    KP_CONTROL_CLASS(CComboBox_RGBColorCorrection, &Plain<CComboBox_RGBColorCorrection>),
    KP_CONTROL_CLASS(CRadioButtons_OutputColor, &Plain<CRadioButtons_OutputColor>),
    KP_CONTROL_CLASS(CEditBox_AppZoomValue, &Plain<CEditBox_AppZoomValue>),
    KP_CONTROL_CLASS(CEditBox_PaperSummary, &PaperSummary),
    KP_CONTROL_CLASS(CEditBox_FinishingSummary, &Plain<CEditBox_FinishingSummary>),
    KP_CONTROL_CLASS(CComboBox_SelectFavoriteName, &Plain<CComboBox_SelectFavoriteName>),
    KP_CONTROL_CLASS(CEditComboBox_Favoriate_PCLQWL, &Plain<CEditComboBox_Favoriate_PCLQWL>),
    KP_CONTROL_CLASS(CEditBox_CommentSave, &Plain<CEditBox_CommentSave>),
    KP_CONTROL_CLASS(CButton_FavoriteUp, &EditSettingButton<CButton_FavoriteUp>),
    KP_CONTROL_CLASS(CButton_FavoriteDown, &EditSettingButton<CButton_FavoriteDown>),
    KP_CONTROL_CLASS(CButton_FavoriteDelete, &EditSettingButton<CButton_FavoriteDelete>),
    KP_CONTROL_CLASS(CButton_FavoriteFileRead, &EditSettingButton<CButton_FavoriteFileRead>),
    KP_CONTROL_CLASS(CButton_OpenFavoriteFileSave, &EditSettingButton<CButton_OpenFavoriteFileSave>),
    KP_CONTROL_CLASS(CListBox_FavoriteList, &EditSettingControl<CListBox_FavoriteList>),
    KP_CONTROL_CLASS(CEditBox_SettingName, &EditSettingControl<CEditBox_SettingName>),
    KP_CONTROL_CLASS(CEditBox_CommentEdit, &EditSettingControl<CEditBox_CommentEdit>),
    KP_CONTROL_CLASS(CTreeView_Favorite, &FavoriteTree),
    KP_CONTROL_CLASS(CEditComboBox_Favorite_PS, &FavoriteBox<CEditComboBox_Favorite_PS>),
    KP_CONTROL_CLASS(CComboBox_Favorite_PS, &FavoriteBox<CComboBox_Favorite_PS>),
    KP_CONTROL_CLASS(CButton_DeleteSetting, &FavoriteButton<CButton_DeleteSetting>),
    KP_CONTROL_CLASS(CButton_FavoriteOk_PS, &Button<CButton_FavoriteOk_PS>),
    KP_CONTROL_CLASS(CButton_NewWM, &NewWatermark),
    KP_CONTROL_CLASS(CButton_OpenSealmarkSettings, &Sealmark),
    KP_CONTROL_CLASS(CButton_SPSelectPaper, &Summary<CButton_SPSelectPaper>),
    KP_CONTROL_CLASS(CEditBox_SPPaperSummary, &Plain<CEditBox_SPPaperSummary>),
    // The paper tab's buttons and output boxes.
    KP_CONTROL_CLASS(CButton_OpenLoadSetting, &Button<CButton_OpenLoadSetting>),
    KP_CONTROL_CLASS(CButton_SelectPaper, &Summary<CButton_SelectPaper>),
    KP_CONTROL_CLASS(CComboBox_OutputColor, &Plain<CComboBox_OutputColor>),
    KP_CONTROL_CLASS(CComboBox_OutputMethod, &Plain<CComboBox_OutputMethod>),
    // The paper tab's pictures, favorites controls and defaults button.
    KP_CONTROL_CLASS(CBitmapCtrl_FinisherSummaryA, &Plain<CBitmapCtrl_FinisherSummaryA>),
    KP_CONTROL_CLASS(CBitmapCtrl_FinisherSummaryB, &Plain<CBitmapCtrl_FinisherSummaryB>),
    KP_CONTROL_CLASS(CBitmapCtrl_OutputColor, &Plain<CBitmapCtrl_OutputColor>),
    KP_CONTROL_CLASS(CBitmapCtrl_Favorites, &Plain<CBitmapCtrl_Favorites>),
    KP_CONTROL_CLASS(CStaticText_Favorites, &Text<CStaticText_Favorites>),
    KP_CONTROL_CLASS(CButton_OpenSaveSetting, &Button<CButton_OpenSaveSetting>),
    KP_CONTROL_CLASS(CButton_OpenEditSetting, &Button<CButton_OpenEditSetting>),
    KP_CONTROL_CLASS(CButton_DefaultPaperOutput, &Button<CButton_DefaultPaperOutput>),
    // The mixed-size dialog's pictures.
    KP_CONTROL_CLASS(CBitmapCtrl_MixBitmap, &Plain<CBitmapCtrl_MixBitmap>),
    KP_CONTROL_CLASS(CBitmapCtrl_MixBitmap_Second, &Plain<CBitmapCtrl_MixBitmap_Second>),
    KP_CONTROL_CLASS(CBitmapCtrl_MixBitmap_QWL, &Plain<CBitmapCtrl_MixBitmap_QWL>),
    // The status and web links, and the About dialog's web button.
    KP_CONTROL_CLASS(CButton_PrinterStatus, &PrinterStatus),
    KP_CONTROL_CLASS(CButton_ExecuteWebSite, &Button<CButton_ExecuteWebSite>),
    KP_CONTROL_CLASS(CActionBitmap_Corporation, &Plain<CActionBitmap_Corporation>),
    KP_CONTROL_CLASS(CActionBitmap_BidiLink, &Plain<CActionBitmap_BidiLink>),
    KP_CONTROL_CLASS(CStaticText_VersionInfo, &Text<CStaticText_VersionInfo>),
    // The watermark tab's list and buttons.
    KP_CONTROL_CLASS(CButton_EditWM, &Button<CButton_EditWM>),
    KP_CONTROL_CLASS(CButton_DelWM, &DeleteWatermark),
    KP_CONTROL_CLASS(CButton_DefaultT014, &Button<CButton_DefaultT014>),
    KP_CONTROL_CLASS(CListBox_WaterMark, &Plain<CListBox_WaterMark>),
    KP_CONTROL_CLASS(CButton_OpenRegisterForm, &Button<CButton_OpenRegisterForm>),
    KP_CONTROL_CLASS(CBitmapCtrl_CorporationLogo, &AboutLogo),
    // The basic tab's job type and copies.
    KP_CONTROL_CLASS(CComboBox_JobType, &Plain<CComboBox_JobType>),
    KP_CONTROL_CLASS(CButton_JobType, &Button<CButton_JobType>),
    KP_CONTROL_CLASS(CSpinEditBox_Copies, &Plain<CSpinEditBox_Copies>),
    // The mixed-size dialog's texts.
    KP_CONTROL_CLASS(CStaticText_MixPageSize, &Text<CStaticText_MixPageSize>),
    KP_CONTROL_CLASS(CStaticText_MixPageInfo, &Text<CStaticText_MixPageInfo>),
    // Print position.
    KP_CONTROL_CLASS(CEditBox_ImageShiftSummary, &Plain<CEditBox_ImageShiftSummary>),
    KP_CONTROL_CLASS(CRadioButtons_PrintPositionUnits, &Plain<CRadioButtons_PrintPositionUnits>),
    KP_CONTROL_CLASS(CStaticText_PrintPositionUnits, &Text<CStaticText_PrintPositionUnits>),
    KP_CONTROL_CLASS(CButton_PrintPosition_Default, &Button<CButton_PrintPosition_Default>),
    // Zoom and paper size.
    KP_CONTROL_CLASS(CStaticText_ZoomInfo_AdvancePaperSelection, &Text<CStaticText_ZoomInfo_AdvancePaperSelection>),
    KP_CONTROL_CLASS(CComboBox_PaperSize, &Plain<CComboBox_PaperSize>),
    KP_CONTROL_CLASS(CSliderCtrl_AppZoomValue, &Plain<CSliderCtrl_AppZoomValue>),
    KP_CONTROL_CLASS(CCheckBox_ApplicationZoom, &Plain<CCheckBox_ApplicationZoom>),
    KP_CONTROL_CLASS(CEditBox_ApplicationZoom, &Plain<CEditBox_ApplicationZoom>),
    KP_CONTROL_CLASS(CComboBox_PaperSizeQWL, &Plain<CComboBox_PaperSizeQWL>),
    // The booklet, folding, and poster and booklet dialogs.
    KP_CONTROL_CLASS(CRadioButtons_Divide, &Group<CRadioButtons_Divide>),
    KP_CONTROL_CLASS(CRadioButtons_BookletFinishing, &Group<CRadioButtons_BookletFinishing>),
    KP_CONTROL_CLASS(CEditBox_SheetsPerSubsets, &Plain<CEditBox_SheetsPerSubsets>),
    KP_CONTROL_CLASS(CRadioButtons_BookletCreationUnits, &Plain<CRadioButtons_BookletCreationUnits>),
    KP_CONTROL_CLASS(CStaticText_BookletCreationUnits, &Text<CStaticText_BookletCreationUnits>),
    KP_CONTROL_CLASS(CSpinEditBox_CenterMarginWidth, &Decimal<CSpinEditBox_CenterMarginWidth>),
    KP_CONTROL_CLASS(CRadioButtons_FoldingType, &Group<CRadioButtons_FoldingType>),
    KP_CONTROL_CLASS(CStaticTextTitle_FoldingType, &Text<CStaticTextTitle_FoldingType>),
    KP_CONTROL_CLASS(CStaticText_CenterMarginInfo, &Text<CStaticText_CenterMarginInfo>),
    KP_CONTROL_CLASS(CRadioButtons_PageLayoutQWL, &Group<CRadioButtons_PageLayoutQWL>),
    KP_CONTROL_CLASS(CRadioButtons_PageLayout, &Group<CRadioButtons_PageLayout>),
    KP_CONTROL_CLASS(CComboBox_ImageOrder, &Plain<CComboBox_ImageOrder>),
    KP_CONTROL_CLASS(CIconicComboBox_ImageOrder, &Plain<CIconicComboBox_ImageOrder>),
    KP_CONTROL_CLASS(CEditBox_WatermarkSummary, &Plain<CEditBox_WatermarkSummary>),
    KP_CONTROL_CLASS(CIconicComboBox_PosterMode, &Plain<CIconicComboBox_PosterMode>),
    KP_CONTROL_CLASS(CSpinEditBox_SheetsPerSubsets, &Plain<CSpinEditBox_SheetsPerSubsets>),
    // Toner save, graphics mode and density.
    KP_CONTROL_CLASS(CCheckBox_TonerSave, &Plain<CCheckBox_TonerSave>),
    KP_CONTROL_CLASS(CComboBox_TonerSave, &Plain<CComboBox_TonerSave>),
    KP_CONTROL_CLASS(CButton_DefaultGraphics, &Button<CButton_DefaultGraphics>),
    KP_CONTROL_CLASS(CButton_DefaultLayoutWatermark, &Button<CButton_DefaultLayoutWatermark>),
    KP_CONTROL_CLASS(CButton_Advanced, &Button<CButton_Advanced>),
    KP_CONTROL_CLASS(CButton_DefaultColor, &Button<CButton_DefaultColor>),
    KP_CONTROL_CLASS(CButton_DefaultProFile, &Button<CButton_DefaultProFile>),
    KP_CONTROL_CLASS(CListBox_GraphicsMode, &Plain<CListBox_GraphicsMode>),
    KP_CONTROL_CLASS(CBitmapCtrl_Indicator, &Plain<CBitmapCtrl_Indicator>),
    KP_CONTROL_CLASS(CSpinEditBox_Density, &Plain<CSpinEditBox_Density>),
    // Booklet units, tab-margin shift and creep.
    KP_CONTROL_CLASS(CRadioButtons_BookletFinishingUnits, &Plain<CRadioButtons_BookletFinishingUnits>),
    KP_CONTROL_CLASS(CStaticText_BookletFinishingUnits, &Text<CStaticText_BookletFinishingUnits>),
    KP_CONTROL_CLASS(CRadioButtons_TabMarginShiftUnits, &Plain<CRadioButtons_TabMarginShiftUnits>),
    KP_CONTROL_CLASS(CSpinEditBox_TabMarginShiftValue, &Decimal<CSpinEditBox_TabMarginShiftValue>),
    KP_CONTROL_CLASS(CStaticText_TabMarginShiftUnitsText, &Text<CStaticText_TabMarginShiftUnitsText>),
    KP_CONTROL_CLASS(CComboBox_TabMarginShift, &Plain<CComboBox_TabMarginShift>),
    KP_CONTROL_CLASS(CRadioButtons_CreepSettingUnits, &Plain<CRadioButtons_CreepSettingUnits>),
    KP_CONTROL_CLASS(CComboBox_CreepPaperType, &Plain<CComboBox_CreepPaperType>),
    KP_CONTROL_CLASS(CSpinEditBox_CreepMarginSize, &Decimal<CSpinEditBox_CreepMarginSize>),
    KP_CONTROL_CLASS(CComboBox_MarginsPaperSize, &Plain<CComboBox_MarginsPaperSize>),
    KP_CONTROL_CLASS(CListBox_MarginsEntry, &Plain<CListBox_MarginsEntry>),
    KP_CONTROL_CLASS(CSpinEditBox_MarginLeft, &Margin<CSpinEditBox_MarginLeft>),
    KP_CONTROL_CLASS(CSpinEditBox_MarginRight, &Margin<CSpinEditBox_MarginRight>),
    KP_CONTROL_CLASS(CSpinEditBox_MarginTop, &Margin<CSpinEditBox_MarginTop>),
    KP_CONTROL_CLASS(CSpinEditBox_MarginBottom, &Margin<CSpinEditBox_MarginBottom>),
    KP_CONTROL_CLASS(CCheckBox_TrimWidth, &Plain<CCheckBox_TrimWidth>),
    KP_CONTROL_CLASS(CSpinEditBox_TrimWidth, &Decimal<CSpinEditBox_TrimWidth>),
    KP_CONTROL_CLASS(CStaticText_DisplayTrimWidth, &Text<CStaticText_DisplayTrimWidth>),
    KP_CONTROL_CLASS(CStaticText_TrimmingSize, &Text<CStaticText_TrimmingSize>),
    KP_CONTROL_CLASS(CButton_WayfindBack, &Button<CButton_WayfindBack>),
    KP_CONTROL_CLASS(CButton_WayfindNext, &Button<CButton_WayfindNext>),
    KP_CONTROL_CLASS(CButton_WayfindOk, &Button<CButton_WayfindOk>),
    KP_CONTROL_CLASS(CRadioButtons_ObjectType, &Group<CRadioButtons_ObjectType>),
    KP_CONTROL_CLASS(CBitmapCtrl_StatusStep, &Plain<CBitmapCtrl_StatusStep>),
    KP_CONTROL_CLASS(CBitmapCtrl_GuidanceBitmap, &Plain<CBitmapCtrl_GuidanceBitmap>),
    KP_CONTROL_CLASS(CBitmapCtrl_ObjectType, &Plain<CBitmapCtrl_ObjectType>),
    KP_CONTROL_CLASS(CStaticText_StatusStep, &Text<CStaticText_StatusStep>),
    KP_CONTROL_CLASS(CStaticText_StatusText, &Text<CStaticText_StatusText>),
    KP_CONTROL_CLASS(CStaticText_GuidanceText, &Text<CStaticText_GuidanceText>),
    KP_CONTROL_CLASS(CListBox_HFPrintedItems, &Plain<CListBox_HFPrintedItems>),
    KP_CONTROL_CLASS(CComboBox_HFFont, &Plain<CComboBox_HFFont>),
    KP_CONTROL_CLASS(CEditComboBox_HFFontSize, &Plain<CEditComboBox_HFFontSize>),
    KP_CONTROL_CLASS(CCheckBox_HFFontBoldItalic, &Plain<CCheckBox_HFFontBoldItalic>),
    KP_CONTROL_CLASS(CComboBox_HFFontColor, &Plain<CComboBox_HFFontColor>),
    KP_CONTROL_CLASS(CEditComboBox_FontSize, &Plain<CEditComboBox_FontSize>),
    // The special pages' list, buttons and pictures.
    KP_CONTROL_CLASS(CListView_SP_Summary, &Plain<CListView_SP_Summary>),
    KP_CONTROL_CLASS(CButton_SP_Edit, &Button<CButton_SP_Edit>),
    KP_CONTROL_CLASS(CComboBox_CoverOptions, &Plain<CComboBox_CoverOptions>),
    KP_CONTROL_CLASS(CComboBox_InsertOptions, &Plain<CComboBox_InsertOptions>),
    KP_CONTROL_CLASS(CEditBox_Pages, &Plain<CEditBox_Pages>),
    // The stored-job dialogs' user IDs.
    KP_CONTROL_CLASS(CEditBox_SecurePrintUserID, &Plain<CEditBox_SecurePrintUserID>),
    KP_CONTROL_CLASS(CEditBox_PrivateMailboxUserID, &Plain<CEditBox_PrivateMailboxUserID>),
    KP_CONTROL_CLASS(CEditBox_SecurePrintPasscode, &Plain<CEditBox_SecurePrintPasscode>),
    KP_CONTROL_CLASS(CEditBoxMBCS_DocName, &Plain<CEditBoxMBCS_DocName>),
    // The accounting dialog's.
    KP_CONTROL_CLASS(CComboBox_AccountingSystem, &Plain<CComboBox_AccountingSystem>),
    KP_CONTROL_CLASS(CComboBox_SpecifyJobOwnerName, &Plain<CComboBox_SpecifyJobOwnerName>),
    KP_CONTROL_CLASS(CEditBox_JobOwnerName, &Plain<CEditBox_JobOwnerName>),
    KP_CONTROL_CLASS(CEditBox_JobOwnerName_Init, &Plain<CEditBox_JobOwnerName_Init>),
    KP_CONTROL_CLASS(CEditBox_JobOwnerNamePassword, &Plain<CEditBox_JobOwnerNamePassword>),
    KP_CONTROL_CLASS(CEditBox_BillingID, &Plain<CEditBox_BillingID>),
    KP_CONTROL_CLASS(CEditBox_BillingIDPassword, &Plain<CEditBox_BillingIDPassword>),
    KP_CONTROL_CLASS(CButton_DefaultAccounting, &Button<CButton_DefaultAccounting>),
    // The user-details prompt's.
    KP_CONTROL_CLASS(CEditBox_JobOwnerName_Popup, &Plain<CEditBox_JobOwnerName_Popup>),
    KP_CONTROL_CLASS(CEditBox_BillingID_Popup, &Plain<CEditBox_BillingID_Popup>),
    KP_CONTROL_CLASS(CEditBox_AccountID_Popup, &Plain<CEditBox_AccountID_Popup>),
    KP_CONTROL_CLASS(CButton_EnterUserDetailsOk, &Button<CButton_EnterUserDetailsOk>),
    // The custom paper-size dialog.
    KP_CONTROL_CLASS(CButton_CustomFormOK, &Button<CButton_CustomFormOK>),
    KP_CONTROL_CLASS(CButton_CustomFormCancel, &Button<CButton_CustomFormCancel>),
    KP_CONTROL_CLASS(CEditBox_CustomFormName, &Plain<CEditBox_CustomFormName>),
    KP_CONTROL_CLASS(CStaticText_FormSizeInfo, &FormText<CStaticText_FormSizeInfo>),
    KP_CONTROL_CLASS(CCheckBox_AddCustomForm, &FormPlain<CCheckBox_AddCustomForm>),
    KP_CONTROL_CLASS(CCheckBox_ShareCustomForm, &FormPlain<CCheckBox_ShareCustomForm>),
    KP_CONTROL_CLASS(CSpinEditBox_Decimal_CustomForm, &FormDecimal<CSpinEditBox_Decimal_CustomForm>),
    KP_CONTROL_CLASS(CStaticText_FormInfo, &Text<CStaticText_FormInfo>),
    KP_CONTROL_CLASS(CBitmapCtrl_CustomFormPreview, &Plain<CBitmapCtrl_CustomFormPreview>),
    KP_CONTROL_CLASS(CListView_FormList, &FormView<CListView_FormList>),
    KP_CONTROL_CLASS(CButton_SaveCustomForm, &FormButton<CButton_SaveCustomForm>),
    KP_CONTROL_CLASS(CButton_DeleteCustomForm, &FormButton<CButton_DeleteCustomForm>),
    // The separators dialog's page list.
    KP_CONTROL_CLASS(CEditBox_SeparatorLocations, &Plain<CEditBox_SeparatorLocations>),
    KP_CONTROL_CLASS(CButton_AddSPPages, &Button<CButton_AddSPPages>),
    KP_CONTROL_CLASS(CComboBox_NoChange, &Plain<CComboBox_NoChange>),
    KP_CONTROL_CLASS(CSelectOptionBitmap_NoChange, &Plain<CSelectOptionBitmap_NoChange>),
    KP_CONTROL_CLASS(CButton_DefaultSPPaper, &Button<CButton_DefaultSPPaper>),
    KP_CONTROL_CLASS(CButton_SP_Delete, &Button<CButton_SP_Delete>),
    KP_CONTROL_CLASS(CButton_SP_DeleteAll, &Button<CButton_SP_DeleteAll>),
    KP_CONTROL_CLASS(CButton_SP_Move, &PageOrder),
    KP_CONTROL_CLASS(CButton_SP_Undo, &Button<CButton_SP_Undo>),
    KP_CONTROL_CLASS(CButton_SP_AddCovers, &Button<CButton_SP_AddCovers>),
    KP_CONTROL_CLASS(CButton_SP_AddInserts, &Button<CButton_SP_AddInserts>),
    KP_CONTROL_CLASS(CButton_SP_AddExceptions, &Button<CButton_SP_AddExceptions>),
    KP_CONTROL_CLASS(CButton_SP_Help, &Button<CButton_SP_Help>),
    KP_CONTROL_CLASS(CActionBitmap_Covers, &Plain<CActionBitmap_Covers>),
    KP_CONTROL_CLASS(CActionBitmap_Inserts, &Plain<CActionBitmap_Inserts>),
    KP_CONTROL_CLASS(CActionBitmap_Exceptions, &Plain<CActionBitmap_Exceptions>),
    KP_CONTROL_CLASS(CBitmapCtrl_WatermarkPreview, &Plain<CBitmapCtrl_WatermarkPreview>),
    // The watermark editor's choosers.
    KP_CONTROL_CLASS(CButton_OpenStampColor, &Button<CButton_OpenStampColor>),
    KP_CONTROL_CLASS(CButton_OpenStampFont, &Button<CButton_OpenStampFont>),
    KP_CONTROL_CLASS(CButton_OpenSelectBitmap, &Button<CButton_OpenSelectBitmap>),
    KP_CONTROL_CLASS(CRadioButtons_WmPosition, &Group<CRadioButtons_WmPosition>),
    KP_CONTROL_CLASS(CEditBox_WmName, &Plain<CEditBox_WmName>),
    KP_CONTROL_CLASS(CButton_DefaultWatermark, &DefaultWatermark),
    // Installable options and the device information.
    KP_CONTROL_CLASS(CListBox_OptionList, &Plain<CListBox_OptionList>),
    KP_CONTROL_CLASS(CStaticText_ProductName, &Text<CStaticText_ProductName>),
    KP_CONTROL_CLASS(CComboBox_SettingsToChange, &Plain<CComboBox_SettingsToChange>),
    KP_CONTROL_CLASS(CButton_DefaultOptions, &Button<CButton_DefaultOptions>),
    KP_CONTROL_CLASS(CButton_GetprinterInfomation, &Button<CButton_GetprinterInfomation>),
    KP_CONTROL_CLASS(CRadioButtons_BiDirectionalCommunication, &Group<CRadioButtons_BiDirectionalCommunication>),
    KP_CONTROL_CLASS(CEdit_ADCResult, &Plain<CEdit_ADCResult>),
    // Form, address, mailbox and fax tool.
    KP_CONTROL_CLASS(CButton_BrowseForm, &Button<CButton_BrowseForm>),
    KP_CONTROL_CLASS(CEditBox_FormFolder, &Plain<CEditBox_FormFolder>),
    KP_CONTROL_CLASS(CEditBox_FormName, &Plain<CEditBox_FormName>),
    KP_CONTROL_CLASS(CEditBox_FormOverlayName, &Plain<CEditBox_FormOverlayName>),
    KP_CONTROL_CLASS(CEditBox_EmailAddress, &Plain<CEditBox_EmailAddress>),
    KP_CONTROL_CLASS(CButton_EmailAddressOk, &Button<CButton_EmailAddressOk>),
    KP_CONTROL_CLASS(CEditBox_URL, &Plain<CEditBox_URL>),
    KP_CONTROL_CLASS(CButton_URLOk, &Button<CButton_URLOk>),
    KP_CONTROL_CLASS(CEditBox_MailBoxNumber, &Plain<CEditBox_MailBoxNumber>),
    KP_CONTROL_CLASS(CButton_FaxExeTool, &Button<CButton_FaxExeTool>),
    // The sheet's layout picture and the colour pages' previews.
    KP_CONTROL_CLASS(CBitmapCtrl_NupBooklet, &Plain<CBitmapCtrl_NupBooklet>),
    KP_CONTROL_CLASS(CBitmapCtrl_ImageTypePreview, &ImageTypePreview),
    KP_CONTROL_CLASS(CBitmapCtrl_ImageSettingsPreview, &Plain<CBitmapCtrl_ImageSettingsPreview>),
    KP_CONTROL_CLASS(CBitmapCtrl_Lightness, &Plain<CBitmapCtrl_Lightness>),
    KP_CONTROL_CLASS(CListBox_ImageType, &Plain<CListBox_ImageType>),
    // The finishing preview and the output-bin text.
    KP_CONTROL_CLASS(CFinishingBitmap, &Plain<CFinishingBitmap>),
    KP_CONTROL_CLASS(CStaticText_OutputBin, &Text<CStaticText_OutputBin>),
    // The colour profile page.
    KP_CONTROL_CLASS(CRadioButtons_ProFileSettings, &Group<CRadioButtons_ProFileSettings>),
    KP_CONTROL_CLASS(CComboBox_ProFile, &Plain<CComboBox_ProFile>),
    KP_CONTROL_CLASS(CButton_BrowseProFile, &Button<CButton_BrowseProFile>),
};

#undef KP_CONTROL_CLASS

// The bases of the rows that are not built, and those that cannot be
// built on their own.
constexpr ControlLineage kPluginLineage[] = {
    {"CEditBox_BillingID", "CEditBoxMBCS_UserID"},
    {"CEditBoxMBCS_UserID", "CEditBoxMBCS"},
    {"CEditBox_JobOwnerName", "CEditBoxMBCS"},
    {"CEditBox_Summary", "CEditBox"},            // each summary names its menu
    {"CSpinEditBox_PrintMargins", "CSpinEditBox_Decimal"},
    {"CRadioButtons_Option", "CRadioButtons"},
    {"CEditComboBox_Favorite", "CEditComboBox"},  // each favorites name box names its lengths
};

}  // namespace

// Built on the first call and kept until the program ends; the language makes that first
// initialisation thread-safe. The tables are constexpr, so they are ready even if the call comes
// during another file's static initialisation. The returned reference and the entries reached
// through it can be kept.
const CControlClasses& PluginControlClasses() {
  static const CControlClasses classes(kPluginClasses, kPluginLineage);
  return classes;
}

// Asks the plug-in's registry, so a control of a class without an entry there gives an empty name.
// A CComboBox_RGBColorCorrection passed as its CCtrlBase base gives
// "CComboBox_RGBColorCorrection", not "CComboBox".
std::string_view ControlClassName(const CCtrlBase& control) { return PluginControlClasses().NameOf(control); }

}  // namespace sheetui
