/*
 * Checks a list of web addresses over the network, a few at a time, and turns each answer into a
 * LinkVerdict. start() queues each distinct address that WebAddress accepts, and startNext() keeps
 * up to Limits::parallel jobs under way. send() asks with HEAD, or GET once HEAD is refused, under
 * a single-shot timer of the job's own. answered() then chooses between a GET retry, following a
 * redirect, or handing the outcome to done(). done() holds back the verdicts of jobs that never
 * heard a server until some job has, so a dead network ends in one unreachable() instead of many
 * failing links; m_running stops every late callback once finish() or cancel() has ended the run.
 */
#include "web/linkcheck.h"

#include "web/pagetitle.h"

#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkRequest>
#include <QSet>
#include <QTimer>
#include <utility>

namespace {

// These are followed to their target, within maxRedirects, and never reported as Moved themselves.
bool IsTemporaryRedirect(int status)
{
    return status == 302 || status == 303 || status == 307;
}

// On the first hop these end the check as Moved with their target; after an earlier temporary hop
// they are followed instead.
bool IsPermanentRedirect(int status)
{
    return status == 301 || status == 308;
}

// Answers with which a server says it will not do HEAD (or not for us), where GET may
// still work.
bool RefusesHead(int status, QNetworkReply::NetworkError error)
{
    // A status of 0 counts only with a closed connection or a protocol failure. A timeout never
    // counts, because answered() skips this test for timed-out jobs.
    if (status == 400 || status == 403 || status == 405 || status == 501)
        return true;
    return status == 0
        && (error == QNetworkReply::RemoteHostClosedError
            || error == QNetworkReply::ProtocolFailure);
}

} // namespace

// The exact codes come before the ranges, so the ranges see only what those let through. A 301 or
// 308 whose target is not a web address is Failing, not Moved, and any other 3xx that gets here,
// such as a 302 after maxRedirects hops, reads "Redirected too often". Only status 0 falls through
// to the network error.
LinkVerdict JudgeAnswer(int status, QNetworkReply::NetworkError error, const QUrl &location)
{
    if (status >= 200 && status < 300)
        return { LinkState::Working, {}, QStringLiteral("OK (%1)").arg(status) };
    if (status == 404)
        return { LinkState::Gone, {}, QStringLiteral("Not found (404)") };
    if (status == 410)
        return { LinkState::Gone, {}, QStringLiteral("Gone (410)") };
    if (IsPermanentRedirect(status)) {
        if (WebAddress(location.toString()).isValid())
            return { LinkState::Moved, location.toString(QUrl::FullyEncoded),
                QStringLiteral("Moved for good (%1)").arg(status) };
        return { LinkState::Failing, {},
            QStringLiteral("Moved, to no web address (%1)").arg(status) };
    }
    if (status >= 500)
        return { LinkState::Failing, {}, QStringLiteral("Server error (%1)").arg(status) };
    if (status >= 400)
        return { LinkState::Failing, {}, QStringLiteral("Refused (%1)").arg(status) };
    if (status >= 300)
        return { LinkState::Failing, {}, QStringLiteral("Redirected too often (%1)").arg(status) };
    // A status between 1 and 199 still shows that the server is there, so the link counts as
    // working.
    if (status > 0)
        return { LinkState::Working, {}, QStringLiteral("Answered (%1)").arg(status) };
    // Of all the errors without a status, only a name that does not resolve makes the link Gone;
    // refused, timed out and the rest stay Failing.
    if (error == QNetworkReply::HostNotFoundError)
        return { LinkState::Gone, {}, QStringLiteral("No such host: the name does not exist") };
    return { LinkState::Failing, {}, TroubleInWords(error) };
}

// Errors the switch does not name fall to the general text at the end. Timeout and cancellation
// share one text, and answered() reports its own time limit as TimeoutError.
QString TroubleInWords(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::NoError:
        return QStringLiteral("No trouble");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("No such host: the name does not exist");
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("The server refused the connection");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("The server closed the connection");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("No answer in time");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("Secure connection failed");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
        return QStringLiteral("The server could not be reached");
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral("Redirected too often");
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("Sent on from a secure page to a plain one");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::UnknownProxyError:
        return QStringLiteral("The proxy could not be reached");
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QStringLiteral("The proxy asks for a password");
    case QNetworkReply::AuthenticationRequiredError:
        return QStringLiteral("The page asks for a password");
    case QNetworkReply::ContentNotFoundError:
        return QStringLiteral("Not found");
    case QNetworkReply::ContentGoneError:
        return QStringLiteral("Gone for good");
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentReSendError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::UnknownContentError:
        return QStringLiteral("The server refused the request");
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
        return QStringLiteral("The server is in trouble");
    case QNetworkReply::ProtocolUnknownError:
        return QStringLiteral("Not a web address");
    case QNetworkReply::ProtocolFailure:
        return QStringLiteral("The server's answer could not be understood");
    }
    return QStringLiteral("The connection failed");
}

LinkChecker::LinkChecker(QObject *parent)
    : QObject(parent)
{
}

LinkChecker::~LinkChecker()
{
    // answered() returns at once while m_running is false, so no reply or timer callback acts on
    // the jobs deleted next; finished() is not sent from here.
    m_running = false;
    dropJobs();
}

void LinkChecker::dropJobs()
{
    // m_jobs is emptied before any job is taken apart, so it never holds a deleted job. Timers go
    // by deleteLater because this can run inside a timer's own timeout, through answered() and
    // done() when giving up.
    const QList<Job *> jobs = m_jobs;
    m_jobs.clear();
    for (Job *job : jobs) {
        if (job->reply)
            DropReply(job->reply, this);
        if (job->timer) {
            job->timer->stop();
            job->timer->deleteLater();
        }
        delete job;
    }
}

int LinkChecker::start(const QStringList &addresses)
{
    cancel();
    m_queue.clear();
    QSet<QString> seen;
    for (const QString &address : addresses) {
        if (WebAddress(address).isValid() && !seen.contains(address)) {
            seen.insert(address);
            m_queue.append(address);
        }
    }
    m_total = int(m_queue.size());
    m_done = 0;
    m_answered = false;
    m_waiting.clear();
    m_silentHosts.clear();
    // The manager is made once and kept for later runs. With Strict-Transport-Security off, an
    // http link is asked as http and is not upgraded to https.
    if (!m_manager) {
        QNetworkProxyFactory::setUseSystemConfiguration(true);
        m_manager = new QNetworkAccessManager(this);
        m_manager->setStrictTransportSecurityEnabled(false);
    }
    m_running = true;
    emit progress(0, m_total);
    // Started from the event loop, so that a caller connects first and sees every signal.
    QTimer::singleShot(0, this, [this] {
        // Covers a cancel() or a new start() in between. A run with no addresses also ends here
        // with finished(false), after the caller has connected.
        if (!m_running)
            return;
        if (m_queue.isEmpty() && m_jobs.isEmpty()) {
            finish();
            return;
        }
        startNext();
    });
    return m_total;
}

void LinkChecker::cancel()
{
    if (!m_running)
        return;
    m_running = false;
    m_queue.clear();
    m_waiting.clear();
    dropJobs();
    emit finished(true);
}

void LinkChecker::startNext()
{
    // Called at the start and after each done(). With parallel 4 and ten addresses, four start now
    // and each job that ends lets the next one in.
    while (m_running && m_jobs.size() < m_limits.parallel && !m_queue.isEmpty()) {
        auto *job = new Job;
        job->address = m_queue.takeFirst();
        job->url = WebAddress(job->address);
        m_jobs.append(job);
        send(job);
    }
}

void LinkChecker::send(Job *job)
{
    // A GET retry or a redirect hop reuses the job and its timer, so the time limit starts again
    // for every request.
    const QNetworkRequest request = QuietRequest(job->url, m_limits.timeoutMs);
    QNetworkReply *reply = job->get ? m_manager->get(request) : m_manager->head(request);
    job->reply = reply;
    job->timedOut = false;
    // Caps how much of a GET body is buffered, since the body is never read.
    reply->setReadBufferSize(16 * 1024);
    if (!job->timer) {
        job->timer = new QTimer(this);
        job->timer->setSingleShot(true);
    }
    // Removes the handler of the previous request, so one timeout never answers a job twice.
    job->timer->disconnect(this);
    connect(job->timer, &QTimer::timeout, this, [this, job] {
        // Judged now, as a link without an answer; the reply is let go of.
        job->timedOut = true;
        answered(job);
    });
    job->timer->start(m_limits.timeoutMs);
    // A GET is wanted for its answer only: the page itself is not read.
    if (job->get) {
        // Judges as soon as a status is known. finished may still come afterwards; by then
        // answered() has cleared job->reply and ignores it.
        connect(reply, &QNetworkReply::metaDataChanged, this, [this, job] {
            if (job->reply
                && job->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
                answered(job);
        });
    }
    connect(reply, &QNetworkReply::finished, this, [this, job] { answered(job); });
}

void LinkChecker::answered(Job *job)
{
    // Clearing job->reply first makes a second signal for the same request (metaDataChanged then
    // finished, or the timer) return here at once.
    QNetworkReply *reply = job->reply;
    if (!reply || !m_running)
        return;
    job->timer->stop();
    job->reply = nullptr;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A server answered, on this hop or an earlier one: the network is there.
    job->heard = job->heard || status > 0;
    const QNetworkReply::NetworkError error
        = job->timedOut ? QNetworkReply::TimeoutError : reply->error();
    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    const QUrl location = target.isEmpty() ? QUrl() : reply->url().resolved(target);
    DropReply(reply, this);

    // A refused HEAD (405, say) asks the same hop again with GET, with the hop count kept. A HEAD
    // that timed out is not retried.
    if (!job->get && !job->timedOut && RefusesHead(status, error)) {
        job->get = true;
        send(job);
        return;
    }
    // After maxRedirects hops the next redirect is not followed but judged; a temporary one then
    // reads "Redirected too often".
    if (IsTemporaryRedirect(status) || (IsPermanentRedirect(status) && job->hops > 0)) {
        if (WebAddress(location.toString()).isValid() && job->hops < m_limits.maxRedirects) {
            ++job->hops;
            job->url = location;
            send(job);
            return;
        }
    }
    done(job, JudgeAnswer(status, error, location), job->heard);
}

void LinkChecker::done(Job *job, const LinkVerdict &verdict, bool answered)
{
    m_jobs.removeOne(job);
    const QString address = job->address;
    // The host is that of the last hop asked, which may differ from the filed address's host after
    // redirects.
    const QString host = job->url.host().toLower();
    job->timer->deleteLater();
    delete job;
    ++m_done;
    if (answered && !m_answered) {
        // The network works: the links that waited for this are judged now.
        m_answered = true;
        const auto waiting = std::exchange(m_waiting, {});
        // A slot connected to checked may cancel the run; then the rest of the held verdicts are
        // not sent.
        for (const auto &[waitingAddress, waitingVerdict] : waiting) {
            emit checked(waitingAddress, waitingVerdict);
            if (!m_running)
                return;
        }
    }
    if (answered || m_answered) {
        emit checked(address, verdict);
    } else {
        m_waiting.append({ address, verdict });
        m_silentHosts.insert(host);
        // Counts distinct hosts: with the limit at 8, eight different silent hosts stop the run,
        // while one host named many times counts once.
        if (m_silentHosts.size() >= m_limits.hostsBeforeGivingUp) {
            // So many hosts and not one answer: the network is down, and asking the rest
            // would only wait out their time limits.
            m_queue.clear();
            dropJobs();
            finish();
            return;
        }
    }
    // A slot connected to checked may have cancelled meanwhile.
    if (!m_running)
        return;
    emit progress(m_done, m_total);
    startNext();
    if (m_jobs.isEmpty() && m_queue.isEmpty())
        finish();
}

// Links still held are dropped without a verdict. Once a server has answered, the list is already
// empty, because done() released it then.
void LinkChecker::finish()
{
    m_running = false;
    if (!m_answered && !m_waiting.isEmpty()) {
        m_waiting.clear();
        emit unreachable();
    }
    emit finished(false);
}
