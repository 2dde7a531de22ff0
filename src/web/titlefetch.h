#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
#include <QNetworkReply>

// Fetches one web page in the background and tells its title, for the capture dialog's
// suggestion. Nothing waits for it: the title comes as a signal, or never. Only http and
// https pages are asked for, through the system's proxy settings, with no cookies sent
// or kept; a page that fails in any way (no network, TLS, an error status, not HTML,
// too slow) gives no title and no message.
class TitleFetch : public QObject {
    Q_OBJECT
public:
    struct Limits {
        int timeoutMs = 5000; // for the whole fetch, redirects included
        qint64 maxBytes = 512 * 1024; // of the page, after any decompression
        int maxRedirects = 5;
    };

    explicit TitleFetch(QObject *parent = nullptr);
    ~TitleFetch() override;

    void setLimits(const Limits &limits) { m_limits = limits; }

    // Starts fetching the page at the address; false, with nothing sent, for anything but
    // an http or https address. A fetch under way is given up first.
    bool start(const QString &address);
    // Gives up the fetch under way; no title comes from it.
    void cancel();
    bool isRunning() const { return m_reply != nullptr; }
    // The address last fetched.
    QUrl address() const { return m_address; }

signals:
    void titleFound(const QString &title);
    // After every fetch that was started, with or without a title (not after cancel).
    void finished();

private:
    void request(const QUrl &url);
    // Where a redirect answer leads, when that is a web page; invalid otherwise.
    QUrl redirectTarget(QNetworkReply *reply) const;
    void onMetaData();
    void onReadyRead();
    void finish();

    Limits m_limits;
    QNetworkAccessManager *m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
    QTimer m_deadline;
    QUrl m_address;
    QByteArray m_page;
    QByteArray m_contentType;
    bool m_refused = false;
    int m_redirects = 0;
};
