/*
 * Carries out the drags of selected nodes, from start through the single steps to the end, and the
 * reset of the selected joints. A start first makes way for the gesture, then asks the gate;
 * starts, steps and ends each ask with a purpose of their own and do nothing when refused. A step
 * copies its input under the mutex and lets go before it calls the worker, which takes the mutex
 * itself. CommandRunner::Finish then closes the step with its status and its signal.
 */
#include "command/Scene.h"

#include "command/CommandRunner.h"
#include "command/NodeAttributes.h"
#include "command/NodeImpl.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "jsengine/bus/GlobalSignals.h"
#include "maths/Real3.h"

#include <QString>

namespace velk::command {

namespace dragcommands {

// What a drag step reads under the mutex before its step worker takes the mutex again. A step that stands back
// reads nothing.
struct StepInput {
    std::vector<std::string> selected;
    std::vector<std::string> carriers;
    scene::Brush brush = scene::Brush::Selection;
};

// An empty selection in the result also stands for a refused gate, so callers have one test for
// both cases.
StepInput ReadStepInput()
{
    return CommandRunner::Query([] {
        StepInput input;
        if (SceneImpl::Ask({ SceneImpl::Gate::Purpose::GestureStep, SceneImpl::Gate::Gesture::NodeDrag }).Refused()) {
            return input;
        }
        input.selected = SceneImpl::GetSelectedNodes(0);
        if (!input.selected.empty()) {
            // Sketch has no case in the switch of ManipulateSelectedNodes, so a step under it ends
            // in the report of an unknown brush.
            input.brush = attributes::Read(SceneImpl::GetDefaultToolSettings(), "Brush", scene::Brush::Sketch);
            input.carriers = NodeImpl::GetUpstreamTransformNodes(input.selected);
        }
        return input;
    });
}

void EmitManipulated()
{
    emit jsengine::GlobalSignals::GetInstance()->sceneSelectedNodesManipulated();
}

} // namespace dragcommands

bool Scene::StartNodesManipulation()
{
    MakeWayForGesture(SceneImpl::Gate::Gesture::NodeDrag);
    // The gate is asked and the manipulation started within one query, so that the answer still
    // holds when the work begins.
    return CommandRunner::Query([] {
        if (SceneImpl::Ask({ SceneImpl::Gate::Purpose::GestureStart, SceneImpl::Gate::Gesture::NodeDrag }).Refused()) {
            return false;
        }
        SceneImpl::StartNodesManipulation();
        return true;
    });
}

bool Scene::EndNodesManipulation()
{
    // No long operation starts while the drag holds temporary effectors and none lets events run meanwhile, so
    // a release that stands back belongs to a drag that made nothing.
    return CommandRunner::Query([] {
        if (SceneImpl::Ask({ SceneImpl::Gate::Purpose::GestureEnd, SceneImpl::Gate::Gesture::NodeDrag }).Refused()) {
            return false;
        }
        SceneImpl::EndNodesManipulation();
        return true;
    });
}

bool Scene::StartNodeDrag()
{
    MakeWayForGesture(SceneImpl::Gate::Gesture::NodeDrag);
    if (!CommandRunner::Ask({ SceneImpl::Gate::Purpose::GestureStart, SceneImpl::Gate::Gesture::NodeDrag }).Go()) {
        return false;
    }
    // Told once, as the drag starts, rather than at each step that the solve undoes.
    for (const SceneImpl::UserWords& words : CommandRunner::Query([] { return SceneImpl::StartDirectRotation(); })) {
        // The query has already returned its list, so the mutex is not held by it while the
        // logger's listeners react.
        gLogger.Report(QString::fromStdString(words.error), QString::fromStdString(words.solution), Logger::Warning);
    }
    return true;
}

bool Scene::EndNodeDrag()
{
    if (!CommandRunner::Ask({ SceneImpl::Gate::Purpose::GestureEnd, SceneImpl::Gate::Gesture::NodeDrag }).Go()) {
        return false;
    }
    // Told once, as the drag ends, of what its turns did to a side together.
    for (const SceneImpl::UserWords& words : CommandRunner::Query([] { return SceneImpl::EndDirectRotation(); })) {
        // As at the start of the drag, the reports go out after the query is over.
        gLogger.Report(QString::fromStdString(words.error), QString::fromStdString(words.solution), Logger::Warning);
    }
    return true;
}

// Applies one mouse move with the brush chosen in the tool settings. Returns the id of the last
// selected node, or an empty string if the step was refused, nothing is selected or the brush
// cannot drag.
std::string Scene::ManipulateSelectedNodes(double deltaX, double deltaY)
{
    const dragcommands::StepInput input = dragcommands::ReadStepInput();
    if (input.selected.empty()) {
        return std::string();
    }
    CommandStatus status = status::Changed;
    switch (input.brush) {
    case scene::Brush::Selection:
        // This brush moves nothing, yet the step is still finished and the id returned.
        status = status::Unchanged;
        break;
    case scene::Brush::TranslateIK: {
        maths::Real3 leaderTranslation;
        // An empty result means that no node was moved. The leader's translation is an output the
        // call demands; it is not used here.
        if (SceneImpl::TranslateNodes(input.carriers, deltaX, deltaY, leaderTranslation).empty()) {
            status = status::Unchanged;
        }
        break;
    }
    case scene::Brush::RotateIK:
        // This worker's result is not consulted, so the status stays Changed.
        SceneImpl::RotateSelectedNodes(input.carriers, deltaX, deltaY);
        break;
    case scene::Brush::Scale:
        gLogger.Report(QStringLiteral("Scale brush is not implemented yet."),
            QStringLiteral("Thanks for your patience."), Logger::Warning);
        // Leaves before Finish, so neither a follow-up nor the signal comes after the report.
        return std::string();
    default:
        gLogger.Report(QStringLiteral("This brush is unknown for the moment."),
            QStringLiteral("Thanks for your patience."), Logger::Warning);
        return std::string();
    }
    CommandRunner::Finish(pattern::DragStep, status, dragcommands::EmitManipulated);
    return input.selected.back();
}

// Rotates whatever brush is set; the brush in the step's input is ignored.
std::string Scene::RotateSelectedNodes(double deltaX, double deltaY)
{
    const dragcommands::StepInput input = dragcommands::ReadStepInput();
    if (input.selected.empty()) {
        return std::string();
    }
    SceneImpl::RotateSelectedNodes(input.carriers, deltaX, deltaY);
    CommandRunner::Finish(pattern::DragStep, status::Changed, dragcommands::EmitManipulated);
    return input.selected.back();
}

std::string Scene::ResetSelectedJoints()
{
    const std::string result = CommandRunner::Change(
        FollowUp {}, [](CommandStatus&) { return SceneImpl::ResetSelectedJoints(); },
        [] { return std::string("true"); }, nullptr);
    // The command itself has an empty follow-up, so the steps are made here. The reference pose
    // comes before the version, so that the version includes the refreshed pose.
    RefreshRefPoseWhenAuto();
    CreateVersion();
    ForceRedraw();
    return result;
}

} // namespace velk::command
