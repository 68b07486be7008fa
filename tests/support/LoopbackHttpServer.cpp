/*
 * Turns the bytes arriving on a loopback socket into one request, passes it to the handler and
 * writes back its answer. Each readyRead runs Serve again, which parses from the start of the
 * buffered bytes and returns early until the request is complete. Qt signals drive all of this, so
 * requests are served while the owning thread runs its event loop.
 */
#include "support/LoopbackHttpServer.h"

#include <QTcpSocket>

namespace velk::test {

LoopbackHttpServer::LoopbackHttpServer(std::function<HttpAnswer(const HttpRequest&)> handler)
    : m_Handler(std::move(handler))
{
    // Port 0 lets the system pick a free port, which Url reads back.
    m_Server.listen(QHostAddress::LocalHost, 0);
    connect(&m_Server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_Server.nextPendingConnection()) {
            // Deferred deletion, because abort in Serve can emit disconnected while Serve still
            // uses the socket.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Serve(socket); });
        }
    });
}

QUrl LoopbackHttpServer::Url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_Server.serverPort()).arg(path));
}

void LoopbackHttpServer::Serve(QTcpSocket* socket)
{
    // The whole request is buffered on the socket until its head and announced body have arrived.
    const QByteArray data = socket->peek(socket->bytesAvailable());
    const int headEnd = data.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    const QByteArray head = data.left(headEnd);
    int contentLength = 0;
    // Splitting at '\n' leaves a '\r' on each line, which trimmed removes before toInt. Without
    // the header the length stays 0, and the request ends at the blank line.
    for (const QByteArray& line : head.split('\n')) {
        if (line.toLower().startsWith("content-length:"))
            contentLength = line.mid(15).trimmed().toInt();
    }
    // With headEnd 50 and a body of 10, 64 bytes must be there.
    if (data.size() < headEnd + 4 + contentLength)
        return;
    socket->read(headEnd + 4 + contentLength);

    HttpRequest request;
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    request.Method = requestLine.value(0);
    request.Target = requestLine.value(1);
    request.Body = data.mid(headEnd + 4, contentLength);
    // Recorded before the handler runs, so dropped requests are listed too.
    m_Requests.append(request);

    const HttpAnswer answer = m_Handler(request);
    if (answer.Drop) {
        socket->abort();
        return;
    }
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.Status)
        + " Answer\r\nContent-Length: " + QByteArray::number(answer.Body.size()) + "\r\nConnection: close\r\n\r\n";
    // A body of 10 with SentBytes 4 announces 10 and sends 4 before the close.
    reply += answer.SentBytes < 0 ? answer.Body : answer.Body.left(answer.SentBytes);
    socket->write(reply);
    socket->flush();
    // Unlike abort, this lets pending bytes go out before closing.
    socket->disconnectFromHost();
}

} // namespace velk::test
