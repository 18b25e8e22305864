#pragma once

#include "Util/String.h"

#include <cstdint>
#include <functional>

namespace Util {
namespace Time {

// The millisecond clock of every time-out and timed effect. It is monotonic: setting the wall
// clock does not move it. Callers keep the low 32 bits and compare unsigned differences of two
// readings, which survive the wrap-around.
uint64_t GetMilliseconds();
// Seconds since the machine started.
double GetUptimeSeconds();
// The processor's clock in hertz; 0 when the system does not tell.
double GetCpuFrequency();
// Seconds since 1970.
int64_t GetTime();

// A debug timer for diagnosis. StopTiming with a path appends a statistics line to that file (the
// first write of the process starts the file afresh); without a path it shows the elapsed time
// through the alert handler.
void StartTiming();
void StopTiming(const char* path);

// Shows a message to the user and returns when it was dismissed. Until the message boxes of the
// user interface install one, alerts go nowhere.
using AlertHandler = std::function<void(const String& message)>;
void SetAlertHandler(AlertHandler handler);

} // namespace Time
} // namespace Util
