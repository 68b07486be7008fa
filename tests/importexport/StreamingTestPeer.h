#pragma once

// A streaming peer in the test process: a QTcpSocket on loopback that cuts the server's packets by parsing, as a
// real peer must, and waits for them on the event loop with a time-out. It connects only to the server of its own
// process, on the port the test gave that server (OwnStreamingPort), never to whatever else listens on the machine.

#include "importexport/streaming/StreamingLineReader.h"
#include "importexport/streaming/StreamingProtocol.h"
#include "importexport/streaming/StreamingServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdint>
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

// For its lifetime the process's streaming server listens on a port of the test's own, free when it was chosen,
// instead of the program's usual one, which another program on the machine may hold. Finding none fails the test;
// the setting is then left as it was, and the test must not start the server (its fixture asserts Port()).
class OwnStreamingPort {
public:
    OwnStreamingPort()
        : m_Previous(qgetenv(StreamingServer::kPortVariable))
        , m_HadPrevious(qEnvironmentVariableIsSet(StreamingServer::kPortVariable))
    {
        QTcpServer probe;
        if (probe.listen(QHostAddress(QHostAddress::LocalHost), 0)) {
            m_Port = probe.serverPort();
        }
        if (m_Port == 0) {
            ADD_FAILURE() << "no free loopback port for the test's streaming server: "
                          << probe.errorString().toStdString();
            return;
        }
        qputenv(StreamingServer::kPortVariable, QByteArray::number(m_Port));
    }
    ~OwnStreamingPort()
    {
        if (m_HadPrevious) {
            qputenv(StreamingServer::kPortVariable, m_Previous);
        } else {
            qunsetenv(StreamingServer::kPortVariable);
        }
    }
    OwnStreamingPort(const OwnStreamingPort&) = delete;
    OwnStreamingPort& operator=(const OwnStreamingPort&) = delete;

    // 0 when no free port could be found.
    std::uint16_t Port() const { return m_Port; }

private:
    QByteArray m_Previous;
    bool m_HadPrevious = false;
    std::uint16_t m_Port = 0;
};

// The port of this process's streaming server, 0 when there is none or it does not listen: a peer connects there
// only, as no other program can hold a loopback port that server holds.
inline std::uint16_t OwnServerPort()
{
    const StreamingServer* server = StreamingServer::GetInstance();
    return server == nullptr ? 0 : server->GetListeningPort();
}

class TestPeer {
public:
    TestPeer()
        : m_Port(OwnServerPort())
    {
        m_Socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        QObject::connect(&m_Socket, &QTcpSocket::readyRead, [this] { Read(); });
        if (m_Port != 0) {
            m_Socket.connectToHost(QHostAddress(QHostAddress::LocalHost), m_Port);
        }
    }

    // False at once when the process's own server was not listening as the peer was made.
    bool WaitConnected()
    {
        return m_Port != 0 && WaitUntil([this] { return m_Socket.state() == QAbstractSocket::ConnectedState; });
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

    std::uint16_t m_Port = 0;
    QTcpSocket m_Socket;
    StreamingLineReader m_Reader;
    std::vector<QJsonObject> m_Packets;
    bool m_Acknowledge = false;
};

} // namespace velk::importexport::test
