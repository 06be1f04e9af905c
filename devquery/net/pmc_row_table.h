// The rows of the machine's IPv4 route, interface and address tables as the
// route providers hand them out, and IPmcRowTable, the list that owns them.
// Addresses and masks are in host byte order: the most significant byte is
// the first octet of the dotted form.
#pragma once

#include <memory>
#include <new>
#include <vector>

#include "compat/win_types.h"

struct PmcRouteRow {
  DWORD destination = 0;
  DWORD mask = 0;
  DWORD next_hop = 0;
  DWORD route_type = 0;
  DWORD interface_index = 0;
};

struct PmcInterfaceRow {
  std::unique_ptr<char[]> description;  // owned, NUL-terminated
  DWORD interface_index = 0;
  DWORD interface_type = 0;
};

struct PmcAddressRow {
  DWORD interface_index = 0;
  DWORD mask = 0;
  DWORD broadcast = 0;  // the broadcast flag as the platform reports it
  DWORD address = 0;
};

// A table of rows it owns; releasing a row frees it.
template <class Row>
class IPmcRowTable {
 public:
  // 0: releases every row, last first, then the table.
  virtual void release() = 0;
  // 1..4.
  virtual bool is_empty() = 0;
  virtual size_t get_count() = 0;
  // The row at `index`; null past the end.
  virtual Row* get_at(size_t index) = 0;
  // The first row; null when empty.
  virtual Row* get_first() = 0;
  // 5: releases every row, last first.
  virtual void clear() = 0;
  // 6: releases the last row (nothing when empty).
  virtual void pop_back() = 0;
  // 7: takes `row` (a null row is ignored); -3 when the table cannot grow,
  // and the row is released.
  virtual LONG push_back(Row* row) = 0;

 protected:
  ~IPmcRowTable() = default;
};

template <class Row>
class CPmcRowTable final : public IPmcRowTable<Row> {
 public:
  // A new empty table; null when memory is exhausted.
  static CPmcRowTable* Create() { return new (std::nothrow) CPmcRowTable; }

  void release() override {
    clear();
    delete this;
  }
  bool is_empty() override { return rows_.empty(); }
  size_t get_count() override { return rows_.size(); }
  Row* get_at(size_t index) override { return index < rows_.size() ? rows_[index].get() : nullptr; }
  Row* get_first() override { return get_at(0); }
  void clear() override {
    while (!rows_.empty()) rows_.pop_back();
  }
  void pop_back() override {
    if (!rows_.empty()) rows_.pop_back();
  }
  LONG push_back(Row* row) override {
    std::unique_ptr<Row> owned(row);
    if (!owned) return 0;
    try {
      rows_.push_back(std::move(owned));
    } catch (const std::bad_alloc&) {
      return -3;
    }
    return 0;
  }

 private:
  CPmcRowTable() = default;
  ~CPmcRowTable() = default;
  std::vector<std::unique_ptr<Row>> rows_;
};

using PmcRouteTable = IPmcRowTable<PmcRouteRow>;
using PmcInterfaceTable = IPmcRowTable<PmcInterfaceRow>;
using PmcAddressTable = IPmcRowTable<PmcAddressRow>;

// Releases a table through its release slot.
struct PmcRowTableReleaser {
  template <class Row>
  void operator()(IPmcRowTable<Row>* table) const {
    table->release();
  }
};
template <class Row>
using PmcRowTablePtr = std::unique_ptr<IPmcRowTable<Row>, PmcRowTableReleaser>;
