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
constexpr LONG PMC_E_INDEX_TYPE = -401;    // an identifier's index holds no value of the type

// Stores the code through the optional status out-parameter and returns it.
inline LONG PmcReport(LONG* status, LONG code) {
  if (status) *status = code;
  return code;
}
