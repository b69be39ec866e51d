// The system's clock, in plain numbers.
#pragma once

#include <cstdint>

namespace win {

struct LocalTime {
  unsigned year, month, day, hour, minute, second;
};

// Now, in the user's time zone.
LocalTime LocalNow();

// Milliseconds since the system started, wrapping every 49.7 days: for
// intervals, taken as the unsigned difference of two readings.
uint32_t TickMilliseconds();

// Lets `milliseconds` pass, doing nothing.
void Pause(uint32_t milliseconds);

}  // namespace win
