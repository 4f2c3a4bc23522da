/*
 * Maps the errno of a failed POSIX call to the DOS number that the file routines leave in
 * PendingIoError. Both switches have a default, so no errno comes out as 0, which would read as no
 * error.
 */
#include "platform/vpc/interface/dos_errors.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace vpc {
namespace {

bool FolderOfExists(const char* path) {
    std::string folder = path;
    size_t slash = folder.find_last_of('/');
    if (slash == std::string::npos) return true;
    // The root keeps its slash: "/a.fax" gives "/", where an empty path would make stat fail.
    // "pics/a.fax" gives "pics".
    folder.resize(slash == 0 ? 1 : slash);
    struct stat status;
    return stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

uint16_t DosErrorOfOpen(int error, const char* path) {
    switch (error) {
        case ENOENT:
            // The stat in here may overwrite errno, so the switch works on the caller's copy.
            return FolderOfExists(path) ? kDosFileNotFound : kDosPathNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return kDosPathNotFound;
        case EMFILE:
        case ENFILE:
            return kDosTooManyOpenFiles;
        case EROFS:
            return kWriteProtected;
        case ENXIO:
        case ENODEV:
            return kDriveNotReady;
        case EINVAL:
            return kDosInvalidAccess;
        default:  // EACCES, EPERM, EISDIR, ETXTBSY and the like
            return kDosAccessDenied;
    }
}

uint16_t DosErrorOfTransfer(int error, bool writing) {
    switch (error) {
        case EBADF:  // the handle is open, but not for this direction
            return kDosAccessDenied;
        case EIO:
            return writing ? kWriteShort : kReadFault;
        default:  // ENOSPC, EDQUOT, EFBIG, EPIPE, EISDIR, ...
            return writing ? kWriteShort : kReadShort;
    }
}

}  // namespace vpc
