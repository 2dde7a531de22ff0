#pragma once

#include "platform/browserconversation.h"

#include <QString>
#include <QStringList>

// A browser conversation that always answers and records what is asked of it, in order:
// each topic opened (after its service name and "|" when asked to) and each item requested.
class RecordingConversation : public BrowserConversation {
public:
    enum class Service { Omitted, Recorded };

    explicit RecordingConversation(QStringList *log, Service service = Service::Omitted)
        : BrowserConversation(100)
        , m_log(log)
        , m_service(service)
    {
    }
    void close() override { }
    void open(const QString &serviceName, const QString &topic) override
    {
        m_log->append(
            m_service == Service::Recorded ? serviceName + QLatin1Char('|') + topic : topic);
    }
    QString request(const QString &item) override
    {
        m_log->append(item);
        return QString();
    }

private:
    QStringList *m_log;
    Service m_service;
};
