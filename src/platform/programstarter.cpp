#include "platform/programstarter.h"

#include "platform/errors.h"

#include <QProcess>

namespace {

bool IsControl(char32_t c)
{
    return QChar::category(c) == QChar::Other_Control;
}

// What a program may skip before it looks for the "-" of an option: white space of any
// kind, control characters, and invisible format characters such as U+200B or U+FEFF.
bool IsSkippable(char32_t c)
{
    return QChar::isSpace(c) || IsControl(c) || QChar::category(c) == QChar::Other_Format;
}

} // namespace

bool IsPlainArgument(const QString &argument)
{
    bool leading = true;
    for (const char32_t c : argument.toUcs4()) {
        if (IsControl(c))
            return false;
        if (leading && !IsSkippable(c)) {
            if (c == U'-')
                return false;
            leading = false;
        }
    }
    return true;
}

void StartProgram(const QString &program, const QString &argument)
{
    if (program.isEmpty() || !IsPlainArgument(argument))
        throw VorrelError(ErrorNumber::InvalidProcedureCall);
    if (!QProcess::startDetached(program, { argument }))
        throw VorrelError(ErrorNumber::InvalidProcedureCall);
}
