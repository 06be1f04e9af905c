/*
 * Keeps three views of the watermark choice in step: the "wmName" variable behind the data
 * manager, the watermark list that stores and applies watermarks, and the selected index of an
 * option control. The free functions read the name and settle it against the list. The control
 * mirrors the list's names behind one extra leading entry, so name k of the list is option k + 1.
 * Model changes come in through UpdateOptions and then SyncFromModel, which searches only the
 * entries already built; choices go out through SelectIndex.
 */
#include "ui/watermark/watermark_selection.h"

#include <limits>
#include <string>
#include <vector>

#include "compat/message_box.h"
#include "framework/constraints/cst_messages.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/text_conv.h"
#include "ui/watermark/water_mark_list.h"
#include "ui/watermark/watermark_preview.h"

namespace sheetui {
namespace {

// The display name of the first "DefaultOption" value of `feature`.
std::u16string DefaultOptionText(Kppf::IDataMgr* dataMgr, const std::string& feature) {
  std::vector<std::string> values;
  std::u16string text;
  // A read can succeed and still give no value, so the second test guards values[0].
  if (FAILED(dataMgr->GetFeatureAttribute(feature, "DefaultOption", values)) || values.empty()) return text;
  if (!dataMgr->GetOptionDisplayName(feature, values[0], text)) text.clear();
  return text;
}

}  // namespace

std::u16string StringModuleNames(Kppf::IDataMgr* dataMgr) {
  std::u16string dlls;
  if (!dataMgr->GetResourceDllName("String", dlls)) dlls.clear();
  return dlls;
}

std::u16string CurrentWatermarkName(Kppf::IDataMgr* dataMgr) {
  std::u16string name;
  if (FAILED(dataMgr->GetCurrentOptionW(kWatermarkName, name))) name.clear();
  return name;
}

std::string QuotedUtf8(const std::u16string& text) {
  std::string quoted(1, '"');
  quoted += Kppf::WideToUtf8(text);
  quoted.push_back('"');
  return quoted;
}

int32_t WatermarkMessageCount(DWORD count) {
  // Without the cut a large count would turn negative: 0xFFFFFFFF gives 2147483647 instead of -1,
  // while 5 stays 5.
  return count > static_cast<DWORD>(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                         : static_cast<int32_t>(count);
}

void CheckCurrentWatermark(Kppf::IDataMgr* dataMgr, HWND owner, Kppf::CWaterMarkList* list) {
  if (!dataMgr || !list) return;
  const std::u16string name = CurrentWatermarkName(dataMgr);
  if (name.empty()) return;
  if (!list->IsExist(name)) {
    Kppf::CCstMessage_32 message(dataMgr, StringModuleNames(dataMgr), owner);
    // Strictly less, because storing adds one: with three watermarks a capacity of 4 stores the
    // name, 3 drops it.
    if (list->GetTotalCount() < list->GetCapacity(dataMgr)) {
      message.ShowWith(kWatermarkStoredCaption, kWatermarkStoredText);
      list->SaveAsUser(dataMgr, name);
    } else {
      message.ShowWith(kWatermarkDroppedCaption, kWatermarkDroppedText);
      list->Select(dataMgr, std::u16string());
    }
    return;
  }
  if (list->IsCurrentModified(dataMgr)) {
    const int answer = Kppf::CCstMessage_31(dataMgr, StringModuleNames(dataMgr), owner).Show();
    // The second argument asks for the stored values back, so every answer but OK discards the
    // changed settings.
    list->CommitCurrent(dataMgr, answer != IDOK);
  }
}

void CheckCurrentWatermark(Kppf::IDataMgr* dataMgr, HWND owner) {
  CheckCurrentWatermark(dataMgr, owner, Kppf::CWaterMarkList::GetInstance(dataMgr));
}

std::u16string NoWatermarkText(Kppf::IDataMgr* dataMgr) {
  return dataMgr ? DefaultOptionText(dataMgr, kWatermarkFeature) : std::u16string();
}

std::u16string WatermarkSummaryText(Kppf::IDataMgr* dataMgr) {
  if (!dataMgr) return {};
  const std::u16string name = CurrentWatermarkName(dataMgr);
  return name.empty() ? NoWatermarkText(dataMgr) : name;
}

CDspInfo_WaterMarkList::CDspInfo_WaterMarkList(Kppf::IDataMgr* dataMgr, Kppf::ICstHandler* cstHandler,
                                               Kppf::CWaterMarkList* list)
    : CDspInfo_Select(dataMgr, cstHandler), m_list(list) {}

Kppf::CWaterMarkList* CDspInfo_WaterMarkList::GetWatermarkList() const {
  return m_list ? m_list : Kppf::CWaterMarkList::GetInstance(m_dataMgr);
}

bool CDspInfo_WaterMarkList::SetFeature(const std::string& name) {
  // Binds before the rebuild, since the text of entry 0 is looked up by m_featureName. False
  // leaves the entries as they are.
  if (!CDspInfo::SetFeature(name)) return false;
  ClearOptions();
  RebuildOptions();
  return true;
}

void CDspInfo_WaterMarkList::RebuildOptions() {
  // Added even when there is no list: the other methods take index 0 as no watermark and count
  // names from index 1.
  AddOption(std::string(), DefaultOptionText(m_dataMgr, m_featureName), kOptionStateNormal);
  Kppf::CWaterMarkList* list = GetWatermarkList();
  if (!list) return;
  std::vector<std::u16string> names;
  list->GetNames(names);
  for (const std::u16string& name : names) AddOption(std::string(), name, kOptionStateNormal);
}

bool CDspInfo_WaterMarkList::UpdateOptions() {
  std::vector<std::u16string> names;
  if (Kppf::CWaterMarkList* list = GetWatermarkList()) list->GetNames(names);
  // Names A and B match three options whose entries 1 and 2 read A and B. The text of entry 0 is
  // not compared, and a list not yet built goes straight to the rebuild.
  if (!m_options.empty() && names.size() == m_options.size() - 1) {
    bool same = true;
    for (size_t k = 0; same && k < names.size(); ++k) same = names[k] == m_options[k + 1].text;
    if (same) return false;
  }
  ClearOptions();
  // An old index could now point at another name; SyncFromModel finds the right entry again.
  m_selected = 0;
  RebuildOptions();
  return true;
}

bool CDspInfo_WaterMarkList::SyncFromModel() {
  const std::u16string name = CurrentWatermarkName(m_dataMgr);
  uint32_t index = 0;
  // Starts at 1, which leaves 0 free to mean not found.
  for (size_t k = 1; k < m_options.size(); ++k) {
    if (m_options[k].text == name) {
      index = static_cast<uint32_t>(k);
      break;
    }
  }
  // Comes before the comparison with m_selected, so the reset also runs when entry 0 is selected
  // already. An unlisted name is lost here without a question, so CheckCurrentWatermark has to
  // store it, and UpdateOptions list it, beforehand.
  if (index == 0) {
    if (Kppf::CWaterMarkList* list = GetWatermarkList()) list->Select(m_dataMgr, std::u16string());
    InitWatermarkPreview(m_dataMgr);
  }
  if (index == m_selected) return false;
  m_selected = index;
  return true;
}

bool CDspInfo_WaterMarkList::ApplyToModel() { return false; }

bool CDspInfo_WaterMarkList::ApplyValue(Kppf::CCstMessageCreator*, int32_t) { return false; }

bool CDspInfo_WaterMarkList::SelectIndex(Kppf::CCstMessageCreator* creator, uint32_t position) {
  const uint32_t index = VisibleToIndex(position);
  if (index == m_selected) return false;
  m_selected = index;
  // The range test also guards m_options[index]; an index past the end applies no watermark.
  const std::u16string name = index == 0 || index >= m_options.size() ? std::u16string() : m_options[index].text;
  if (Kppf::CWaterMarkList* list = GetWatermarkList()) list->Select(m_dataMgr, name);
  // Follows Select, so the rules run on the settings of the new choice.
  m_dataMgr->ExecuteConstraintAction(kWatermarkFeature, "None", GetConstraintSide(), creator);
  return true;
}

}  // namespace sheetui
