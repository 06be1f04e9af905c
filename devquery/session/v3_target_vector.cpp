/*
 * Keeps an ordered list of raw target pointers that it owns: whatever append accepted is given
 * back through the target's own release, on removal or destruction. Pointers lent by get_at and
 * front end with that release.
 */
#include "devquery/session/v3_target_vector.h"

#include <new>

#include "devquery/pmc_status.h"

V3TargetVector::~V3TargetVector() { remove_all(); }

void V3TargetVector::release() { delete this; }

bool V3TargetVector::is_empty() const { return targets_.empty(); }

size_t V3TargetVector::count() const { return targets_.size(); }

IPmsV3Target* V3TargetVector::get_at(size_t index) const {
  return index < targets_.size() ? targets_[index] : nullptr;
}

IPmsV3Target* V3TargetVector::front() const { return targets_.empty() ? nullptr : targets_.front(); }

void V3TargetVector::remove_all() {
  for (IPmsV3Target* t : targets_) t->release();
  targets_.clear();
}

void V3TargetVector::remove_last() {
  if (targets_.empty()) return;
  // The release comes first, while the vector still holds the pointer; pop_back alone would lose
  // it unreleased.
  targets_.back()->release();
  targets_.pop_back();
}

LONG V3TargetVector::append(IPmsV3Target* target) {
  if (!target) return PMC_E_ARGUMENT;
  try {
    targets_.push_back(target);
  } catch (const std::bad_alloc&) {
    return PMC_E_MEMORY;
  }
  return PMC_OK;
}
