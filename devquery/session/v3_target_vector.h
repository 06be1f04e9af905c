// V3TargetVector: the SNMPv3 targets that engine-id discovery found, in the
// order their engines first answered. The vector owns its targets and
// releases them when they are removed or when it is destroyed.
#pragma once

#include <cstddef>
#include <vector>

#include "devquery/model/pms_snmp_target.h"

class V3TargetVector {
 public:
  V3TargetVector() = default;
  ~V3TargetVector();
  V3TargetVector(const V3TargetVector&) = delete;
  V3TargetVector& operator=(const V3TargetVector&) = delete;

  // Destroys a vector made with new (and its targets).
  void release();
  bool is_empty() const;
  size_t count() const;
  // Lent; null past the end.
  IPmsV3Target* get_at(size_t index) const;
  // Lent; null when empty.
  IPmsV3Target* front() const;
  // Releases every target.
  void remove_all();
  // Releases the last target; nothing when empty.
  void remove_last();
  // Takes ownership of `target`: 0; -2 for null; -3 without memory (the
  // target stays the caller's).
  LONG append(IPmsV3Target* target);

 private:
  std::vector<IPmsV3Target*> targets_;
};
