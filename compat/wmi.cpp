/*
 * Implements an in-memory WMI service for tests. Install registers a class whose locator hands out
 * a services object for ROOT\CIMV2; its query yields an enumerator, which creates one class object
 * per matching feature. All of them share one State through a shared_ptr and guard it with its
 * mutex: the test puts features and failures in, and the objects record connections, queries and
 * waits. Objects live by COM reference counts and are also counted in the state, so a test can
 * tell whether all were released.
 */
#include <atomic>
#include <charconv>
#include <cstring>
#include <string>

#include "compat/codepage.h"
#include "compat/combase.h"
#include "compat/testing/combase.h"
#include "compat/testing/system.h"
#include "compat/testing/wmi.h"
#include "compat/wbemcli.h"

namespace compat {

namespace {

using State = TestWmi::State;

bool SameIid(REFIID a, REFIID b) { return std::memcmp(&a, &b, sizeof(IID)) == 0; }

// Uses the stored length of the BSTR, so embedded nulls are kept. A null BSTR becomes an empty
// string.
std::u16string FromBstr(const BSTR text) {
  return text ? std::u16string(reinterpret_cast<const char16_t*>(text), SysStringLen(text)) : std::u16string();
}

// Changes only a to z and keeps the length, which lets ExecQuery apply a position found in the
// upper-case copy to the original text.
std::u16string Upper(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return text;
}

// The objects of the service, each counted in the state while it lives.
template <class Interface>
class Object : public Interface {
 public:
  Object(std::shared_ptr<State> state, const IID& iid) : state_(std::move(state)), iid_(iid) {
    std::lock_guard<std::mutex> g(state_->mutex);
    ++state_->live;
  }
  // state_ is destroyed after this body has run, so the mutex outlives the guard even if this
  // object holds the last reference to the state.
  virtual ~Object() {
    std::lock_guard<std::mutex> g(state_->mutex);
    --state_->live;
  }
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // Answers to IUnknown and the one interface it was built for; any other id leaves the caller's
    // pointer null.
    if (!SameIid(iid, IID_IUnknown) && !SameIid(iid, iid_)) return E_NOINTERFACE;
    *object = static_cast<Interface*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++references_; }
  // The count is kept in a local because the member is gone once the object has deleted itself.
  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  std::shared_ptr<State> state_;

 private:
  IID iid_;
  // Starts at 1, so whoever creates the object owns a reference and has to release it.
  std::atomic<ULONG> references_{1};
};

// Carries no properties; only the number of these objects matters.
class ClassObject final : public Object<IWbemClassObject> {
 public:
  explicit ClassObject(std::shared_ptr<State> state) : Object(std::move(state), IID_IWbemClassObject) {}
};

class Enumerator final : public Object<IEnumWbemClassObject> {
 public:
  Enumerator(std::shared_ptr<State> state, size_t count)
      : Object(std::move(state), IID_IEnumWbemClassObject), left_(count) {}
  // Hands out up to count objects and returns WBEM_S_FALSE when it runs short. With two matches
  // and a count of 1, three calls return 1, 1 and 0 objects, the last with WBEM_S_FALSE.
  HRESULT Next(LONG timeout, ULONG count, IWbemClassObject** objects, ULONG* returned) override {
    if (!objects || !returned || count == 0) return WBEM_E_INVALID_PARAMETER;
    *returned = 0;
    {
      std::lock_guard<std::mutex> g(state_->mutex);
      // The timeout is only recorded, before a set failure is returned; the call never waits.
      state_->waits.push_back(timeout);
      if (state_->nextFailure) return *state_->nextFailure;
    }
    // Runs after the lock is released, because the ClassObject constructor locks the same
    // non-recursive mutex.
    while (*returned < count && left_ > 0) {
      objects[(*returned)++] = new ClassObject(state_);
      --left_;
    }
    return *returned == count ? WBEM_S_NO_ERROR : WBEM_S_FALSE;
  }

 private:
  size_t left_;
};

class Services final : public Object<IWbemServices> {
 public:
  Services(std::shared_ptr<State> state, std::u16string nameSpace)
      : Object(std::move(state), IID_IWbemServices), nameSpace_(std::move(nameSpace)) {}
  HRESULT ExecQuery(const BSTR language, const BSTR query, LONG flags, IWbemContext*,
                    IEnumWbemClassObject** enumerator) override {
    if (!enumerator) return WBEM_E_INVALID_PARAMETER;
    *enumerator = nullptr;
    const std::u16string text = FromBstr(query);
    // Declared outside the locked block, since the Enumerator must also be created after the lock
    // is gone.
    size_t matches = 0;
    {
      std::lock_guard<std::mutex> g(state_->mutex);
      // Recorded before any check, so refused queries show up in the list as well.
      state_->queries.push_back({nameSpace_, FromBstr(language), text, flags});
      if (state_->queryFailure) return *state_->queryFailure;
      if (Upper(FromBstr(language)) != u"WQL") return WBEM_E_INVALID_QUERY_TYPE;
      static constexpr char16_t kPrefix[] = u"SELECT * FROM WIN32_SERVERFEATURE WHERE ID=";
      const std::u16string upper = Upper(text);
      // Comparing in upper case makes the query case-insensitive, but its spacing has to match
      // exactly.
      if (upper.rfind(kPrefix, 0) != 0) {
        if (upper.rfind(u"SELECT * FROM ", 0) == 0) return WBEM_E_INVALID_CLASS;
        return WBEM_E_INVALID_QUERY;
      }
      const std::string number = Utf16ToUtf8(text.substr(std::char_traits<char16_t>::length(kPrefix)));
      LONG id = 0;
      const auto r = std::from_chars(number.data(), number.data() + number.size(), id);
      // The whole rest of the text has to be one number in range: 130 is accepted, while 1x stops
      // at the x and is refused.
      if (number.empty() || r.ec != std::errc() || r.ptr != number.data() + number.size())
        return WBEM_E_INVALID_QUERY;
      // A feature listed twice counts twice.
      for (const LONG feature : state_->features) matches += feature == id ? 1 : 0;
    }
    *enumerator = new Enumerator(state_, matches);
    return WBEM_S_NO_ERROR;
  }

 private:
  std::u16string nameSpace_;
};

class Locator final : public Object<IWbemLocator> {
 public:
  explicit Locator(std::shared_ptr<State> state) : Object(std::move(state), IID_IWbemLocator) {}
  HRESULT ConnectServer(const BSTR networkResource, const BSTR, const BSTR, const BSTR, LONG, const BSTR,
                        IWbemContext*, IWbemServices** services) override {
    if (!services) return WBEM_E_INVALID_PARAMETER;
    *services = nullptr;
    const std::u16string nameSpace = FromBstr(networkResource);
    {
      std::lock_guard<std::mutex> g(state_->mutex);
      state_->connections.push_back(nameSpace);
      if (state_->connectFailure) return *state_->connectFailure;
    }
    // The name is compared in any case, but passed on as the caller spelled it.
    if (Upper(nameSpace) != u"ROOT\\CIMV2") return WBEM_E_INVALID_NAMESPACE;
    *services = new Services(state_, nameSpace);
    return WBEM_S_NO_ERROR;
  }
};

}  // namespace

std::shared_ptr<TestWmi> TestWmi::Install(System& system) {
  auto wmi = std::make_shared<TestWmi>();
  std::shared_ptr<State> state = wmi->state_;
  // The callback holds its own reference to the state, so the class keeps working even if the test
  // drops its TestWmi.
  system.com().RegisterClass(CLSID_WbemLocator, CLSCTX_INPROC_SERVER, [state](REFIID iid, void** object) {
    auto* locator = new Locator(state);
    const HRESULT hr = locator->QueryInterface(iid, object);
    // Gives up the creator's reference. After a successful QueryInterface the caller's remains;
    // after a failed one this deletes the locator.
    locator->Release();
    return hr;
  });
  return wmi;
}

void TestWmi::setServerFeatures(std::vector<LONG> ids) {
  std::lock_guard<std::mutex> g(state_->mutex);
  state_->features = std::move(ids);
}

// A failure stays in force for every later call of its step until it is set to an empty optional.
void TestWmi::setFailure(Step step, std::optional<HRESULT> failure) {
  std::lock_guard<std::mutex> g(state_->mutex);
  (step == Step::Connect ? state_->connectFailure
                         : step == Step::Query ? state_->queryFailure : state_->nextFailure) = failure;
}

// Returns a copy made under the lock, so the caller can read it while the service goes on
// recording.
std::vector<std::u16string> TestWmi::connections() const {
  std::lock_guard<std::mutex> g(state_->mutex);
  return state_->connections;
}

std::vector<TestWmi::Query> TestWmi::queries() const {
  std::lock_guard<std::mutex> g(state_->mutex);
  return state_->queries;
}

std::vector<LONG> TestWmi::waits() const {
  std::lock_guard<std::mutex> g(state_->mutex);
  return state_->waits;
}

long TestWmi::liveObjects() const {
  std::lock_guard<std::mutex> g(state_->mutex);
  return state_->live;
}

}  // namespace compat
