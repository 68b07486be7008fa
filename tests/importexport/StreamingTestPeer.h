#pragma once

// A streaming peer in the test process: a QTcpSocket on 127.0.0.1:16094 that cuts the server's packets by
// parsing, as a real peer must, and waits for them on the event loop with a time-out.

#include "importexport/streaming/StreamingLineReader.h"
#include "importexport/streaming/StreamingProtocol.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace velk::importexport::test {

// How long a wait may last before it counts as failed: long enough for a sanitizer build beside a busy machine, as
// a passing wait ends as soon as its condition holds.
constexpr int kWaitMs = 120000;

// Runs the event loop until `done` holds or the time-out passes; returns `done`'s last answer.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = kWaitMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > timeoutMs) {
            return false;
        }
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Lets the event loop run for a while, for waits on something that must not happen.
inline void RunEventsFor(int ms)
{
    WaitUntil([] { return false; }, ms);
}

class TestPeer {
public:
    TestPeer()
    {
        m_Socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_Socket.connectToHost(QHostAddress(QHostAddress::LocalHost), streaming::kPort);
        QObject::connect(&m_Socket, &QTcpSocket::readyRead, [this] { Read(); });
    }

    bool WaitConnected()
    {
        return WaitUntil([this] { return m_Socket.state() == QAbstractSocket::ConnectedState; });
    }
    bool WaitDisconnected()
    {
        return WaitUntil([this] { return m_Socket.state() == QAbstractSocket::UnconnectedState; });
    }

    void Send(const QByteArray& bytes)
    {
        m_Socket.write(bytes);
        m_Socket.flush();
    }
    void SendType(const char* type) { Send(QByteArray("{\"Type\":\"") + type + "\"}\n"); }

    // Waits until `count` packets have arrived in all.
    bool WaitPackets(int count)
    {
        return WaitUntil([this, count] { return static_cast<int>(m_Packets.size()) >= count; });
    }
    // The packets received, in order.
    const std::vector<QJsonObject>& Packets() const { return m_Packets; }
    int Count(const char* type) const
    {
        int count = 0;
        for (const QJsonObject& packet : m_Packets) {
            count += packet.value(QStringLiteral("Type")).toString() == QLatin1String(type) ? 1 : 0;
        }
        return count;
    }
    QJsonObject Last() const { return m_Packets.empty() ? QJsonObject() : m_Packets.back(); }

    // Connects, then takes the hierarchy, the uuids and the full stream as a peer does.
    bool Handshake()
    {
        if (!WaitConnected() || !WaitPackets(1)) {
            return false;
        }
        SendType("HierarchyInitializedAck");
        if (!WaitPackets(2)) {
            return false;
        }
        SendType("JointsUuidsAck");
        return WaitPackets(3);
    }

    QTcpSocket& Socket() { return m_Socket; }

    // Acknowledges every joint stream as it arrives.
    void AcknowledgeStreams(bool on) { m_Acknowledge = on; }

private:
    void Read()
    {
        m_Reader.Append(m_Socket.readAll());
        QByteArray line;
        while (m_Reader.TakeLine(line)) {
            const QJsonObject packet = QJsonDocument::fromJson(line).object();
            m_Packets.push_back(packet);
            if (m_Acknowledge && packet.value(QStringLiteral("Type")).toString() == QLatin1String("JointsStream")) {
                SendType("JointsStreamAck");
            }
        }
    }

    QTcpSocket m_Socket;
    StreamingLineReader m_Reader;
    std::vector<QJsonObject> m_Packets;
    bool m_Acknowledge = false;
};

} // namespace velk::importexport::test
