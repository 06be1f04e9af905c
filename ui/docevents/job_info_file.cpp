/*
 * Names and writes the file that carries a job's data block, and asks Windows Management
 * Instrumentation whether a server feature is installed. The three functions share no state and do
 * not call each other: the first gives a bare name, which the caller must join to a folder before
 * handing the path to the second. Each reports failure through its return value, and the COM query
 * releases what it obtained on the way out.
 */
#include "ui/docevents/job_info_file.h"

#include "compat/combase.h"
#include "compat/fileapi.h"
#include "compat/memory.h"
#include "compat/oleauto.h"
#include "compat/spooler.h"
#include "compat/wbemcli.h"
#include "framework/platform/job_info_file_name.h"
#include "framework/platform/kp_file.h"
#include "framework/platform/spooler_info.h"

namespace sheetui {

namespace {

// A BSTR freed when it goes.
class Bstr {
 public:
  explicit Bstr(const char16_t* text) : text_(SysAllocString(reinterpret_cast<const OLECHAR*>(text))) {}
  // Copying is deleted because two owners would free the same string.
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  ~Bstr() { SysFreeString(text_); }
  BSTR get() const { return text_; }

 private:
  BSTR text_;
};

template <class T>
void Release(T*& object) {
  // Accepts null, so the cleanup can run after a failure at any step.
  if (object) object->Release();
  object = nullptr;
}

}  // namespace

HRESULT GetJobInfoFileName(HANDLE printer, DWORD jobId, std::u16string& name) {
  Kppf::CJobInfoBuffer job(printer, jobId, 1);
  if (!job.Refresh() || !job.As<JOB_INFO_1W>()) return E_FAIL;
  Kppf::CJobInfoFileName fileName;
  if (fileName.SetJob(*job.As<JOB_INFO_1W>()) != S_OK) return E_FAIL;
  return fileName.GetFileName(name) == S_OK ? S_OK : E_FAIL;
}

bool WriteOwnerOnlyFile(const std::u16string& path, const BYTE* block, uint32_t size) {
  if (!block || size == 0) return false;
  const auto* wide = reinterpret_cast<LPCWSTR>(path.c_str());
  Kppf::CKpFile file;
  if (!file.CreateOwnerOnly(wide)) return false;
  // A short write counts as a failure, the same as no write at all.
  const bool written = file.Write(block, size) == size;
  // Closed before the delete below, since an open handle can keep Windows from deleting the file.
  file.Close();
  if (written) return true;
  DeleteFileW(wide);
  return false;
}

HRESULT IsServerFeaturePresent(bool& found) {
  found = false;
  IWbemLocator* locator = nullptr;
  IWbemServices* services = nullptr;
  IEnumWbemClassObject* enumerator = nullptr;
  HRESULT hr = CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                                    RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
  // The process's security is set once: a later call is too late and
  // changes nothing, which is no reason to give up.
  if (hr == RPC_E_TOO_LATE) hr = S_OK;
  if (SUCCEEDED(hr)) {
    void* object = nullptr;
    hr = CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator, &object);
    locator = static_cast<IWbemLocator*>(object);
  }
  if (SUCCEEDED(hr)) {
    const Bstr nameSpace(u"ROOT\\CIMV2");
    hr = locator->ConnectServer(nameSpace.get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr, &services);
  }
  if (SUCCEEDED(hr))
    hr = CoSetProxyBlanket(services, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                           RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
  if (SUCCEEDED(hr)) {
    const Bstr language(u"WQL");
    const Bstr query(u"SELECT * FROM Win32_ServerFeature WHERE ID=130");
    hr = services->ExecQuery(language.get(), query.get(), WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY,
                             nullptr, &enumerator);
  }
  if (SUCCEEDED(hr)) {
    IWbemClassObject* instance = nullptr;
    ULONG returned = 0;
    // The query returns at once, so its errors can surface here. An empty result is a success code
    // with `returned` 0, which is why the count sets `found` and `hr` becomes S_OK.
    const HRESULT next = enumerator->Next(WBEM_INFINITE, 1, &instance, &returned);
    if (FAILED(next)) {
      hr = next;
    } else {
      found = returned > 0;
      hr = S_OK;
    }
    Release(instance);
  }
  // Interface pointers must be released before CoUninitialize closes COM for the thread.
  Release(enumerator);
  Release(services);
  Release(locator);
  CoUninitialize();
  return hr;
}

}  // namespace sheetui
