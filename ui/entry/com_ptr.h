// Holders for what the plug-in is handed through COM interfaces: one
// reference of an interface (CComPtr) and one BSTR (CBstr), each given back
// at the end of its scope.
#pragma once

#include <string_view>
#include <utility>

#include "compat/oleauto.h"
#include "compat/unknwn.h"

namespace sheetui {

template <class T>
class CComPtr {
 public:
  CComPtr() = default;
  // Holds `p`, taking a reference of its own.
  explicit CComPtr(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  ~CComPtr() { Reset(); }
  CComPtr(const CComPtr&) = delete;
  CComPtr& operator=(const CComPtr&) = delete;
  CComPtr(CComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  CComPtr& operator=(CComPtr&& other) noexcept {
    if (this != &other) {
      Reset();
      p_ = std::exchange(other.p_, nullptr);
    }
    return *this;
  }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For an out-parameter that hands over one reference (what was held is
  // given back first).
  T** put() {
    Reset();
    return &p_;
  }
  void** put_void() { return reinterpret_cast<void**>(put()); }
  // One more reference for a caller's out-parameter (null stays null).
  T* CopyOut() const {
    if (p_) p_->AddRef();
    return p_;
  }
  void Reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }

 private:
  T* p_ = nullptr;
};

class CBstr {
 public:
  CBstr() = default;
  ~CBstr() { SysFreeString(b_); }
  CBstr(const CBstr&) = delete;
  CBstr& operator=(const CBstr&) = delete;
  CBstr(CBstr&& other) noexcept : b_(std::exchange(other.b_, nullptr)) {}
  CBstr& operator=(CBstr&& other) noexcept {
    if (this != &other) {
      SysFreeString(b_);
      b_ = std::exchange(other.b_, nullptr);
    }
    return *this;
  }

  // A copy of `text`; check ok() (false when the memory is not there).
  static CBstr From(std::u16string_view text) {
    CBstr made;
    made.b_ = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return made;
  }
  bool ok() const { return b_ != nullptr; }
  BSTR get() const { return b_; }
  // For an out-parameter (what was held is freed first).
  BSTR* put() {
    SysFreeString(b_);
    b_ = nullptr;
    return &b_;
  }
  // The text, as far as the BSTR counts it.
  std::u16string_view view() const { return {b_ ? b_ : u"", SysStringLen(b_)}; }
  // Hands the BSTR over to the caller.
  BSTR Detach() { return std::exchange(b_, nullptr); }

 private:
  BSTR b_ = nullptr;
};

}  // namespace sheetui
