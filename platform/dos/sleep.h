#pragma once
// Waiting out real time, as the DOS delay did.

#include <ctime>

namespace platform {

// The interval of so many milliseconds (0 or more).
timespec MillisecondsToTimespec(int milliseconds);
// Sleeps so many milliseconds; a break that comes meanwhile is taken at once
// (CheckBreak), and other signals do not cut the wait short.
void SleepMilliseconds(int milliseconds);

}  // namespace platform
