// Monotonic time: a 32-bit millisecond tick that wraps as the programs
// expect of a tick count, and seconds as a double for pacers.
#pragma once

#include <cstdint>

namespace sys {

// Milliseconds of the monotonic clock, truncated to 32 bits. Compare two
// ticks by unsigned difference (b - a), which stays right across the wrap.
uint32_t TickCount32();
// Seconds of the monotonic clock.
double NowSeconds();

}  // namespace sys
