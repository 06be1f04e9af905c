// One reference of a COM interface the stand-in core driver holds, and one
// BSTR, each given back at the end of its scope.
#pragma once

#include <string>
#include <utility>

#include "compat/oleauto.h"

namespace kphost {

template <class T>
class ComRef {
 public:
  ComRef() = default;
  ~ComRef() { reset(); }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ComRef(ComRef&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ComRef& operator=(ComRef&& other) noexcept {
    if (this != &other) {
      reset();
      p_ = std::exchange(other.p_, nullptr);
    }
    return *this;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For an out-parameter that hands over one reference.
  T** put() {
    reset();
    return &p_;
  }
  void** put_void() { return reinterpret_cast<void**>(put()); }
  // The reference, for the caller's out-parameter.
  T* release() { return std::exchange(p_, nullptr); }
  void reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }

 private:
  T* p_ = nullptr;
};

class BstrRef {
 public:
  BstrRef() = default;
  explicit BstrRef(std::u16string_view text)
      : b_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  ~BstrRef() { SysFreeString(b_); }
  BstrRef(const BstrRef&) = delete;
  BstrRef& operator=(const BstrRef&) = delete;
  BSTR get() const { return b_; }
  BSTR* put() {
    SysFreeString(b_);
    b_ = nullptr;
    return &b_;
  }
  // The counted text.
  std::u16string text() const { return std::u16string(b_ ? b_ : u"", SysStringLen(b_)); }

 private:
  BSTR b_ = nullptr;
};

}  // namespace kphost
