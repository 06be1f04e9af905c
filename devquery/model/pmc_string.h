// IPmcString: the text object in which values hand out their text and octets.
// It holds a length and a buffer of length + 1 bytes ending in a NUL, so the
// content reads as text; an empty string has no buffer (c_str() is null).
#pragma once

#include <cstddef>

#include "compat/win_types.h"

class IPmcString {
 public:
  // Frees the buffer and the object.
  virtual void release() = 0;
  // Length in bytes (a NUL that belongs to the content counts).
  virtual size_t get_length() = 0;
  // The buffer; null when the length is 0.
  virtual const char* c_str() = 0;
  // Replaces the content with count bytes; 0 empties. -2 for null bytes with
  // a count, -3 when no buffer can be had (the old content stays).
  virtual LONG set(const char* bytes, size_t count) = 0;
  // set() with a NUL-terminated text; null empties.
  virtual LONG set_text(const char* text) = 0;
  // Adds count bytes at the end (0: nothing); -2 and -3 as set().
  virtual LONG append(const char* bytes, size_t count) = 0;
  // append() with a text; null appends nothing and answers 0.
  virtual LONG append_text(const char* text) = 0;
  // append() with another string's content; null appends nothing.
  virtual LONG append_string(IPmcString* other) = 0;
  // A new string with the same content into *out; -2 for a null out, -3
  // (and *out null) when memory is exhausted.
  virtual LONG clone(IPmcString** out) = 0;
  // Same length and bytes; count 0 is equal to an empty string.
  virtual bool equals(const char* bytes, size_t count) = 0;
  // equals() with a text; null is never equal.
  virtual bool equals_text(const char* text) = 0;
  // equals() with another string's content; null is never equal.
  virtual bool equals_string(IPmcString* other) = 0;

 protected:
  ~IPmcString() = default;
};

// A new empty string; null and -3 when memory is exhausted. The caller
// releases it.
IPmcString* pmc_create_string(LONG* error);
