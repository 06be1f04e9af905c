// The benchmarks' timing of one run against its peer: the processor time of
// this thread (the machine may be shared: wall time would count the others'
// work).
#pragma once

#include <time.h>

namespace kpbench {

inline double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The seconds `run()` takes on this thread.
template <class F>
double Seconds(F run) {
  const double start = ThreadSeconds();
  run();
  return ThreadSeconds() - start;
}

}  // namespace kpbench
