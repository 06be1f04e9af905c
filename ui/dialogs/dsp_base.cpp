#include "ui/dialogs/dsp_base.h"

#include <utility>

#include "framework/platform/data_mgr.h"

namespace sheetui {

namespace {

constexpr char kUseToolTip[] = "pfsst_UseToolTip";

}  // namespace

CDspBase::CDspBase(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, const std::string& name, bool permission)
    : m_owner(owner), m_dataMgr(dataMgr), m_name(name), m_permission(permission) {}

CDspBase::~CDspBase() { ClearCommands(); }

void CDspBase::SetParentInfo(HWND parent) { m_parent = parent; }
const std::string& CDspBase::GetName() { return m_name; }
Kppf::CSystemUIInfo* CDspBase::GetOwner() { return m_owner; }
Kppf::IDataMgr* CDspBase::GetDataMgr() { return m_dataMgr; }
HWND CDspBase::GetParentInfo() { return m_parent; }
bool CDspBase::GetPropertyKind() { return m_permission; }
LONG_PTR CDspBase::GetContext() { return m_context; }
void CDspBase::SetContext(LONG_PTR context) { m_context = context; }
void CDspBase::InitializeModel(bool, HWND) {}

bool CDspBase::IsToolTipEnabled() {
  std::string option;
  return !(SUCCEEDED(m_dataMgr->GetCurrentOption(kUseToolTip, option)) && option == "Off");
}

void CDspBase::ClearCommands() { m_commands.clear(); }

void CDspBase::AddCommand(std::unique_ptr<CUICommand> command) {
  if (command) m_commands.push_back(std::move(command));
}

void CDspBase::RunCommands() {
  std::vector<std::unique_ptr<CUICommand>> commands = std::move(m_commands);
  m_commands.clear();
  for (const auto& command : commands) command->Execute();
}

}  // namespace sheetui
