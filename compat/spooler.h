// The stand-in print spooler: printers, drivers, printer data, jobs.
#pragma once

#include "compat/win_types.h"

namespace compat {

class System;

class KP_API Spooler {
 public:
  explicit Spooler(System& system) : system_(system) {}

 private:
  [[maybe_unused]] System& system_;
};

}  // namespace compat
