/*
 * Fetches a page for its title and follows redirects itself. start checks the address and arms one
 * deadline, request sends one GET per hop, and finish either sends the next hop or reads the
 * result. onMetaData stops early when the headers show an error status or a type other than HTML,
 * and onReadyRead keeps at most maxBytes of the body; both end in finish. m_reply, a guarded
 * pointer, is the reply now wanted: it is cleared before any reply is dropped, and the slots
 * return at once when it is empty. m_refused carries a decision already made into finish.
 */
#include "web/titlefetch.h"

#include "web/pagetitle.h"

#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// Only 2xx statuses pass; a missing status converts to 0 and fails.
bool IsSuccess(const QVariant &status)
{
    const int code = status.toInt();
    return code >= 200 && code < 300;
}

} // namespace

TitleFetch::TitleFetch(QObject *parent)
    : QObject(parent)
{
    // The deadline is started in start only, not for each hop. When it fires the fetch ends as
    // refused and gives no title.
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        m_refused = true;
        finish();
    });
}

// A fetch still under way is given up without any signal.
TitleFetch::~TitleFetch()
{
    cancel();
}

bool TitleFetch::start(const QString &address)
{
    // An earlier fetch is dropped first, so its reply cannot mix bytes into the new page.
    cancel();
    const QUrl url = WebAddress(address);
    if (!url.isValid())
        return false;
    // The manager is made on the first valid start and reused. setUseSystemConfiguration is a
    // process-wide switch. With Strict Transport Security off, the manager neither learns nor
    // applies such policies from the pages it fetches.
    if (!m_manager) {
        // The user's proxy settings, as for every other program on the desktop.
        QNetworkProxyFactory::setUseSystemConfiguration(true);
        m_manager = new QNetworkAccessManager(this);
        m_manager->setStrictTransportSecurityEnabled(false);
    }
    m_address = url;
    m_redirects = 0;
    m_deadline.start(m_limits.timeoutMs);
    request(url);
    return true;
}

void TitleFetch::request(const QUrl &url)
{
    // Each hop starts with an empty page and content type and clears m_refused, which finish
    // reads.
    m_page.clear();
    m_contentType.clear();
    m_refused = false;

    // Redirects are followed here, one by one, so that each hop is checked.
    QNetworkRequest request = QuietRequest(url, m_limits.timeoutMs);
    request.setRawHeader("Accept", "text/html");

    QNetworkReply *reply = m_manager->get(request);
    m_reply = reply;
    // Qt keeps no more of the page than this in memory while we read it.
    reply->setReadBufferSize(64 * 1024);
    connect(reply, &QNetworkReply::metaDataChanged, this, &TitleFetch::onMetaData);
    connect(reply, &QNetworkReply::readyRead, this, &TitleFetch::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &TitleFetch::finish);
}

QUrl TitleFetch::redirectTarget(QNetworkReply *reply) const
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 300 || status >= 400)
        return QUrl();
    const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (!location.isValid())
        return QUrl();
    const QUrl to = reply->url().resolved(location);
    // Onward to web pages only, and never from a secure page to a plain one.
    const QString scheme = to.scheme().toLower();
    const bool web = scheme == QLatin1String("https")
        || (scheme == QLatin1String("http")
            && reply->url().scheme().toLower() != QLatin1String("https"));
    return web && !to.host().isEmpty() ? to : QUrl();
}

// Emits nothing. isRunning turns false at once because m_reply is cleared before the drop.
void TitleFetch::cancel()
{
    m_deadline.stop();
    if (QNetworkReply *reply = m_reply) {
        m_reply = nullptr;
        DropReply(reply, this);
    }
}

// A 3xx answer is left for finish, which follows it. Any other answer is judged as soon as its
// headers arrive, so a non-HTML download is stopped before its body is read.
void TitleFetch::onMetaData()
{
    if (!m_reply)
        return;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A redirect's own page says nothing.
    if (status.toInt() >= 300 && status.toInt() < 400)
        return;
    m_contentType = m_reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    if (!IsSuccess(status) || !IsHtmlContentType(m_contentType)) {
        m_refused = true;
        finish();
    }
}

void TitleFetch::onReadyRead()
{
    if (!m_reply)
        return;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status < 400) {
        // A redirect's own body is read and thrown away; it never counts toward maxBytes.
        m_reply->readAll();
        return;
    }
    // room is clamped at zero so read never gets a negative length. Example: with 512 KiB allowed
    // and 500 KiB kept, a 30 KiB arrival adds 12 KiB and ends the fetch.
    const qint64 room = m_limits.maxBytes - m_page.size();
    m_page.append(m_reply->read(std::max<qint64>(room, 0)));
    // Enough read: the title is at the top of any page that has one.
    if (m_page.size() >= m_limits.maxBytes)
        finish();
}

// Reached from the reply's finished signal, the deadline, onMetaData and a full page; the m_reply
// check makes any later call for the same fetch do nothing. A refused fetch never follows a
// redirect. A page cut at maxBytes is usable even though its reply did not end cleanly; otherwise
// any network error makes it unusable. The reply is dropped before titleFound and finished are
// emitted, so a slot that starts a new fetch finds nothing running.
void TitleFetch::finish()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    if (!m_refused) {
        const QUrl to = redirectTarget(reply);
        // At maxRedirects the redirect answer itself reaches the checks below and, with its 3xx
        // status, gives no title.
        if (to.isValid() && m_redirects < m_limits.maxRedirects) {
            ++m_redirects;
            m_reply = nullptr;
            DropReply(reply, this);
            request(to);
            return;
        }
    }
    m_deadline.stop();
    bool usable = !m_refused;
    if (usable) {
        const qint64 room = m_limits.maxBytes - m_page.size();
        // Bytes still buffered in the finished reply are taken, up to maxBytes.
        if (room > 0 && reply->isOpen())
            m_page.append(reply->read(room));
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        m_contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        const bool cut = m_page.size() >= m_limits.maxBytes;
        usable = (cut || reply->error() == QNetworkReply::NoError) && IsSuccess(status)
            && IsHtmlContentType(m_contentType);
    }
    m_reply = nullptr;
    DropReply(reply, this);
    QString title;
    if (usable)
        title = PageTitle(m_page, m_contentType);
    m_page.clear();
    if (!title.isEmpty())
        emit titleFound(title);
    emit finished();
}
