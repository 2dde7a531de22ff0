#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>

// A small HTTP server for the tests of the program's network features. It listens on
// 127.0.0.1 only, on a port of its own choosing, and answers each path as the test tells
// it: any status and headers, a body sent at once, late, slowly or compressed, HEAD
// refused. Every request is recorded; connections stay open for the next request.
class LocalHttpServer : public QObject {
    Q_OBJECT
public:
    struct Response {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        int delayMs = 0; // before anything is sent
        int dripMs = 0; // the body in 1 KB pieces this far apart
        bool gzip = false; // the body sent gzip-compressed
        bool refuseHead = false; // HEAD answered with 405
        bool silent = false; // never answers
    };
    struct Request {
        QByteArray method;
        QByteArray target;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray header(const QByteArray &name) const;
    };

    explicit LocalHttpServer(QObject *parent = nullptr);

    bool listen();
    quint16 port() const { return m_server.serverPort(); }
    // "http://127.0.0.1:port" + path.
    QString url(const QString &path) const;

    // The answer for a path (the query included when given); unknown paths get a 404.
    void route(const QByteArray &path, const Response &response);
    // An HTML page of that status whose <head> holds `head`.
    static Response Page(const QByteArray &head, const QByteArray &contentType = "text/html");

    QList<Request> requests;
    int connections = 0;

    static QByteArray Gzip(const QByteArray &data);

signals:
    void requested(const QByteArray &target);

private:
    void serve(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Request &request);

    QTcpServer m_server;
    QHash<QByteArray, Response> m_routes;
};

// Takes away the proxy variables of the environment, so that requests to the server go
// straight to 127.0.0.1 and nothing is asked of a proxy.
void ClearProxyVariables();
