/*
 * Resolves a resource kind to a module list, and a string id to text from those modules. A string
 * request first gets the list, from the process-wide cache or, on a miss, from the description's
 * nodes, then hands list and id to the handler. The cache is asked before the description is
 * touched, so even a null description succeeds once the kind's list is kept.
 */
#include "framework/model/description_resources.h"

#include "framework/model/device_description_plugin.h"
#include "framework/platform/resource_handler.h"
#include "framework/platform/text_conv.h"

namespace Kppf {

bool GetDefaultResourceDllList(CDeviceDescription_PlugIn* description, std::u16string_view kind,
                               std::u16string& list) {
  const char* keyword = nullptr;
  if (kind == u"String") {
    keyword = "*DefaultStringDLL:";
  } else if (kind == u"Layout") {
    keyword = "*DefaultLayoutDLL:";
  } else {
    return false;
  }
  // Filled once per process. The description is read outside the resource
  // lock (it takes its own); the first list kept wins.
  CResourceAccess& access = CResourceAccess::Instance();
  if (access.GetDefaultList(kind, list)) return true;
  std::u16string read;
  if (!ReadResourceDllName(description, keyword, read)) return false;
  access.KeepDefaultList(kind, read);
  list = read;
  return true;
}

bool ReadResourceDllName(CDeviceDescription_PlugIn* description, const char* keyword, std::u16string& list) {
  if (!description || !keyword) return false;
  const char* option = nullptr;
  int length = 0;
  if (description->GetNthChildValue(nullptr, &option, &length, keyword, 0) != S_OK || !option) return false;
  DescriptionNodeRef feature, optionNode;
  if (description->FindChildByValue(nullptr, &feature, "*Feature:", "RESDLL") != S_OK) return false;
  // The search starts at the feature found above, so an option of the same name elsewhere does not
  // count.
  if (description->FindChildByValue(&feature, &optionNode, "*Option:", option) != S_OK) return false;
  const char* names = nullptr;
  if (description->GetNthChildValue(&optionNode, &names, &length, "*Name:", 0) != S_OK || !names) return false;
  // Assigned only after every lookup has succeeded, so a failed call leaves the caller's list as
  // it was.
  list = Utf8ToWide(names);
  return true;
}

bool LoadDefaultString(IResourceHandler& handler, CDeviceDescription_PlugIn* description, UINT stringId,
                       std::u16string& text) {
  std::u16string list;
  if (!GetDefaultResourceDllList(description, u"String", list)) return false;
  return handler.LoadString(list, stringId, text);
}

}  // namespace Kppf
