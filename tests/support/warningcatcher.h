#pragma once

#include <QMessageLogContext>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Keeps the warnings Qt gives while it lives and passes each on as before, so that a test
// can check that something left stderr clean. Its handler goes away with it, also when a
// check ends the test early.
class WarningCatcher {
public:
    WarningCatcher()
    {
        s_caught.clear();
        s_previous = qInstallMessageHandler(&WarningCatcher::keep);
    }
    ~WarningCatcher() { qInstallMessageHandler(s_previous); }
    WarningCatcher(const WarningCatcher &) = delete;
    WarningCatcher &operator=(const WarningCatcher &) = delete;

    QStringList caught() const { return s_caught; }

private:
    static void keep(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (type == QtWarningMsg || type == QtCriticalMsg)
            s_caught.append(text);
        s_previous(type, context, text);
    }

    static inline QStringList s_caught;
    static inline QtMessageHandler s_previous = nullptr;
};
