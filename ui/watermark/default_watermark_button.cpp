/*
 * Restores the watermark editor's values through the watermark list, then sets the name and copies
 * the job's paper and orientation to the preview options. Without a data manager or a list it
 * changes nothing.
 */
#include "ui/watermark/default_watermark_button.h"

#include "framework/platform/data_mgr.h"
#include "ui/tabs/job_type_inputs.h"
#include "ui/watermark/water_mark_list.h"

namespace sheetui {
namespace {

constexpr UINT kDefaultWatermarkText = 21091;

void CopyOption(Kppf::IDataMgr* dataMgr, const char* from, const char* to) {
  std::string option;
  // A job option that cannot be read leaves the preview's value as it was.
  if (dataMgr->GetCurrentOption(from, option) == S_OK) dataMgr->SetCurrentOption(to, option);
}

}  // namespace

void CButton_DefaultWatermark::OnDefault() {
  if (!m_dataMgr || !m_watermarks) return;
  std::u16string name, oldName;
  // Read before Select, so the typed name survives whatever Select writes.
  m_dataMgr->GetCurrentOptionW("wmName", name);
  m_dataMgr->GetCurrentOptionW("wmOldName", oldName);
  if (m_watermarks->IsPreDefined(oldName) && IsCurrentOption(m_dataMgr, "IsNewWatermark", "False")) {
    // A copy of a predefined watermark: its values back, the typed name kept.
    m_watermarks->Select(m_dataMgr, oldName);
  } else {
    m_watermarks->Select(m_dataMgr, u"");
    std::u16string dlls, text;
    m_dataMgr->GetResourceDllName("String", dlls);
    m_dataMgr->LoadStringFromDlls(dlls, kDefaultWatermarkText, text);
    // Follows Select, which would otherwise overwrite the text.
    m_dataMgr->SetCurrentOptionW("wmText", text);
    name = text;
  }
  m_dataMgr->SetCurrentOptionW("wmName", name);
  CopyOption(m_dataMgr, "PaperSize", "wmPreviewPaperSize");
  CopyOption(m_dataMgr, "Orientation", "wmPreviewOrientation");
}

}  // namespace sheetui
