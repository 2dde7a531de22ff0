#pragma once

#include <QHash>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

class QNetworkAccessManager;
class QTimer;

// What a check found of a link.
enum class LinkState { Working, Gone, Moved, Failing };

struct LinkVerdict {
    LinkState state = LinkState::Working;
    QString newAddress; // for a link moved for good
    QString detail; // why, in a few words
};

Q_DECLARE_METATYPE(LinkVerdict)

// What an answer makes of a link: the status of a HEAD or GET (0 when there was none),
// the network error, and for a redirect the address it leads to (resolved).
LinkVerdict JudgeAnswer(int status, QNetworkReply::NetworkError error, const QUrl &location);

// Checks web links, a few at a time, each with a short time limit: HEAD first, GET when
// the server refuses HEAD. A link moved for good is reported with its new address; a
// temporary redirect is followed. Only http and https addresses are asked for; each
// address once however often it is given.
class LinkChecker : public QObject {
    Q_OBJECT
public:
    struct Limits {
        int parallel = 4;
        int timeoutMs = 10000; // per request
        int maxRedirects = 5;
    };

    explicit LinkChecker(QObject *parent = nullptr);
    ~LinkChecker() override;

    void setLimits(const Limits &limits) { m_limits = limits; }

    // Starts checking the addresses; those that are not http or https are left out.
    // The number of addresses that will be checked.
    int start(const QStringList &addresses);
    // Stops: requests under way are given up, no more verdicts come, then finished(true).
    void cancel();
    bool isRunning() const { return m_running; }

signals:
    void checked(const QString &address, const LinkVerdict &verdict);
    void progress(int done, int total);
    void finished(bool cancelled);

private:
    struct Job {
        QString address; // as given
        QUrl url; // the hop being asked
        int hops = 0;
        bool get = false;
        bool timedOut = false;
        QPointer<QNetworkReply> reply;
        QTimer *timer = nullptr;
    };

    void dropJobs();
    void startNext();
    void send(Job *job);
    void answered(Job *job);
    void done(Job *job, const LinkVerdict &verdict);

    Limits m_limits;
    QNetworkAccessManager *m_manager = nullptr;
    QStringList m_queue;
    QList<Job *> m_jobs;
    int m_total = 0;
    int m_done = 0;
    bool m_running = false;
};
