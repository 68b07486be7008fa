/*
 * Drives the timeline for scripts: setters and frame jumps go out through ForwardScene, while
 * playback itself runs on m_playbackTimer. A change of frame rate or speed factor recomputes the
 * timer's interval and records in m_PlaybackRateValid whether it can be used, and togglePlayPause
 * starts the timer only when that flag is set. Each tick then steps the scene one frame. Snapping
 * reads its step from the default time node, and the pinning shortcuts write effector attributes
 * directly inside a CommandRunner change.
 */
#include "jsengine/JSWrapperScene.h"

#include "command/CheckedMutex.h"
#include "command/CommandRunner.h"
#include "command/Scene.h"
#include "common/Profiler.h"
#include "jsengine/JSEngine.h"
#include "jsengine/bus/GlobalSignals.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SceneGraph.h"

#include <cmath>
#include <limits>

namespace velk::jsengine {

namespace scene_object_timeline {

// One attribute of the default time node, read under the scene mutex; false when the node or it is missing.
bool ReadTime(const std::string& time, const char* attributeName, double& value)
{
    // The guard lives until the return value is computed, so the read is covered and the mutex is
    // free again before the caller touches the timer or emits a signal.
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    return scenegraph::SceneGraph::GetInstance()->GetAttributeValue(time, attributeName, value);
}

// Builds the one-entry argument map shared by the numeric setters below; the key must be Latin-1
// text.
std::map<QString, QString> Number(const char* key, double value)
{
    return { { QString::fromLatin1(key), ForwardedNumber(value) } };
}

} // namespace scene_object_timeline

void JSWrapperScene::setCurrentFrame(double newCurrentFrame)
{
    ForwardScene(QStringLiteral("setCurrentFrame"), scene_object_timeline::Number("currentFrame", newCurrentFrame));
}

void JSWrapperScene::goToPlaybackStartFrame()
{
    // The jump commands carry no frame number: the target is worked out where the command runs,
    // not from a value the script may have read earlier.
    ForwardScene(QStringLiteral("goToPlaybackStartFrame"), {});
}

void JSWrapperScene::goToPlaybackEndFrame()
{
    ForwardScene(QStringLiteral("goToPlaybackEndFrame"), {});
}

void JSWrapperScene::goToPreviousFrame()
{
    ForwardScene(QStringLiteral("goToPreviousFrame"), {});
}

void JSWrapperScene::goToNextFrame()
{
    ForwardScene(QStringLiteral("goToNextFrame"), {});
}

void JSWrapperScene::goToPlaybackStartFrameInACV()
{
    ForwardScene(QStringLiteral("goToPlaybackStartFrameInACV"), {});
}

void JSWrapperScene::goToPlaybackEndFrameInACV()
{
    ForwardScene(QStringLiteral("goToPlaybackEndFrameInACV"), {});
}

void JSWrapperScene::goToPreviousFrameInACV()
{
    ForwardScene(QStringLiteral("goToPreviousFrameInACV"), {});
}

void JSWrapperScene::goToNextFrameInACV()
{
    ForwardScene(QStringLiteral("goToNextFrameInACV"), {});
}

void JSWrapperScene::setStartFrame(double newStartFrame)
{
    ForwardScene(QStringLiteral("setStartFrame"), scene_object_timeline::Number("startFrame", newStartFrame));
}

void JSWrapperScene::setEndFrame(double newEndFrame)
{
    ForwardScene(QStringLiteral("setEndFrame"), scene_object_timeline::Number("endFrame", newEndFrame));
}

void JSWrapperScene::setPlaybackStartFrame(double newPlaybackStartFrame)
{
    ForwardScene(QStringLiteral("setPlaybackStartFrame"),
        scene_object_timeline::Number("playbackStartFrame", newPlaybackStartFrame));
}

void JSWrapperScene::setPlaybackEndFrame(double newPlaybackEndFrame)
{
    ForwardScene(
        QStringLiteral("setPlaybackEndFrame"), scene_object_timeline::Number("playbackEndFrame", newPlaybackEndFrame));
}

void JSWrapperScene::setSnapping(double newSnapping)
{
    ForwardScene(QStringLiteral("setSnapping"), scene_object_timeline::Number("snapping", newSnapping));
}

void JSWrapperScene::setFPS(double newFPS)
{
    ForwardScene(QStringLiteral("setFPS"), scene_object_timeline::Number("fps", newFPS));
}

void JSWrapperScene::setPlaybackSpeedFactor(double newPlaybackSpeedFactor)
{
    ForwardScene(QStringLiteral("setPlaybackSpeedFactor"),
        scene_object_timeline::Number("playbackSpeedFactor", newPlaybackSpeedFactor));
}

void JSWrapperScene::togglePlayPause()
{
    // While a long operation holds the scene (a playblast taking its pictures) the clock neither starts, which
    // would step the frame on from the one the user gets back at the end, nor stops.
    if (!command::Scene::MayChangePlayback())
        return;
    // The timer itself is the record of whether playback runs. Wherever it is started or stopped,
    // SetAnimationPlaying must follow, or the scene would disagree with the timer.
    if (m_playbackTimer.isActive()) {
        m_playbackTimer.stop();
        command::Scene::SetAnimationPlaying(false);
    } else {
        // A clock without a usable rate would spin or never tick: it waits for a valid rate.
        if (!m_PlaybackRateValid)
            return;
        m_playbackTimer.start();
        command::Scene::SetAnimationPlaying(true);
    }
    // Reached after a real start or stop only; both refusals above return first, so listeners hear
    // nothing when the state stays as it was.
    emit GlobalSignals::GetInstance()->timelinePlaybackStateChanged();
}

void JSWrapperScene::onPlaybackTimerTriggered()
{
    common::Profiler profiler("velk::jsengine::JSWrapperScene::onPlaybackTimerTriggered");
    // Ticks call the command layer directly, whereas the script's goToNextFrame goes through
    // ForwardScene.
    command::Scene::GoToNextFrame();
}

// Derives the timer interval in milliseconds from frame rate times speed factor: 24 fps at speed 2
// gives 48 frames a second, 1000 / 48 = 20.83, cut to 20. If either attribute cannot be read, the
// earlier interval and validity stay in force.
void JSWrapperScene::onTimelinePlaybackSpeedFactorChanged()
{
    const std::string time = command::Scene::GetDefaultTime();
    double fps = 0.0;
    double speedFactor = 0.0;
    if (!scene_object_timeline::ReadTime(time, "FPS", fps)
        || !scene_object_timeline::ReadTime(time, "PlaybackSpeedFactor", speedFactor))
        return;
    const double product = speedFactor * fps;
    // Rejects zero, negative, infinite and NaN products before the division below.
    m_PlaybackRateValid = std::isfinite(product) && product > 0.0;
    if (!m_PlaybackRateValid) {
        // An old file may still hold a frame rate of 0; its quotient has no integer value.
        if (m_playbackTimer.isActive()) {
            // Playback stopped here does not resume when the rate becomes valid again; it takes
            // another togglePlayPause.
            m_playbackTimer.stop();
            command::Scene::SetAnimationPlaying(false);
            emit GlobalSignals::GetInstance()->timelinePlaybackStateChanged();
        }
        return;
    }
    const double interval = 1000.0 / product;
    constexpr double kLongest = static_cast<double>(std::numeric_limits<int>::max());
    // Converting a double beyond the int range is undefined behaviour, so very slow rates are
    // capped at the largest int before the cast.
    m_playbackTimer.setInterval(interval >= kLongest ? std::numeric_limits<int>::max() : static_cast<int>(interval));
}

// Rounds to the nearest multiple of the snapping step: with step 5, frame 12 lies between 10 and
// 15 and gives 10. A tie goes up, so 12.5 gives 15. A step of 0 means no snapping and would
// otherwise divide by zero.
double JSWrapperScene::snap(double frame)
{
    double step = 0.0;
    if (!scene_object_timeline::ReadTime(command::Scene::GetDefaultTime(), "Snapping", step) || step == 0.0)
        return frame;
    const double low = std::floor(frame / step) * step;
    const double high = std::ceil(frame / step) * step;
    return std::fabs(high - frame) > std::fabs(low - frame) ? low : high;
}

void JSWrapperScene::SetSelectedEffectorsPinning(int pinningMode)
{
    // Other selected node types, smart feet included, are left out by this filter. The list is
    // captured by reference below, so the change has to run before this method returns.
    const auto effectors = command::Scene::GetSelectedNodes(scene::NodeTypes::NumIKEffector);
    command::CommandRunner::Change(
        command::FollowUp {},
        [&effectors, pinningMode](command::CommandStatus&) {
            scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
            for (const std::string& effector : effectors) {
                graph->SetAttributeValue(effector, "PinningMode", static_cast<scene::PinningMode>(pinningMode));
            }
            return true;
        },
        [] { return false; }, nullptr);
}

void JSWrapperScene::setT()
{
    SetSelectedEffectorsPinning(static_cast<int>(scene::PinningMode::T));
}

void JSWrapperScene::setR()
{
    SetSelectedEffectorsPinning(static_cast<int>(scene::PinningMode::R));
}

void JSWrapperScene::setTR()
{
    SetSelectedEffectorsPinning(static_cast<int>(scene::PinningMode::TR));
}

} // namespace velk::jsengine
