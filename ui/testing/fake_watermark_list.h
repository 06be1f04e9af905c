// A watermark list that answers from tables a test fills and records what
// it is asked to change, for the tests of the watermark choice on the tabs
// and its menu. The list of names is `predefined` then `users`; Select and
// DeleteUser write "wmName" (the name, or empty) through the data manager
// they are given, as the real list leaves it.
//
//   capacity        what GetCapacity answers (GetMaxUserCount: capacity
//                   minus the predefined count)
//   modified        what IsCurrentModified answers for a current user name
//   calls           "select NAME", "save NAME", "commit keep|revert",
//                   "delete NAME" in call order (names UTF-8)
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "framework/platform/data_mgr.h"
#include "framework/platform/text_conv.h"
#include "ui/watermark/water_mark_list.h"

namespace sheetui::testing {

class FakeWatermarkList : public Kppf::CWaterMarkList {
 public:
  FakeWatermarkList() : CWaterMarkList(nullptr, nullptr) {}

  bool IsPreDefined(const std::u16string& name) override { return Has(predefined, name); }
  bool IsUserDefined(const std::u16string& name) override { return Has(users, name); }
  bool IsExist(const std::u16string& name) override { return IsUserDefined(name) || IsPreDefined(name); }
  bool IsCurrentModified(Kppf::IDataMgr* dataMgr) override { return modified && IsUserDefined(Current(dataMgr)); }
  HRESULT CommitCurrent(Kppf::IDataMgr* dataMgr, bool revert) override {
    calls.push_back(revert ? "commit revert" : "commit keep");
    if (!IsUserDefined(Current(dataMgr))) return E_FAIL;
    modified = false;
    return S_OK;
  }
  HRESULT Select(Kppf::IDataMgr* dataMgr, const std::u16string& name) override {
    calls.push_back("select " + Kppf::WideToUtf8(name));
    if (name.empty() || !IsExist(name)) {
      dataMgr->SetCurrentOptionW("wmName", u"");
      return name.empty() ? S_OK : E_FAIL;
    }
    dataMgr->SetCurrentOptionW("wmName", name);
    return S_OK;
  }
  HRESULT DeleteUser(Kppf::IDataMgr* dataMgr, const std::u16string& name) override {
    calls.push_back("delete " + Kppf::WideToUtf8(name));
    const auto it = std::find(users.begin(), users.end(), name);
    if (name.empty() || it == users.end()) return E_FAIL;
    users.erase(it);
    dataMgr->SetCurrentOptionW("wmName", u"");
    return S_OK;
  }
  HRESULT SaveAsUser(Kppf::IDataMgr*, const std::u16string& name) override {
    calls.push_back("save " + Kppf::WideToUtf8(name));
    if (name.empty() || IsPreDefined(name)) return E_FAIL;
    if (!IsUserDefined(name)) users.push_back(name);
    return S_OK;
  }
  DWORD GetCapacity(Kppf::IDataMgr*) override { return capacity; }
  DWORD GetMaxUserCount(Kppf::IDataMgr*) override {
    return capacity > predefined.size() ? capacity - static_cast<DWORD>(predefined.size()) : 0;
  }
  DWORD GetTotalCount() override { return static_cast<DWORD>(predefined.size() + users.size()); }
  HRESULT GetNames(std::vector<std::u16string>& names) override {
    names = predefined;
    names.insert(names.end(), users.begin(), users.end());
    return S_OK;
  }

  std::vector<std::u16string> predefined = {u"Draft"};
  std::vector<std::u16string> users;
  DWORD capacity = 4;
  bool modified = false;
  std::vector<std::string> calls;

 private:
  static bool Has(const std::vector<std::u16string>& names, const std::u16string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  }
  static std::u16string Current(Kppf::IDataMgr* dataMgr) {
    std::u16string name;
    if (FAILED(dataMgr->GetCurrentOptionW("wmName", name))) name.clear();
    return name;
  }
};

}  // namespace sheetui::testing
