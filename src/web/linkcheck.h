#pragma once

#include <QHash>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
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
// the network error, and for a redirect the address it leads to (resolved). Without a
// status, a name that does not exist is Gone: the checker asks for this verdict only once
// another host has answered, for offline every name fails.
LinkVerdict JudgeAnswer(int status, QNetworkReply::NetworkError error, const QUrl &location);

// Why a request got no answer, in a few words a user understands.
QString TroubleInWords(QNetworkReply::NetworkError error);

// Checks web links, a few at a time, each with a short time limit: HEAD first, GET when
// the server refuses HEAD. A link moved for good is reported with its new address; a
// temporary redirect is followed. Only http and https addresses are asked for; each
// address once however often it is given.
//
// A link that got no answer at all (no such name, refused, unreachable, too slow) is told
// only once some server of the same check has answered: until then the network itself
// may be down, and nothing is judged. When no server answers the whole check, or none of
// the first hostsBeforeGivingUp hosts asked, the check stops with unreachable() and tells
// none of those links.
class LinkChecker : public QObject {
    Q_OBJECT
public:
    struct Limits {
        int parallel = 4;
        int timeoutMs = 10000; // per request
        int maxRedirects = 5;
        int hostsBeforeGivingUp = 8; // hosts without an answer, while none has answered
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
    // No server answered: nothing was judged. Comes just before finished(false).
    void unreachable();
    void finished(bool cancelled);

private:
    struct Job {
        QString address; // as given
        QUrl url; // the hop being asked
        int hops = 0;
        bool get = false;
        bool timedOut = false;
        bool heard = false; // some hop got an answer
        QPointer<QNetworkReply> reply;
        QTimer *timer = nullptr;
    };

    void dropJobs();
    void startNext();
    void send(Job *job);
    void answered(Job *job);
    void done(Job *job, const LinkVerdict &verdict, bool answered);
    // The check is over: unreachable() first when no server answered.
    void finish();

    Limits m_limits;
    QNetworkAccessManager *m_manager = nullptr;
    QStringList m_queue;
    QList<Job *> m_jobs;
    int m_total = 0;
    int m_done = 0;
    bool m_running = false;
    // Whether any server has answered in this check; until one has, the links that got no
    // answer wait here, and the hosts they name are counted.
    bool m_answered = false;
    QList<QPair<QString, LinkVerdict>> m_waiting;
    QSet<QString> m_silentHosts;
};
