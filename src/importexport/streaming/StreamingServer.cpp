/*
 * Runs a TCP server that streams the scene's joint values to connected peers and carries out the
 * packets they send. Sockets, the timer and packet handling belong to the GUI thread, while a
 * worker thread gathers the changed joints and returns the finished packet through the gather_done
 * signal. A new peer gets the hierarchy, then the uuids, then one full set of values, each later
 * step waiting for its acknowledgement, and after that shares in the gathered changes.
 * m_TablesMutex guards the joint tables both threads use, and m_WorkMutex guards the work flag and
 * the worker's running state. Incoming packets are queued and run later from the event loop.
 */
#include "importexport/streaming/StreamingServer.h"

#include "command/CommandStream.h"
#include "command/logger/Logger.h"
#include "common/FatalCheck.h"
#include "common/PrintMessage.h"
#include "common/Profiler.h"
#include "importexport/streaming/CommandStreamingScene.h"
#include "jsengine/bus/GlobalSignals.h"
#include "jsengine/state/ApplicationState.h"

#include <QDateTime>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

namespace velk::importexport {

namespace {

// Set by Create and reset by Destroy with no lock around it, so both belong on one thread, with no
// GetInstance running beside them.
StreamingServer* gInstance = nullptr;

// The lower bound also keeps PeriodForRate from dividing by zero.
constexpr int kMinFps = 1;
constexpr int kMaxFps = 60;
// A notification handles this many packets of one peer before it lets the event loop run.
constexpr int kPacketsPerTurn = 64;
// A peer that leaves this much unread is not reading any more.
constexpr qint64 kMaxUnsentBytes = 8LL << 20;
// Applied to each component on its own, for exponential-map rotations and for translations alike,
// in whatever unit the scene reports them.
constexpr double kChangeTolerance = 1e-5;
constexpr int kLogLevel = command::Logger::LogLevel::Log;
constexpr int kWarningLevel = command::Logger::LogLevel::Warning;
constexpr int kErrorLevel = command::Logger::LogLevel::Error;

// Milliseconds per frame, rounded down after the rate is clamped: 30 gives 33, 60 gives 16, 200 is
// taken as 60 and also gives 16, and 0 or a negative rate is taken as 1 and gives 1000.
int PeriodForRate(int fps)
{
    return 1000 / std::clamp(fps, kMinFps, kMaxFps);
}

// 100-nanosecond ticks since 1970-01-01 UTC.
qint64 NowTicks()
{
    // One millisecond is 10000 ticks, and RestartTimerFor divides by the same 10000 to get back to
    // milliseconds.
    return QDateTime::currentMSecsSinceEpoch() * 10000;
}

// True as soon as one axis has moved by more than the tolerance. The gathering compares against
// the last value taken as sent, not the last one read, so a slow drift adds up until it is
// streamed.
bool Differs(const maths::Real3& a, const maths::Real3& b)
{
    return std::fabs(a.x - b.x) > kChangeTolerance || std::fabs(a.y - b.y) > kChangeTolerance
        || std::fabs(a.z - b.z) > kChangeTolerance;
}

// Loopback is the fallback for both an unset and an unreadable setting, so peers on other machines
// can connect only when the environment asks for it.
QHostAddress ListeningAddress()
{
    const QString setting = qEnvironmentVariable("QUENVAR_STREAMING_ADDRESS").trimmed();
    if (setting.isEmpty()) {
        return QHostAddress(QHostAddress::LocalHost);
    }
    if (setting.compare(QLatin1String("any"), Qt::CaseInsensitive) == 0) {
        return QHostAddress(QHostAddress::Any);
    }
    // QHostAddress parses numeric addresses and does not resolve host names, so a name ends in the
    // warning below.
    const QHostAddress address(setting);
    if (address.isNull()) {
        command::gLogger.Report(QStringLiteral("Streaming address '%1' is not an address").arg(setting),
            QStringLiteral("Please set QUENVAR_STREAMING_ADDRESS to \"any\" or an address; listening on loopback"),
            kWarningLevel);
        return QHostAddress(QHostAddress::LocalHost);
    }
    return address;
}

// Shared by the table building and by the two packets that need a joint list; each of them then
// returns without doing its work.
void ReportNoSkeleton()
{
    command::gLogger.Report(
        QStringLiteral("No skeleton loaded"), QStringLiteral("Please load a character"), kWarningLevel);
}

} // namespace

// What a packet needs of the peer that sent it, kept until the packet has run, also when the connection has closed
// meanwhile.
struct StreamingServer::Origin {
    // Its number in this server's life: no later peer takes it.
    std::uint64_t id = 0;
    // Copied from the socket because packets can run after the socket is gone; receiverDone and
    // the log lines name the peer by it.
    ushort port = 0;
    // Not from this machine: may not run the commands that replace or write files.
    bool remote = false;
    // Its commands' stream: a gesture it starts is its own, and ends after its last packet once it has gone.
    std::shared_ptr<command::CommandStream> stream;
};

// One entry of the queue that RunPending works through: either a packet to execute or, with
// endsStream set, a mark with an empty packet that closes the peer's command stream.
struct StreamingServer::Pending {
    // Shared with the Peer, so that erasing the Peer leaves queued packets with a valid id and
    // stream.
    std::shared_ptr<const Origin> origin;
    QByteArray packet;
    // The peer has gone: what its stream left open ends here, after the packets it sent.
    bool endsStream = false;
};

// A connected peer and how far it has come in the handshake. m_Peers owns it, and ForgetPeer
// destroys it, after which no reference to it may be used; what must outlive it is in its Origin.
struct StreamingServer::Peer {
    // A QPointer turns null when Qt deletes the socket, which is why its users test it before
    // writing or reading.
    QPointer<QTcpSocket> socket;
    // Set by the "HierarchyInitializedAck" packet. Together with peerHasUuids it keeps gathered
    // changes from a peer that does not yet know the joints they refer to.
    bool peerInitialized = false;
    bool peerHasUuids = false;
    // False between a gathered packet written to this peer and its "JointsStreamAck", so that at
    // most one such packet is waiting for an answer. It starts true, as nothing has been sent yet.
    bool peerReady = true;
    // In ticks, the time the last gathered packet was requested. While it is still 0 the elapsed
    // time comes out huge, and RestartTimerFor picks its shortest delay.
    qint64 lastSendTime = 0;
    // Kept per peer because TCP may split a line over several reads; the bytes of one peer must
    // not mix with those of another.
    StreamingLineReader reader;
    std::shared_ptr<const Origin> origin;
};

// Reads the environment at every start of listening. Text such as "abc" fails the conversion, and
// 0 and 70000 fall outside the range; each gives a warning and the default port. 0 is refused
// because listening on it would let the system pick a port that peers could not know.
std::uint16_t StreamingServer::ChoosePort()
{
    const QString setting = qEnvironmentVariable(StreamingServer::kPortVariable).trimmed();
    if (setting.isEmpty()) {
        return streaming::kDefaultPort;
    }
    bool isNumber = false;
    const uint port = setting.toUInt(&isNumber);
    if (!isNumber || port == 0 || port > 65535) {
        command::gLogger.Report(QStringLiteral("Streaming port '%1' is not a port number").arg(setting),
            QStringLiteral("Please set %1 to a number from 1 to 65535; listening on port %2")
                .arg(QLatin1String(StreamingServer::kPortVariable))
                .arg(streaming::kDefaultPort),
            kWarningLevel);
        return streaming::kDefaultPort;
    }
    return static_cast<std::uint16_t>(port);
}

void StreamingServer::Create()
{
    Create(std::make_unique<CommandStreamingScene>());
}

void StreamingServer::Create(std::unique_ptr<StreamingScene> scene)
{
    // A second instance would connect to the same global signals and compete for the same port.
    // The scene handed in is destroyed with its unique_ptr if the call returns here.
    if (gInstance != nullptr) {
        VELK_FATAL("StreamingServer has already been initialized.");
        return;
    }
    gInstance = new StreamingServer(std::move(scene));
}

void StreamingServer::Destroy()
{
    // Deleting a null pointer does nothing, so a call without a prior Create is harmless, and the
    // reset below lets Create run again.
    delete gInstance;
    gInstance = nullptr;
}

StreamingServer* StreamingServer::GetInstance()
{
    return gInstance;
}

// Only wires things up: nothing listens and no worker runs until streamingModeChanged brings a
// mode that starts the server. The scene must be in place first, as the first rate is read from
// it.
StreamingServer::StreamingServer(std::unique_ptr<StreamingScene> scene)
    : m_Scene(std::move(scene))
{
    common::PrintMessage(3, "StreamingServer instanciated.\n");
    m_Period = PeriodForRate(m_Scene->GetStreamingFPS());
    m_TcpServer = new QTcpServer();
    // Emitted on the worker thread while this object lives on the thread that created it, so Qt's
    // automatic connection queues the call and StartTimer may touch sockets and peers without a
    // lock.
    connect(this, &StreamingServer::gather_done, this, &StreamingServer::StartTimer);
    connect(m_TcpServer, &QTcpServer::newConnection, this, &StreamingServer::NewConnection);
    jsengine::GlobalSignals* bus = jsengine::GlobalSignals::GetInstance();
    connect(bus, &jsengine::GlobalSignals::streamingModeChanged, this, &StreamingServer::StreamingModeChanged);
    connect(bus, &jsengine::GlobalSignals::streamingFPSChanged, this, &StreamingServer::StreamingFPSChanged);
    connect(bus, &jsengine::GlobalSignals::streamingSendNow, this, &StreamingServer::StreamingSendNow);
}

// The worker goes first, since it reads the scene and the tables. The peers, the timer and the TCP
// server follow once nothing else can use them.
StreamingServer::~StreamingServer()
{
    common::PrintMessage(3, "StreamingServer Dtor.\n");
    StopWorker();
    for (const std::unique_ptr<Peer>& peer : m_Peers) {
        if (peer->socket != nullptr) {
            // Without this, abort() would emit disconnected into NewDisconnection, which erases
            // from m_Peers while this loop walks it.
            peer->socket->disconnect(this);
            peer->socket->abort();
        }
    }
    m_Peers.clear();
    delete m_SendTimer;
    m_TcpServer->close();
    // Sockets from nextPendingConnection are children of the server object, so this deletes those
    // still alive; clearing m_Peers above only dropped the pointers to them.
    delete m_TcpServer;
    command::gLogger.WriteLogLine(QStringLiteral("StreamingServer is closed."), kLogLevel);
    std::lock_guard<std::mutex> lock(m_TablesMutex);
    m_RestCorrections.clear();
    m_ParentRotations.clear();
    m_LastSentRotations.clear();
    m_LastSentTranslations.clear();
    m_JointList.clear();
}

bool StreamingServer::IsListening() const
{
    return m_TcpServer->isListening();
}

std::uint16_t StreamingServer::GetListeningPort() const
{
    // 0 is a value ChoosePort cannot return, so callers can read it as "not listening".
    return m_TcpServer->isListening() ? m_TcpServer->serverPort() : 0;
}

// ---- Mode, rate and requests (GUI thread) ----

void StreamingServer::EnsureTimer()
{
    // Creates the timer on first use and leaves an existing one untouched, including whether it
    // runs. It has no parent, so the destructor deletes it.
    if (m_SendTimer == nullptr) {
        m_SendTimer = new QTimer();
        // Each firing needs a new start, which lets RestartTimerFor pace the stream by the
        // acknowledgements instead of piling up requests for a slow peer.
        m_SendTimer->setSingleShot(true);
        // A coarse timer may fire 5 % late, which at 60 per second is most of a frame over a few packets.
        m_SendTimer->setTimerType(Qt::PreciseTimer);
        connect(m_SendTimer, &QTimer::timeout, this, &StreamingServer::ProcessWork);
    }
}

// Also called when only a setting has changed, so the inactive flags are read again even if the
// mode is the same. StartServer and StopServer run only on a real change of mode.
void StreamingServer::StreamingModeChanged(velk::scene::StreamingMode newMode)
{
    m_StreamInactive = m_Scene->GetStreamInactive();
    m_SendInactive = m_Scene->GetSendInactive();
    {
        std::lock_guard<std::mutex> lock(m_TablesMutex);
        // A selected-only request made earlier must not go on filtering the gatherings that follow
        // this notification.
        m_SelectedOnly = false;
    }
    EnsureTimer();
    if (newMode != m_Mode) {
        // Assigned before StartServer, because a failed listen sets m_Mode back to Deactivated and
        // that must be the value that stays.
        m_Mode = newMode;
        if (newMode == scene::StreamingMode::Manual) {
            m_SendTimer->stop();
            StartServer();
        } else if (newMode == scene::StreamingMode::Deactivated) {
            StopServer();
        } else {
            StartServer();
            // Tests m_Mode and not newMode: after a failed listen there is no worker to answer the
            // timer.
            if (m_Mode != scene::StreamingMode::Deactivated) {
                m_SendTimer->start(m_Period);
            }
        }
    } else if (m_Mode == scene::StreamingMode::Auto && !m_SendTimer->isActive()) {
        // A repeated notification of automatic mode sets an idle timer going again and leaves a
        // running one its remaining time.
        m_SendTimer->start(m_Period);
    }
}

void StreamingServer::StreamingFPSChanged(int newFps)
{
    // Takes effect at the next start of the timer, as one already running keeps its interval. The
    // log shows the requested rate beside the clamped period, so 100 appears with 10 ms replaced
    // by 16 ms.
    m_Period = PeriodForRate(newFps);
    common::PrintMessage(3, "Streaming fps set to %dfps, %dms.\n", newFps, m_Period);
    command::gLogger.WriteLogLine(
        QStringLiteral("Streaming fps set to %1fps, %2ms.").arg(newFps).arg(m_Period), kLogLevel);
}

void StreamingServer::StreamingSendNow(bool selectedOnly)
{
    // With no peer the packet would reach nobody, yet the gathered values would be taken as sent.
    if (m_Peers.empty()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_TablesMutex);
        m_SelectedOnly = selectedOnly;
    }
    // Becomes lastSendTime of every peer the resulting packet is written to. It is written and
    // read on the GUI thread alone.
    m_RequestTime = NowTicks();
    RequestWork(Work::Gather);
}

void StreamingServer::ProcessWork()
{
    // The timer's slot. It only wakes the worker, so the GUI thread does not wait for the joints
    // to be read.
    m_RequestTime = NowTicks();
    RequestWork(Work::Gather);
}

// Listening comes first, so that a taken port costs no table building. The tables are filled
// before the worker starts, as it copies the joint list from them. The list and the parent
// rotations are those of this moment; calling again while listening returns early and refreshes
// neither.
void StreamingServer::StartServer()
{
    if (m_TcpServer->isListening()) {
        common::PrintMessage(3, "Server's already listening on %d. Stop it first.\n", m_TcpServer->serverPort());
        command::gLogger.WriteLogLine(
            QStringLiteral("Server's already listening on %1.").arg(m_TcpServer->serverPort()), kLogLevel);
        return;
    }
    const std::uint16_t port = ChoosePort();
    if (!m_TcpServer->listen(ListeningAddress(), port)) {
        const QString error = m_TcpServer->errorString();
        common::PrintMessage(3, "Couldn't start server: %s\n", error.toLocal8Bit().constData());
        command::gLogger.Report(QStringLiteral("Couldn't start server: %1.").arg(error),
            QStringLiteral("Please close the program using port %1, then choose the streaming mode again").arg(port),
            kWarningLevel);
        // Not listening is mode 0, so that the next notification tries again.
        m_Mode = scene::StreamingMode::Deactivated;
        return;
    }
    BuildInitialOrients();
    BuildParentRotations();
    RefreshJointList();
    StartWorker();
    common::PrintMessage(3, "Server started from 0x%p on port %d.\n", static_cast<void*>(QThread::currentThread()),
        m_TcpServer->serverPort());
    command::gLogger.WriteLogLine(QStringLiteral("Server started on %1.").arg(m_TcpServer->serverPort()), kLogLevel);
}

// May run from inside a peer's own command, so it neither ends command streams nor deletes sockets
// on the spot but leaves both to the event loop. It expects the timer to exist, which
// StreamingModeChanged ensures before calling it.
void StreamingServer::StopServer()
{
    common::PrintMessage(3, "0x%p Stop streaming server.\n", static_cast<void*>(QThread::currentThread()));
    std::vector<std::unique_ptr<Peer>> peers;
    // Emptied first, so that whatever runs during the shutdown finds no peers and cannot change
    // the list being walked.
    peers.swap(m_Peers);
    // The packets not run yet go with their peers; the streams of those that went already end as theirs do.
    for (const Pending& pending : std::exchange(m_Pending, {})) {
        if (pending.endsStream) {
            EndStreamLater(pending.origin);
        }
    }
    for (const std::unique_ptr<Peer>& peer : peers) {
        EndStreamLater(peer->origin);
        if (peer->socket != nullptr) {
            peer->socket->disconnect(this);
            peer->socket->abort();
            peer->socket->deleteLater();
        }
    }
    peers.clear();
    m_SendTimer->stop();
    m_TcpServer->close();
    // Blocks until the worker has left run(), so the caller must not hold m_TablesMutex, which the
    // worker may need to get there.
    StopWorker();
}

void StreamingServer::StartWorker()
{
    std::lock_guard<std::mutex> lock(m_WorkMutex);
    // Clears the Stop left by the last StopWorker; RequestWork refuses every request for as long
    // as it stands.
    m_WorkFlag = Work::Idle;
    if (m_WorkerRunning) {
        common::PrintMessage(2, "0x%p Thread already running 0x%p.\n", static_cast<void*>(QThread::currentThread()),
            static_cast<void*>(this));
        return;
    }
    // Set here and not in run(), so that a StopWorker arriving before the new thread gets going
    // still waits for it.
    m_WorkerRunning = true;
    start();
}

// Returns at once when no worker was started, since m_WorkerRunning is then false. The Stop it
// leaves behind stays until StartWorker clears it.
void StreamingServer::StopWorker()
{
    RequestWork(Work::Stop);
    {
        // The worker's own word that it is done: QThread::wait alone is no ordering a race checker can see.
        std::unique_lock<std::mutex> lock(m_WorkMutex);
        m_WorkCondition.wait(lock, [this] { return !m_WorkerRunning; });
    }
    // run() still has a message to print after it clears m_WorkerRunning. QThread::start does
    // nothing on a thread that has not finished, so a restart needs this wait too.
    wait();
}

// Holds one request, not a queue: three calls made during one gathering bring a single further
// gathering, which reads the newest values anyway.
void StreamingServer::RequestWork(Work work)
{
    {
        std::lock_guard<std::mutex> lock(m_WorkMutex);
        // Stop is final until StartWorker, so a timer firing late cannot overwrite it and leave
        // StopWorker waiting forever.
        if (m_WorkFlag == Work::Stop) {
            return;
        }
        m_WorkFlag = work;
    }
    m_WorkCondition.notify_all();
}

bool StreamingServer::IsStopRequested()
{
    // Asked before each joint, so that stopping waits for at most one joint's reads and not for a
    // whole skeleton.
    std::lock_guard<std::mutex> lock(m_WorkMutex);
    return m_WorkFlag == Work::Stop;
}

// ---- Worker thread ----

void StreamingServer::run()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_WorkMutex);
            // The predicate covers a request made before the wait began as well as a spurious
            // wake-up.
            m_WorkCondition.wait(lock, [this] { return m_WorkFlag != Work::Idle; });
            if (m_WorkFlag == Work::Stop) {
                break;
            }
            // Taken now, so that a request made during this gathering brings another.
            m_WorkFlag = Work::Idle;
        }
        common::Profiler profiler("velk::importexport::StreamingServer::run");
        // Runs with m_WorkMutex released, so that RequestWork on the GUI thread does not block for
        // the length of a gathering.
        GatherJoints();
    }
    {
        // Notified under the lock, so that the waiting thread cannot destroy the condition while it is in use.
        std::lock_guard<std::mutex> lock(m_WorkMutex);
        m_WorkerRunning = false;
        m_WorkCondition.notify_all();
    }
    common::PrintMessage(2, "==> Exiting streaming thread 0x%p.\n", static_cast<void*>(QThread::currentThread()));
}

// Collects the joints that changed since they were last taken as sent and passes them on as one
// packet. It works on copies of the list and the filter, because scene calls take the scene mutex
// and must not be made under m_TablesMutex.
void StreamingServer::GatherJoints()
{
    std::vector<std::string> joints;
    bool selectedOnly = false;
    {
        std::lock_guard<std::mutex> lock(m_TablesMutex);
        joints = m_JointList;
        selectedOnly = m_SelectedOnly;
    }
    // Forgets a mark left by earlier reads, so that the test after the loop speaks for this
    // gathering.
    m_Scene->TakeStoodBack();
    const int orientMode = m_Scene->GetJointOrientMode();
    const double scaling = m_Scene->GetFbxImportScaling();
    std::vector<streaming::JointEntry> entries;
    // Held back until the gathering is known to be whole. Storing inside the loop would mark
    // joints as sent even when the packet is then thrown away.
    std::vector<std::pair<std::string, StreamingScene::JointState>> sent;
    for (const std::string& uuid : joints) {
        // Leaves without a signal and without storing anything, so the interrupted joints still
        // count as changed.
        if (IsStopRequested()) {
            return;
        }
        // A joint removed since listening began (an undone import) is no longer streamed.
        const StreamingScene::JointState state = m_Scene->GetJointState(uuid);
        if (!state.exists || !HasJointChanged(uuid, state)) {
            continue;
        }
        // A changed joint left out here is not stored either, so its change is still found by a
        // later gathering without the filter.
        if (selectedOnly && !m_Scene->IsSelected(uuid)) {
            continue;
        }
        entries.push_back(JointToJson(uuid, state.name, orientMode));
        sent.emplace_back(uuid, state);
    }
    // A read that stood back for a long operation leaves the gathering part-made: nothing is sent or taken as sent,
    // and the timer asks again.
    if (m_Scene->TakeStoodBack()) {
        emit gather_done(QByteArray());
        return;
    }
    for (const auto& [uuid, state] : sent) {
        StoreJointState(uuid, state);
    }
    // Emitted even when no joint changed; StartTimer takes only an empty byte array, not an empty
    // joint list, for a gathering that was dropped.
    emit gather_done(streaming::MakeJointsStreamPacket(entries, scaling));
}

// A joint with no stored value counts as changed, so the first gathering after the tables are
// cleared carries all of them. With a stored component of 0.5, a reading of 0.500005 is no change,
// while 0.50002 is.
bool StreamingServer::HasJointChanged(const std::string& uuid, const StreamingScene::JointState& state)
{
    std::lock_guard<std::mutex> lock(m_TablesMutex);
    const auto rotation = m_LastSentRotations.find(uuid);
    if (rotation == m_LastSentRotations.end() || Differs(rotation->second.GetExpMap(), state.rotation.GetExpMap())) {
        return true;
    }
    // Other joints have no translation stored, so going on to the lookup would report them as
    // changed every time.
    if (!state.is6DoFs) {
        return false;
    }
    const auto translation = m_LastSentTranslations.find(uuid);
    return translation == m_LastSentTranslations.end() || Differs(translation->second, state.translation);
}

// Called by the worker after a whole gathering and by the GUI thread from SendJointsStream, hence
// the lock of its own; callers must not hold m_TablesMutex.
void StreamingServer::StoreJointState(const std::string& uuid, const StreamingScene::JointState& state)
{
    std::lock_guard<std::mutex> lock(m_TablesMutex);
    m_LastSentRotations[uuid] = state.rotation;
    if (state.is6DoFs) {
        m_LastSentTranslations[uuid] = state.translation;
    }
}

// Builds a JointEntry, not JSON text; MakeJointsStreamPacket does the writing. A joint missing
// from a table keeps the default-constructed correction or reference.
streaming::JointEntry StreamingServer::JointToJson(
    const std::string& uuid, const std::string& jointName, int orientMode)
{
    maths::Quaternion correction;
    maths::Matrix3x3 reference;
    // An empty name stands for "no rest-pose correction": only the Discard mode looks one up.
    const std::string name = orientMode == static_cast<int>(scene::StreamingJointOrientMode::Discard) ? jointName : "";
    {
        std::lock_guard<std::mutex> lock(m_TablesMutex);
        if (!name.empty()) {
            const auto found = m_RestCorrections.find(name);
            if (found != m_RestCorrections.end()) {
                correction = found->second;
            }
        }
        const auto parent = m_ParentRotations.find(uuid);
        if (parent != m_ParentRotations.end()) {
            reference = parent->second;
        }
    }
    // Called with the lock already released, as the scene takes its own mutex.
    return m_Scene->GetStreamingTransform(uuid, correction, reference);
}

// ---- Tables (GUI thread) ----

void StreamingServer::BuildInitialOrients()
{
    const std::vector<std::string> joints = m_Scene->GetJoints();
    if (joints.empty()) {
        ReportNoSkeleton();
        return;
    }
    std::vector<std::string> names;
    std::vector<maths::Quaternion> rotations;
    // Returning here or above leaves the previous corrections in place, since the table is only
    // replaced at the end.
    if (!m_Scene->GetRestPose(names, rotations)) {
        common::PrintMessage(3, "No defaultPose for the current model.\n");
        return;
    }
    common::PrintMessage(2, "Creating new orientations tab.\n");
    // Both lists are indexed together below, so names without a rotation are cut off. Surplus
    // rotations do no harm, as the loop is bounded by the names.
    names.resize(std::min(names.size(), rotations.size()));
    std::map<std::string, maths::Quaternion> corrections;
    for (const std::string& uuid : joints) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (m_Scene->GetJointByName(names[i]) == uuid) {
                // The inverse is stored once here, so that JointToJson has a ready correction for
                // every packet.
                corrections[names[i]] = rotations[i].Inverse();
                // A matched name leaves both lists at the same index, which keeps the rest paired
                // and shortens the next searches. Whatever remains at the end matched no joint and
                // is logged.
                names.erase(names.begin() + static_cast<std::ptrdiff_t>(i));
                rotations.erase(rotations.begin() + static_cast<std::ptrdiff_t>(i));
                // Needed after the erase: index i now names the following entry, and this joint
                // has its match.
                break;
            }
        }
    }
    if (!names.empty()) {
        command::gLogger.WriteLogLine(QStringLiteral("Couldn't do a proper mapping for LRs"), kLogLevel);
        common::PrintMessage(3, "Couldn't do a proper mapping for LRs.\n");
    }
    // Locked only for the swap, after all scene calls. The old table is freed after the lock is
    // released, because corrections was declared before it.
    std::lock_guard<std::mutex> lock(m_TablesMutex);
    m_RestCorrections.swap(corrections);
}

// Takes the parents' world rotations as they are when listening starts and replaces the whole
// table at once, so the worker sees either the old set or the new one.
void StreamingServer::BuildParentRotations()
{
    std::map<std::string, maths::Matrix3x3> rotations;
    for (const std::string& uuid : m_Scene->GetJoints()) {
        rotations[uuid] = m_Scene->GetParentWorldRotation(uuid);
    }
    std::lock_guard<std::mutex> lock(m_TablesMutex);
    m_ParentRotations.swap(rotations);
}

void StreamingServer::RefreshJointList()
{
    std::vector<std::string> joints = m_Scene->GetJoints();
    std::lock_guard<std::mutex> lock(m_TablesMutex);
    m_JointList.swap(joints);
    // Without stored values every joint counts as changed, so nothing from an earlier skeleton or
    // session can hold back a value.
    m_LastSentRotations.clear();
    m_LastSentTranslations.clear();
}

// ---- Peers (GUI thread) ----

StreamingServer::Peer* StreamingServer::FindPeer(const QTcpSocket* socket)
{
    // A peer whose socket Qt has deleted holds a null pointer, and a null argument would otherwise
    // match it.
    if (socket == nullptr) {
        return nullptr;
    }
    for (const std::unique_ptr<Peer>& peer : m_Peers) {
        if (peer->socket == socket) {
            return peer.get();
        }
    }
    return nullptr;
}

// For packets that run later than they were read: null means the peer has left, even if a newer
// one connected from the same port.
StreamingServer::Peer* StreamingServer::FindPeer(std::uint64_t id)
{
    for (const std::unique_ptr<Peer>& peer : m_Peers) {
        if (peer->origin->id == id) {
            return peer.get();
        }
    }
    return nullptr;
}

void StreamingServer::NewConnection()
{
    // One newConnection signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket* socket = m_TcpServer->nextPendingConnection()) {
        // A connection that closed while waiting has already emitted disconnected, so a Peer made
        // for it would never be removed.
        if (socket->state() != QAbstractSocket::ConnectedState) {
            socket->deleteLater();
            continue;
        }
        const QString address = socket->peerAddress().toString();
        common::PrintMessage(
            3, "New connection established with %s:%d.\n", address.toLocal8Bit().constData(), socket->peerPort());
        command::gLogger.WriteLogLine(
            QStringLiteral("New connection established with: %1:%2").arg(address).arg(socket->peerPort()), kLogLevel);
        // Packets are small and paced by replies: waiting to fill a segment would only delay each one.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket, &QTcpSocket::readyRead, this, &StreamingServer::ReceiveRawPacket);
        connect(socket, &QTcpSocket::disconnected, this, &StreamingServer::NewDisconnection);
        auto origin = std::make_shared<Origin>();
        origin->id = m_NextPeerId++;
        origin->port = socket->peerPort();
        // Fixed at connection time; RunCommand relies on it to refuse local-only commands.
        origin->remote = !socket->peerAddress().isLoopback();
        origin->stream = std::make_shared<command::CommandStream>(command::CommandStream::Kind::Peer,
            QStringLiteral("%1:%2").arg(address).arg(socket->peerPort()).toStdString());
        auto peer = std::make_unique<Peer>();
        peer->socket = socket;
        peer->origin = std::move(origin);
        m_Peers.push_back(std::move(peer));
        // Sent only once the peer is in m_Peers, because a failed write goes through DropPeer,
        // which looks it up there. The peer may be gone when this returns.
        SendHierarchy(*m_Peers.back());
    }
}

void StreamingServer::NewDisconnection()
{
    auto* socket = qobject_cast<QTcpSocket*>(sender());
    if (Peer* peer = FindPeer(socket)) {
        // What it sent before it closed still runs, as a peer that writes one command and closes expects.
        ReadPeer(*peer);
    }
    // Searched afresh: ReadPeer may have dropped the peer for an overlong line, and its pointer
    // would then be dangling.
    const auto found = std::find_if(
        m_Peers.begin(), m_Peers.end(), [socket](const std::unique_ptr<Peer>& peer) { return peer->socket == socket; });
    if (found != m_Peers.end()) {
        const QString address = socket->peerAddress().toString();
        common::PrintMessage(
            3, "New disconnection from %s:%d.\n", address.toLocal8Bit().constData(), socket->peerPort());
        command::gLogger.WriteLogLine(
            QStringLiteral("New disconnection from: %1:%2").arg(address).arg(socket->peerPort()), kLogLevel);
        ForgetPeer(found);
        socket->deleteLater();
    }
    if (m_Peers.empty() && m_SendTimer != nullptr) {
        m_SendTimer->stop();
    }
}

// The end mark goes to the back of the queue, behind the packets already read from this peer, and
// takes its reference to the origin before the erase destroys the Peer.
void StreamingServer::ForgetPeer(std::vector<std::unique_ptr<Peer>>::iterator found)
{
    // Its stream ends after the packets it sent before it went, which may open a gesture or leave one open.
    m_Pending.push_back(Pending { (*found)->origin, QByteArray(), true });
    m_Peers.erase(found);
    PostRun();
}

void StreamingServer::EndStreamLater(const std::shared_ptr<const Origin>& origin)
{
    // The server may stop inside a command (the peer's own, replacing the scene) or under a caller's lock: what
    // the stream left open ends once the event loop is back, where commands may run.
    std::shared_ptr<command::CommandStream> stream = origin->stream;
    QMetaObject::invokeMethod(
        this, [stream] { stream->End("when its connection closed"); }, Qt::QueuedConnection);
}

// Closes a connection from this side. Packets already queued still run. The caller's Peer
// reference is dead afterwards, so callers must return or use only the socket, which lives until
// the event loop deletes it.
void StreamingServer::DropPeer(QTcpSocket* socket, const QString& reason)
{
    const auto found = std::find_if(
        m_Peers.begin(), m_Peers.end(), [socket](const std::unique_ptr<Peer>& peer) { return peer->socket == socket; });
    if (found == m_Peers.end()) {
        return;
    }
    // Read before abort(), which clears the peer address the log line needs.
    const QString address = socket->peerAddress().toString();
    command::gLogger.WriteLogLine(
        QStringLiteral("Dropping streaming peer %1:%2: %3").arg(address).arg(socket->peerPort()).arg(reason),
        kWarningLevel);
    ForgetPeer(found);
    // The peer is already forgotten, so the disconnected signal from abort() must not reach
    // NewDisconnection and be handled a second time.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    if (m_Peers.empty() && m_SendTimer != nullptr) {
        m_SendTimer->stop();
    }
}

// False means that nothing more may be done with the peer: its socket is gone or it has just been
// dropped and destroyed.
bool StreamingServer::WritePeer(Peer& peer, const QByteArray& bytes)
{
    QTcpSocket* socket = peer.socket;
    if (socket == nullptr) {
        return false;
    }
    // Only adds to Qt's buffer, which grows as long as the peer does not read. That is why the
    // unsent amount is checked after each write.
    socket->write(bytes);
    if (socket->bytesToWrite() > kMaxUnsentBytes) {
        DropPeer(socket, QStringLiteral("it leaves more than 8 MiB unread."));
        return false;
    }
    // Hands over what the system accepts now instead of waiting for the event loop.
    socket->flush();
    return true;
}

// ---- Reading (GUI thread) ----

void StreamingServer::ReceiveRawPacket()
{
    common::Profiler profiler("velk::importexport::StreamingServer::ReceiveRawPacket");
    if (Peer* peer = FindPeer(qobject_cast<QTcpSocket*>(sender()))) {
        ReadPeer(*peer);
    }
}

// Only turns bytes into queued packets. Running them here would execute commands inside the
// socket's own signal, where a command that stops the server would pull the peer away underneath
// this loop.
void StreamingServer::ReadPeer(Peer& peer)
{
    QTcpSocket* socket = peer.socket;
    if (socket == nullptr) {
        return;
    }
    peer.reader.Append(socket->readAll());
    QByteArray line;
    while (peer.reader.TakeLine(line)) {
        common::PrintMessage(2, "->%s\n", line.left(256).constData());
        for (QByteArray& packet : streaming::SplitPacketLine(line)) {
            m_Pending.push_back(Pending { peer.origin, std::move(packet), false });
        }
    }
    // Posted before the overflow test, so that complete lines that came ahead of the overlong one
    // still run.
    PostRun();
    if (peer.reader.HasOverflowed()) {
        command::gLogger.Report(QStringLiteral("A streaming peer sent a line over 1 MiB"),
            QStringLiteral("Its connection is closed; please send one packet per line"), kWarningLevel);
        DropPeer(socket, QStringLiteral("a line over 1 MiB."));
    }
}

// Keeps at most one RunPending call posted, however many reads add packets before it runs.
void StreamingServer::PostRun()
{
    if (m_RunPosted || m_Pending.empty()) {
        return;
    }
    m_RunPosted = true;
    QMetaObject::invokeMethod(this, &StreamingServer::RunPending, Qt::QueuedConnection);
}

void StreamingServer::RunPending()
{
    // Cleared before any packet runs, so that an event loop nested inside a packet can post a
    // further run for the other peers.
    m_RunPosted = false;
    // A peer's packets run in the order it sent them, one at a time: those of a peer whose packet runs further up
    // the stack (a save letting events run) wait for it, while the other peers' packets go on.
    const auto runnable = [this](const Pending& pending) {
        return std::find(m_Running.begin(), m_Running.end(), pending.origin->id) == m_Running.end();
    };
    for (int handled = 0; handled < kPacketsPerTurn; ++handled) {
        // Searched from the front on every pass, since a packet may add to or empty the queue
        // while it runs. With 100 packets waiting from one peer, 64 run now and 36 in the next
        // turn.
        const auto next = std::find_if(m_Pending.begin(), m_Pending.end(), runnable);
        if (next == m_Pending.end()) {
            return;
        }
        // Moved out of the queue before it runs, so that its data survives a StopServer called
        // from within the packet.
        Pending pending = std::move(*next);
        m_Pending.erase(next);
        if (pending.endsStream) {
            pending.origin->stream->End("when its connection closed");
            continue;
        }
        // Marks the peer as busy for any nested RunPending. The guarded call lets no exception
        // out, so the matching erase below is reached; otherwise the peer's packets would wait
        // forever.
        m_Running.push_back(pending.origin->id);
        ExecutePacketGuarded(*pending.origin, pending.packet);
        m_Running.erase(std::find(m_Running.begin(), m_Running.end(), pending.origin->id));
    }
    // The rest after the events that waited meanwhile.
    if (std::any_of(m_Pending.begin(), m_Pending.end(), runnable)) {
        PostRun();
    }
}

void StreamingServer::ExecutePacketGuarded(const Origin& origin, const QByteArray& peerData)
{
    // A packet that throws must not unwind through the event loop, which would end the program: the packet is
    // dropped with an Error, and the peer stays connected.
    QString failure;
    try {
        ExecutePacket(origin, peerData);
        return;
    } catch (const std::exception& exception) {
        failure = QString::fromLocal8Bit(exception.what());
    } catch (...) {
        failure = QStringLiteral("unknown exception");
    }
    common::PrintMessage(
        3, "%s(%d): streaming packet stopped: %s\n", __FILE__, __LINE__, failure.toLocal8Bit().constData());
    command::gLogger.Report(QStringLiteral("A streaming packet stopped on an unexpected failure: ") + failure,
        QStringLiteral("Please save the scene under a new name and check it before going on."), kErrorLevel);
}

void StreamingServer::ExecutePacket(const Origin& origin, const QByteArray& peerData)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(peerData, &error);
    if (error.error != QJsonParseError::NoError) {
        const QString text = streaming::ShortPacketText(peerData);
        common::PrintMessage(2, "jsonParseError(%s)\n%s\n", error.errorString().toLocal8Bit().constData(),
            text.toLocal8Bit().constData());
        command::gLogger.WriteLogLine(
            QStringLiteral("jsonParseError '%1':%2.").arg(error.errorString(), text), kWarningLevel);
        return;
    }
    // A packet that is valid JSON but not an object gives an empty object here, and so an empty
    // type that ends in the warning at the bottom.
    const QJsonObject packet = document.object();
    const QString type = packet.value(QStringLiteral("Type")).toString();
    static const std::pair<const char*, int> kAcks[] = {
        { "Hierarchy", streaming::kAckHierarchy },
        { "HierarchyInitializedAck", streaming::kAckHierarchyInitialized },
        { "JointsUuidsAck", streaming::kAckJointsUuids },
        { "JointsStreamAck", streaming::kAckJointsStream },
    };
    for (const auto& [name, code] : kAcks) {
        if (type == QLatin1String(name)) {
            // Listeners are told before the peer is answered, and also when it has already gone.
            emit jsengine::GlobalSignals::GetInstance()->receiverDone(origin.port, code);
            // A peer gone before its answer gets none.
            if (Peer* peer = FindPeer(origin.id)) {
                Acknowledge(*peer, code);
            }
            return;
        }
    }
    if (type == QLatin1String("JointsStream")) {
        ReceiveJointValues(packet);
    } else if (type == QLatin1String("OrientMode")) {
        // A missing or non-boolean "Mode" reads as false and so selects mode 0.
        const bool keep = packet.value(QStringLiteral("Mode")).toBool();
        common::PrintMessage(2, "-> OrientMode: %s\n", keep ? "true" : "false");
        m_Scene->SetStreamingJointOrientMode(keep ? 1 : 0);
    } else if (type == QLatin1String("QuenvarCommand")) {
        RunCommand(origin, peerData, packet);
    } else {
        const QString shortType = type.left(256);
        common::PrintMessage(2, "WARNING: receiving wrong packet type '%s'.\n", shortType.toLocal8Bit().constData());
        command::gLogger.WriteLogLine(
            QStringLiteral("receiving wrong packet type '%1'.").arg(shortType), kWarningLevel);
    }
}

void StreamingServer::RunCommand(const Origin& origin, const QByteArray& peerData, const QJsonObject& packet)
{
    const QString object = packet.value(QStringLiteral("object")).toString();
    const QString command = packet.value(QStringLiteral("command")).toString();
    common::PrintMessage(
        2, "QuenvarCommand, %s-%s\n", object.toLocal8Bit().constData(), command.toLocal8Bit().constData());
    // Checked before the command text goes any further, because past this point the scene receives
    // the packet whole and without its origin.
    if (origin.remote && streaming::IsLocalOnlyCommand(object, command)) {
        command::gLogger.Report(
            QStringLiteral("A streaming peer on another machine may not run %1.%2").arg(object, command),
            QStringLiteral("Please run it from this machine"), kWarningLevel);
        return;
    }
    // Puts the command on the peer's own stream for the length of this call, so that a gesture it
    // opens is the one closed when this peer leaves.
    const command::CommandStream::Scope stream(*origin.stream);
    m_Scene->ExecuteJsonText(QString::fromUtf8(peerData));
}

// Passes a peer's joint values to the scene. The checks here only write log lines: an empty batch
// or a joint without a known correction is still handed on, and SetJointsValues decides what is
// applied.
void StreamingServer::ReceiveJointValues(const QJsonObject& packet)
{
    const double scaling = m_Scene->GetFbxImportScaling();
    const streaming::ReceivedJoints received = streaming::ReadJointValues(packet, scaling);
    if (!received.hasJoints) {
        command::gLogger.WriteLogLine(QStringLiteral("WARNING: receiving %1 with no joints.")
                                          .arg(packet.value(QStringLiteral("Type")).toString()),
            kLogLevel);
    }
    // Names are collected under the lock and logged after it, so that the worker does not wait for
    // the log.
    std::vector<std::string> unknownOrients;
    {
        std::lock_guard<std::mutex> lock(m_TablesMutex);
        for (const streaming::ReceivedJoint& joint : received.joints) {
            if (joint.rotationGiven && m_RestCorrections.find(joint.name) == m_RestCorrections.end()) {
                unknownOrients.push_back(joint.name);
            }
        }
    }
    for (const std::string& name : unknownOrients) {
        command::gLogger.WriteLogLine(QStringLiteral("WARNING: could not find joint %1 in initial joint orient.")
                                          .arg(QString::fromStdString(name)),
            kLogLevel);
    }
    for (const streaming::ReceivedJoint& joint : received.joints) {
        if (!joint.rotationGiven) {
            command::gLogger.WriteLogLine(QStringLiteral("WARNING: could not retrieve 'LR' for joint %1.")
                                              .arg(QString::fromStdString(joint.name)),
                kLogLevel);
        }
    }
    m_Scene->SetJointsValues(received.joints);
}

// Advances the handshake: the first acknowledgement brings the uuids, the second the full set of
// values, and the one for a stream frees the peer for the next gathered packet. The plain
// "Hierarchy" code falls to the default case, as it only matters to the listeners of receiverDone.
void StreamingServer::Acknowledge(Peer& peer, int packetType)
{
    const int port = peer.origin->port;
    switch (packetType) {
    case streaming::kAckHierarchyInitialized:
        peer.peerInitialized = true;
        if (m_Mode == scene::StreamingMode::Auto) {
            EnsureTimer();
            m_SendTimer->start(m_Period);
        }
        common::PrintMessage(2, "Peer %d is initialized.\n", port);
        command::gLogger.WriteLogLine(QStringLiteral("Peer %1 is initialized.").arg(port), kLogLevel);
        // May drop and destroy the peer, so nothing below it in this case may use the reference;
        // the port was copied at the top for the same reason.
        SendJointsUuids(peer);
        m_Scene->SendUsageEvent(QStringLiteral("Features"), QStringLiteral("HierarchyAck"));
        break;
    case streaming::kAckJointsUuids:
        peer.peerHasUuids = true;
        common::PrintMessage(2, "Peer %d has received Uuids.\n", port);
        command::gLogger.WriteLogLine(QStringLiteral("Peer %1 has received Uuids.").arg(port), kLogLevel);
        SendJointsStream(peer);
        break;
    case streaming::kAckJointsStream:
        peer.peerReady = true;
        RestartTimerFor(peer);
        break;
    default:
        break;
    }
}

// Starts the timer for what is left of the period since the peer's last packet was requested. With
// a period of 33 ms, an acknowledgement after 20 ms leaves 13 ms, and one after 50 ms starts it
// with 1 ms. With several peers the first acknowledgement sets the delay, as a running timer is
// left alone.
void StreamingServer::RestartTimerFor(const Peer& peer)
{
    if (m_Mode != scene::StreamingMode::Auto) {
        return;
    }
    EnsureTimer();
    if (m_SendTimer->isActive()) {
        return;
    }
    const qint64 elapsed = (NowTicks() - peer.lastSendTime) / 10000;
    m_SendTimer->start(elapsed < m_Period ? static_cast<int>(m_Period - elapsed) : 1);
}

// ---- Writing (GUI thread) ----

void StreamingServer::SendHierarchy(Peer& peer)
{
    const std::vector<std::string> joints = m_Scene->GetJoints();
    // The peer stays connected but receives no hierarchy packet.
    if (joints.empty()) {
        ReportNoSkeleton();
        return;
    }
    std::vector<std::string> names;
    names.reserve(joints.size());
    for (const std::string& uuid : joints) {
        names.push_back(m_Scene->GetName(uuid));
    }
    const QByteArray packet = streaming::MakeHierarchyPacket(names);
    // Taken out of the peer beforehand for the log line below, which needs the address and port.
    QTcpSocket* socket = peer.socket;
    if (!WritePeer(peer, packet)) {
        return;
    }
    bool rebuild = false;
    {
        std::lock_guard<std::mutex> lock(m_TablesMutex);
        // A size difference means the corrections do not cover this skeleton, for example 18
        // entries for 20 joints. If the rest pose itself lacks joints, the sizes keep differing
        // and each new peer brings another attempt.
        rebuild = joints.size() != m_RestCorrections.size();
    }
    if (rebuild) {
        // Must stay outside the block above: it locks m_TablesMutex itself, and a std::mutex
        // cannot be locked twice by one thread.
        BuildInitialOrients();
    }
    const QString address = socket->peerAddress().toString();
    command::gLogger.WriteLogLine(QStringLiteral("Sending hierarchy to: %1:%2 for %3 bytes")
                                      .arg(address)
                                      .arg(socket->peerPort())
                                      .arg(packet.size()),
        kLogLevel);
}

void StreamingServer::SendJointsUuids(Peer& peer)
{
    const std::vector<std::string> joints = m_Scene->GetJoints();
    if (joints.empty()) {
        ReportNoSkeleton();
        return;
    }
    std::vector<std::pair<std::string, std::string>> namesAndUuids;
    namesAndUuids.reserve(joints.size());
    for (const std::string& uuid : joints) {
        // Pairs in a vector keep the joint order and let two joints of the same name both appear.
        namesAndUuids.emplace_back(m_Scene->GetName(uuid), uuid);
    }
    const QByteArray packet = streaming::MakeJointsUuidsPacket(namesAndUuids);
    QTcpSocket* socket = peer.socket;
    if (WritePeer(peer, packet)) {
        command::gLogger.WriteLogLine(QStringLiteral("Sending uuids to: %1:%2 for %3 bytes")
                                          .arg(socket->peerAddress().toString())
                                          .arg(socket->peerPort())
                                          .arg(packet.size()),
            kLogLevel);
    }
}

// Sends a newly set-up peer every listed joint that still exists, changed or not and regardless of
// the selection, since it has no earlier values to build on. It reads the scene on the GUI thread,
// without the worker.
void StreamingServer::SendJointsStream(Peer& peer)
{
    std::vector<std::string> joints;
    {
        std::lock_guard<std::mutex> lock(m_TablesMutex);
        joints = m_JointList;
    }
    const int orientMode = m_Scene->GetJointOrientMode();
    std::vector<streaming::JointEntry> entries;
    for (const std::string& uuid : joints) {
        const StreamingScene::JointState state = m_Scene->GetJointState(uuid);
        if (!state.exists) {
            continue;
        }
        entries.push_back(JointToJson(uuid, state.name, orientMode));
        // Taken as sent, so that the next gathering carries only what changes after this packet.
        StoreJointState(uuid, state);
    }
    const QByteArray packet = streaming::MakeJointsStreamPacket(entries, m_Scene->GetFbxImportScaling());
    QTcpSocket* socket = peer.socket;
    if (WritePeer(peer, packet)) {
        command::gLogger.WriteLogLine(QStringLiteral("Sending joints values to: %1:%2 for %3 bytes")
                                          .arg(socket->peerAddress().toString())
                                          .arg(socket->peerPort())
                                          .arg(packet.size()),
            kLogLevel);
    }
}

// Receives the worker's packet on the GUI thread and writes it to the peers that are ready; an
// empty array means the gathering was dropped.
void StreamingServer::StartTimer(QByteArray jointsData)
{
    if (jointsData.isEmpty()) {
        EnsureTimer();
        return;
    }
    // While the application is in the background, automatic mode follows one setting and the other
    // modes follow the second. Both were read at the last mode notification.
    const bool sending = jsengine::ApplicationState::IsActive()
        || (m_Mode == scene::StreamingMode::Auto ? m_StreamInactive : m_SendInactive);
    if (!sending) {
        // The gathering took these values as sent; forgetting them makes the next stream carry every joint,
        // so that no peer misses the change this packet held.
        std::lock_guard<std::mutex> lock(m_TablesMutex);
        m_LastSentRotations.clear();
        m_LastSentTranslations.clear();
    } else {
        // Collected first because a failed write erases from m_Peers, which would break a loop
        // over it. A dropped socket is deleted only later by the event loop, so its address cannot
        // yet belong to another peer when it is looked up.
        std::vector<QTcpSocket*> ready;
        for (const std::unique_ptr<Peer>& peer : m_Peers) {
            if (peer->peerInitialized && peer->peerHasUuids && peer->peerReady) {
                ready.push_back(peer->socket);
            }
        }
        // Writing may drop a peer that does not read, so each is looked up again.
        for (QTcpSocket* socket : ready) {
            Peer* peer = FindPeer(socket);
            if (peer != nullptr && WritePeer(*peer, jointsData)) {
                peer->peerReady = false;
                // The period runs from the request, so that the gathering's time does not slow the rate.
                peer->lastSendTime = m_RequestTime;
            }
        }
    }
    EnsureTimer();
}

} // namespace velk::importexport
