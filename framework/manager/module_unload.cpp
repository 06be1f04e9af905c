/*
 * Tears the framework's process-wide state down in one call and a fixed order: cached objects that
 * use resource modules, then the modules and outside libraries, then the registered hooks and
 * settings, and the debug log last.
 */
#include "framework/manager/module_unload.h"

#include "framework/model/description_cache.h"
#include "framework/model/forms_database.h"
#include "framework/platform/adc_information_control.h"
#include "framework/platform/debug_log.h"
#include "framework/platform/device_config_library.h"
#include "framework/platform/doc_monitor_library.h"
#include "framework/platform/printer_library.h"
#include "framework/platform/resource_handler.h"
#include "framework/platform/value_scrambler.h"
#include "framework/settings/attribute_cache.h"
#include "framework/settings/plugin_devmode_section.h"

namespace Kppf {

void ReleaseFrameworkAtUnload() {
  // Users of the resource modules first, the modules after them.
  CForm::ReleaseInstance();
  CAttributeCache_Singleton::Instance(nullptr).Reset();
  CDXDSingleton::ReleaseDescription();
  // Null puts the built-in writer back, so no pointer to a plug-in's function stays behind here.
  CDXDSingleton::SetPreConfigWriter(nullptr);
  CResourceAccess::ReleaseModules();
  UnloadPrinterLibrary();
  ReleaseJobLens();
  ReleaseDeviceConfigLibrary();
  SetAdcControlMaker(nullptr);
  SetScrambleKey(kDefaultScrambleKey);
  PostScriptCoreFlag = kCoreUnidrv;
  CloseDebugLog();
}

}  // namespace Kppf
