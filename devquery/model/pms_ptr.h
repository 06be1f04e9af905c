// Owning pointers for the library's reference-counted value objects: the
// object is released when the pointer goes.
#pragma once

#include <memory>

#include "devquery/model/pmc_string.h"
#include "devquery/model/pms_object_id.h"
#include "devquery/model/pms_value.h"

struct PmsReleaser {
  void operator()(IPmsValue* v) const { v->release(); }
  void operator()(IPmsOid* v) const { v->release(); }
  void operator()(IPmcString* s) const { s->release(); }
};
using PmsValuePtr = std::unique_ptr<IPmsValue, PmsReleaser>;
using PmsOidPtr = std::unique_ptr<IPmsOid, PmsReleaser>;
using PmcStringPtr = std::unique_ptr<IPmcString, PmsReleaser>;

// Any of the library's objects that end with release().
struct PmsAnyReleaser {
  template <class T>
  void operator()(T* p) const {
    p->release();
  }
};
template <class T>
using PmsOwned = std::unique_ptr<T, PmsAnyReleaser>;
