/*
 * Puts the commands of the animation-curves view in front of AnimCurvesViewImpl, which does the
 * work. Reads pass through CommandRunner::Query. Changes pass through CommandRunner::Change with a
 * follow-up rule, the worker, a reader for the present value and the bus signal to emit. A key
 * drag is a sequence of three calls, start, steps and end, and each one asks the scene's gate
 * whether it may go on.
 */
#include "command/AnimCurvesView.h"

#include "command/AnimCurvesViewImpl.h"
#include "command/CommandRunner.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "common/Profiler.h"
#include "jsengine/bus/GlobalSignals.h"
#include "scenegraph/SceneGraph.h"

namespace velk::command {

namespace curveviewcommands {

jsengine::GlobalSignals* Bus()
{
    return jsengine::GlobalSignals::GetInstance();
}

// The last rule governs the redraw and the one before it the bus signal, so a command using this
// constant needs no emitter and passes null.
constexpr FollowUp kRedrawOnChange { false, SignalRule::Never, SignalRule::Never, SignalRule::OnChange };
constexpr FollowUp kSignalOnChange { false, SignalRule::Never, SignalRule::OnChange, SignalRule::Never };
// For the playback limits: the signal also goes out when the worker adjusted the requested value,
// not just when the stored one changed.
constexpr FollowUp kSignalOnChangeOrRefusal { false, SignalRule::Never, SignalRule::OnChangeOrAdjustment,
    SignalRule::Never };

// Shared by the six channel setters. Setter and getter must belong to the same channel, because
// the getter supplies the answer when the setter is not run.
bool SetVisibility(bool (*setter)(bool, CommandStatus&), bool (*getter)(), bool visible)
{
    return CommandRunner::Change(
        kRedrawOnChange, [&](CommandStatus& status) { return setter(visible, status); }, getter, nullptr);
}

// A frame step: the reference pose follows a moved frame through the quiet lookup.
double Step(double (*worker)(CommandStatus&))
{
    return CommandRunner::Change(
        pattern::CurrentFrame, [&](CommandStatus& status) { return worker(status); },
        [] { return AnimCurvesViewImpl::GetPlaybackStart(); }, [] { emit Bus()->timelineCurrentFrameChanged(); });
}

// The stored value, for a command that stands back while a file operation waits.
double StoredSetting(const char* attributeName)
{
    // The lookup's own result is not checked, so the answer is 0 if it writes nothing.
    double value = 0.0;
    scenegraph::SceneGraph::GetInstance()->GetAttributeValue(
        SceneImpl::GetDefaultAnimCurvesViewSettings(), attributeName, value);
    return value;
}

} // namespace curveviewcommands

// The getters hand over the worker's address instead of calling it, which leaves the call itself
// to the runner.
bool AnimCurvesView::GetTxVisibility()
{
    return CommandRunner::Query(&AnimCurvesViewImpl::GetTxVisibility);
}

bool AnimCurvesView::GetTyVisibility()
{
    return CommandRunner::Query(&AnimCurvesViewImpl::GetTyVisibility);
}

bool AnimCurvesView::GetTzVisibility()
{
    return CommandRunner::Query(&AnimCurvesViewImpl::GetTzVisibility);
}

bool AnimCurvesView::GetRxVisibility()
{
    return CommandRunner::Query(&AnimCurvesViewImpl::GetRxVisibility);
}

bool AnimCurvesView::GetRyVisibility()
{
    return CommandRunner::Query(&AnimCurvesViewImpl::GetRyVisibility);
}

bool AnimCurvesView::GetRzVisibility()
{
    return CommandRunner::Query(&AnimCurvesViewImpl::GetRzVisibility);
}

// The setters answer with the visibility that results, which need not be the one asked for.
bool AnimCurvesView::SetTxVisibility(bool visible)
{
    return curveviewcommands::SetVisibility(
        &AnimCurvesViewImpl::SetTxVisibility, &AnimCurvesViewImpl::GetTxVisibility, visible);
}

bool AnimCurvesView::SetTyVisibility(bool visible)
{
    return curveviewcommands::SetVisibility(
        &AnimCurvesViewImpl::SetTyVisibility, &AnimCurvesViewImpl::GetTyVisibility, visible);
}

bool AnimCurvesView::SetTzVisibility(bool visible)
{
    return curveviewcommands::SetVisibility(
        &AnimCurvesViewImpl::SetTzVisibility, &AnimCurvesViewImpl::GetTzVisibility, visible);
}

bool AnimCurvesView::SetRxVisibility(bool visible)
{
    return curveviewcommands::SetVisibility(
        &AnimCurvesViewImpl::SetRxVisibility, &AnimCurvesViewImpl::GetRxVisibility, visible);
}

bool AnimCurvesView::SetRyVisibility(bool visible)
{
    return curveviewcommands::SetVisibility(
        &AnimCurvesViewImpl::SetRyVisibility, &AnimCurvesViewImpl::GetRyVisibility, visible);
}

bool AnimCurvesView::SetRzVisibility(bool visible)
{
    return curveviewcommands::SetVisibility(
        &AnimCurvesViewImpl::SetRzVisibility, &AnimCurvesViewImpl::GetRzVisibility, visible);
}

// Follows the same redraw rule as the visibilities, but SetVisibility takes only bool workers, so
// the call is spelled out here.
float AnimCurvesView::SetACVLayerOpacity(float opacity)
{
    return CommandRunner::Change(
        curveviewcommands::kRedrawOnChange,
        [&](CommandStatus& status) { return AnimCurvesViewImpl::SetACVLayerOpacity(opacity, status); },
        &AnimCurvesViewImpl::GetACVLayerOpacity, nullptr);
}

// The worker's lambda refers to the argument by reference, so it must run before Change returns;
// the same holds for the other commands here that take arguments.
double AnimCurvesView::SetPlaybackStart(double frame)
{
    return CommandRunner::Change(
        curveviewcommands::kSignalOnChangeOrRefusal,
        [&](CommandStatus& status) { return AnimCurvesViewImpl::SetPlaybackStart(frame, status); },
        &AnimCurvesViewImpl::GetPlaybackStart,
        [] { emit curveviewcommands::Bus()->timelinePlaybackStartFrameChanged(); });
}

double AnimCurvesView::SetPlaybackEnd(double frame)
{
    return CommandRunner::Change(
        curveviewcommands::kSignalOnChangeOrRefusal,
        [&](CommandStatus& status) { return AnimCurvesViewImpl::SetPlaybackEnd(frame, status); },
        &AnimCurvesViewImpl::GetPlaybackEnd, [] { emit curveviewcommands::Bus()->timelinePlaybackEndFrameChanged(); });
}

// Announced as a change of the playback end, while the reader supplies the playback zoom. A caller
// should therefore not take the answer for a frame number.
double AnimCurvesView::ScalePlayback(double delta)
{
    return CommandRunner::Change(
        curveviewcommands::kSignalOnChange,
        [&](CommandStatus& status) { return AnimCurvesViewImpl::ScalePlayback(delta, status); },
        &AnimCurvesViewImpl::GetPlaybackZoom, [] { emit curveviewcommands::Bus()->timelinePlaybackEndFrameChanged(); });
}

// Two deltas go in but one number comes out; the reader falls back on the stored "Offset" setting.
double AnimCurvesView::Offset(double deltaX, double deltaY)
{
    return CommandRunner::Change(
        curveviewcommands::kSignalOnChange,
        [&](CommandStatus& status) { return AnimCurvesViewImpl::Offset(deltaX, deltaY, status); },
        [] { return curveviewcommands::StoredSetting("Offset"); },
        [] { emit curveviewcommands::Bus()->sceneOffsetAnimCurvesViewChanged(); });
}

double AnimCurvesView::Scale(double deltaX, double deltaY)
{
    // Unlike Offset, a change of scale asks for a redraw as well as the signal, a pairing none of
    // the shared constants has.
    const FollowUp followUp { false, SignalRule::Never, SignalRule::OnChange, SignalRule::OnChange };
    return CommandRunner::Change(
        followUp, [&](CommandStatus& status) { return AnimCurvesViewImpl::Scale(deltaX, deltaY, status); },
        [] { return curveviewcommands::StoredSetting("Scale"); },
        [] { emit curveviewcommands::Bus()->sceneScaleAnimCurvesViewChanged(); });
}

double AnimCurvesView::GoToNextFrame()
{
    // Lives until the function returns, so it spans the whole step, including the follow-up.
    common::Profiler profiler("velk::command::AnimCurvesView::GoToNextFrame");
    return curveviewcommands::Step(&AnimCurvesViewImpl::GoToNextFrame);
}

double AnimCurvesView::GoToPreviousFrame()
{
    return curveviewcommands::Step(&AnimCurvesViewImpl::GoToPreviousFrame);
}

double AnimCurvesView::GoToPlaybackStartFrame()
{
    return curveviewcommands::Step(&AnimCurvesViewImpl::GoToPlaybackStartFrame);
}

double AnimCurvesView::GoToPlaybackEndFrame()
{
    return curveviewcommands::Step(&AnimCurvesViewImpl::GoToPlaybackEndFrame);
}

std::vector<std::string> AnimCurvesView::GetSelectedKeys()
{
    return CommandRunner::Query(&AnimCurvesViewImpl::GetSelectedKeys);
}

std::string AnimCurvesView::GetSelectedKeysLeader()
{
    return CommandRunner::Query(&AnimCurvesViewImpl::GetSelectedKeysLeader);
}

bool AnimCurvesView::StartManipulateSelectedKeysAndTangents()
{
    // Must come before the question below, so that the gate judges the scene after way was made
    // for the drag.
    Scene::MakeWayForGesture(SceneImpl::Gate::Gesture::CurveKeyDrag);
    // The gate answers whether the drag is refused; the negation makes true mean that it may
    // begin.
    return !CommandRunner::Query([] {
        return SceneImpl::Ask({ SceneImpl::Gate::Purpose::GestureStart, SceneImpl::Gate::Gesture::CurveKeyDrag })
            .Refused();
    });
}

void AnimCurvesView::ManipulateSelectedKeysAndTangents(double deltaX, double deltaY)
{
    CommandRunner::Change(
        curveviewcommands::kSignalOnChange,
        [&](CommandStatus& status) {
            // Asked again at every step, because a drag that was allowed to start can be refused
            // later. The worker is then skipped and the status left as it was passed in.
            if (SceneImpl::Ask({ SceneImpl::Gate::Purpose::GestureStep, SceneImpl::Gate::Gesture::CurveKeyDrag })
                    .Refused()) {
                return false;
            }
            AnimCurvesViewImpl::ManipulateSelectedKeysAndTangents(deltaX, deltaY, status);
            return true;
        },
        [] { return false; }, [] { emit curveviewcommands::Bus()->sceneKeysAndTangentsChanged(); });
}

void AnimCurvesView::EndManipulateSelectedKeysAndTangents()
{
    // A refused end leaves at once, with neither a version nor new ghosts.
    if (CommandRunner::Query([] {
            return SceneImpl::Ask({ SceneImpl::Gate::Purpose::GestureEnd, SceneImpl::Gate::Gesture::CurveKeyDrag })
                .Refused();
        })) {
        return;
    }
    // Requested once, at the end, and not in the step function: a drag of forty steps reaches this
    // call one time. The ghosts are updated after it.
    Scene::CreateVersion();
    Scene::UpdateSceneGhosts(true);
}

} // namespace velk::command
