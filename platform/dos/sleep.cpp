#include "platform/dos/sleep.h"

#include <cerrno>

#include "platform/dos/program.h"

namespace platform {

timespec MillisecondsToTimespec(int milliseconds) {
  return {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
}

void SleepMilliseconds(int milliseconds) {
  timespec left = MillisecondsToTimespec(milliseconds);
  while (nanosleep(&left, &left) != 0 && errno == EINTR) CheckBreak();
}

}  // namespace platform
