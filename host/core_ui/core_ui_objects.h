// What the stand-in core drivers hand a UI plug-in: their core UI
// (IPrintCoreUI2), which records every SetOptions it is given, and the
// core driver's object published to the plug-in, whose QueryInterface
// answers the core helper and the core UI as they are switched on and
// records every interface id it is asked for.
//
// The core driver owns both: AddRef and Release only count (a test can see
// that a plug-in gave back what it took).
#pragma once

#include <string>
#include <vector>

#include "compat/print_core.h"

namespace kphost {

// One SetOptions call: its object, flags, the settings bytes as given and
// their size.
struct CoreUiSetOptions {
  POEMUIOBJ object = nullptr;
  DWORD flags = 0;
  std::string settings;  // `size` bytes, NULs included
  DWORD size = 0;
};

class RecordingCoreUI final : public IPrintCoreUI2 {
 public:
  RecordingCoreUI() = default;
  RecordingCoreUI(const RecordingCoreUI&) = delete;
  RecordingCoreUI& operator=(const RecordingCoreUI&) = delete;
  virtual ~RecordingCoreUI() = default;

  // IUnknown and IID_IPrintCoreUI2.
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override { return references_ == 0 ? 0 : --references_; }

  BOOL DrvGetDriverSetting(PVOID, PCSTR, PVOID, DWORD, PDWORD, PDWORD) override;
  BOOL DrvUpgradeRegistrySetting(HANDLE, PCSTR, PCSTR) override;
  BOOL DrvUpdateUISetting(PVOID, PVOID, DWORD, DWORD) override;
  HRESULT GetOptions(POEMUIOBJ, DWORD, PCSTR, DWORD, PSTR, DWORD, PDWORD) override;
  // Records the call (the first `size` bytes of `settings`; none when it is
  // null) and answers `answer`; `*result` gets SETOPTIONS_RESULT_NO_CONFLICT
  // when the answer is S_OK.
  HRESULT SetOptions(POEMUIOBJ object, DWORD flags, PCSTR settings, DWORD size, PDWORD result) override;
  HRESULT EnumConstrainedOptions(POEMUIOBJ, DWORD, PCSTR, PSTR, DWORD, PDWORD) override;
  HRESULT WhyConstrained(POEMUIOBJ, DWORD, PCSTR, PCSTR, PSTR, DWORD, PDWORD) override;
  HRESULT GetGlobalAttribute(POEMUIOBJ, DWORD, PCSTR, PDWORD, PBYTE, DWORD, PDWORD) override;
  HRESULT GetFeatureAttribute(POEMUIOBJ, DWORD, PCSTR, PCSTR, PDWORD, PBYTE, DWORD, PDWORD) override;
  HRESULT GetOptionAttribute(POEMUIOBJ, DWORD, PCSTR, PCSTR, PCSTR, PDWORD, PBYTE, DWORD, PDWORD) override;
  HRESULT EnumFeatures(POEMUIOBJ, DWORD, PSTR, DWORD, PDWORD) override;
  HRESULT EnumOptions(POEMUIOBJ, DWORD, PCSTR, PSTR, DWORD, PDWORD) override;
  HRESULT QuerySimulationSupport(HANDLE, DWORD, PBYTE, DWORD, PDWORD) override;

  const std::vector<CoreUiSetOptions>& setOptionsCalls() const { return setOptions_; }
  // Calls of the other methods, which answer E_NOTIMPL (or FALSE).
  int otherCalls() const { return otherCalls_; }
  ULONG references() const { return references_; }
  // What SetOptions answers.
  HRESULT answer = S_OK;

 private:
  HRESULT Other() {
    ++otherCalls_;
    return E_NOTIMPL;
  }

  std::vector<CoreUiSetOptions> setOptions_;
  int otherCalls_ = 0;
  ULONG references_ = 1;  // the owner's
};

// The core driver's object a UI plug-in is published: its QueryInterface
// answers IUnknown, the helper (through the helper's own QueryInterface)
// while offerHelper is set and the core UI while offerCoreUI is set.
class CoreDriverObject final : public IUnknown {
 public:
  // `helper` (may be null: no helper) and `coreUI` (may be null) must
  // outlive the object.
  CoreDriverObject(IPrintCoreHelper* helper, RecordingCoreUI* coreUI) : helper_(helper), coreUI_(coreUI) {}

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override { return references_ == 0 ? 0 : --references_; }

  // Every id asked, in order.
  const std::vector<IID>& asked() const { return asked_; }
  void ClearAsked() { asked_.clear(); }
  ULONG references() const { return references_; }

  bool offerHelper = true;
  bool offerCoreUI = true;

 private:
  IPrintCoreHelper* helper_;
  RecordingCoreUI* coreUI_;
  std::vector<IID> asked_;
  ULONG references_ = 1;  // the owner's
};

// The name of an interface id a UI plug-in asks the core driver for
// ("IPrintCoreHelperPS", ...), its braced text for any other.
std::string CoreInterfaceName(REFIID iid);

}  // namespace kphost
