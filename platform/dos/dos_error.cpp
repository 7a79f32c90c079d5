#include "platform/dos/dos_error.h"

#include <cerrno>

namespace platform {

// Errors with no DOS counterpart are reported as a hardware failure: the
// device did not do what was asked, for a reason DOS had no number for.
int DosErrorFromErrno(int error) {
  switch (error) {
    case ENOENT: return dos_error::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return dos_error::kPathNotFound;
    case EMFILE:
    case ENFILE: return dos_error::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EBUSY: return dos_error::kAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return dos_error::kDiskWrite;
    case EROFS: return dos_error::kWriteProtected;
    default: return dos_error::kHardwareFailure;
  }
}

}  // namespace platform
