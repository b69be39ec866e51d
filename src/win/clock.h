// The system's clock, in plain numbers.
#pragma once

namespace win {

struct LocalTime {
  unsigned year, month, day, hour, minute, second;
};

// Now, in the user's time zone.
LocalTime LocalNow();

}  // namespace win
