// The controls of a number: a slider and a time of day.
//
//   CSliderCtrl  *Slider: an integer feature on a trackbar, its
//                "*MinValue:" to "*MaxValue:" the range, its "*Frequency:"
//                (1 when it has none) the page size and the spacing of the
//                ticks. Dragging the thumb and the page steps apply the
//                value with the constraint engine's consequences. The
//                application zoom's slider derives from it.
//   CTimeCtrl    *DateTime: a time of day kept as one integer, hour x 256
//                + minute, in a date-and-time picker that shows
//                " HH : mm".
#pragma once

#include <cstdint>
#include <string>

#include "ui/dialogs/ctrl_base.h"

namespace sheetui {

class CSliderCtrl : public CCtrlBase {
 public:
  // The title suffix is string 3; the step is 1 until read.
  CSliderCtrl(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name);

  // Refresh.
  LRESULT InitDisplay(CMsgInfo* message) override;
  // WM_HSCROLL and WM_VSCROLL by the scroll code: TB_PAGEUP OnPageUp,
  // TB_PAGEDOWN OnPageDown, TB_THUMBPOSITION, TB_THUMBTRACK and
  // TB_ENDTRACK OnThumb; 0 for anything else.
  LRESULT OnHScroll(CMsgInfo& message) override;
  // The title's text (LoadTitleText) when there is a title item;
  // ReadFrequency; then the trackbar's range, page size and tick spacing.
  void UpdateContent(uint32_t flags, bool synced) override;
  // The trackbar's position from the value; then UpdateState.
  void UpdateAppearance() override;

  // The trackbar's position applied with the constraint engine: 1 with the
  // page's refresh posted when it was applied; 0 when it is the value held
  // already, or when it was refused (then the refresh is posted too, so the
  // trackbar goes back to the model's value).
  virtual LRESULT OnThumb(CMsgInfo& message);
  // A trackbar position as the feature's value, and back: unchanged here.
  virtual int32_t ToInternal(int32_t position);
  virtual int32_t FromInternal(int32_t value);
  // The value one step up (down), kept within the range, shown on the
  // trackbar and applied as the thumb's is.
  virtual LRESULT OnPageDown(CMsgInfo& message);
  virtual LRESULT OnPageUp(CMsgInfo& message);
  // The feature's "*Frequency:" as a decimal number becomes the step;
  // unchanged when it has none.
  virtual void ReadFrequency();
  virtual int32_t GetStep();

 protected:
  // Applies `value` with the constraint engine (see OnThumb).
  LRESULT ApplyStep(CMsgInfo& message, int32_t value);

  int32_t m_step = 1;
};

class CTimeCtrl : public CCtrlBase {
 public:
  // The title suffix is string 3.
  CTimeCtrl(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog, const std::string& name);

  // The picker's window and its last child window (its spin part).
  bool IsControlWindow(HWND window) override;
  // Refresh.
  LRESULT InitDisplay(CMsgInfo* message) override;
  // The picker's time written as hour x 256 + minute; the page's refresh
  // is posted (a text bound to the same feature follows). 1.
  LRESULT OnDateTimeChange(CMsgInfo& message) override;
  // UpdateTitle; the picker's format " HH : mm".
  void UpdateContent(uint32_t flags, bool synced) override;
  // The picker's hour and minute from the value (its date kept); its last
  // child window noted; then UpdateState.
  void UpdateAppearance() override;

  HWND GetChildWindow() const { return m_child; }

 private:
  HWND m_child = nullptr;
};

}  // namespace sheetui
