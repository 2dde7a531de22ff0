/*
 * Provides a small HTTP/1.1 server on the loopback address that answers tests with canned
 * responses keyed by path. Each accepted connection is read as a stream of header blocks; every
 * block becomes a Request that is appended to `requests`, announced through requested() and then
 * answered. answer() looks up the route, first by exact target and then without its query, and
 * falls back to a 404 page. It then applies the response's options: silence, a refused HEAD, gzip
 * framing, a delay before sending, or a body dripped out in pieces.
 */
#include "localhttpserver.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

namespace {

// Bitwise reflected CRC-32, as the gzip trailer needs. `0u - (crc & 1u)` is all ones when the low
// bit is set and zero otherwise, so the polynomial is XORed in without a branch.
quint32 Crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Least significant byte first, the order of gzip's trailer fields.
void AppendLittleEndian(QByteArray &out, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// Any status not listed gets the phrase "Status"; the number itself is still sent.
QByteArray ReasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 410:
        return "Gone";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace

// The first header whose name matches, ignoring case; an empty array when there is none.
QByteArray LocalHttpServer::Request::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

LocalHttpServer::LocalHttpServer(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // Drains every pending connection on each signal, since one signal can stand for several
        // connections.
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            ++connections;
            serve(socket);
        }
    });
}

bool LocalHttpServer::listen()
{
    // Port 0 lets the system choose a free port, which url() then reads back.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString LocalHttpServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

void LocalHttpServer::route(const QByteArray &path, const Response &response)
{
    m_routes.insert(path, response);
}

LocalHttpServer::Response LocalHttpServer::Page(
    const QByteArray &head, const QByteArray &contentType)
{
    Response r;
    r.headers.append({ "Content-Type", contentType });
    r.body = "<!DOCTYPE html>\n<html><head>" + head + "</head><body><p>Text</p></body></html>\n";
    return r;
}

QByteArray LocalHttpServer::Gzip(const QByteArray &data)
{
    // qCompress gives a zlib stream behind a 4-byte length: its deflate data, framed
    // as gzip.
    const QByteArray zlib = qCompress(data, 9);
    QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    // Skips qCompress's 4-byte length and the 2-byte zlib header, and drops the 4-byte Adler-32
    // trailer, leaving the raw deflate data.
    out.append(zlib.mid(4 + 2, zlib.size() - 4 - 2 - 4));
    AppendLittleEndian(out, Crc32(data));
    AppendLittleEndian(out, quint32(data.size()));
    return out;
}

void LocalHttpServer::serve(QTcpSocket *socket)
{
    // Holds the bytes received on this connection that do not yet form a complete header block;
    // the lambda's capture keeps it alive as long as the connection.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // Requests one after another on the same connection, as clients keep it open.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        buffer->append(socket->readAll());
        for (qsizetype end; (end = buffer->indexOf("\r\n\r\n")) >= 0;) {
            // Splitting on "\n" leaves a "\r" at each line end, which trimmed() removes.
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            buffer->remove(0, end + 4);
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            Request request;
            request.method = first.value(0);
            request.target = first.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines.at(i).indexOf(':');
                // Lines without a colon, or with nothing before it, are skipped.
                if (colon > 0)
                    request.headers.append({ lines.at(i).left(colon).trimmed(),
                        lines.at(i).mid(colon + 1).trimmed() });
            }
            requests.append(request);
            emit requested(request.target);
            answer(socket, request);
        }
    });
}

void LocalHttpServer::answer(QTcpSocket *socket, const Request &request)
{
    QByteArray path = request.target;
    // A proxy is asked with the whole address.
    if (path.startsWith("http://")) {
        const qsizetype slash = path.indexOf('/', 7);
        path = slash < 0 ? QByteArray("/") : path.mid(slash);
    }
    Response response;
    if (m_routes.contains(path)) {
        response = m_routes.value(path);
    } else if (m_routes.contains(path.left(path.indexOf('?')))) {
        response = m_routes.value(path.left(path.indexOf('?')));
    } else {
        response = Page("<title>Not Found</title>");
        response.status = 404;
    }
    // A silent route sends nothing and leaves the connection open.
    if (response.silent)
        return;
    const bool head = request.method == "HEAD";
    if (head && response.refuseHead) {
        response = Response();
        response.status = 405;
    }
    // Content-Length counts the compressed bytes when gzip is on.
    QByteArray body = response.gzip ? Gzip(response.body) : response.body;
    QByteArray headers = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
        + ReasonPhrase(response.status) + "\r\n";
    for (const auto &h : response.headers)
        headers += h.first + ": " + h.second + "\r\n";
    if (response.gzip)
        headers += "Content-Encoding: gzip\r\n";
    headers += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    // A dripped body ends with a disconnect, so its reply always announces Connection: close.
    const bool close = response.dripMs > 0
        || request.header("Connection").compare("close", Qt::CaseInsensitive) == 0;
    headers += close ? "Connection: close\r\n\r\n" : "\r\n";
    // A HEAD reply keeps the full Content-Length but carries no body.
    if (head)
        body.clear();

    // The socket deletes itself on disconnect, so a delayed send may find it gone; the guard turns
    // that case into nothing.
    QPointer<QTcpSocket> guard(socket);
    auto send = [guard, headers, body, close, drip = response.dripMs]() {
        if (!guard)
            return;
        guard->write(headers);
        if (drip <= 0) {
            guard->write(body);
            if (close)
                guard->disconnectFromHost();
            return;
        }
        // Sends 1024 bytes every `drip` milliseconds. A 3000-byte body at 50 ms goes out at 50,
        // 100 and 150 ms, and the socket disconnects at 200 ms. The timer is a child of the socket
        // and dies with it.
        auto at = std::make_shared<qsizetype>(0);
        auto *timer = new QTimer(guard);
        QObject::connect(timer, &QTimer::timeout, guard, [guard, timer, body, at] {
            if (*at >= body.size()) {
                timer->stop();
                guard->disconnectFromHost();
                return;
            }
            guard->write(body.mid(*at, 1024));
            *at += 1024;
        });
        timer->start(drip);
    };
    // Using the socket as the context means a delayed send is dropped if the socket is destroyed
    // first.
    if (response.delayMs > 0)
        QTimer::singleShot(response.delayMs, socket, send);
    else
        send();
}

void ClearProxyVariables()
{
    // Removes each proxy variable in both its lower-case and upper-case spelling.
    for (const char *name : { "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy",
             "ALL_PROXY", "no_proxy", "NO_PROXY" })
        qunsetenv(name);
}
