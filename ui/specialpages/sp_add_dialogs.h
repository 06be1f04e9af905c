// The special pages' Add dialogs, opened by the special-pages tab's
// commands (special_pages_controls.h) over the job's list model (key 0 of
// the registry), whose dialog context says why: 1 to 3 add covers, inserts
// or exceptions, 4 edit the selected elements.
//
//   CDlgAddCovers      "DLG_D035_AddCovers": front cover, back cover, both
//                      on one paper or both on different papers
//   CDlgAddInserts     "DLG_D036_AddInserts": sheets before the document
//                      or after the pages of a page list
//   CDlgAddExceptions  "DLG_D037_AddExceptions": page ranges on another
//                      paper or with another duplex setting
//
// While a dialog is open its choices live in ordinary settings ("CoverOptions",
// "SPPaperSize" ..., "InsertPages", "ExceptionPages" and the "...NoChange"
// flags of an edit of several elements), so that the constraint engine
// checks them as any other; its flag setting ("IsOpenAddCoversDialog",
// "IsOpenAddInsertsDialog", "IsOpenAddExceptionsDialog") reads "True".
// Opening: the consequences of ("DocProp", "OPEN") are written, the flag
// set, the settings loaded from the list (the covers, or the selected
// inserts or exceptions) or reset to their defaults, the title of an edit
// set. OK asks the list model to add or edit the elements and writes the
// list back as "SpecialPagesSummary"; Cancel leaves the list alone (the
// opener's CUICmd_OpenDlg restores the settings).
//
// Every setting the dialogs load goes through ApplyOption: the engine's
// solutions for the request are written, so a request the constraints
// refuse changes nothing.
#pragma once

#include <cstdint>
#include <string>

#include "ui/dialogs/dsp_dlg.h"

namespace sheetui {

class CSP_ListViewDisplayInfo;

// The titles of the dialogs opened to edit the selection.
constexpr unsigned kSPTitleEditCovers = 54103;
constexpr unsigned kSPTitleEditInserts = 54122;
constexpr unsigned kSPTitleEditExceptions = 54144;

class CDlgAddCovers : public CDspDlg {
 public:
  using CDspDlg::CDspDlg;

  // Opening (see the file note); posts the refresh to the parent window
  // before the base's initialisation.
  LRESULT OnInitDialog(CMsgInfo& message) override;
  // The flag "False"; the covers of the list replaced by those the cover
  // settings describe and the list written; the parent's refresh posted;
  // then the base's OK, which may keep the dialog open.
  LRESULT OnOK(CMsgInfo& message) override;
  // The flag "False", then the base's Cancel.
  LRESULT OnCancel(CMsgInfo& message) override;

  // The solutions of the request (`feature`, `option`) written in order.
  virtual void ApplyOption(const std::string& feature, const std::string& option);
  // ApplyOption with the value in decimal.
  virtual void ApplyOptionInt(const std::string& feature, int32_t value);
  // The list's dialog context is 4.
  virtual bool IsEditingSelection();
  // The list's first element is a front cover or its last a back cover.
  virtual bool HasCovers();
  // "CoverOptions" and the cover settings from the list's covers.
  virtual void LoadFromCovers();
  // String `number` becomes the title the window is given.
  virtual void SetTitleFromString(unsigned number);
};

class CDlgAddInserts : public CDspDlg {
 public:
  using CDspDlg::CDspDlg;

  LRESULT OnInitDialog(CMsgInfo& message) override;
  // When every control accepts leaving: the flag "False", the selected
  // inserts edited (context 4) or the inserts added; placed, the list is
  // written, the parent's refresh posted and the dialog ends with IDOK;
  // refused for the page limit, message 90 (4049, 4050) names
  // "InsertPages" and the dialog stays; any other refusal keeps it open
  // without a message. 0.
  LRESULT OnOK(CMsgInfo& message) override;
  LRESULT OnCancel(CMsgInfo& message) override;

  virtual void ApplyOption(const std::string& feature, const std::string& option);
  virtual void ApplyOptionInt(const std::string& feature, int32_t value);
  virtual bool IsEditingSelection();
  // Context 4, or one selected insert.
  virtual bool StartsFromSelection();
  // The settings from the selected inserts: common values where they agree,
  // the no-change flags and defaults where they differ, the joined pages.
  virtual void LoadFromSelection();
  virtual void SetTitleFromString(unsigned number);
};

class CDlgAddExceptions : public CDspDlg {
 public:
  using CDspDlg::CDspDlg;

  LRESULT OnInitDialog(CMsgInfo& message) override;
  // As CDlgAddInserts::OnOK over the exceptions; the refusal named is that
  // of more than 250 exceptions, and names "ExceptionPages".
  LRESULT OnOK(CMsgInfo& message) override;
  LRESULT OnCancel(CMsgInfo& message) override;

  virtual void ApplyOption(const std::string& feature, const std::string& option);
  virtual void ApplyOptionInt(const std::string& feature, int32_t value);
  virtual bool IsEditingSelection();
  // Context 4, or one selected exception.
  virtual bool StartsFromSelection();
  // As CDlgAddInserts::LoadFromSelection over the selected exceptions (the
  // duplex setting instead of quantity and inserter); adding with one
  // exception as a pattern leaves "ExceptionPages" at its default.
  virtual void LoadFromSelection();
  virtual void SetTitleFromString(unsigned number);
};

}  // namespace sheetui
