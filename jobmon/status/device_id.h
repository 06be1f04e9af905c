// Device-ID polling and the recognition of the device model. Not built yet:
// no device is recognised and polls report failure.
#pragma once

namespace jobmon {

struct PortContext;

// Recognises the model from the printer's driver; leaves the model mask 0.
void MatchDriverModel(PortContext& port);
// Reads the device ID and its status block; false (nothing read).
bool PollDeviceId(PortContext& port);

}  // namespace jobmon
