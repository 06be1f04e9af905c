// Choosing the job's watermark on the document tabs.
//
//   CheckCurrentWatermark    the reconcile the two watermark tabs run when
//                            they become the active page: a current name
//                            that no list holds is stored as a user
//                            watermark (or dropped when the list is full),
//                            and a user watermark whose settings were
//                            changed elsewhere is stored or restored as the
//                            user answers
//   WatermarkSummaryText     what the summary box and the "no watermark"
//                            entry show
//   CDspInfo_WaterMarkList   the watermark list as the option list of a
//                            selection control: entry 0 is "no watermark",
//                            then every watermark by name (predefined
//                            first). It selects by name ("wmName"), and a
//                            choice reaches the settings only through
//                            SelectIndex, which applies the watermark and
//                            runs the rules keyed on "Watermark".
#pragma once

#include <cstdint>
#include <string>

#include "compat/windows.h"
#include "ui/dialogs/dsp_info.h"

namespace Kppf {
class CWaterMarkList;
}  // namespace Kppf

namespace sheetui {

// The feature whose default option names "no watermark", whose option count
// fixes the user limit and whose rules run after every choice.
inline constexpr char kWatermarkFeature[] = "Watermark";
// The model variable that names the current watermark.
inline constexpr char kWatermarkName[] = "wmName";

// The caption and text of the message that a name no list holds was stored,
// and of the one that it was dropped because the list is full.
inline constexpr UINT kWatermarkStoredCaption = 4063;
inline constexpr UINT kWatermarkStoredText = 4064;
inline constexpr UINT kWatermarkDroppedCaption = 4065;
inline constexpr UINT kWatermarkDroppedText = 4066;

// The reconcile of the current watermark with `list` (messages owned by
// `owner`):
//   - an empty "wmName" changes nothing;
//   - a name neither predefined nor stored is stored as a user watermark
//     from the current settings while the list has room (message 32,
//     4063/4064), else dropped with every editor value at its default
//     (message 32, 4065/4066);
//   - a user watermark whose stored values differ asks message 31: OK stores
//     the current settings in it, anything else loads the stored ones back.
// Failures of the list are not reported.
void CheckCurrentWatermark(Kppf::IDataMgr* dataMgr, HWND owner, Kppf::CWaterMarkList* list);
// The same over the data manager's own list (CWaterMarkList::GetInstance).
void CheckCurrentWatermark(Kppf::IDataMgr* dataMgr, HWND owner);

// The names of the string modules of `dataMgr`'s description; empty when
// it names none.
std::u16string StringModuleNames(Kppf::IDataMgr* dataMgr);

// The name of the current watermark ("wmName"); empty when it cannot be read.
std::u16string CurrentWatermarkName(Kppf::IDataMgr* dataMgr);

// A count as a message's number argument, cut to the largest int32_t.
int32_t WatermarkMessageCount(DWORD count);

// `text` in UTF-8 between double quotes, as the traces show texts.
std::string QuotedUtf8(const std::u16string& text);

// The display name of the first "DefaultOption" value of "Watermark"; empty
// when either cannot be read.
std::u16string NoWatermarkText(Kppf::IDataMgr* dataMgr);
// The current "wmName", or NoWatermarkText when it is empty or unreadable.
std::u16string WatermarkSummaryText(Kppf::IDataMgr* dataMgr);

class CDspInfo_WaterMarkList : public CDspInfo_Select {
 public:
  // `list` (not owned); null: the data manager's own list, looked up at each
  // use (the process may renew it while a page lives).
  CDspInfo_WaterMarkList(Kppf::IDataMgr* dataMgr, Kppf::ICstHandler* cstHandler,
                         Kppf::CWaterMarkList* list = nullptr);

  // The binding alone (the feature's own options are not this list's); on a
  // change the list is emptied and rebuilt.
  bool SetFeature(const std::string& name) override;
  // Rebuilds the list (entry 0 selected) unless the names shown are the
  // list's names in its order; true when it rebuilt.
  bool UpdateOptions() override;
  // The first entry after entry 0 that shows "wmName". When none does (an
  // empty or unknown name) the settings go back to no watermark with the
  // editor's defaults, the preview values are set up anew and entry 0 is
  // taken. True when the selected entry changed.
  bool SyncFromModel() override;
  // Nothing: a choice reaches the settings through SelectIndex only.
  bool ApplyToModel() override;
  bool ApplyValue(Kppf::CCstMessageCreator* creator, int32_t value) override;
  // The entry at the visible `position`: false when it is selected already;
  // otherwise its watermark is applied (none for entry 0), "Watermark" is
  // changed to "None" through the constraint engine with `creator`, true.
  bool SelectIndex(Kppf::CCstMessageCreator* creator, uint32_t position) override;

  // Entry 0 (no watermark: NoWatermarkText of the bound feature), then one
  // entry per name of the list, all with empty keywords and state 0.
  virtual void RebuildOptions();

  Kppf::CWaterMarkList* GetWatermarkList() const;

 private:
  Kppf::CWaterMarkList* m_list;
  const std::string m_nameKey = kWatermarkName;
};

}  // namespace sheetui
