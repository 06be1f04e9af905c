// Status codes of devquery: 0 is success, failures are negative. Values
// and accessors that return a number report failure through an error
// out-parameter, which may be null.
#pragma once

#include "compat/win_types.h"

constexpr LONG PMC_OK = 0;
constexpr LONG PMC_E_FAIL = -1;
constexpr LONG PMC_E_ARGUMENT = -2;        // bad or missing argument, text that does not parse
constexpr LONG PMC_E_MEMORY = -3;          // no memory
constexpr LONG PMC_E_NO_INTERFACE = -4;    // the object has no such interface
constexpr LONG PMC_E_NOT_APPLICABLE = -5;  // not supported by this kind of object
constexpr LONG PMC_E_NO_SUCH_LOGGER = -6;
constexpr LONG PMC_E_OUT_OF_RANGE = -7;    // index beyond the end; log line larger than the file
constexpr LONG PMC_E_UNKNOWN_ADDRESS = -7;  // a text that is no address the address layer knows
constexpr LONG PMC_E_EMPTY = -8;           // element of an empty identifier
constexpr LONG PMC_E_NO_TRANSLATOR = -8;   // no message translator selected
constexpr LONG PMC_E_FILE = -10;           // a file cannot be opened or written; a library cannot be loaded
constexpr LONG PMC_E_SOCKET = -201;        // socket() failed
constexpr LONG PMC_E_BIND = -202;          // local address not convertible, or bind() failed
constexpr LONG PMC_E_TIMEOUT = -203;       // nothing received within the time-out
constexpr LONG PMC_E_RECEIVE = -204;       // select() or recvfrom() failed
constexpr LONG PMC_E_SEND = -205;          // sendto() failed
constexpr LONG PMC_E_TOO_BIG = -211;       // the message does not fit into the largest message size
constexpr LONG PMC_E_DECODE = -250;        // malformed message or protocol error
// Sessions and the query facade.
constexpr LONG PMC_E_NO_VALUE = -7;            // no value in the answer; error status noSuchName or noAccess
constexpr LONG PMC_E_V3_VALUE_TYPE = -10;      // an SNMPv3 answer's value type that the model does not know
constexpr LONG PMC_E_SNMP_LIBRARY = -200;      // another error of the SNMPv3 library
constexpr LONG PMC_E_NO_RESPONSE = -204;       // no answer: the wait or the receive failed
constexpr LONG PMC_E_ANSWER_TOO_BIG = -210;    // the answer's error status is tooBig: split into 2 pieces
constexpr LONG PMC_E_CANNOT_SPLIT = -212;      // a piece of a split request would get no binding
constexpr LONG PMC_E_SECURITY = -214;          // SNMPv3 security failure
constexpr LONG PMC_E_OTHER_ANSWER = -251;      // a datagram that is not the answer (request id, sender): dropped
constexpr LONG PMC_E_INDEX_TYPE = -401;    // an identifier's index holds no value of the type

// Stores the code through the optional status out-parameter and returns it.
inline LONG PmcReport(LONG* status, LONG code) {
  if (status) *status = code;
  return code;
}
