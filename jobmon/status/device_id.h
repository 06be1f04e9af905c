// Device-ID polling and the recognition of the device model. The status
// block ("STS:"), the model table, the SNMP poll of Standard TCP/IP ports
// and the device configuration are not built yet. What the job path needs:
// PollDeviceId reads the IEEE 1284 device ID through the port monitor
// (IOCTL_PAR_QUERY_DEVICE_ID) and MatchModel recognises the model from its
// "MDL:" field against the port's printer driver.
#pragma once

#include <cstddef>

namespace jobmon {

struct PortContext;

// Recognises the model from the printer's driver; leaves the model mask 0.
void MatchDriverModel(PortContext& port);

// Reads the device ID. No answer: the device is silent (state 0x2000 set,
// 0x80 cleared), false. An answer clears 0x2000 (a device that was silent
// also gets 0x8000) and goes to MatchModel; true when the model is
// recognised.
bool PollDeviceId(PortContext& port);

// `id` (of `length` bytes) is the device of the port's printer when the
// value of its first "MDL:" or "MODEL:" field (fields end at ';') is not
// empty and, without regard to case, the driver name (after a leading "KP ")
// begins with it followed by a blank or the end ("Sendrix TR718 d" on
// "KP Sendrix TR718 d PCL 6"). Recognised: model-recognised flag and,
// the first time, states 0x8080; true. Otherwise PrinterStatus becomes
// {0, 512, job bit kept}, the flag and state 0x80 are cleared; false.
// Without a model field nothing changes (false).
bool MatchModel(PortContext& port, const char* id, size_t length);

}  // namespace jobmon
