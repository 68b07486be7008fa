/*
 * Reads and writes the tool settings (brush, manipulation mode and space) and handles hovering,
 * mouse position, screenshots and the end of a rectangle selection. A setter typically checks its
 * argument, writes under the scene mutex through CommandRunner::ChangeUnderLock, then emits its
 * signal and asks for a redraw once the mutex is free. The optional that call returns is empty
 * when the change was refused, and the tool setters then answer with the stored value. The next
 * and previous methods step by modulo; for mode and space they go through the setters and their
 * checks.
 */
#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/CommandRunner.h"
#include "command/CommandState.h"
#include "command/NodeAttributes.h"
#include "command/RendererFacade.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "jsengine/bus/GlobalSignals.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

namespace velk::command {

namespace toolmodecommands {

constexpr unsigned kBrushCount = 9;
constexpr unsigned kSettableModeCount = 7;
constexpr unsigned kSpaceCount = 5;
constexpr int kNoHandle = 7;

// Atomic because SetHovering and GetHovering use it without the scene mutex. Starts as true, the
// value ResetPointer also returns it to.
std::atomic<bool> gHovering { true };

jsengine::GlobalSignals* Bus()
{
    return jsengine::GlobalSignals::GetInstance();
}

// The tool settings are written while the render thread may update, so each access holds the scene mutex
// briefly; the redraw requests and signals come after it is released.
template <typename Value> int ReadTool(const char* attribute, Value fallback)
{
    return CommandRunner::Query([attribute, fallback] {
        return static_cast<int>(attributes::Read<Value>(SceneImpl::GetDefaultToolSettings(), attribute, fallback));
    });
}

int ReadBrush()
{
    return ReadTool<scene::Brush>("Brush", scene::Brush::Selection);
}

int ReadMode()
{
    return ReadTool<scene::ManipulationMode>("ManipulationMode", scene::ManipulationMode::None);
}

int ReadSpace()
{
    return ReadTool<scene::Space>("Space", scene::Space::World);
}

// The manipulation mode a brush starts with: the camera plane for translating, X for rotating, none otherwise.
scene::ManipulationMode ModeForBrush(unsigned brush)
{
    // Has to stay in step with BrushChangesMode: 1 and 7 start on the camera plane, 2 and 4 on X.
    switch (brush) {
    case 1:
    case 7:
        return scene::ManipulationMode::CameraPlane;
    case 2:
    case 4:
        return scene::ManipulationMode::X;
    default:
        return scene::ManipulationMode::None;
    }
}

// SetManipulationMode turns away requests for brushes outside this list, the same ones for which
// ModeForBrush gives None.
bool BrushChangesMode(int brush)
{
    return brush == 1 || brush == 2 || brush == 4 || brush == 7;
}

} // namespace toolmodecommands

int Scene::SetBrush(unsigned brush)
{
    using namespace toolmodecommands;
    if (brush >= kBrushCount) {
        gLogger.Report(
            QStringLiteral("Brush is not valid"), QStringLiteral("Please use a valid brush"), Logger::Warning);
        return -1;
    }
    // Three outcomes: empty for a refusal, false when the brush was already chosen, true after a
    // switch. Only the last one signals and redraws.
    const std::optional<bool> changed = CommandRunner::ChangeUnderLock([brush] {
        const std::string tool = SceneImpl::GetDefaultToolSettings();
        const auto wanted = static_cast<scene::Brush>(brush);
        // wanted doubles as the fallback, so a brush that cannot be read counts as already chosen
        // and nothing is written.
        if (attributes::Read<scene::Brush>(tool, "Brush", wanted) == wanted) {
            return false;
        }
        attributes::Write<scene::Brush>(tool, "Brush", wanted);
        // Written in the same hold as the brush, so the render thread does not meet the new brush
        // with the old mode. Switching to brush 2 sets X.
        attributes::Write<scene::ManipulationMode>(tool, "ManipulationMode", ModeForBrush(brush));
        CommandStatus status = status::NothingDone;
        // Trails are asked for with the curve-edit brush and turned off with the others; the call
        // needs a status, which is not used.
        SceneImpl::ShowTrails(brush == static_cast<unsigned>(scene::Brush::CurveEdit), status);
        return true;
    });
    if (!changed) {
        return ReadBrush();
    }
    if (*changed) {
        emit toolmodecommands::Bus()->sceneBrushChanged();
        ForceRedraw();
    }
    return static_cast<int>(brush);
}

int Scene::SetManipulationMode(unsigned mode)
{
    using namespace toolmodecommands;
    const int brush = ReadBrush();
    const int current = ReadMode();
    // Checked ahead of the range, so with a brush that has no mode even a valid mode gets this
    // warning and the current mode back.
    if (!BrushChangesMode(brush)) {
        gLogger.Report(QStringLiteral("Changing mode for this brush is currently not supported"),
            QStringLiteral("Please choose translation or rotation brush"), Logger::Warning);
        return current;
    }
    if (mode >= kSettableModeCount) {
        gLogger.Report(QStringLiteral("Manipulation mode value is not valid"),
            QStringLiteral("Please use a valid manipulation space"), Logger::Warning);
        return current;
    }
    const std::optional<bool> written = CommandRunner::ChangeUnderLock([mode] {
        return attributes::Write<scene::ManipulationMode>(
            SceneImpl::GetDefaultToolSettings(), "ManipulationMode", static_cast<scene::ManipulationMode>(mode));
    });
    if (!written) {
        return current;
    }
    ForceRedraw();
    return static_cast<int>(mode);
}

int Scene::SetManipulationSpace(unsigned space)
{
    using namespace toolmodecommands;
    const int current = ReadSpace();
    if (space >= kSpaceCount) {
        gLogger.Report(QStringLiteral("Manipulation space value is not valid"),
            QStringLiteral("Please use a valid manipulation space"), Logger::Warning);
        return current;
    }
    if (static_cast<int>(space) == current) {
        return current;
    }
    const std::optional<bool> written = CommandRunner::ChangeUnderLock([space] {
        return attributes::Write<scene::Space>(
            SceneImpl::GetDefaultToolSettings(), "Space", static_cast<scene::Space>(space));
    });
    if (!written) {
        return current;
    }
    emit toolmodecommands::Bus()->sceneManipulationSpaceChanged();
    ForceRedraw();
    return static_cast<int>(space);
}

unsigned Scene::SetSceneMode(unsigned sceneMode)
{
    // On refusal the third argument answers with the mode in force, not with the requested one.
    return CommandRunner::Change(
        pattern::OnChange, [sceneMode](CommandStatus& status) { return SceneImpl::SetSceneMode(sceneMode, status); },
        [] { return static_cast<unsigned>(SceneImpl::GetSceneMode()); },
        [] { emit toolmodecommands::Bus()->sceneModeChanged(); });
}

int Scene::SwitchToNextBrush()
{
    using namespace toolmodecommands;
    // Wraps at the end: brush 8 gives 9 % 9 = 0.
    const auto next = static_cast<unsigned>(ReadBrush() + 1) % kBrushCount;
    const std::optional<bool> written = CommandRunner::ChangeUnderLock([next] {
        return attributes::Write<scene::Brush>(
            SceneImpl::GetDefaultToolSettings(), "Brush", static_cast<scene::Brush>(next));
    });
    return written ? static_cast<int>(next) : ReadBrush();
}

int Scene::SwitchToPreviousBrush()
{
    using namespace toolmodecommands;
    // Adding the count before taking one away keeps the unsigned sum from dropping below zero:
    // brush 0 gives 8 % 9 = 8, brush 5 gives 13 % 9 = 4.
    const auto previous = static_cast<unsigned>(ReadBrush() + kBrushCount - 1) % kBrushCount;
    const std::optional<bool> written = CommandRunner::ChangeUnderLock([previous] {
        return attributes::Write<scene::Brush>(
            SceneImpl::GetDefaultToolSettings(), "Brush", static_cast<scene::Brush>(previous));
    });
    return written ? static_cast<int>(previous) : ReadBrush();
}

int Scene::SwitchToNextManipulationMode()
{
    using namespace toolmodecommands;
    // SetManipulationMode makes its own brush check, so with a brush without modes this step
    // changes nothing. Mode 6 wraps to 0.
    return SetManipulationMode(static_cast<unsigned>(ReadMode() + 1) % kSettableModeCount);
}

int Scene::SwitchToPreviousManipulationMode()
{
    using namespace toolmodecommands;
    return SetManipulationMode(static_cast<unsigned>(ReadMode() + kSettableModeCount - 1) % kSettableModeCount);
}

int Scene::SwitchToNextManipulationSpace()
{
    using namespace toolmodecommands;
    return SetManipulationSpace(static_cast<unsigned>(ReadSpace() + 1) % kSpaceCount);
}

int Scene::SwitchToPreviousManipulationSpace()
{
    using namespace toolmodecommands;
    // From space 0 this gives 4 % 5 = 4, and from 3 it gives 7 % 5 = 2.
    return SetManipulationSpace(static_cast<unsigned>(ReadSpace() + kSpaceCount - 1) % kSpaceCount);
}

bool Scene::SetCopyPastable(const std::string& nodeType, const std::string& attributeName, bool copyPastable)
{
    const bool changed = CommandRunner::ChangeUnderLock([&nodeType, &attributeName, copyPastable] {
        if (SceneImpl::IsCopyPastable(nodeType, attributeName) == copyPastable) {
            return false;
        }
        // The settings hold one list of attribute names per node type, filed under the type's
        // name. The list is read, edited and written back whole.
        const std::string settings = SceneImpl::GetDefaultCopyPasteSettings();
        std::vector<std::string> names
            = attributes::Read<std::vector<std::string>>(settings, nodeType.c_str(), std::vector<std::string>());
        const auto found = std::find(names.begin(), names.end(), attributeName);
        // The search guards both ways: a name already listed is not added twice, and a missing one
        // is not erased, which would be undefined on end().
        if (copyPastable && found == names.end()) {
            names.push_back(attributeName);
        } else if (!copyPastable && found != names.end()) {
            names.erase(found);
        }
        return attributes::Write<std::vector<std::string>>(settings, nodeType.c_str(), names);
    }).value_or(false);
    // A refused change was turned into false above, so it sends no signal; the method still
    // answers with the requested flag.
    if (changed) {
        emit toolmodecommands::Bus()->sceneCopyPasteSettingsChanged();
    }
    return copyPastable;
}

void Scene::SetDefaultSelectedNodesLeader(const std::string& leaderUuid)
{
    const std::optional<bool> set = CommandRunner::ChangeUnderLock([&leaderUuid] {
        SceneImpl::SetDefaultSelectedNodesLeader(leaderUuid);
        return true;
    });
    // Tests for a refusal, not for a different leader: naming the same leader again is signalled
    // as well.
    if (set) {
        emit toolmodecommands::Bus()->sceneSelectedNodesLeaderChanged();
    }
}

void Scene::SetHovering(bool hovering)
{
    toolmodecommands::gHovering = hovering;
}

bool Scene::GetHovering()
{
    return toolmodecommands::gHovering;
}

void Scene::SetManipulating(bool manipulating)
{
    CommandImpl::GetRenderer()->SetManipulating(manipulating);
}

void Scene::TakeScreenShot()
{
    // Asked under the scene mutex, which the playblast holds while it sets its picture requests: the screenshot
    // would take a playblast frame's place, or the next picture would take its place.
    const bool requested = CommandRunner::Query([] {
        // Only the playblast stops a screenshot; a refusal of any other kind lets the request
        // through.
        if (SceneImpl::Ask(SceneImpl::Gate::Purpose::Look).refusedBy == SceneImpl::Gate::Kind::Playblast) {
            return false;
        }
        CommandImpl::GetRenderer()->RequestScreenshot();
        return true;
    });
    if (!requested) {
        gLogger.Report(QStringLiteral("The screenshot was not taken because a playblast is being made."),
            QStringLiteral("Please wait until the playblast has finished, then take the screenshot again."),
            Logger::Warning);
        return;
    }
    ForceRedraw();
}

void Scene::UpdateManipulationMode(double mouseX, double mouseY)
{
    CommandImpl::UpdateManipulationModeFromGizmo(mouseX, mouseY);
    ForceRedraw();
}

void Scene::UpdateMousePosition(double x, double y)
{
    // Stored before the flag is raised, so an update that sees the flag also finds the new
    // position.
    SceneImpl::SetMousePosition(maths::Vec2(x, y));
    // The render thread reads the changed flag in its update, under the scene mutex.
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    attributes::Graph()->SetChanged(true);
}

bool Scene::UpdateSceneGhosts(bool redraw)
{
    CommandImpl::GetRenderer()->RequestGhostsUpdate();
    if (redraw) {
        ForceRedraw();
    }
    return false;
}

void Scene::EndSelectByRect()
{
    const bool ended = CommandRunner::Query([] {
        // Asked as the end of a gesture and naming the rectangle selection, so the gate can tell
        // it from an ordinary change.
        if (SceneImpl::Ask({ SceneImpl::Gate::Purpose::GestureEnd, SceneImpl::Gate::Gesture::RectangleSelection })
                .Refused()) {
            return false;
        }
        SceneImpl::EndSelectByRect();
        return true;
    });
    if (ended) {
        emit toolmodecommands::Bus()->sceneSelectionChanged();
        ForceRedraw();
    }
}

void CommandState::ResetPointer()
{
    toolmodecommands::gHovering = true;
    SceneImpl::SetMousePosition(maths::Vec2(0.0, 0.0));
}

} // namespace velk::command
