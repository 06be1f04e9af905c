// The job type and the number of copies of the basic tab, kept consistent
// both ways: a sample print needs more than one copy.
//
//   CComboBox_JobType    refuses "SamplePrint" while "Copies" is "1"
//                        (message 106): the box shows the job type of the
//                        model again and "JobType" keeps its value
//   CButton_JobType      the setup button: opens the dialog of its
//                        "*Action:" through the job-type command when a
//                        sample or secure print is both the default and the
//                        current job type, whatever the page language
//   CSpinEditBox_Copies  refuses 1 while "JobType" is "SamplePrint", by the
//                        arrows and by typing (message 07 about "Copies"
//                        "1", not allowed by "JobType" "SamplePrint")
#pragma once

#include <string>

#include "ui/dialogs/button.h"
#include "ui/dialogs/combo_box.h"
#include "ui/dialogs/edit_box_value.h"

namespace sheetui {

class CComboBox_JobType : public CComboBox {
 public:
  using CComboBox::CComboBox;
  ~CComboBox_JobType() override;

  // The chosen option unless it is "SamplePrint" with "Copies" "1": then the
  // choice is only noted in the display information (the next refresh puts
  // the model's job type back), message 106 shows and the refresh is
  // posted. 1, or the base's answer.
  LRESULT OnSelEndOk(CMsgInfo& message) override;
};

class CButton_JobType : public CButton_DOT {
 public:
  using CButton_DOT::CButton_DOT;
  ~CButton_JobType() override;

  // The dialog `name` (a modal dialog, else nothing), parented to the
  // page, run through CUICmd_OpenDlg_JobType with the dialog named by the
  // second value of the button's "*Action:" when IsProtectedJobTypeDefault,
  // else through CUICmd_OpenDlg. Nothing when "*Action:" cannot be read.
  void OpenDialogOrSheet(const std::string& name) override;
};

class CSpinEditBox_Copies : public CSpinEditBox {
 public:
  using CSpinEditBox::CSpinEditBox;
  ~CSpinEditBox_Copies() override;

  // Under "SamplePrint" a step that would go below 2 is refused: message
  // 07, the refresh posted, 1 (and, from a position below 2, the stored
  // value written back into the box). Any other step as the base.
  LRESULT OnDeltaPos(CMsgInfo& message) override;
  // Invalid (true) for IsSamplePrintWithOneCopy, else the base's check.
  bool CheckValueText(std::u16string& text) override;
  // Message 07 for IsSamplePrintWithOneCopy, else the range message.
  void ShowError() override;

  // "JobType" is "SamplePrint" and the box's text is exactly "1".
  virtual bool IsSamplePrintWithOneCopy();
  // Message 07 about "Copies" "1" with its cause.
  virtual void ShowSamplePrintRefusal();
};

}  // namespace sheetui
