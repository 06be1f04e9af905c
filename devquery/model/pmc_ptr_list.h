// IPmcPtrList<T>: the library's list of element pointers, a doubly linked
// ring with a sentinel node. What the list stores for an added element and
// what it does with an element it discards are its element traits'
// business; the owning traits store the pointer itself and call the
// element's release(). Positions are small objects that a caller walks the
// list with and gives back with release_position.
#pragma once

#include <cstddef>
#include <new>

#include "compat/win_types.h"
#include "devquery/pmc_status.h"

template <class T>
class IPmcElementTraits {
 public:
  // What the list stores for `element`; null refuses it.
  virtual T* duplicate(T* element) = 0;
  // Called for an element the list discards.
  virtual void release(T* element) = 0;

 protected:
  ~IPmcElementTraits() = default;
};

// The list takes the element over and releases it when it discards it.
template <class T>
class PmcOwningTraits final : public IPmcElementTraits<T> {
 public:
  T* duplicate(T* element) override { return element; }
  void release(T* element) override {
    if (element) element->release();
  }
};

// A position in a list: the node it stands on (the sentinel at the end).
class IPmcPosition {
 public:
  virtual void release() = 0;
  virtual ~IPmcPosition() = default;
};

template <class T>
class IPmcPtrList {
 public:
  // -2 for null, -3 when the traits refuse the element or memory runs out
  // (the element is then not owned by the list).
  virtual LONG add_head(T* element) = 0;
  virtual LONG add_tail(T* element) = 0;
  // Unlink and discard the first or last element; nothing when empty.
  virtual void remove_head() = 0;
  virtual void remove_tail() = 0;
  virtual void remove_all() = 0;
  virtual size_t get_count() = 0;
  // A new position on the first node (the end when empty); null and -3 when
  // memory runs out. `status` may be null.
  virtual IPmcPosition* get_head_position(LONG* status) = 0;
  virtual void reset_position(IPmcPosition* position) = 0;
  virtual void release_position(IPmcPosition* position) = 0;
  // The element at the position, lent; null at the end.
  virtual T* get_at(IPmcPosition* position) = 0;
  // One node on; stays at the end.
  virtual void get_next(IPmcPosition* position) = 0;
  // Unlinks the node at the position without discarding its element (the
  // caller takes it) and moves the position to the next node.
  virtual void remove_at(IPmcPosition* position) = 0;
  virtual IPmcElementTraits<T>* get_element_traits() = 0;
  // Destroys the list, discarding every element from the head on.
  virtual void release() = 0;

 protected:
  ~IPmcPtrList() = default;
};

template <class T, class Traits = PmcOwningTraits<T>>
class CPmcPtrList final : public IPmcPtrList<T> {
 public:
  CPmcPtrList() { sentinel_.next = sentinel_.previous = &sentinel_; }
  CPmcPtrList(const CPmcPtrList&) = delete;
  CPmcPtrList& operator=(const CPmcPtrList&) = delete;
  ~CPmcPtrList() { remove_all(); }

  LONG add_head(T* element) override { return Insert(element, sentinel_.next); }
  LONG add_tail(T* element) override { return Insert(element, &sentinel_); }
  void remove_head() override {
    if (count_) Discard(sentinel_.next);
  }
  void remove_tail() override {
    if (count_) Discard(sentinel_.previous);
  }
  void remove_all() override {
    while (count_) Discard(sentinel_.next);
  }
  size_t get_count() override { return count_; }

  IPmcPosition* get_head_position(LONG* status) override {
    auto* position = new (std::nothrow) Position(sentinel_.next);
    if (status) *status = position ? PMC_OK : PMC_E_MEMORY;
    return position;
  }
  void reset_position(IPmcPosition* position) override {
    if (position) static_cast<Position*>(position)->node = sentinel_.next;
  }
  void release_position(IPmcPosition* position) override {
    if (position) position->release();
  }
  T* get_at(IPmcPosition* position) override {
    if (!position) return nullptr;
    Node* node = static_cast<Position*>(position)->node;
    return node == &sentinel_ ? nullptr : node->element;
  }
  void get_next(IPmcPosition* position) override {
    if (!position) return;
    Node*& node = static_cast<Position*>(position)->node;
    if (node != &sentinel_) node = node->next;
  }
  void remove_at(IPmcPosition* position) override {
    if (!position || !count_) return;
    Node*& node = static_cast<Position*>(position)->node;
    if (node == &sentinel_) return;
    Node* next = node->next;
    Unlink(node);
    delete node;
    node = next;
  }
  IPmcElementTraits<T>* get_element_traits() override { return &traits_; }
  void release() override { delete this; }

 private:
  struct Node {
    Node* next = nullptr;
    Node* previous = nullptr;
    T* element = nullptr;
  };
  class Position final : public IPmcPosition {
   public:
    explicit Position(Node* n) : node(n) {}
    void release() override { delete this; }
    Node* node;
  };

  LONG Insert(T* element, Node* before) {
    if (!element) return PMC_E_ARGUMENT;
    T* stored = traits_.duplicate(element);
    if (!stored) return PMC_E_MEMORY;
    auto* node = new (std::nothrow) Node;
    if (!node) {
      if (stored != element) traits_.release(stored);
      return PMC_E_MEMORY;
    }
    node->element = stored;
    node->next = before;
    node->previous = before->previous;
    before->previous->next = node;
    before->previous = node;
    ++count_;
    return PMC_OK;
  }
  void Unlink(Node* node) {
    node->previous->next = node->next;
    node->next->previous = node->previous;
    --count_;
  }
  void Discard(Node* node) {
    Unlink(node);
    T* element = node->element;
    delete node;
    traits_.release(element);
  }

  Node sentinel_;
  size_t count_ = 0;
  Traits traits_;
};

// A new empty owning list; null and -3 when memory runs out. `status` may
// be null.
template <class T>
IPmcPtrList<T>* pmc_create_ptr_list(LONG* status) {
  auto* list = new (std::nothrow) CPmcPtrList<T>;
  if (status) *status = list ? PMC_OK : PMC_E_MEMORY;
  return list;
}
