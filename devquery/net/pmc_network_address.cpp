/*
 * Keeps a device address as one owned string object plus a type and a port, and leaves judging the
 * text to the pmc_address_* calls. Caller text comes in through set(): set_text(), clone() and
 * pmc_create_address_from_text() pass it on there and so share its lower-casing and its order of
 * storing text before type and port. normalize() goes round set() and writes the layer's own text
 * into the string object.
 */
#include "devquery/net/pmc_network_address.h"

#include <cstring>
#include <new>
#include <string>

#include "compat/winsock.h"
#include "devquery/model/pms_ptr.h"
#include "devquery/net/pmc_address_layer.h"
#include "devquery/pmc_status.h"

namespace {

// Address texts keep every character but the hex letters A-F, which are
// stored in lower case.
std::string LowerHexLetters(const char* text) {
  // The text must not be null, which set() checks first; set() also catches the bad_alloc this
  // copy can throw.
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

int AddressTypeToFamily(LONG type) {
  switch (type) {
    case PMC_ADDR_IPV4:
      return AF_INET;
    case PMC_ADDR_IPX:
      return AF_IPX;
    case PMC_ADDR_IPV6:
      return AF_INET6;
    default:
      return 0;
  }
}

// Undoes AddressTypeToFamily for the four defined types: 4 goes to AF_INET6 and back to 4.
LONG AddressFamilyToType(int family) {
  switch (family) {
    case AF_INET:
      return PMC_ADDR_IPV4;
    case AF_IPX:
      return PMC_ADDR_IPX;
    case AF_INET6:
      return PMC_ADDR_IPV6;
    default:
      return PMC_ADDR_NONE;
  }
}

CPmcNetworkAddress* CPmcNetworkAddress::Create() { return new (std::nothrow) CPmcNetworkAddress; }

CPmcNetworkAddress::~CPmcNetworkAddress() {
  if (text_) text_->release();
}

// The destructor is private, so outside code can end an address only through this call.
void CPmcNetworkAddress::release() { delete this; }

LONG CPmcNetworkAddress::set_text(const char* text) {
  if (!text) return PMC_E_ARGUMENT;
  LONG type = PMC_ADDR_NONE;
  if (const int rc = pmc_address_get_type(text, &type); rc != PMC_OK) return rc;
  // An address typed IPv4 refuses "fe80::1" here, before anything is written.
  if (type_ != PMC_ADDR_NONE && type_ != type) return PMC_E_ARGUMENT;
  // Type 0 and port 0 mean "keep" to set(), so type_ changes only after the text is stored.
  if (const LONG rc = set(text, PMC_ADDR_NONE, 0); rc != PMC_OK) return rc;
  if (type_ == PMC_ADDR_NONE) type_ = type;
  return PMC_OK;
}

LONG CPmcNetworkAddress::set(const char* text, LONG type, USHORT port) {
  if (!text) return PMC_E_ARGUMENT;
  std::string lowered;
  try {
    lowered = LowerHexLetters(text);
  } catch (const std::bad_alloc&) {
    return PMC_E_MEMORY;
  }
  if (!text_) {
    LONG error = PMC_OK;
    IPmcString* fresh = pmc_create_string(&error);
    if (!fresh) return PMC_E_MEMORY;
    // The new string is filled before text_ points to it, so a failure leaves the address without
    // text as before.
    if (fresh->set(lowered.data(), lowered.size()) != PMC_OK) {
      fresh->release();
      return PMC_E_MEMORY;
    }
    text_ = fresh;
  } else if (text_->set(lowered.data(), lowered.size()) != PMC_OK) {
    return PMC_E_MEMORY;  // the string keeps its old content
  }
  // Zero means "keep", so set() cannot clear a type or port; set_addr_type() and set_addr_port()
  // can.
  if (type != PMC_ADDR_NONE) type_ = type;
  if (port != 0) port_ = port;
  return PMC_OK;
}

IPmcString* CPmcNetworkAddress::get_text_object() { return text_; }

LONG CPmcNetworkAddress::get(IPmcString** text, LONG* type, USHORT* port) {
  if (!text) return PMC_E_ARGUMENT;
  *text = nullptr;
  if (text_) {
    if (const LONG rc = text_->clone(text); rc != PMC_OK) return rc;
  } else {
    LONG error = PMC_OK;
    *text = pmc_create_string(&error);
    if (!*text) return error;
  }
  if (type) *type = type_;
  if (port) *port = port_;
  return PMC_OK;
}

// The text is not consulted. Setting 0 lets set_text() accept a text of another type again.
LONG CPmcNetworkAddress::set_addr_type(LONG type) {
  type_ = type;
  return PMC_OK;
}

LONG CPmcNetworkAddress::set_addr_port(USHORT port) {
  port_ = port;
  return PMC_OK;
}

LONG CPmcNetworkAddress::get_addr_type() { return type_; }

USHORT CPmcNetworkAddress::get_addr_port() { return port_; }

bool CPmcNetworkAddress::equals(CPmcNetworkAddress* other) {
  if (!other) return false;
  bool same = false;
  if (pmc_address_equals(get_c_str(), other->get_c_str(), &same) != PMC_OK || !same) return false;
  if (type_ != other->type_) return false;
  // This test is one-sided, so a.equals(b) and b.equals(a) can differ.
  return other->port_ == 0 || other->port_ == port_;
}

LONG CPmcNetworkAddress::clone(CPmcNetworkAddress** out) {
  if (!out) return PMC_E_ARGUMENT;
  *out = nullptr;
  CPmcNetworkAddress* copy = Create();
  if (!copy) return PMC_E_MEMORY;
  if (const LONG rc = copy->set(get_c_str(), type_, port_); rc != PMC_OK) {
    copy->release();
    return rc;
  }
  *out = copy;
  return PMC_OK;
}

bool CPmcNetworkAddress::is_valid_address() {
  bool known = false;
  return pmc_address_is_known(get_c_str(), &known) == PMC_OK && known;
}

LONG CPmcNetworkAddress::normalize() {
  IPmcString* normalized = nullptr;
  if (const int rc = pmc_address_parse(get_c_str(), &normalized); rc != PMC_OK) return rc;
  // Frees the layer's string on return, unless text_ takes it over below.
  PmcStringPtr owned(normalized);
  if (!text_) {
    text_ = owned.release();
    return PMC_OK;
  }
  // Copying into the existing object keeps pointers from get_text_object() valid.
  return text_->set(normalized->c_str(), normalized->get_length());
}

const char* CPmcNetworkAddress::get_c_str() { return text_ ? text_->c_str() : nullptr; }

CPmcNetworkAddress* pmc_create_address(LONG* error) {
  CPmcNetworkAddress* address = CPmcNetworkAddress::Create();
  if (error) *error = address ? PMC_OK : PMC_E_MEMORY;
  return address;
}

CPmcNetworkAddress* pmc_create_address_from_text(const char* text, USHORT port, LONG* error) {
  CPmcNetworkAddress* address = CPmcNetworkAddress::Create();
  if (!address) {
    if (error) *error = PMC_E_MEMORY;
    return nullptr;
  }
  LONG type = PMC_ADDR_NONE;
  if (const int rc = pmc_address_get_type(text, &type); rc != PMC_OK) {
    address->release();
    if (error) *error = rc;
    return nullptr;
  }
  // The type is already known here, so set() is enough and the text is not classified twice.
  const LONG rc = address->set(text, type, port);
  if (error) *error = rc;
  return address;
}
