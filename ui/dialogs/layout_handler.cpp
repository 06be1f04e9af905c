#include "ui/dialogs/layout_handler.h"

#include <stdexcept>

namespace sheetui {

// Not built yet: the handler has no index, so it knows no item.

CLayoutHandler::CLayoutHandler() = default;
CLayoutHandler::~CLayoutHandler() = default;

bool CLayoutHandler::Initialize(Kppf::CDeviceDescription_PlugIn*, Kppf::IDeviceModelMgr*) { return true; }
bool CLayoutHandler::EnumResourceDlls(std::list<std::string>&) { return false; }
bool CLayoutHandler::GetResourceDllName(const std::string&, std::u16string&) { return false; }
bool CLayoutHandler::EnumTopLevels(const std::string&, std::list<std::string>&) { return false; }
bool CLayoutHandler::EnumTabs(const std::string&, std::list<std::string>&) { return false; }
bool CLayoutHandler::EnumLayoutTree(const std::string&, std::list<std::string>&, bool) { return true; }
bool CLayoutHandler::EnumHierarchyChildren(const std::string&, std::list<std::string>&) { return true; }

bool CLayoutHandler::EnumLayout(const std::string&, std::list<std::string>&, bool) {
  throw std::invalid_argument("CLayoutHandler::GetInterpreter()");
}
bool CLayoutHandler::GetResource(const std::string&, const std::string&, std::u16string&, UINT&) {
  throw std::invalid_argument("CLayoutHandler::GetInterpreter()");
}
bool CLayoutHandler::GetFeature(const std::string&, std::string&) {
  throw std::invalid_argument("CLayoutHandler::GetInterpreter()");
}
bool CLayoutHandler::GetFeatureList(const std::string&, std::vector<std::string>&) {
  throw std::invalid_argument("CLayoutHandler::GetInterpreter()");
}
int32_t CLayoutHandler::GetLayoutTypeID(const std::string&) {
  throw std::invalid_argument("CLayoutHandler::GetLayoutTypeID()");
}
std::string CLayoutHandler::GetLayoutAttrID(const std::string&, const std::string&) {
  throw std::invalid_argument("CLayoutHandler::GetInterpreter()");
}
int32_t CLayoutHandler::GetLayoutLevel(const std::string&) {
  throw std::invalid_argument("CLayoutHandler::GetInterpreter()");
}

}  // namespace sheetui
