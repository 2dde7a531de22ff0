/*
 * Turns failures into numbered errors: ErrorNumberFromErrno maps a system errno onto one of the
 * program's numbers, ErrorDescription gives each number its standard text, and VorrelError carries
 * both. fromErrno chains the two, so a failed system call becomes an exception with number and
 * text filled in.
 */
#include "platform/errors.h"

#include <cerrno>

// Any number not listed, such as 999, gets the generic application-defined text rather than an
// empty one.
QString ErrorDescription(int number)
{
    switch (number) {
    case ErrorNumber::InvalidProcedureCall:
        return QStringLiteral("Invalid procedure call");
    case ErrorNumber::OutOfMemory:
        return QStringLiteral("Out of memory");
    case ErrorNumber::BadFileName:
        return QStringLiteral("Bad file name or number");
    case ErrorNumber::FileNotFound:
        return QStringLiteral("File not found");
    case ErrorNumber::DeviceIoError:
        return QStringLiteral("Device I/O error");
    case ErrorNumber::FileAlreadyExists:
        return QStringLiteral("File already exists");
    case ErrorNumber::DiskFull:
        return QStringLiteral("Disk full");
    case ErrorNumber::PermissionDenied:
        return QStringLiteral("Permission denied");
    case ErrorNumber::PathFileAccessError:
        return QStringLiteral("Path/File access error");
    case ErrorNumber::PathNotFound:
        return QStringLiteral("Path not found");
    case ErrorNumber::DdeNoResponse:
        return QStringLiteral("No foreign application responded to a DDE initiate");
    case ErrorNumber::DdeTimeout:
        return QStringLiteral("Timeout while waiting for DDE response");
    default:
        return QStringLiteral("Application-defined or object-defined error");
    }
}

// Several causes collapse onto one number: EACCES, EPERM, EROFS and ETXTBSY all become 70, and
// ENOSPC, EDQUOT and EFBIG all become 61.
int ErrorNumberFromErrno(int err, int fallback)
{
    switch (err) {
    case ENOENT:
        return ErrorNumber::FileNotFound;
    case ENOTDIR:
        return ErrorNumber::PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
        return ErrorNumber::PermissionDenied;
    case EEXIST:
        return ErrorNumber::FileAlreadyExists;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ErrorNumber::DiskFull;
    case EIO:
        return ErrorNumber::DeviceIoError;
    case ENOMEM:
        return ErrorNumber::OutOfMemory;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
        return ErrorNumber::BadFileName;
    case EISDIR:
        return ErrorNumber::PathFileAccessError;
    default:
        return fallback;
    }
}

// An empty description is replaced by the standard text for the number, so VorrelError(53) carries
// "File not found"; a given description is kept as written.
VorrelError::VorrelError(int number, QString description)
    : m_number(number)
    , m_description(description.isEmpty() ? ErrorDescription(number) : std::move(description))
{
}

// For example, fromErrno(ENOENT) gives 53 "File not found", while an errno with no case gives the
// fallback, 57 "Device I/O error" by default.
VorrelError VorrelError::fromErrno(int err, int fallback)
{
    return VorrelError(ErrorNumberFromErrno(err, fallback));
}
