/*
 * Runs the reference pose commands and the translation step of a node drag. The pose commands go
 * through CommandRunner::Change, each with a constant that fixes which follow-ups and signals come
 * after it. The drag step instead gathers its nodes in a query, moves them once the query is over,
 * and closes with CommandRunner::Finish.
 */
#include "command/Scene.h"

#include "command/CommandRunner.h"
#include "command/NodeImpl.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "jsengine/bus/GlobalSignals.h"
#include "scene/NodeType.h"

#include <QString>

#include <utility>

namespace velk::command {

namespace {

jsengine::GlobalSignals* RefPoseBus()
{
    return jsengine::GlobalSignals::GetInstance();
}

// Shared by the capture of the reference pose and that of the preferred pose.
constexpr FollowUp kRefPoseCapture { false, SignalRule::OnChange, SignalRule::Never, SignalRule::OnChange };
// On a change to Auto the pose is captured before the version.
constexpr FollowUp kRefPoseMode { true, SignalRule::OnChange, SignalRule::OnChangeOrAdjustment, SignalRule::OnChange };
// Only the last rule is active: a change of visibility triggers neither of the first two.
constexpr FollowUp kRefPoseVisibility { false, SignalRule::Never, SignalRule::Never, SignalRule::OnChange };

} // namespace

void Scene::SetCurrentPoseAsRefPose()
{
    CommandRunner::Change(
        kRefPoseCapture,
        [](CommandStatus& status) {
            // The worker reports through the status alone; the returned value only gives Change a
            // result and is dropped.
            SceneImpl::SetCurrentPoseAsRefPose(status);
            return true;
        },
        [] { return false; }, nullptr);
}

PreferredBends::Report Scene::SetCurrentPoseAsPreferredPose()
{
    // The report is returned by value and so outlives the lock. A command that stands back yields
    // an empty one, which the test below keeps out of the logger.
    const PreferredBends::Report report = CommandRunner::Change(
        kRefPoseCapture, [](CommandStatus& status) { return SceneImpl::SetCurrentPoseAsPreferredPose(status); },
        [] { return PreferredBends::Report {}; }, nullptr);
    // Reported after the unlock: the logger's listeners may run commands.
    if (!report.what.empty()) {
        gLogger.Report(QString::fromStdString(report.what), QString::fromStdString(report.todo), report.level);
    }
    return report;
}

unsigned Scene::SetRefPoseMode(unsigned mode)
{
    CommandRunner::Change(
        kRefPoseMode, [mode](CommandStatus& status) { return SceneImpl::SetRefPoseMode(mode, status); },
        [mode] { return mode; }, [] { emit RefPoseBus()->sceneRefPoseModeChanged(); });
    // Returns the mode that was asked for, whether or not the worker changed anything.
    return mode;
}

bool Scene::SetRefPoseVisibility(bool visible)
{
    CommandRunner::Change(
        kRefPoseVisibility,
        [visible](CommandStatus& status) { return SceneImpl::SetRefPoseVisibility(visible, status); },
        [visible] { return visible; }, nullptr);
    // Here too the answer is the requested value, not one read back from the scene.
    return visible;
}

std::string Scene::TranslateSelectedNodes(double deltaX, double deltaY)
{
    std::vector<std::string> selected;
    std::vector<std::string> carriers;
    // The lists are filled by reference and used after the query. Its own result is dropped,
    // because a refusal already shows as an empty selection.
    CommandRunner::Query([&] {
        if (SceneImpl::Ask({ SceneImpl::Gate::Purpose::GestureStep, SceneImpl::Gate::Gesture::NodeDrag }).Refused()) {
            return false;
        }
        selected = SceneImpl::GetSelectedNodes(scene::NodeTypes::NoType);
        for (const std::string& carrier : NodeImpl::GetUpstreamTransformNodes(selected)) {
            // Empty ids are left out, so if one of three carriers is empty, two are passed on. The
            // selection itself is not filtered.
            if (!carrier.empty()) {
                carriers.push_back(carrier);
            }
        }
        return true;
    });
    if (selected.empty()) {
        return std::string();
    }
    maths::Real3 leaderTranslation;
    // No moved node means Unchanged: the step is still finished, but not as a change.
    const bool moved = !SceneImpl::TranslateNodes(carriers, deltaX, deltaY, leaderTranslation).empty();
    CommandRunner::Finish(pattern::DragStep, moved ? status::Changed : status::Unchanged,
        [] { emit RefPoseBus()->sceneSelectedNodesManipulated(); });
    return selected.back();
}

} // namespace velk::command
