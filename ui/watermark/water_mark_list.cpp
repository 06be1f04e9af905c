/*
 * Joins the predefined and the user watermark stores behind one object and keeps one such object
 * for each pair of stores. GetInstance asks both store classes for the data manager's stores and
 * looks the pair up in a process-wide map under a lock. Most other calls are forwarded to one
 * store or combine the answers of both. Changes of selection go through Select, which first puts
 * the settings back to their defaults and then lets a store write its values over them.
 */
#include "ui/watermark/water_mark_list.h"

#include <map>
#include <memory>
#include <utility>

#include "framework/platform/critical_section2.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/system_ui_info.h"
#include "ui/dialogs/ui_command.h"
#include "ui/watermark/water_mark_pre_def.h"
#include "ui/watermark/water_mark_user_def.h"

namespace Kppf {

namespace {

constexpr char kEditWatermarkDialog[] = "DLG_D026_EditWatermark";

// Compares before adding, so the sum cannot wrap: 3 + 2 gives 5, while 3 + 0xFFFFFFFF gives
// 0xFFFFFFFF because b exceeds 0xFFFFFFFC.
DWORD SaturatingSum(DWORD a, DWORD b) { return b > 0xFFFFFFFFu - a ? 0xFFFFFFFFu : a + b; }

// The map owns the lists but not the stores, whose addresses serve as its key. The lock guards the
// map, not the calls on a list.
struct Instances {
  CCriticalSection2 lock;
  std::map<std::pair<CWaterMarkPreDef*, CWaterMarkUserDef*>, std::unique_ptr<CWaterMarkList>> lists;
};
Instances& TheInstances() {
  static Instances instances;
  return instances;
}

bool CurrentName(IDataMgr* dataMgr, std::u16string& name) {
  return dataMgr != nullptr && dataMgr->GetCurrentOptionW("wmName", name) == S_OK;
}

}  // namespace

CWaterMarkList* CWaterMarkList::GetInstance(IDataMgr* dataMgr) {
  // Both stores are fetched before the lock below is taken, so the lock of the predefined store is
  // not acquired while this one is held.
  CWaterMarkPreDef* preDefined = CWaterMarkPreDef::GetInstance(dataMgr);
  CWaterMarkUserDef* user = CWaterMarkUserDef::GetInstance(dataMgr);
  if (preDefined == nullptr || user == nullptr) return nullptr;
  Instances& instances = TheInstances();
  CCriticalSection2::Lock lock(instances.lock);
  std::unique_ptr<CWaterMarkList>& list = instances.lists[{preDefined, user}];
  if (!list) list = std::make_unique<CWaterMarkList>(preDefined, user);
  return list.get();
}

void CWaterMarkList::ReleaseInstances() {
  {
    Instances& instances = TheInstances();
    CCriticalSection2::Lock lock(instances.lock);
    // The lists go before the stores because they hold plain pointers to them. The inner block
    // gives the lock back before the stores are released. Pointers from GetInstance are invalid
    // afterwards.
    instances.lists.clear();
  }
  CWaterMarkPreDef::ReleaseInstances();
  CWaterMarkUserDef::ReleaseInstances();
}

CWaterMarkList::CWaterMarkList(CWaterMarkPreDef* preDefined, CWaterMarkUserDef* user)
    : m_preDefined(preDefined), m_user(user) {}

bool CWaterMarkList::IsPreDefined(const std::u16string& name) { return m_preDefined->IsExist(name); }

bool CWaterMarkList::IsUserDefined(const std::u16string& name) { return m_user->IsExist(name); }

bool CWaterMarkList::IsExist(const std::u16string& name) { return IsUserDefined(name) || IsPreDefined(name); }

bool CWaterMarkList::IsCurrentModified(IDataMgr* dataMgr) {
  std::u16string name;
  return CurrentName(dataMgr, name) && IsUserDefined(name) && m_user->IsModified(dataMgr);
}

HRESULT CWaterMarkList::CommitCurrent(IDataMgr* dataMgr, bool revert) {
  std::u16string name;
  if (!CurrentName(dataMgr, name) || !IsUserDefined(name)) return E_FAIL;
  return m_user->Commit(dataMgr, revert);
}

HRESULT CWaterMarkList::Select(IDataMgr* dataMgr, const std::u16string& name) {
  if (dataMgr == nullptr) return E_FAIL;
  // Done before the name is looked at, so nothing of the former watermark stays in a setting the
  // new one does not write, and an unknown name ends with the defaults.
  ResetToDefault(dataMgr);
  if (name.empty()) return S_OK;
  if (m_preDefined->Apply(dataMgr, name) == S_OK) return S_OK;
  return m_user->Load(dataMgr, name) == S_OK ? S_OK : E_FAIL;
}

HRESULT CWaterMarkList::DeleteUser(IDataMgr* dataMgr, const std::u16string& name) {
  if (name.empty() || !IsUserDefined(name)) return E_FAIL;
  if (m_user->Delete(name) != S_OK) return E_FAIL;
  // An empty name makes Select stop after the reset.
  Select(dataMgr, std::u16string());
  return S_OK;
}

HRESULT CWaterMarkList::DeleteAllUser(IDataMgr* dataMgr) {
  if (m_user->DeleteAll() != S_OK) return E_FAIL;
  Select(dataMgr, std::u16string());
  return S_OK;
}

HRESULT CWaterMarkList::SaveAsUser(IDataMgr* dataMgr, const std::u16string& name) {
  if (name.empty() || IsPreDefined(name)) return E_FAIL;
  return m_user->Write(dataMgr, name);
}

DWORD CWaterMarkList::GetCapacity(IDataMgr* dataMgr) {
  return SaturatingSum(m_preDefined->GetCount(), m_user->GetMaxCount(dataMgr));
}

DWORD CWaterMarkList::GetMaxUserCount(IDataMgr* dataMgr) { return m_user->GetMaxCount(dataMgr); }

DWORD CWaterMarkList::GetTotalCount() { return SaturatingSum(m_preDefined->GetCount(), m_user->GetCount()); }

HRESULT CWaterMarkList::GetNames(std::vector<std::u16string>& names) {
  names.clear();
  if (m_user->GetNames(names) != S_OK) return E_FAIL;
  const std::vector<std::u16string>& preDefined = m_preDefined->GetNameList();
  // The predefined names are put in front only after the user store has answered, which is why a
  // failure leaves no predefined names in the vector.
  names.insert(names.begin(), preDefined.begin(), preDefined.end());
  return S_OK;
}

void CWaterMarkList::ResetToDefault(IDataMgr* dataMgr) {
  if (dataMgr == nullptr) return;
  sheetui::CUICmd_Default defaults(dataMgr, CSystemUIInfo::kDocumentSettings, 0, kEditWatermarkDialog);
  defaults.Execute();
}

}  // namespace Kppf
