#pragma once

#include "importexport/streaming/StreamingLineReader.h"
#include "importexport/streaming/StreamingScene.h"
#include "scene/SceneEnumerations.h"

#include <QByteArray>
#include <QPointer>
#include <QThread>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QJsonObject;
class QTcpServer;
class QTcpSocket;
class QTimer;

namespace velk::importexport {

// The server side of the streaming protocol, one per process. The object lives on the GUI thread, where it
// accepts peers, reads and runs their packets and writes packets; the thread it owns only gathers the joint
// values of a change stream and hands the packet back through gather_done. It listens on port 16094, or the one
// QUENVAR_STREAMING_PORT names, while the streaming mode is Manual or Auto, on the loopback address unless
// QUENVAR_STREAMING_ADDRESS says "any" or names an address. The command layer drives it through the signal bus.
class StreamingServer : public QThread {
    Q_OBJECT

public:
    // Read each time the server starts to listen.
    static constexpr const char* kPortVariable = "QUENVAR_STREAMING_PORT";
    // The port the server listens on at its next start: the one kPortVariable names, or the usual port when it
    // is not set or, with a warning to the user, names no port.
    static std::uint16_t ChoosePort();

    // Makes the instance on the GUI thread, after the bus and the first scene exist. A second call while one
    // exists is a broken invariant.
    static void Create();
    static void Create(std::unique_ptr<StreamingScene> scene);
    static void Destroy();
    static StreamingServer* GetInstance();

    ~StreamingServer() override;

    scene::StreamingMode GetMode() const { return m_Mode; }
    int GetPeriod() const { return m_Period; }
    bool IsListening() const;
    // The port it listens on, 0 while it does not.
    std::uint16_t GetListeningPort() const;
    int GetPeerCount() const { return static_cast<int>(m_Peers.size()); }

signals:
    void gather_done(QByteArray jointsData);

private slots:
    void NewConnection();
    void NewDisconnection();
    void ReceiveRawPacket();
    void ProcessWork();
    void StartTimer(QByteArray jointsData);
    void StreamingModeChanged(velk::scene::StreamingMode newMode);
    void StreamingFPSChanged(int newFps);
    void StreamingSendNow(bool selectedOnly);

protected:
    void run() override;

private:
    struct Origin;
    struct Pending;
    struct Peer;
    enum class Work : std::uint8_t { Idle = 0, Gather = 1, Stop = 2 };

    explicit StreamingServer(std::unique_ptr<StreamingScene> scene);

    void EnsureTimer();
    void StartServer();
    void StopServer();
    void StartWorker();
    void StopWorker();
    void RequestWork(Work work);
    bool IsStopRequested();

    void BuildInitialOrients();
    void BuildParentRotations();
    void RefreshJointList();
    void GatherJoints();
    bool HasJointChanged(const std::string& uuid, const StreamingScene::JointState& state);
    void StoreJointState(const std::string& uuid, const StreamingScene::JointState& state);
    streaming::JointEntry JointToJson(const std::string& uuid, const std::string& name, int orientMode);

    Peer* FindPeer(const QTcpSocket* socket);
    Peer* FindPeer(std::uint64_t id);
    // Queues the packets of the peer's complete lines; they run from the event loop (RunPending), never inside the
    // socket's own signal, whose socket a long command's events may close and let go.
    void ReadPeer(Peer& peer);
    void PostRun();
    void RunPending();
    // Runs one packet; nothing it throws leaves this call.
    void ExecutePacketGuarded(const Origin& origin, const QByteArray& peerData);
    void ExecutePacket(const Origin& origin, const QByteArray& peerData);
    void Acknowledge(Peer& peer, int packetType);
    void ReceiveJointValues(const QJsonObject& packet);
    void RunCommand(const Origin& origin, const QByteArray& peerData, const QJsonObject& packet);

    void SendHierarchy(Peer& peer);
    void SendJointsUuids(Peer& peer);
    void SendJointsStream(Peer& peer);
    // Queues the bytes on the peer's socket; false when the peer was dropped for not reading.
    bool WritePeer(Peer& peer, const QByteArray& bytes);
    void DropPeer(QTcpSocket* socket, const QString& reason);
    // Takes a peer off the list; the packets it sent before still run, then its stream ends.
    void ForgetPeer(std::vector<std::unique_ptr<Peer>>::iterator found);
    void EndStreamLater(const std::shared_ptr<const Origin>& origin);
    void RestartTimerFor(const Peer& peer);

    std::unique_ptr<StreamingScene> m_Scene;
    scene::StreamingMode m_Mode = scene::StreamingMode::Deactivated;
    int m_Period = 66;
    QTcpServer* m_TcpServer = nullptr;
    QTimer* m_SendTimer = nullptr;
    std::vector<std::unique_ptr<Peer>> m_Peers;
    std::uint64_t m_NextPeerId = 1;
    // The peers' packets not run yet, in the order they arrived, and the peers whose packet runs now.
    std::vector<Pending> m_Pending;
    std::vector<std::uint64_t> m_Running;
    bool m_RunPosted = false;
    bool m_StreamInactive = false;
    bool m_SendInactive = true;
    // When the last gathering was asked for, in the ticks of Peer::lastSendTime.
    qint64 m_RequestTime = 0;

    // The worker's orders; it waits on the condition while idle.
    std::mutex m_WorkMutex;
    std::condition_variable m_WorkCondition;
    Work m_WorkFlag = Work::Idle;
    bool m_WorkerRunning = false;

    // Tables both threads use. Held only to copy in or out, never across a scene query.
    std::mutex m_TablesMutex;
    bool m_SelectedOnly = false;
    std::map<std::string, maths::Quaternion> m_RestCorrections;
    std::map<std::string, maths::Matrix3x3> m_ParentRotations;
    std::map<std::string, maths::QuatExpMap> m_LastSentRotations;
    std::map<std::string, maths::Real3> m_LastSentTranslations;
    std::vector<std::string> m_JointList;
};

} // namespace velk::importexport
