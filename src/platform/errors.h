#pragma once

#include <QString>
#include <exception>

// The program's failures are numbered, as the user sees them in "Error: N. text".
namespace ErrorNumber {
constexpr int InvalidProcedureCall = 5;
constexpr int OutOfMemory = 7;
constexpr int BadFileName = 52;
constexpr int FileNotFound = 53;
constexpr int DeviceIoError = 57;
constexpr int FileAlreadyExists = 58;
constexpr int DiskFull = 61;
constexpr int PermissionDenied = 70;
constexpr int PathFileAccessError = 75;
constexpr int PathNotFound = 76;
constexpr int DdeNoResponse = 282;
constexpr int DdeTimeout = 286;
} // namespace ErrorNumber

// The standard description shown for an error number.
QString ErrorDescription(int number);

// Maps an errno value onto the numbered errors; unknown causes become `fallback`.
int ErrorNumberFromErrno(int err, int fallback = ErrorNumber::DeviceIoError);

// A failed platform operation. Thrown by the platform layer, caught by a FailureTrap in
// the event handler that started the operation; never reaches Qt's event loop.
class VorrelError : public std::exception {
public:
    explicit VorrelError(int number, QString description = QString());
    int number() const { return m_number; }
    const QString &description() const { return m_description; }
    const char *what() const noexcept override { return "VorrelError"; }

    static VorrelError fromErrno(int err, int fallback = ErrorNumber::DeviceIoError);

private:
    int m_number;
    QString m_description;
};
