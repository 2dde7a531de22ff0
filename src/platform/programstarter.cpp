#include "platform/programstarter.h"

#include "platform/errors.h"

#include <QProcess>

void StartProgram(const QString &program, const QString &argument)
{
    if (program.isEmpty() || argument.startsWith(QLatin1Char('-')))
        throw VorrelError(ErrorNumber::InvalidProcedureCall);
    if (!QProcess::startDetached(program, { argument }))
        throw VorrelError(ErrorNumber::InvalidProcedureCall);
}
