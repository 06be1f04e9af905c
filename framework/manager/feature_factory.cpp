/*
 * Turns the plug-in's feature nodes into registered feature objects by way of a table that maps
 * keywords to classes. CreatePlugInFeatures reads each node's keyword, FindRow looks for a row
 * valid under the current core driver, and the row's Maker or the plain fallback builds the
 * object, which then passes to the manager. The core model must be chosen before the call, because
 * it decides which rows count.
 */
#include "framework/manager/feature_factory.h"

#include <cstring>
#include <memory>
#include <new>

#include "framework/manager/device_model_mgr.h"
#include "framework/settings/feature.h"
#include "framework/settings/feature_computed_defaults.h"
#include "framework/settings/feature_log_font.h"
#include "framework/settings/feature_paper_others.h"
#include "framework/settings/feature_paper_size.h"
#include "framework/settings/feature_paper_size_core.h"
#include "framework/settings/feature_paper_source.h"
#include "framework/settings/feature_special.h"

namespace Kppf {
namespace {

// Which core driver a row is limited to.
enum class Core { kAny, kUnidrv };

using Maker = std::unique_ptr<CFeature> (*)(CDeviceModelMgr& manager, CDeviceModelContainer& models,
                                            const char* name, DescriptionNodeRef node, bool needOptionUpdate);

// Gives every class the same function signature, so a table row can hold a plain function pointer.
// T needs a constructor taking these five arguments and must convert to CFeature.
template <class T>
std::unique_ptr<CFeature> Make(CDeviceModelMgr& manager, CDeviceModelContainer& models, const char* name,
                               DescriptionNodeRef node, bool needOptionUpdate) {
  // With nothrow a failed allocation yields a null pointer, which the caller tests for; an
  // exception thrown by a constructor would still pass through.
  return std::unique_ptr<CFeature>(new (std::nothrow) T(&manager, &models, name, node, needOptionUpdate));
}

// One keyword's rule. Where a keyword has two rows, the one limited to kUnidrv must come first, or
// the kAny row would hide it.
struct Row {
  const char* name;
  Core core;
  bool needOptionUpdate;
  Maker make;
};

// First match wins; names are compared exactly.
const Row kRows[] = {
    {"PaperSize", Core::kUnidrv, true, Make<CFeature_PaperSize_Uni>},
    {"PaperSize", Core::kAny, true, Make<CFeature_PaperSize_PS>},
    {"OutputPaperSize", Core::kAny, true, Make<CFeature_OutputPaperSize>},
    {"CustomPageWidth", Core::kAny, false, Make<CFeature_CustomSize>},
    {"CustomPageLength", Core::kAny, false, Make<CFeature_CustomSize>},
    {"BookletOutputPaperSize", Core::kAny, true, Make<CFeature_PaperSize_Common>},
    {"SPPaperSize", Core::kAny, true, Make<CFeature_PaperSize_Common>},
    {"SPPaperSize2nd", Core::kAny, true, Make<CFeature_PaperSize_Common>},
    {"AccountingSystem", Core::kAny, false, Make<CFeature_AccountingSystem>},
    {"wmPreviewPaperSize", Core::kAny, true, Make<CFeature_wmPreviewPaperSize>},
    {"wmLogfont", Core::kAny, false, Make<CFeature_LogFont>},
    {"FormFolder", Core::kAny, false, Make<CFeature_FormFolder>},
    {"SpecialPagesSummary", Core::kAny, false, Make<CFeature_SpecialPageSummary>},
    {"InputBin", Core::kAny, false, Make<CFeature_InputBin>},
    {"WarningDisplaying", Core::kAny, false, Make<CFeature_WarningDisplaying>},
    {"MarginsEntry1_PaperSize", Core::kAny, true, Make<CFeature_MarginsPaperSize>},
    {"MarginsEntry2_PaperSize", Core::kAny, true, Make<CFeature_MarginsPaperSize>},
    {"MarginsEntry3_PaperSize", Core::kAny, true, Make<CFeature_MarginsPaperSize>},
    {"MarginsEntry4_PaperSize", Core::kAny, true, Make<CFeature_MarginsPaperSize>},
    {"MarginsEntry5_PaperSize", Core::kAny, true, Make<CFeature_MarginsPaperSize>},
    {"MarginsEntry6_PaperSize", Core::kAny, true, Make<CFeature_MarginsPaperSize>},
    {"DefaultSource", Core::kAny, false, Make<CFeature_DefaultSource>},
    {"FunctionSettings", Core::kAny, false, Make<CFeature_FunctionSettings>},
    {"TrueTypeFont", Core::kUnidrv, false, Make<CFeature_TrueTypeFont>},
    {"TTOption", Core::kAny, false, Make<CFeature_TrueTypeFont>},
    {"SpecifyZoomValue", Core::kAny, false, Make<CFeature_SpecifyZoomValue>},
    {"IndependentScaling", Core::kAny, false, Make<CFeature_IndependentScaling>},
    {"wmPreviewInColor", Core::kAny, false, Make<CFeature_PreviewInColor>},
    {"Units", Core::kAny, false, Make<CFeature_Units>},
    {"RegionalPaperSetting", Core::kAny, false, Make<CFeature_RegionalPaperSetting>},
    {"SwitchPaperSize", Core::kAny, false, Make<CFeature_SwitchPaperSize>},
    {"MarginShiftPosition", Core::kAny, false, Make<CFeature_MarginShiftPosition>},
    {"WayfindPaperSize", Core::kAny, true, Make<CFeature_WayfindPaperSize>},
};

const Row* FindRow(const char* name, bool unidrv) {
  for (const Row& row : kRows) {
    // Under PostScript this skips the first "PaperSize" row, so the search goes on to the kAny row
    // and its PS class. "TrueTypeFont" has no second row and ends in null, which makes it a plain
    // feature.
    if (row.core == Core::kUnidrv && !unidrv) continue;
    if (std::strcmp(row.name, name) == 0) return &row;
  }
  return nullptr;
}

}  // namespace

bool CreatePlugInFeatures(CDeviceModelMgr& manager, const std::vector<DescriptionNodeRef>& nodes) {
  CDeviceModelContainer& models = manager.GetModelContainer();
  CDeviceDescription_PlugIn* description = manager.GetDeviceDescription();
  // Without a description there are no keywords to read, and that does not count as a failure.
  if (!description) return true;
  const bool unidrv = models.IsUnidrv();
  // Each node is copied, so GetNodeValue gets the address of a local and the caller's vector stays
  // untouched.
  for (DescriptionNodeRef node : nodes) {
    const char* name = description->GetNodeValue(&node);
    if (!name || !*name) continue;
    const Row* row = FindRow(name, unidrv);
    std::unique_ptr<CFeature> feature =
        row ? row->make(manager, models, name, node, row->needOptionUpdate)
            : Make<CFeature_PlugIn>(manager, models, name, node, false);
    // Skips this one feature and carries on, so a shortage of memory costs single features and not
    // the whole list.
    if (!feature) continue;
    // A keyword offered twice keeps its first object and is recorded once.
    if (manager.RegisterFeature(name, std::move(feature)) && row) manager.AddSpecialFeatureName(name);
  }
  return true;
}

}  // namespace Kppf
