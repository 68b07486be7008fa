#include "command/SceneImpl.h"

#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/CommandStream.h"
#include "command/DeletionHold.h"
#include "command/DroppedInput.h"
#include "command/ModelReadWait.h"
#include "command/RendererFacade.h"
#include "command/logger/Logger.h"
#include "jsengine/bus/GlobalSignals.h"
#include "maths/ScalarFunctions.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SGNumIKManager.h"
#include "scenegraph/SceneGraph.h"
#include "scenegraph/SolveProgress.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>

#include <cmath>
#include <optional>
#include <utility>

namespace velk::command {

namespace {

namespace T = scene::NodeTypes;

scenegraph::SceneGraph* Graph()
{
    return scenegraph::SceneGraph::GetInstance();
}

// One attribute of one node by value, or `fallback` when either is missing or holds another type.
template <typename V> V ReadValue(const std::string& nodeUuid, const char* attributeName, V fallback)
{
    scenegraph::SGBaseNode* node = Graph()->GetNode(nodeUuid);
    if (node == nullptr) {
        return fallback;
    }
    auto* attribute = dynamic_cast<scenegraph::SGAttribute<V>*>(node->GetAttribute(attributeName));
    return attribute != nullptr ? attribute->GetValue() : fallback;
}

using scenegraph::LongOperation;

constexpr double kFrameTolerance = 1e-05;

// Eats the user's key presses, shortcuts, clicks, wheel turns and touches; releases and moves pass, as they start
// nothing. The user hears of each press dropped (DroppedInput). A close of the main window is the user's Quit,
// which waits for the operation: it is refused now, or the window would close over the half-made work.
class UserInputDrop : public QObject {
public:
    explicit UserInputDrop(LongOperation::Kind kind)
        : m_Kind(kind)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A Cancel control ends a wait for the model reader and starts nothing.
        if (ModelReadWait::PassesInputDrop(watched, *event)) {
            return QObject::eventFilter(watched, event);
        }
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
        case QEvent::ContextMenu:
            DroppedInput::Tell(watched, *event, m_Kind);
            return true;
        case QEvent::Close:
            if (!DroppedInput::Tell(watched, *event, m_Kind)) {
                return QObject::eventFilter(watched, event);
            }
            event->ignore();
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    LongOperation::Kind m_Kind;
};

} // namespace

void SceneImpl::ForceRedraw()
{
    Graph()->SetChanged(true);
}

bool SceneImpl::ClearNodesStatus()
{
    Graph()->ResetUndoRecords();
    return true;
}

void SceneImpl::ReportProgress(double percent, const std::string& text)
{
    emit jsengine::GlobalSignals::GetInstance()->progressChanged(percent, QString::fromStdString(text));
    LongOperation* operation = OpenOperations().InnermostOfThisThread();
    // The outermost operation lets the events run between its own steps; one pump inside another would hand the
    // events a scene in the middle of the inner operation's step.
    if (operation == nullptr || operation != OpenOperations().OutermostOfThisThread() || !operation->IsAtWork()
        || IsGestureOpen() || CommandImpl::GetRenderer()->IsLockedByThisThread()) {
        return;
    }
    const LongOperation::Pump pump(*operation);
    gSceneMutex.unlock();
    // User input could start a command on the half-built scene whose nodes the suspended operation holds.
    ProcessEventsWithoutUserInput(operation->GetKind());
    gSceneMutex.lock();
}

std::optional<scene::StreamingMode> SceneImpl::GetRunningStreamingMode()
{
    const scene::StreamingMode mode = GetStreamingMode();
    if (mode == scene::StreamingMode::Manual || mode == scene::StreamingMode::Auto) {
        return mode;
    }
    return std::nullopt;
}

std::string SceneImpl::StreamAgainAdvice(scene::StreamingMode stopped)
{
    const char* mode = stopped == scene::StreamingMode::Auto ? "Auto" : "Manual";
    return std::string("set Server mode back to ") + mode + " in the Streaming Settings to stream again";
}

void SceneImpl::ReportStreamingStopped(const std::string& what, scene::StreamingMode stopped)
{
    std::string advice = StreamAgainAdvice(stopped);
    advice[0] = 'S';
    gLogger.Report(QStringLiteral("Streaming was stopped for %1: any program connected to it was disconnected.")
                       .arg(QString::fromStdString(what)),
        QString::fromStdString(advice) + QLatin1Char('.'), Logger::Warning);
}

void SceneImpl::StopStreamingForFile(bool sceneReplaced)
{
    const auto stopped = scene::StreamingMode::Deactivated;
    if (!sceneReplaced) {
        CommandStatus ignored = status::NothingDone;
        SetStreamingMode(static_cast<unsigned>(stopped), ignored);
    }
    // The server stops by joining its gathering thread, which may be waiting for the mutex. Meanwhile whatever
    // runs on this thread stands back as in a progress report.
    LongOperation* operation = OpenOperations().InnermostOfThisThread();
    std::optional<LongOperation::Pump> pump;
    if (operation != nullptr) {
        pump.emplace(*operation);
    }
    gSceneMutex.unlock();
    emit jsengine::GlobalSignals::GetInstance()->streamingModeChanged(stopped);
    gSceneMutex.lock();
}

namespace {

bool OnGuiThreadWithSceneMutex()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application != nullptr && QThread::currentThread() == application->thread()
        && gSceneMutex.IsHeldByCurrentThread();
}

// Inside the renderer's lock (the frame's update, which a render loop without a render thread runs on the GUI
// thread) a solve lets no events run: the next frame, drawn on this same thread, would take that lock again.
bool InsideTheRenderersLock()
{
    return CommandImpl::GetRenderer()->IsLockedByThisThread();
}

// A query answered on this thread changes nothing and lets no events run: the solve of the frame it asks for
// reports as the frame's update does.
bool AnsweringAQuery()
{
    return SceneImpl::OpenOperations().IsAnsweringQuery();
}

bool SolveLetsEventsRun()
{
    return OnGuiThreadWithSceneMutex() && !InsideTheRenderersLock() && !AnsweringAQuery();
}

// The panel hears of a solve inside the frame's update, or inside a query, once that is over, as it does from a render
// thread: Qt Quick's items must not change in the middle of a frame's synchronisation.
template <typename Emit> void EmitOutsideTheFrame(Emit emitSignal)
{
    jsengine::GlobalSignals* bus = jsengine::GlobalSignals::GetInstance();
    if (InsideTheRenderersLock() || AnsweringAQuery()) {
        QMetaObject::invokeMethod(
            bus, [bus, emitSignal] { emitSignal(bus); }, Qt::QueuedConnection);
        return;
    }
    emitSignal(bus);
}

} // namespace

void SceneImpl::InstallSolveProgress()
{
    scenegraph::SolveProgress progress;
    progress.letsEventsRun = &SolveLetsEventsRun;
    progress.report = [](double percent, const std::string& text) {
        if (SolveLetsEventsRun()) {
            ReportProgress(percent, text);
            return;
        }
        // The render thread's update step, or the frame's update on the GUI thread: the signal alone.
        const QString words = QString::fromStdString(text);
        EmitOutsideTheFrame(
            [percent, words](jsengine::GlobalSignals* bus) { emit bus->progressChanged(percent, words); });
    };
    progress.finished = [] {
        // Inside another operation the panel stays up until that one ends.
        if (OpenOperations().InnermostOfThisThread() == nullptr) {
            EmitOutsideTheFrame([](jsengine::GlobalSignals*) { TellOperationEnded(); });
        }
    };
    scenegraph::SetSolveProgress(std::move(progress));
}

void SceneImpl::ProcessEventsWithoutUserInput(LongOperation::Kind kind)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        return;
    }
    // Held back until the operation ends, the presses would then run as shortcuts on a scene the user did not
    // see when pressing: they are dropped instead.
    UserInputDrop drop(kind);
    // The operation runs inside a handler (a peer's packet, a dialog's accept, a drop, a timer): what the events
    // let go, that handler's object among them, goes once the handler has returned.
    const DeletionHold hold;
    application->installEventFilter(&drop);
    QCoreApplication::processEvents();
    application->removeEventFilter(&drop);
}

SceneImpl::FileOperation::FileOperation()
    : m_Operation(OpenOperations(), LongOperation::Kind::File)
{
}

SceneImpl::FileOperation::~FileOperation()
{
    if (OpenOperations().OutermostOfThisThread() == &m_Operation) {
        TellOperationEnded();
    }
}

void SceneImpl::TellOperationEnded()
{
    emit jsengine::GlobalSignals::GetInstance()->progressFinished();
    gLogger.TakeBackHeldBackNotices();
}

SceneImpl::PlayblastHold::PlayblastHold()
    : m_Operation(OpenOperations(), LongOperation::Kind::Playblast, LongOperation::Pace::Stepped)
{
}

namespace {

struct StandBackWords {
    LongOperation::Kind kind;
    const char* because;
    const char* solution;
};

constexpr StandBackWords kStandBackWords[] = {
    { LongOperation::Kind::File, "a file is being read or written",
        "Please wait until the file operation has finished, then try again." },
    { LongOperation::Kind::Solve, "the IK solve is still running",
        "Please wait until the solve has finished, then try again." },
    { LongOperation::Kind::Playblast, "a playblast is being made",
        "Please wait until the playblast has finished, then try again." },
    // The words of an open gesture are made by RefusalByGesture.
    { LongOperation::Kind::Drag, "a drag is open", "Please release the mouse button, then try again." },
    { LongOperation::Kind::Query, "a query may not change the scene",
        "Please send a command that changes the scene on its own." },
};

const StandBackWords& WordsFor(LongOperation::Kind kind)
{
    for (const StandBackWords& words : kStandBackWords) {
        if (words.kind == kind) {
            return words;
        }
    }
    return kStandBackWords[0];
}

} // namespace

SceneImpl::UserWords SceneImpl::HeldBack(LongOperation::Kind kind, const std::string& what)
{
    const StandBackWords& words = WordsFor(kind);
    return { what + " was ignored because " + words.because + ".", words.solution };
}

void SceneImpl::ReportHeldBack(LongOperation::Kind kind, const UserWords& words)
{
    const QString error = QString::fromStdString(words.error);
    const QString solution = QString::fromStdString(words.solution);
    // What an open operation holds back waits for its end; a gesture or a query holds it back for good.
    const bool untilTheEnd = kind == LongOperation::Kind::File || kind == LongOperation::Kind::Solve
        || kind == LongOperation::Kind::Playblast;
    if (untilTheEnd) {
        gLogger.ReportHeldBack(error, solution, Logger::Warning);
    } else {
        gLogger.Report(error, solution, Logger::Warning);
    }
}

SceneImpl::Gate& SceneImpl::OpenOperations()
{
    return Graph()->OpenOperations();
}

void SceneImpl::SolveFramePose()
{
    // A reader's solve is a query's, whoever reads (a script's getter, the joint stream, a declared query): it
    // changes nothing a save keeps and lets no event run inside the reader's call.
    const Gate::QueryScope reading(OpenOperations());
    Graph()->SolveFramePose();
}

void SceneImpl::SolveFramePoseFor(const std::string& uuid, const std::string& attributeName)
{
    if (Graph()->ReadsPose(uuid, attributeName)) {
        SolveFramePose();
    }
}

SceneImpl::Gate::Verdict SceneImpl::Ask(Gate::Request request, std::string* reason)
{
    if (request.purpose == Gate::Purpose::StartOperation) {
        request.nodeDragOpen = IsNodeDragOpen();
    }
    request.owner = CommandStream::Current();
    const Gate::Verdict verdict = OpenOperations().Ask(request);
    if (verdict.Go() || request.purpose == Gate::Purpose::Look || request.purpose == Gate::Purpose::Read) {
        return verdict;
    }
    UserWords words = HeldBack(*verdict.refusedBy, "This action");
    if (*verdict.refusedBy == LongOperation::Kind::Drag) {
        words = RefusalByGesture(OpenOperations().GetOpenGesture());
    }
    if (verdict.first) {
        ReportHeldBack(*verdict.refusedBy, words);
    }
    if (reason != nullptr) {
        *reason = words.error;
    }
    return verdict;
}

std::string SceneImpl::GetNumIKManager(ManagerLookup lookup)
{
    const std::vector<std::string> managers = Graph()->GetNodesOfType(T::NumIKManager);
    if (managers.size() > 1) {
        if (lookup == ManagerLookup::Report) {
            gLogger.Report(
                QStringLiteral("More than 1 NumIK Manager in the scene"), gLogger.InternalErrorSolution, Logger::Error);
        }
        return std::string();
    }
    if (managers.empty()) {
        if (lookup == ManagerLookup::Report) {
            gLogger.Report(QStringLiteral("No IK Manager found in the scene"),
                QStringLiteral("Please, load a character first."), Logger::Warning);
        }
        return std::string();
    }
    return managers.front();
}

int SceneImpl::GetRefPoseMode()
{
    return GetRefPoseMode(ManagerLookup::Report);
}

int SceneImpl::GetRefPoseMode(ManagerLookup lookup)
{
    const std::string manager = GetNumIKManager(lookup);
    if (manager.empty()) {
        return -1;
    }
    return static_cast<int>(ReadValue(manager, "RefPoseMode", static_cast<scene::RefPoseMode>(-1)));
}

int SceneImpl::GetNumIKMaxIters(CommandStatus& status)
{
    const std::string manager = GetNumIKManager(ManagerLookup::Report);
    if (manager.empty()) {
        status = status::Unchanged;
        return 0;
    }
    status = status::Changed;
    return ReadValue(manager, "NumIKMaxIters", 0);
}

std::string SceneImpl::ResetNumIKManagers()
{
    for (const std::string& uuid : Graph()->GetNodesOfType(T::NumIKManager)) {
        if (auto* manager = dynamic_cast<scenegraph::SGNumIKManager*>(Graph()->GetNode(uuid))) {
            manager->Reset();
        }
    }
    return "true";
}

double SceneImpl::SetCurrentFrame(double frame, CommandStatus& status)
{
    const std::string time = GetDefaultTime();
    const double current = ReadValue(time, "CurrentFrame", 0.0);
    if (!Graph()->NodeExists(time)) {
        return current;
    }
    const double start = ReadValue(time, "StartFrame", 0.0);
    const double end = ReadValue(time, "EndFrame", 0.0);
    if (maths::IsNaN(frame) || frame < start || frame > end) {
        gLogger.Report(QStringLiteral("Cannot set current frame as it is not in animation frame interval"),
            QStringLiteral("Please try again with current frame in animation frame interval or edit "
                           "animation frame interval"),
            Logger::Warning);
        status = status::Rejected;
        return current;
    }
    double snapping = ReadValue(time, "Snapping", 1.0);
    if (!(std::isfinite(snapping) && snapping > 0.0)) {
        // A scene file may carry a step the time node refuses; its output holds the step it repaired.
        snapping = ReadValue(time, "SnappingOut", 1.0);
        snapping = std::isfinite(snapping) && snapping > 0.0 ? snapping : 1.0;
    }
    const double snapped = maths::Snap(frame, start, snapping);
    if (std::fabs(snapped - current) < kFrameTolerance) {
        status = status::Unchanged;
        return current;
    }
    Graph()->SetAttributeValue<double>(time, "CurrentFrame", snapped);
    status = status::Changed;
    return snapped;
}

namespace {

// A navigation step: the frame read, whatever SetCurrentFrame made of it.
double GoToFrameOf(const char* attributeName, CommandStatus& status)
{
    const std::string time = SceneImpl::GetDefaultTime();
    const double target = ReadValue(time, attributeName, SceneImpl::GetCurrentFrame());
    SceneImpl::SetCurrentFrame(target, status);
    return target;
}

} // namespace

double SceneImpl::GoToNextFrame(CommandStatus& status)
{
    return GoToFrameOf("NextFrame", status);
}

double SceneImpl::GoToPreviousFrame(CommandStatus& status)
{
    return GoToFrameOf("PreviousFrame", status);
}

double SceneImpl::GoToPlaybackStartFrame(CommandStatus& status)
{
    return GoToFrameOf("PlaybackStartFrame", status);
}

double SceneImpl::GoToPlaybackEndFrame(CommandStatus& status)
{
    return GoToFrameOf("PlaybackEndFrame", status);
}

double SceneImpl::GetCurrentFrame()
{
    return ReadValue(GetDefaultTime(), "CurrentFrame", 0.0);
}

std::string SceneImpl::GetDefaultCamera()
{
    return Graph()->GetDefaultCameraUuid();
}

std::string SceneImpl::GetDefaultDirectional()
{
    return Graph()->GetDefaultDirectionalUuid();
}

std::string SceneImpl::GetDefaultToolSettings()
{
    return Graph()->GetDefaultToolSettingsUuid();
}

std::string SceneImpl::GetDefaultDisplaySettings()
{
    return Graph()->GetDefaultDisplaySettingsUuid();
}

std::string SceneImpl::GetDefaultFbxOptionsSettings()
{
    return Graph()->GetDefaultFbxOptionsSettingsUuid();
}

std::string SceneImpl::GetDefaultGhostsSettings()
{
    return Graph()->GetDefaultGhostsViewSettingsUuid();
}

std::string SceneImpl::GetDefaultSketchSettings()
{
    return Graph()->GetDefaultSketchSettingsUuid();
}

std::string SceneImpl::GetDefaultMirrorSettings()
{
    return Graph()->GetDefaultMirrorSettingsUuid();
}

std::string SceneImpl::GetDefaultPoseSequence()
{
    return Graph()->GetDefaultPosesSequenceUuid();
}

std::string SceneImpl::GetDefaultTime()
{
    return Graph()->GetDefaultTimeUuid();
}

std::string SceneImpl::GetDefaultCopyPasteSettings()
{
    return Graph()->GetCopyPasteSettingsUuid();
}

std::string SceneImpl::GetDefaultSceneSettings()
{
    return Graph()->GetDefaultSceneSettingsUuid();
}

std::string SceneImpl::GetDefaultAnimCurvesViewSettings()
{
    return Graph()->GetDefaultAnimCurvesViewSettingsUuid();
}

std::string SceneImpl::GetDefaultStreamingSettings()
{
    return Graph()->GetDefaultStreamingSettingsUuid();
}

std::string SceneImpl::GetDefaultNodesSelectionGroup()
{
    return Graph()->GetNodesSelectionGroupUuid();
}

std::string SceneImpl::GetDefaultKeysInACVSelectionGroup()
{
    return Graph()->GetKeysInACVSelectionGroupUuid();
}

// Settings getters: each default node's attribute, with the value of a new scene when it is missing.
double SceneImpl::GetSnapping()
{
    return ReadValue(GetDefaultTime(), "Snapping", 0.0);
}

double SceneImpl::GetGhostsStartFrame()
{
    return ReadValue(GetDefaultGhostsSettings(), "StartFrame", 0.0);
}

double SceneImpl::GetGhostsEndFrame()
{
    return ReadValue(GetDefaultGhostsSettings(), "EndFrame", 25.0);
}

double SceneImpl::GetGhostsSnapping()
{
    return ReadValue(GetDefaultGhostsSettings(), "Snapping", 1.0);
}

scene::Color SceneImpl::GetGlobalAmbient()
{
    return ReadValue(GetDefaultSceneSettings(), "GlobalAmbient", scene::Color(1.0, 1.0, 1.0, 1.0));
}

int SceneImpl::GetSceneMode()
{
    return ReadValue(GetDefaultSceneSettings(), "SceneMode", 0);
}

double SceneImpl::GetUnitSystemScale()
{
    return ReadValue(GetDefaultSceneSettings(), "UnitSystemScale", 1.0);
}

scene::MirrorDirection SceneImpl::GetMirrorDirection()
{
    return ReadValue(GetDefaultMirrorSettings(), "Direction", scene::MirrorDirection::Opposite);
}

scene::MirrorOperation SceneImpl::GetMirrorOperation()
{
    return ReadValue(GetDefaultMirrorSettings(), "Operation", scene::MirrorOperation::Mirror);
}

scene::MirrorPlane SceneImpl::GetMirrorReferencePlane()
{
    return ReadValue(GetDefaultMirrorSettings(), "ReferencePlane", scene::MirrorPlane::Auto);
}

bool SceneImpl::GetSketchAutoBranch()
{
    return ReadValue(GetDefaultSketchSettings(), "AutoBranch", true);
}

bool SceneImpl::GetSketchPrevAutoBranch()
{
    return ReadValue(GetDefaultSketchSettings(), "PrevAutoBranch", true);
}

int SceneImpl::GetSketchBrushThreshold()
{
    return ReadValue(GetDefaultSketchSettings(), "BrushThreshold", 10);
}

bool SceneImpl::GetSketchCameraNormal()
{
    return ReadValue(GetDefaultSketchSettings(), "CameraNormal", true);
}

bool SceneImpl::GetSketchRenormalize()
{
    return ReadValue(GetDefaultSketchSettings(), "Renormalize", true);
}

scene::Color SceneImpl::GetSketchSketchColor()
{
    return ReadValue(GetDefaultSketchSettings(), "SketchColor", scene::Color(1.0, 1.0, 1.0, 1.0));
}

double SceneImpl::GetSketchSketchWidth()
{
    return ReadValue(GetDefaultSketchSettings(), "SketchWidth", 5.0);
}

scene::SketchingMode SceneImpl::GetSketchSketchingMode()
{
    return ReadValue(GetDefaultSketchSettings(), "SketchingMode", scene::SketchingMode::KeepDepth);
}

scene::TrackingMode SceneImpl::GetSketchTrackingMode()
{
    return ReadValue(GetDefaultSketchSettings(), "TrackingMode", scene::TrackingMode::Trajectory);
}

bool SceneImpl::GetSketchTwist()
{
    return ReadValue(GetDefaultSketchSettings(), "Twist", true);
}

bool SceneImpl::GetSketchVerbose()
{
    return ReadValue(GetDefaultSketchSettings(), "Verbose", false);
}

bool SceneImpl::GetSketchVisual()
{
    return ReadValue(GetDefaultSketchSettings(), "Visual", false);
}

bool SceneImpl::GetSketchWindow()
{
    return ReadValue(GetDefaultSketchSettings(), "Window", true);
}

scene::StreamingMode SceneImpl::GetStreamingMode()
{
    return ReadValue(GetDefaultStreamingSettings(), "StreamingMode", scene::StreamingMode::Deactivated);
}

scene::StreamingJointOrientMode SceneImpl::GetStreamingJointOrientMode()
{
    return ReadValue(GetDefaultStreamingSettings(), "JointOrientMode", scene::StreamingJointOrientMode::Keep);
}

scene::Space SceneImpl::GetStreamingJointSpace()
{
    return ReadValue(GetDefaultStreamingSettings(), "StreamingJointSpace", scene::Space::Parent);
}

std::string SceneImpl::GetNodeByName(const std::string& typeName, const std::string& name)
{
    const int type = scene::StringToNodeType(typeName);
    if (type == T::NoType) {
        return std::string();
    }
    return Graph()->GetNodeUuidByName(type, name);
}

std::string SceneImpl::GetNodeByName(const std::string& name)
{
    return Graph()->GetNodeUuidByName(name);
}

std::string SceneImpl::GetCameraByName(const std::string& name)
{
    return GetNodeByName("Camera", name);
}

std::string SceneImpl::GetJointByName(const std::string& name)
{
    return GetNodeByName("Joint", name);
}

std::vector<std::string> SceneImpl::GetNodes(int nodeType)
{
    return nodeType == T::NoType ? Graph()->GetAllNodeUuids() : Graph()->GetNodesOfType(nodeType);
}

std::vector<std::string> SceneImpl::GetNodes()
{
    return GetNodes(T::NoType);
}

std::vector<std::string> SceneImpl::GetJoints()
{
    return GetNodes(T::Joint);
}

} // namespace velk::command
