/*
 * Keeps one borrowed hook pointer for the whole process; setting it hands back the previous one
 * for later restoring.
 */
#include "framework/constraints/constraint_engine_hook.h"

namespace Kppf {
namespace {
ConstraintEngineHook* g_hook = nullptr;
}  // namespace

ConstraintEngineHook* SetConstraintEngineHook(ConstraintEngineHook* hook) {
  ConstraintEngineHook* previous = g_hook;
  g_hook = hook;
  return previous;
}

ConstraintEngineHook* GetConstraintEngineHook() { return g_hook; }

}  // namespace Kppf
