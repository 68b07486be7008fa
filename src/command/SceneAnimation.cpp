/*
 * Selects in the scene by click or by dragged rectangle, with the work done by SceneImpl inside
 * CommandRunner::Change. A rectangle selection is a gesture: StartSelectByRect opens it,
 * SelectByRect follows for each step, and both ask the gate first. The start can announce a
 * selection change; the steps announce nothing.
 */
#include "command/CommandRunner.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "jsengine/bus/GlobalSignals.h"

namespace velk::command {

namespace sceneanimationcommands {

void EmitSelectionChanged()
{
    emit jsengine::GlobalSignals::GetInstance()->sceneSelectionChanged();
}

} // namespace sceneanimationcommands

std::string Scene::SelectByClick(double x, double y, bool eraseGroup, bool selectChildren, bool toggleIfSelected)
{
    // The worker writes nothing to its CommandStatus, so the signal and the redraw do not hang on
    // a reported change.
    const FollowUp followUp { false, SignalRule::Never, SignalRule::Always, SignalRule::Always };
    return CommandRunner::Change(
        followUp,
        [&](CommandStatus&) { return SceneImpl::SelectByClick(x, y, eraseGroup, selectChildren, toggleIfSelected); },
        [] { return std::string(); }, &sceneanimationcommands::EmitSelectionChanged);
}

void Scene::StartSelectByRect(bool eraseGroup)
{
    // Ends a gesture left open, unless this same stream already holds a rectangle selection. It
    // comes before Change because that ending issues commands of its own.
    MakeWayForGesture(SceneImpl::Gate::Gesture::RectangleSelection);
    const FollowUp followUp { false, SignalRule::Never, SignalRule::OnChange, SignalRule::Never };
    CommandRunner::Change(
        followUp,
        [&](CommandStatus& status) {
            if (SceneImpl::Ask({ SceneImpl::Gate::Purpose::GestureStart, SceneImpl::Gate::Gesture::RectangleSelection })
                    .Refused()) {
                return false;
            }
            SceneImpl::StartSelectByRect(eraseGroup, status);
            return true;
        },
        [] { return false; }, &sceneanimationcommands::EmitSelectionChanged);
}

void Scene::SelectByRect(double x1, double y1, double x2, double y2, bool eraseGroup, bool drawRect)
{
    CommandRunner::Change(
        FollowUp {},
        [&](CommandStatus& status) {
            if (SceneImpl::Ask({ SceneImpl::Gate::Purpose::GestureStep, SceneImpl::Gate::Gesture::RectangleSelection })
                    .Refused()) {
                // A refused step leaves the selection and the status untouched.
                return false;
            }
            SceneImpl::SelectByRect(x1, y1, x2, y2, eraseGroup, drawRect, status);
            return true;
        },
        [] { return false; }, nullptr);
}

} // namespace velk::command
