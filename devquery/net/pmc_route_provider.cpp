/*
 * Fills row tables with the machine's IPv4 routes, interfaces and addresses, from either of two
 * libraries bound at run time. load() maps the library and runs bind(), which stores the function
 * pointers that the getters call later. The IP Helper side fetches a whole table into one buffer
 * and copies its rows out; the agent side steps through MIB-II columns with Mib2Walker, building
 * one row per answer. Both sides give addresses in host byte order and hand the finished table to
 * the caller, or release a partial one through Fail.
 */
#include "devquery/net/pmc_route_provider.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "compat/iphlpapi.h"
#include "compat/memory.h"
#include "compat/module.h"
#include "compat/snmp_extension.h"
#include "compat/timeapi.h"
#include "devquery/pmc_library.h"
#include "devquery/pmc_status.h"

namespace {

// A 32-bit field that holds an address in network order, read as the number
// whose most significant byte is the first octet.
DWORD FromNetworkOrder(DWORD field) {
  // Going through bytes makes the result independent of the host's own byte order: C0 A8 01 0A in
  // memory gives 0xC0A8010A, which is 192.168.1.10.
  BYTE b[4];
  std::memcpy(b, &field, 4);
  return (DWORD{b[0]} << 24) | (DWORD{b[1]} << 16) | (DWORD{b[2]} << 8) | DWORD{b[3]};
}

void SetError(LONG* error, LONG code) {
  if (error) *error = code;
}

// The success code is already stored here, before a row is read, so a later failure has to
// overwrite it through Fail.
template <class Row>
CPmcRowTable<Row>* NewTable(LONG* error) {
  CPmcRowTable<Row>* table = CPmcRowTable<Row>::Create();
  SetError(error, table ? PMC_OK : PMC_E_MEMORY);
  return table;
}

// Releasing the table also frees the rows pushed so far, so callers never see a partial table. A
// null table is accepted for failures that come before NewTable.
template <class Row>
IPmcRowTable<Row>* Fail(IPmcRowTable<Row>* table, LONG* error, LONG code) {
  if (table) table->release();
  SetError(error, code);
  return nullptr;
}

}  // namespace

// The derived part is already destroyed at this point, so only the base's own fields are used.
CPmcDynamicLibrary::~CPmcDynamicLibrary() {
  if (loaded_ && module_) FreeLibrary(module_);
}

LONG CPmcDynamicLibrary::load() {
  if (loaded_) return PMC_OK;
  if (!module_) module_ = LoadLibraryExA(file_name(), nullptr, 0);
  if (!module_) return PMC_E_FILE;
  // bind() reads the handle through module(), so module_ is set before the call while loaded_ is
  // still false.
  const LONG rc = bind();
  if (rc != PMC_OK) {
    // Clearing the handle makes a later load() start again from LoadLibraryExA and keeps the
    // destructor from freeing the library a second time.
    FreeLibrary(module_);
    module_ = nullptr;
    return rc;
  }
  loaded_ = true;
  return PMC_OK;
}

// ---- IP Helper ----

LONG CPmcIpHelperRouteProvider::bind() {
  get_ip_forward_table_ = PmcProcAs<DWORD(void*, ULONG*, BOOL)>(GetProcAddress(module(), "GetIpForwardTable"));
  get_number_of_interfaces_ = PmcProcAs<DWORD(DWORD*)>(GetProcAddress(module(), "GetNumberOfInterfaces"));
  get_if_table_ = PmcProcAs<DWORD(void*, ULONG*, BOOL)>(GetProcAddress(module(), "GetIfTable"));
  get_ip_addr_table_ = PmcProcAs<DWORD(void*, ULONG*, BOOL)>(GetProcAddress(module(), "GetIpAddrTable"));
  // One missing export refuses the whole library, even if the caller would need only the other
  // three.
  if (!get_ip_forward_table_ || !get_number_of_interfaces_ || !get_if_table_ || !get_ip_addr_table_)
    return PMC_E_FILE;
  return PMC_OK;
}

LONG CPmcIpHelperRouteProvider::query(TableFunction function, std::unique_ptr<BYTE[]>& buffer, ULONG& size) {
  if (!loaded()) return PMC_E_FILE;
  size = 0;
  // With no buffer and a size of 0, the call is expected to fail and report the bytes needed, so
  // even NO_ERROR counts as a failure here. Fewer bytes than a DWORD could not hold the row count
  // that RowsIn reads.
  if (function(nullptr, &size, TRUE) != ERROR_INSUFFICIENT_BUFFER || size < sizeof(DWORD)) return PMC_E_FILE;
  buffer.reset(new (std::nothrow) BYTE[size]);
  if (!buffer) return PMC_E_MEMORY;
  std::memset(buffer.get(), 0, size);
  // The call may change the size it is given, so it gets a copy and `size` keeps the allocated
  // length that RowsIn uses as its bound. If the table outgrows the buffer between the two calls,
  // this one fails and the query is not repeated.
  ULONG given = size;
  if (function(buffer.get(), &given, TRUE) != NO_ERROR) return PMC_E_FILE;
  return PMC_OK;
}

namespace {

// The rows a table claims, bounded by the bytes the call filled.
template <class Table, class Row>
DWORD RowsIn(const Table* table, ULONG size) {
  // The comparison keeps the unsigned subtraction from wrapping. With a 4-byte header and 56-byte
  // rows, 136 bytes leave room for 132 / 56 = 2 rows, so a claimed count of 3 is cut to 2.
  const size_t room = size > offsetof(Table, table) ? (size - offsetof(Table, table)) / sizeof(Row) : 0;
  return static_cast<DWORD>(std::min<size_t>(table->dwNumEntries, room));
}

}  // namespace

PmcRouteTable* CPmcIpHelperRouteProvider::get_routes(LONG* error) {
  std::unique_ptr<BYTE[]> buffer;
  ULONG size = 0;
  // The pointer may still be null here, because query() tests loaded() before calling it. No table
  // exists yet, which is why the failure below passes null.
  const LONG rc = query(get_ip_forward_table_, buffer, size);
  if (rc != PMC_OK) return Fail<PmcRouteRow>(nullptr, error, rc);
  CPmcRowTable<PmcRouteRow>* table = NewTable<PmcRouteRow>(error);
  if (!table) return nullptr;
  const auto* t = reinterpret_cast<const MIB_IPFORWARDTABLE*>(buffer.get());
  const DWORD count = RowsIn<MIB_IPFORWARDTABLE, MIB_IPFORWARDROW>(t, size);
  for (DWORD i = 0; i < count; ++i) {
    const MIB_IPFORWARDROW& r = t->table[i];
    auto* row = new (std::nothrow) PmcRouteRow;
    if (!row) return Fail<PmcRouteRow>(table, error, PMC_E_MEMORY);
    row->destination = FromNetworkOrder(r.dwForwardDest);
    row->mask = FromNetworkOrder(r.dwForwardMask);
    row->next_hop = FromNetworkOrder(r.dwForwardNextHop);
    row->route_type = r.dwForwardType;
    row->interface_index = r.dwForwardIfIndex;
    // push_back owns the row even when it fails, so deleting the row here would free it twice.
    if (table->push_back(row) != PMC_OK) return Fail<PmcRouteRow>(table, error, PMC_E_MEMORY);
  }
  return table;
}

LONG CPmcIpHelperRouteProvider::get_interface_count() {
  DWORD count = 0;
  // loaded() is tested first so that an unbound pointer is not called. The result shares one LONG
  // with the error code, so callers must tell a count from PMC_E_FILE.
  if (!loaded() || get_number_of_interfaces_(&count) != NO_ERROR) return PMC_E_FILE;
  return static_cast<LONG>(count);
}

PmcInterfaceTable* CPmcIpHelperRouteProvider::get_interfaces(LONG* error) {
  std::unique_ptr<BYTE[]> buffer;
  ULONG size = 0;
  const LONG rc = query(get_if_table_, buffer, size);
  if (rc != PMC_OK) return Fail<PmcInterfaceRow>(nullptr, error, rc);
  CPmcRowTable<PmcInterfaceRow>* table = NewTable<PmcInterfaceRow>(error);
  if (!table) return nullptr;
  const auto* t = reinterpret_cast<const MIB_IFTABLE*>(buffer.get());
  const DWORD count = RowsIn<MIB_IFTABLE, MIB_IFROW>(t, size);
  for (DWORD i = 0; i < count; ++i) {
    const MIB_IFROW& r = t->table[i];
    auto* row = new (std::nothrow) PmcInterfaceRow;
    // The reported length never runs past the row's description array.
    const DWORD length = std::min<DWORD>(r.dwDescrLen, MAXLEN_IFDESCR);
    // The extra byte is for the terminator added below, since the copy takes exactly `length`
    // bytes.
    if (row) row->description.reset(new (std::nothrow) char[length + 1]);
    if (!row || !row->description) {
      // The row is not in the table yet, so Fail would not free it; deleting a null row does
      // nothing.
      delete row;
      return Fail<PmcInterfaceRow>(table, error, PMC_E_MEMORY);
    }
    std::memcpy(row->description.get(), r.bDescr, length);
    row->description[length] = '\0';
    row->interface_index = r.dwIndex;
    row->interface_type = r.dwType;
    if (table->push_back(row) != PMC_OK) return Fail<PmcInterfaceRow>(table, error, PMC_E_MEMORY);
  }
  return table;
}

PmcAddressTable* CPmcIpHelperRouteProvider::get_addresses(LONG* error) {
  std::unique_ptr<BYTE[]> buffer;
  ULONG size = 0;
  const LONG rc = query(get_ip_addr_table_, buffer, size);
  if (rc != PMC_OK) return Fail<PmcAddressRow>(nullptr, error, rc);
  CPmcRowTable<PmcAddressRow>* table = NewTable<PmcAddressRow>(error);
  if (!table) return nullptr;
  const auto* t = reinterpret_cast<const MIB_IPADDRTABLE*>(buffer.get());
  const DWORD count = RowsIn<MIB_IPADDRTABLE, MIB_IPADDRROW>(t, size);
  for (DWORD i = 0; i < count; ++i) {
    const MIB_IPADDRROW& r = t->table[i];
    auto* row = new (std::nothrow) PmcAddressRow;
    if (!row) return Fail<PmcAddressRow>(table, error, PMC_E_MEMORY);
    row->interface_index = r.dwIndex;
    row->mask = FromNetworkOrder(r.dwMask);
    // Copied without conversion, unlike the mask and the address, because it is a flag and not an
    // address in network order.
    row->broadcast = r.dwBCastAddr;
    row->address = FromNetworkOrder(r.dwAddr);
    if (table->push_back(row) != PMC_OK) return Fail<PmcAddressRow>(table, error, PMC_E_MEMORY);
  }
  return table;
}

// ---- MIB-II agent extension ----

namespace {

// Slot 0 is empty so that indexes run from 1. Slot 1 is the interface count, 2 to 4 are interface
// columns, 5 to 8 address columns and 9 to 13 route columns. The getters refer to these positions
// by number, so reordering the list changes what they read.
constexpr const char* kMib2Columns[14] = {
    nullptr,
    "1.3.6.1.2.1.2.1",       "1.3.6.1.2.1.2.2.1.1",   "1.3.6.1.2.1.2.2.1.2",   "1.3.6.1.2.1.2.2.1.3",
    "1.3.6.1.2.1.4.20.1.1",  "1.3.6.1.2.1.4.20.1.2",  "1.3.6.1.2.1.4.20.1.3",  "1.3.6.1.2.1.4.20.1.4",
    "1.3.6.1.2.1.4.21.1.1",  "1.3.6.1.2.1.4.21.1.2",  "1.3.6.1.2.1.4.21.1.7",  "1.3.6.1.2.1.4.21.1.8",
    "1.3.6.1.2.1.4.21.1.11",
};

// "1.3.6" becomes {1, 3, 6}: strtoul moves p past each number and the loop skips the dot. The text
// must hold only digits and dots, because p does not advance at other characters. Growing the
// vector can throw, which start() catches.
std::vector<UINT> ParseOid(const char* text) {
  std::vector<UINT> ids;
  for (const char* p = text; *p;) {
    ids.push_back(static_cast<UINT>(std::strtoul(p, const_cast<char**>(&p), 10)));
    if (*p == '.') ++p;
  }
  return ids;
}

// The agent's memory of one value.
void FreeValue(AsnAny& value) {
  switch (value.asnType) {
    case ASN_OCTETSTRING:
    case ASN_SEQUENCE:
    case ASN_IPADDRESS:
    case ASN_OPAQUE:
      // A stream without the dynamic flag was not allocated for the receiver, so it must not be
      // freed.
      if (value.asnValue.string.dynamic && value.asnValue.string.stream) GlobalFree(value.asnValue.string.stream);
      break;
    case ASN_OBJECTIDENTIFIER:
      if (value.asnValue.object.ids) GlobalFree(value.asnValue.object.ids);
      break;
    default:
      break;
  }
  // Resetting to an empty NULL value makes a second call harmless and leaves the binding ready for
  // the next request.
  std::memset(&value, 0, sizeof value);
  value.asnType = ASN_NULL;
}

// A value of another type, or one shorter than four bytes, gives 0, which a caller cannot tell
// from a real 0.0.0.0.
DWORD IpAddressOf(const AsnAny& value) {
  if (value.asnType != ASN_IPADDRESS || value.asnValue.string.length < 4 || !value.asnValue.string.stream) return 0;
  DWORD field;
  std::memcpy(&field, value.asnValue.string.stream, 4);
  return FromNetworkOrder(field);
}

// A negative integer keeps its bit pattern, so -1 becomes 0xFFFFFFFF. Types that are not listed
// give 0.
DWORD NumberOf(const AsnAny& value) {
  switch (value.asnType) {
    case ASN_INTEGER:
      return static_cast<DWORD>(value.asnValue.number);
    case ASN_COUNTER32:
    case ASN_GAUGE32:
    case ASN_TIMETICKS:
      return value.asnValue.unsigned32;
    default:
      return 0;
  }
}

// -1, 0, 1 as a is before, equal to or after b.
int CompareOid(const AsnObjectIdentifier& a, const AsnObjectIdentifier& b) {
  // Parts compare as numbers, so 1.3.9 comes before 1.3.10. When one name is a prefix of the other
  // the shorter comes first: 1.3.6 is before 1.3.6.1.
  const UINT n = std::min(a.idLength, b.idLength);
  for (UINT i = 0; i < n; ++i)
    if (a.ids[i] != b.ids[i]) return a.ids[i] < b.ids[i] ? -1 : 1;
  return a.idLength == b.idLength ? 0 : (a.idLength < b.idLength ? -1 : 1);
}

}  // namespace

// A variable-binding list over columns, its names and values in the agent's
// global memory, freed with it.
struct Mib2Walker {
  explicit Mib2Walker(CPmcMib2RouteProvider& provider)
      : query(PmcProcAs<BOOL(BYTE, SnmpVarBindList*, AsnInteger32*, AsnInteger32*)>(provider.query_)) {}
  // Bindings are plain structs that the vector copies without freeing anything, so their names are
  // released here, whichever way a walk ended.
  ~Mib2Walker() {
    for (SnmpVarBind& b : binds) {
      if (b.name.ids) GlobalFree(b.name.ids);
      FreeValue(b.value);
    }
  }
  Mib2Walker(const Mib2Walker&) = delete;
  Mib2Walker& operator=(const Mib2Walker&) = delete;

  // One binding per column, of type NULL. -3 when memory runs out.
  LONG start(std::initializer_list<int> columns) {
    try {
      for (int c : columns) {
        const std::vector<UINT> ids = ParseOid(kMib2Columns[c]);
        SnmpVarBind b{};
        b.value.asnType = ASN_NULL;
        b.name.ids = static_cast<UINT*>(GlobalAlloc(GPTR, ids.size() * sizeof(UINT)));
        // Bindings already in the list are left for the destructor.
        if (!b.name.ids) return PMC_E_MEMORY;
        std::memcpy(b.name.ids, ids.data(), ids.size() * sizeof(UINT));
        b.name.idLength = static_cast<UINT>(ids.size());
        binds.push_back(b);
        // Only the first column limits the walk. It is kept as a separate copy because each answer
        // replaces the names in the bindings.
        if (column_.empty()) column_ = ids;
      }
    } catch (const std::bad_alloc&) {
      return PMC_E_MEMORY;
    }
    column.ids = column_.data();
    column.idLength = static_cast<UINT>(column_.size());
    return PMC_OK;
  }

  // GET-NEXT with the current names; the values of an earlier answer are
  // freed first.
  bool next() {
    for (SnmpVarBind& b : binds) FreeValue(b.value);
    // The list points at the vector's own elements, so the answer lands in `binds`: its names
    // become the starting point of the next request and its values are what `add` reads.
    SnmpVarBindList list{binds.data(), static_cast<UINT>(binds.size())};
    AsnInteger32 status = 0, index = 0;
    return query(SNMP_PDU_GETNEXT, &list, &status, &index) != FALSE;
  }

  // Whether the first binding's name is still inside the first column
  // (compared over the shorter of the two lengths).
  bool in_column() const {
    // For column 1.3.6.1.2.1.4.21.1.1, a name ending in 21.1.1.10.0.0.0 is inside, while one that
    // continues with 21.1.2 has moved on to the next column. The list must not be empty, so
    // start() has to come first with at least one column.
    const AsnObjectIdentifier& name = binds.front().name;
    const UINT n = std::min(name.idLength, column.idLength);
    return name.ids && std::equal(column.ids, column.ids + n, name.ids);
  }

  // Walks the columns, handing each answer's values to `add` (which answers
  // a code; non-zero ends the walk with it). An agent that does not move
  // forward ends the walk.
  template <class Add>
  LONG walk(std::initializer_list<int> columns, Add add) {
    // Each turn checks the name, hands over the values, remembers the name and asks for the next
    // answer.
    LONG rc = start(columns);
    if (rc != PMC_OK) return rc;
    if (!next()) return PMC_E_FILE;
    std::vector<UINT> previous;
    while (in_column()) {
      const AsnObjectIdentifier& name = binds.front().name;
      if (!previous.empty()) {
        const AsnObjectIdentifier last{static_cast<UINT>(previous.size()), previous.data()};
        // A repeated or earlier name would make the loop run forever. Stopping here still counts
        // as success, and the rows gathered so far are kept.
        if (CompareOid(name, last) <= 0) break;
      }
      rc = add(binds);
      if (rc != PMC_OK) return rc;
      // Copied before next(), which overwrites the names in the bindings.
      previous.assign(name.ids, name.ids + name.idLength);
      if (!next()) return PMC_E_FILE;
    }
    return PMC_OK;
  }

  // `binds` serves as both request and latest answer. `column` points into column_'s storage, so
  // it is usable only after start() and column_ must not change afterwards.
  PFNSNMPEXTENSIONQUERY query;
  std::vector<SnmpVarBind> binds;
  AsnObjectIdentifier column{};
  std::vector<UINT> column_;
};

LONG CPmcMib2RouteProvider::bind() {
  auto init = PmcProcAs<BOOL(DWORD, HANDLE*, AsnObjectIdentifier*)>(GetProcAddress(module(), "SnmpExtensionInit"));
  FARPROC initEx = GetProcAddress(module(), "SnmpExtensionInitEx");
  FARPROC query = GetProcAddress(module(), "SnmpExtensionQuery");
  FARPROC trap = GetProcAddress(module(), "SnmpExtensionTrap");
  // SnmpExtensionInitEx and SnmpExtensionTrap are only checked for presence; neither is called
  // here.
  if (!init || !initEx || !query || !trap) return PMC_E_FILE;
  query_ = query;
  HANDLE trapEvent = nullptr;
  AsnObjectIdentifier view{};
  // The agent is initialised before any query reaches it. The event and the view are outputs the
  // call needs, and nothing reads them afterwards.
  if (!init(GetTickCount(), &trapEvent, &view)) return PMC_E_FILE;
  return PMC_OK;
}

PmcRouteTable* CPmcMib2RouteProvider::get_routes(LONG* error) {
  CPmcRowTable<PmcRouteRow>* table = NewTable<PmcRouteRow>(error);
  if (!table) return nullptr;
  Mib2Walker walker(*this);
  // b[0] to b[4] follow the order of the column list, so the list and the indexes in the lambda
  // must change together. A non-zero code from the lambda stops the walk, and the table is then
  // released below.
  const LONG rc = walker.walk({9, 10, 11, 12, 13}, [table](std::vector<SnmpVarBind>& b) {
    auto* row = new (std::nothrow) PmcRouteRow;
    if (!row) return PMC_E_MEMORY;
    row->destination = IpAddressOf(b[0].value);
    row->interface_index = NumberOf(b[1].value);
    row->next_hop = IpAddressOf(b[2].value);
    row->route_type = NumberOf(b[3].value);
    row->mask = IpAddressOf(b[4].value);
    return table->push_back(row);
  });
  if (rc != PMC_OK) return Fail<PmcRouteRow>(table, error, rc);
  return table;
}

LONG CPmcMib2RouteProvider::get_interface_count() {
  Mib2Walker walker(*this);
  // The name in slot 1 has no instance part, so a single GET-NEXT moves to its instance and no
  // walk is needed. Running out of memory is also reported as PMC_E_FILE, and a non-numeric answer
  // counts as 0.
  if (walker.start({1}) != PMC_OK || !walker.next()) return PMC_E_FILE;
  return static_cast<LONG>(NumberOf(walker.binds.front().value));
}

PmcInterfaceTable* CPmcMib2RouteProvider::get_interfaces(LONG* error) {
  CPmcRowTable<PmcInterfaceRow>* table = NewTable<PmcInterfaceRow>(error);
  if (!table) return nullptr;
  Mib2Walker walker(*this);
  const LONG rc = walker.walk({2, 3, 4}, [table](std::vector<SnmpVarBind>& b) {
    const AsnAny& descr = b[1].value;
    const bool text = descr.asnType == ASN_OCTETSTRING && descr.asnValue.string.stream;
    // A description of another type, or without data, becomes an empty string and the interface
    // keeps its row.
    const UINT length = text ? descr.asnValue.string.length : 0;
    auto* row = new (std::nothrow) PmcInterfaceRow;
    if (row) row->description.reset(new (std::nothrow) char[length + 1]);
    if (!row || !row->description) {
      delete row;
      return PMC_E_MEMORY;
    }
    if (length) std::memcpy(row->description.get(), descr.asnValue.string.stream, length);
    row->description[length] = '\0';
    row->interface_index = NumberOf(b[0].value);
    row->interface_type = NumberOf(b[2].value);
    return table->push_back(row);
  });
  if (rc != PMC_OK) return Fail<PmcInterfaceRow>(table, error, rc);
  return table;
}

PmcAddressTable* CPmcMib2RouteProvider::get_addresses(LONG* error) {
  CPmcRowTable<PmcAddressRow>* table = NewTable<PmcAddressRow>(error);
  if (!table) return nullptr;
  Mib2Walker walker(*this);
  // As in get_routes, b[0] to b[3] stand for columns 5 to 8. The last is read as a number because
  // the broadcast column holds an integer, not an address.
  const LONG rc = walker.walk({5, 6, 7, 8}, [table](std::vector<SnmpVarBind>& b) {
    auto* row = new (std::nothrow) PmcAddressRow;
    if (!row) return PMC_E_MEMORY;
    row->address = IpAddressOf(b[0].value);
    row->interface_index = NumberOf(b[1].value);
    row->mask = IpAddressOf(b[2].value);
    row->broadcast = NumberOf(b[3].value);
    return table->push_back(row);
  });
  if (rc != PMC_OK) return Fail<PmcAddressRow>(table, error, rc);
  return table;
}

// The range test also covers the empty slot 0: indexes 0 and 14 give null, 13 gives the last
// column.
const char* Mib2ColumnOid(int index) { return index >= 1 && index <= 13 ? kMib2Columns[index] : nullptr; }
