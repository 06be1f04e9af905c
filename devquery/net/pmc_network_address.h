// CPmcNetworkAddress: a device address as text, with its address type and
// port. Texts are checked, typed and compared by the process's address
// layer (pmc_address_layer.h).
#pragma once

#include <memory>

#include "compat/win_types.h"
#include "devquery/model/pmc_string.h"

// Address types.
constexpr LONG PMC_ADDR_NONE = 0;
constexpr LONG PMC_ADDR_IPV4 = 1;
constexpr LONG PMC_ADDR_IPX = 2;
constexpr LONG PMC_ADDR_IPV6 = 4;

// Address type to the platform's socket address family: 1 -> AF_INET (2),
// 2 -> AF_IPX (6), 4 -> AF_INET6 (23), 0 -> 0; other types give 0.
int AddressTypeToFamily(LONG type);
// The reverse; every other family gives type 0.
LONG AddressFamilyToType(int family);

class CPmcNetworkAddress final {
 public:
  // 0: releases the text object and the address.
  virtual void release();
  // 1: checks the text with the layer's classify (its error is returned);
  // -2 for null or when the address already has another type. Stores the
  // text with A-F lower-cased and sets the type when it was 0; the port
  // stays. -3 when memory runs out. A failure changes nothing.
  virtual LONG set_text(const char* text);
  // 2: stores the text (A-F lower-cased) without a check; type 0 and port 0
  // keep the old values. -2 for null, -3 when memory runs out (nothing
  // changes).
  virtual LONG set(const char* text, LONG type, USHORT port);
  // 3: the address's own text object (null before the first text).
  virtual IPmcString* get_text_object();
  // 4: a new copy of the text into *text (-2 for a null text pointer; an
  // address without text gives an empty copy); type and port where the
  // pointers are not null.
  virtual LONG get(IPmcString** text, LONG* type, USHORT* port);
  // 5, 6: 0.
  virtual LONG set_addr_type(LONG type);
  virtual LONG set_addr_port(USHORT port);
  // 7, 8.
  virtual LONG get_addr_type();
  virtual USHORT get_addr_port();
  // 9: the texts name the same address (layer), the types are equal, and
  // other's port is 0 or this port. A port of 0 on the argument matches any
  // port; a port of 0 on this address does not. False for null and when the
  // comparison fails.
  virtual bool equals(CPmcNetworkAddress* other);
  // 10: a new address with this text, type and port; -2 for null out, -3
  // when memory runs out.
  virtual LONG clone(CPmcNetworkAddress** out);
  // 11: the layer classifies the text as a known type.
  virtual bool is_valid_address();
  // 12: replaces the text by the layer's normalised form; the layer's error
  // otherwise.
  virtual LONG normalize();
  // 13: the text (null before the first text).
  virtual const char* get_c_str();

  // An empty address: no text, type 0, port 0. Null when memory runs out.
  static CPmcNetworkAddress* Create();

 private:
  CPmcNetworkAddress() = default;
  ~CPmcNetworkAddress();
  CPmcNetworkAddress(const CPmcNetworkAddress&) = delete;
  CPmcNetworkAddress& operator=(const CPmcNetworkAddress&) = delete;

  IPmcString* text_ = nullptr;
  LONG type_ = PMC_ADDR_NONE;
  USHORT port_ = 0;
};

// A new empty address; error 0, or null with -3. `error` may be null.
CPmcNetworkAddress* pmc_create_address(LONG* error);
// A new address typed by the layer (pmc_address_get_type) and set from
// (text, type, port). When typing fails: null with that error. Else the
// address with the set result as the error (the caller owns the address
// also when that is not 0). -3 and null when memory runs out.
CPmcNetworkAddress* pmc_create_address_from_text(const char* text, USHORT port, LONG* error);

struct PmcAddressReleaser {
  void operator()(CPmcNetworkAddress* a) const { a->release(); }
};
using PmcAddressPtr = std::unique_ptr<CPmcNetworkAddress, PmcAddressReleaser>;
