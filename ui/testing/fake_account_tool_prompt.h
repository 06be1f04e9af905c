// A stand-in for the outside accounting tool's prompt object: registered
// as its COM class on a System, it records the calls it gets (method 1's
// number, each field's rule list, the prompt's owner, field order and
// buffer size) and answers the prompt with the scripted result and answer
// bytes written into the caller's buffer.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "compat/testing/combase.h"
#include "compat/testing/system.h"
#include "framework/platform/accounting_tool.h"
#include "ui/docevents/account_tool_prompt.h"

namespace sheetui::testing {

// What the prompt objects of one test saw and how they answer.
struct FakeAccountToolScript {
  struct Rules {
    std::string field;
    std::string rules;  // the double-NUL list with its closing NUL
  };
  std::vector<std::string> calls;  // "1", "3", "4" in order
  std::vector<int32_t> numbers;
  std::vector<Rules> fieldRules;
  HWND owner = nullptr;
  std::string fieldOrder;  // double-NUL with its closing NUL
  DWORD bufferSize = 0;
  // The answers.
  HRESULT rulesAnswer = 0;
  HRESULT promptAnswer = 0;
  std::string answer;  // bytes written into the buffer (cut at its size)
  // Made and not yet released.
  int live = 0;
  // Whether the class can be made at all.
  bool creatable = true;

  static std::string List(const char* list) {
    std::string bytes;
    if (!list) return bytes;
    while (*list) {
      const size_t n = std::strlen(list);
      bytes.append(list, n + 1);
      list += n + 1;
    }
    bytes.push_back('\0');
    return bytes;
  }
};

class FakeAccountToolPrompt : public IAccountToolPrompt {
 public:
  explicit FakeAccountToolPrompt(FakeAccountToolScript& script) : script_(script) { ++script_.live; }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (std::memcmp(&iid, &Kppf::kAccountingToolInterface, sizeof iid) == 0 ||
        std::memcmp(&iid, &IID_IUnknown, sizeof iid) == 0) {
      *object = static_cast<IAccountToolPrompt*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) {
      --script_.live;
      delete this;
    }
    return left;
  }
  HRESULT SetPrinterNumber(int32_t number) override {
    script_.calls.push_back("1");
    script_.numbers.push_back(number);
    return S_OK;
  }
  HRESULT Reserved() override {
    script_.calls.push_back("2");
    return S_OK;
  }
  HRESULT SetFieldRules(const char* field, const char* rules) override {
    script_.calls.push_back("3");
    script_.fieldRules.push_back({field ? field : "", FakeAccountToolScript::List(rules)});
    return script_.rulesAnswer;
  }
  HRESULT Prompt(HWND owner, const char* fieldOrder, char* answer, DWORD* size) override {
    script_.calls.push_back("4");
    script_.owner = owner;
    script_.fieldOrder = FakeAccountToolScript::List(fieldOrder);
    script_.bufferSize = size ? *size : 0;
    if (answer && size) std::memcpy(answer, script_.answer.data(), std::min<size_t>(script_.answer.size(), *size));
    return script_.promptAnswer;
  }

 private:
  virtual ~FakeAccountToolPrompt() = default;
  FakeAccountToolScript& script_;
  std::atomic<ULONG> references_{1};
};

// Registers the tool's class on `system`, answered by objects of `script`.
inline void RegisterFakeAccountTool(compat::System& system, FakeAccountToolScript& script) {
  system.com().RegisterClass(Kppf::kAccountingToolClass, CLSCTX_INPROC_SERVER, [&script](REFIID iid, void** object) {
    if (!script.creatable) return E_FAIL;
    auto* made = new FakeAccountToolPrompt(script);
    const HRESULT hr = made->QueryInterface(iid, object);
    made->Release();
    return hr;
  });
}

}  // namespace sheetui::testing
