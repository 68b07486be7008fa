#pragma once

// An HTTP server on 127.0.0.1 for the program's web clients: it answers each request with what the test's
// handler returns, can cut a body short or drop the connection, and records every request it received.
//
// Link velk_test_http_support.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <functional>

namespace velk::test {

struct HttpRequest {
    QByteArray Method;
    // Path and query as they came on the request line.
    QByteArray Target;
    QByteArray Body;
};

struct HttpAnswer {
    int Status = 200;
    QByteArray Body;
    // Bytes of the body actually sent; -1 sends it whole. The announced length stays the whole body's.
    int SentBytes = -1;
    // Closes the connection without any answer.
    bool Drop = false;
};

class LoopbackHttpServer : public QObject {
public:
    explicit LoopbackHttpServer(std::function<HttpAnswer(const HttpRequest&)> handler);

    // "http://127.0.0.1:<port>" + path.
    QUrl Url(const QString& path = QString()) const;
    const QList<HttpRequest>& Requests() const { return m_Requests; }

private:
    void Serve(QTcpSocket* socket);

    QTcpServer m_Server;
    std::function<HttpAnswer(const HttpRequest&)> m_Handler;
    QList<HttpRequest> m_Requests;
};

} // namespace velk::test
