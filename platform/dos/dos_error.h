#pragma once
// The run-time error numbers DOS and its run-time gave, which the programs end
// with (RunError), and the one for each errno value.

namespace platform {

namespace dos_error {
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kReadPastEnd = 100;
inline constexpr int kDiskWrite = 101;  // a short write or a full disk
inline constexpr int kFileNotOpen = 103;
inline constexpr int kWriteProtected = 150;
inline constexpr int kHardwareFailure = 162;
inline constexpr int kHeapOverflow = 203;
inline constexpr int kBreak = 255;  // a break from the keyboard
}  // namespace dos_error

// The DOS error number for an errno value.
int DosErrorFromErrno(int error);

}  // namespace platform
