// Test support for the file dialogs' callers: a shell open dialog whose
// chosen item cannot tell its path. It is the System's own open dialog
// (made from a runtime of the test's, so the System's class can be
// replaced by it) in every call but GetResult, which hands out an item
// whose GetDisplayName fails.
//
//   UnreadableResultDialogs dialogs;   // registered for CLSID_FileOpenDialog
//   ... the caller shows a dialog; the scripted user chooses a file ...
//   // the System's own class is registered again when `dialogs` goes
#pragma once

#include <atomic>

#include "compat/combase.h"
#include "compat/shobjidl.h"
#include "compat/testing/combase.h"
#include "compat/testing/file_dialog.h"
#include "compat/testing/system.h"

namespace sheetui::testing {

// A shell item whose name cannot be read.
class UnreadableItem final : public IShellItem {
 public:
  // One pointer answers for both interfaces; a refused id leaves the caller's pointer null, and a
  // successful one carries a reference the caller must release.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IShellItem) {
      *object = static_cast<IShellItem*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The count is kept in a local because the member is gone once the object deletes itself.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT BindToHandler(IBindCtx*, REFGUID, REFIID, void** object) override {
    if (object) *object = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetParent(IShellItem** parent) override {
    if (parent) *parent = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetDisplayName(SIGDN, LPWSTR* name) override {
    // The name is nulled as well as refused, so a caller that frees it regardless of the result
    // frees null and not a stale pointer.
    if (name) *name = nullptr;
    return E_FAIL;
  }
  HRESULT GetAttributes(SFGAOF, SFGAOF*) override { return E_NOTIMPL; }
  HRESULT Compare(IShellItem*, SICHINTF, int*) override { return E_NOTIMPL; }

 private:
  // Private, so the object can only live on the heap and end through Release.
  ~UnreadableItem() = default;
  // Starts at one: the creator holds the first reference, which GetResult passes straight to its
  // caller without an AddRef.
  std::atomic<ULONG> refs_{1};
};

// The open dialog `inner` (its reference taken over) with an unreadable
// result.
class UnreadableResultDialog final : public IFileOpenDialog {
 public:
  // No AddRef here, as the caller's reference becomes this object's and is released in the
  // destructor. The pointer must not be null, because the forwarding calls use it unchecked.
  explicit UnreadableResultDialog(IFileOpenDialog* inner) : inner_(inner) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    // These four form a single inheritance chain, so one pointer serves them all. Other ids are
    // refused and not passed to the inner dialog, whose own pointer would lead the caller past
    // this wrapper.
    if (iid == IID_IUnknown || iid == IID_IModalWindow || iid == IID_IFileDialog || iid == IID_IFileOpenDialog) {
      *object = static_cast<IFileOpenDialog*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // Like the other forwarding calls, this returns the inner dialog's result unchanged, so what the
  // caller sets through the wrapper is what the shown dialog uses.
  HRESULT Show(HWND owner) override { return inner_->Show(owner); }
  HRESULT SetFileTypes(UINT count, const COMDLG_FILTERSPEC* types) override {
    return inner_->SetFileTypes(count, types);
  }
  HRESULT SetFileTypeIndex(UINT index) override { return inner_->SetFileTypeIndex(index); }
  HRESULT GetFileTypeIndex(UINT* index) override { return inner_->GetFileTypeIndex(index); }
  HRESULT Advise(IFileDialogEvents* events, DWORD* cookie) override { return inner_->Advise(events, cookie); }
  HRESULT Unadvise(DWORD cookie) override { return inner_->Unadvise(cookie); }
  HRESULT SetOptions(FILEOPENDIALOGOPTIONS options) override { return inner_->SetOptions(options); }
  HRESULT GetOptions(FILEOPENDIALOGOPTIONS* options) override { return inner_->GetOptions(options); }
  HRESULT SetDefaultFolder(IShellItem* folder) override { return inner_->SetDefaultFolder(folder); }
  HRESULT SetFolder(IShellItem* folder) override { return inner_->SetFolder(folder); }
  HRESULT GetFolder(IShellItem** folder) override { return inner_->GetFolder(folder); }
  HRESULT GetCurrentSelection(IShellItem** item) override { return inner_->GetCurrentSelection(item); }
  HRESULT SetFileName(LPCWSTR name) override { return inner_->SetFileName(name); }
  HRESULT GetFileName(LPWSTR* name) override { return inner_->GetFileName(name); }
  HRESULT SetTitle(LPCWSTR title) override { return inner_->SetTitle(title); }
  HRESULT SetOkButtonLabel(LPCWSTR text) override { return inner_->SetOkButtonLabel(text); }
  HRESULT SetFileNameLabel(LPCWSTR label) override { return inner_->SetFileNameLabel(label); }
  HRESULT GetResult(IShellItem** item) override {
    if (!item) return E_POINTER;
    IShellItem* real = nullptr;
    // The inner dialog is asked first so that its own failure, such as having no result, reaches
    // the caller with its own code; only a success is replaced.
    const HRESULT hr = inner_->GetResult(&real);
    if (FAILED(hr)) {
      *item = nullptr;
      return hr;
    }
    // The real item only proved that a result exists. It is never handed on, so its reference has
    // to be dropped here.
    if (real) real->Release();
    *item = new UnreadableItem();
    // Reports success, so the caller meets the failure one step later, when it asks the item for
    // its name.
    return S_OK;
  }
  HRESULT AddPlace(IShellItem* item, FDAP where) override { return inner_->AddPlace(item, where); }
  HRESULT SetDefaultExtension(LPCWSTR extension) override { return inner_->SetDefaultExtension(extension); }
  HRESULT Close(HRESULT result) override { return inner_->Close(result); }
  HRESULT SetClientGuid(REFGUID guid) override { return inner_->SetClientGuid(guid); }
  HRESULT ClearClientData() override { return inner_->ClearClientData(); }
  HRESULT SetFilter(IShellItemFilter* filter) override { return inner_->SetFilter(filter); }
  // Items obtained this way are the inner dialog's own; only GetResult substitutes one.
  HRESULT GetResults(IShellItemArray** items) override { return inner_->GetResults(items); }
  HRESULT GetSelectedItems(IShellItemArray** items) override { return inner_->GetSelectedItems(items); }

 private:
  ~UnreadableResultDialog() { inner_->Release(); }
  IFileOpenDialog* inner_;
  std::atomic<ULONG> refs_{1};
};

// While it lives, the current System's CLSID_FileOpenDialog makes
// UnreadableResultDialog objects; its own class comes back after.
class UnreadableResultDialogs {
 public:
  UnreadableResultDialogs() {
    // The private runtime gets the real classes so that the factory below can make a genuine
    // dialog from it. Asking the current System instead would call the same factory again without
    // end.
    compat::RegisterFileDialogClasses(real_);
    real_.Initialize();
    // The factory captures this object's address, so the registration must not outlive it.
    compat::System::Current().com().RegisterClass(
        CLSID_FileOpenDialog, CLSCTX_INPROC_SERVER, [this](REFIID iid, void** object) -> HRESULT {
          IFileOpenDialog* inner = nullptr;
          const HRESULT hr = real_.CreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                                  IID_IFileOpenDialog, reinterpret_cast<void**>(&inner));
          // A failure keeps its code and a success without an object becomes E_FAIL, so the
          // wrapper is never built around null.
          if (FAILED(hr) || !inner) return FAILED(hr) ? hr : E_FAIL;
          auto* made = new UnreadableResultDialog(inner);
          const HRESULT answer = made->QueryInterface(iid, object);
          // Drops the creator's reference. If the query succeeded, the count goes 1, 2, 1 and the
          // caller owns the wrapper; if the id was refused, it goes from 1 to 0, which frees the
          // wrapper and the inner dialog with it.
          made->Release();
          return answer;
        });
  }
  ~UnreadableResultDialogs() {
    // Registering the classes again comes first, so the factory is replaced before the runtime it
    // draws on is shut down. The System current here must be the one that was current at
    // construction.
    compat::RegisterFileDialogClasses(compat::System::Current().com());
    real_.Uninitialize();
  }
  // Not copyable, because the factory is tied to one address and a copy's destructor would end the
  // replacement early.
  UnreadableResultDialogs(const UnreadableResultDialogs&) = delete;
  UnreadableResultDialogs& operator=(const UnreadableResultDialogs&) = delete;

 private:
  compat::ComRuntime real_;
};

}  // namespace sheetui::testing
