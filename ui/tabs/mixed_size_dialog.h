// The mixed-size settings dialog (DLG_D010_MixedSizeSettings and its
// second presentation DLG_D010_MixedSizeSettings_Second) and its two texts.
//
//   CDlgMixedSizeSettings    announces itself in the model:
//                            "IsOpenMixSizeDialog" is "True" (set through
//                            the constraint engine, its messages owned by
//                            the dialog) from its initialisation until OK
//                            or Cancel set it back to "False". An OK that
//                            a control refuses leaves it open and "True".
//   CStaticText_MixPageSize  the partner size of the current paper size
//                            (GetMixedSizePartner), empty without one; its
//                            title is a separate bold item
//   CStaticText_MixPageInfo  the explanatory text: the display name of
//                            "MixSizeInfo_A" or "MixSizeInfo_B" as
//                            ChooseMixSizeInfoText chooses
#pragma once

#include <string>

#include "ui/dialogs/dsp_dlg.h"
#include "ui/dialogs/static_text.h"

namespace sheetui {

class CDlgMixedSizeSettings : public CDspDlg {
 public:
  using CDspDlg::CDspDlg;
  ~CDlgMixedSizeSettings() override;

  LRESULT OnInitDialog(CMsgInfo& message) override;
  // CanClose refused: 0, the dialog stays open. Otherwise the variable goes
  // to "False" and the dialog ends with IDOK.
  LRESULT OnOK(CMsgInfo& message) override;
  // The variable to "False", then the dialog's cancel.
  LRESULT OnCancel(CMsgInfo& message) override;
};

class CStaticText_MixPageSize : public CStaticText {
 public:
  using CStaticText::CStaticText;
  ~CStaticText_MixPageSize() override;

  // CollectChanges, the title, PartnerText as the text, UpdateState. 1.
  LRESULT Refresh(CMsgInfo* message) override;
  // The display name of the partner of the current "PaperSize"; empty
  // without a partner or a name.
  virtual std::u16string PartnerText();
  // As every control: the title is an item of its own, in bold.
  UINT GetTitleID() override;
  void SetTitleFont() override;
};

class CStaticText_MixPageInfo : public CStaticText {
 public:
  using CStaticText::CStaticText;
  ~CStaticText_MixPageInfo() override;

  // CollectChanges, then text A or B shown. 1.
  LRESULT Refresh(CMsgInfo* message) override;
  // `paper` is a small (big) paper of the mixed pairs: listed by
  // "@CM_PaperSize_Small" ("@CM_PaperSize_Big").
  virtual bool IsSmallPaper(const std::string& paper);
  virtual bool IsBigPaper(const std::string& paper);
  // "Portrait" or "Landscape".
  virtual bool IsFixedOrientation(const std::string& value);
  // The window's text, then UpdateState. True.
  virtual bool ShowText(const std::u16string& text);
  // The text for a small (big) paper under the rotation `rotation`, shown.
  virtual bool ChooseTextForSmallPaper(const std::string& rotation);
  virtual bool ChooseTextForBigPaper(const std::string& rotation);
  // The display name of "MixSizeInfo_A" or "MixSizeInfo_B" (empty when it
  // has none).
  virtual std::u16string InfoText(bool textB);
};

}  // namespace sheetui
