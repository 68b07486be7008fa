#include "command/Scene.h"

#include "command/AnimCurvesView.h"
#include "command/CommandRunner.h"
#include "command/CommandStream.h"
#include "command/CurveEdit.h"
#include "command/Key.h"
#include "command/SceneImpl.h"
#include "command/Sketch.h"
#include "command/logger/Logger.h"

#include <QString>

namespace velk::command {

namespace {

using Gesture = SceneImpl::Gate::Gesture;

SceneImpl::Gate::OpenGesture OpenGesture()
{
    return CommandRunner::Query([] { return SceneImpl::OpenOperations().GetOpenGesture(); });
}

// The end of a gesture whose owner cannot end it any more.
void EndLeftOpen(Gesture gesture)
{
    switch (gesture) {
    case Gesture::NodeDrag:
        Scene::FinishNodeDrag(CommandRunner::Query(&SceneImpl::IsNodeDragOpen));
        break;
    case Gesture::Sketch:
        Sketch::DropStroke();
        break;
    case Gesture::CurveEdit:
        CurveEdit::DropStroke();
        break;
    case Gesture::RectangleSelection:
        Scene::EndSelectByRect();
        break;
    case Gesture::CurveKeyDrag:
        AnimCurvesView::EndManipulateSelectedKeysAndTangents();
        break;
    case Gesture::TimelineKeyDrag:
        // Whether keys moved is the interface's to know: a version of nothing changes nothing.
        Key::EndTimeDrag(true);
        break;
    case Gesture::None:
        break;
    }
}

} // namespace

bool Scene::FinishNodeDrag(bool ikStart)
{
    const bool ended = ikStart ? EndNodesManipulation() : EndNodeDrag();
    SetManipulating(false);
    // A drag whose press stood back moved nothing: no refresh, no version.
    if (!ended) {
        return false;
    }
    // Quiet without a character: releasing a dragged light or camera is no reason to ask for one.
    RefreshRefPoseWhenAuto();
    CreateVersion();
    ForceRedraw();
    return true;
}

bool Scene::EndGestureOf(scenegraph::LongOperations::Owner owner, const char* when)
{
    const SceneImpl::Gate::OpenGesture open = OpenGesture();
    if (open.gesture == Gesture::None || open.owner != owner) {
        return false;
    }
    const CommandStream::Description who = CommandStream::Describe(owner);
    EndLeftOpen(open.gesture);
    const SceneImpl::UserWords words = SceneImpl::EndedWithItsOwner(open.gesture, who, when);
    gLogger.Report(QString::fromStdString(words.error), QString::fromStdString(words.solution), Logger::Warning);
    return true;
}

void Scene::MakeWayForGesture(scenegraph::LongOperations::Gesture gesture)
{
    const SceneImpl::Gate::OpenGesture open = OpenGesture();
    const CommandStream::Id asking = CommandStream::Current();
    if (open.gesture == Gesture::None || (open.gesture == gesture && open.owner == asking)) {
        return;
    }
    if (open.owner == asking) {
        EndLeftOpen(open.gesture);
        return;
    }
    EndGestureOf(open.owner, "when another gesture started");
}

} // namespace velk::command
