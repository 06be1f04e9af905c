/*
 * Hands out one shared lock; the language lets a single thread build it on the first call.
 */
#include "framework/platform/settings_lock.h"

namespace Kppf {

CCriticalSection2& SettingsLock() {
  static CCriticalSection2 lock;
  return lock;
}

}  // namespace Kppf
