#include "jobmon/status/device_id.h"

#include "jobmon/port/port_context.h"

namespace jobmon {

void MatchDriverModel(PortContext& port) { port.modelRecognised = FALSE; }

bool PollDeviceId(PortContext& port) {
  port.lastDeviceIdResult = 0;
  return false;
}

}  // namespace jobmon
