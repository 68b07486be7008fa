/*
 * Applies one influence change to the selected nodes and reports whether any of them really
 * changed. Each SceneImpl command hands UpSteps or DownSteps a pointer to a JointImpl function,
 * plus an EffectorImpl one for the up direction. Those helpers fetch the selection by node type,
 * warn and stop when it is empty, and otherwise let RunSteps call the function on each id.
 */
#include "command/SceneImpl.h"

#include "command/EffectorImpl.h"
#include "command/JointImpl.h"
#include "command/logger/Logger.h"
#include "scene/NodeType.h"

#include <QString>

namespace velk::command {

namespace sceneinfluence {

namespace InfluenceTypes = scene::NodeTypes;

using Step = int (*)(const std::string&, CommandStatus&);

// Only an unclamped change counts: a clamped step leaves the effective influence where it was.
void RunSteps(const std::vector<std::string>& uuids, Step step, CommandStatus& aggregate)
{
    // The aggregate is only ever raised to Changed, so callers reset it first. That lets two runs
    // share it: a change among the joints survives an effector run that changes nothing.
    for (const std::string& uuid : uuids) {
        // A fresh status per node keeps one node's result from being counted again for the next.
        CommandStatus own = status::NothingDone;
        step(uuid, own);
        if (own == status::Changed) {
            aggregate = status::Changed;
        }
    }
}

void UpSteps(Step jointStep, Step effectorStep, CommandStatus& status)
{
    // The parameter does not hide the namespace, since a name before :: is never looked up among
    // variables.
    status = status::NothingDone;
    const std::vector<std::string> joints = SceneImpl::GetSelectedNodes(InfluenceTypes::Joint);
    std::vector<std::string> effectors = SceneImpl::GetSelectedNodes(InfluenceTypes::NumIKEffector);
    // Smart feet take the same step function as the IK effectors, so both kinds share one list.
    for (const std::string& foot : SceneImpl::GetSelectedNodes(InfluenceTypes::SmartFoot)) {
        effectors.push_back(foot);
    }
    // One kind is enough to go on; RunSteps does nothing for the empty list.
    if (joints.empty() && effectors.empty()) {
        gLogger.Report(QStringLiteral("Cannot change up influence because no joint or effector is selected"),
            QStringLiteral("Please select at least 1 joint or effector"), Logger::Warning);
        return;
    }
    RunSteps(joints, jointStep, status);
    RunSteps(effectors, effectorStep, status);
}

void DownSteps(Step jointStep, CommandStatus& status)
{
    status = status::NothingDone;
    const std::vector<std::string> joints = SceneImpl::GetSelectedNodes(InfluenceTypes::Joint);
    if (joints.empty()) {
        gLogger.Report(QStringLiteral("Cannot change down influence because no joint is selected"),
            QStringLiteral("Please select at least 1 joint"), Logger::Warning);
        return;
    }
    RunSteps(joints, jointStep, status);
}

} // namespace sceneinfluence

void SceneImpl::IncreaseSelectedJointsAndEffectorsUpInfluence(CommandStatus& status)
{
    sceneinfluence::UpSteps(&JointImpl::IncreaseUpInfluence, &EffectorImpl::IncreaseUpInfluence, status);
}

void SceneImpl::DecreaseSelectedJointsAndEffectorsUpInfluence(CommandStatus& status)
{
    sceneinfluence::UpSteps(&JointImpl::DecreaseUpInfluence, &EffectorImpl::DecreaseUpInfluence, status);
}

void SceneImpl::IncreaseSelectedJointsDefaultDownInfluence(CommandStatus& status)
{
    sceneinfluence::DownSteps(&JointImpl::IncreaseDownInfluence, status);
}

void SceneImpl::DecreaseSelectedJointsDefaultDownInfluence(CommandStatus& status)
{
    sceneinfluence::DownSteps(&JointImpl::DecreaseDownInfluence, status);
}

void SceneImpl::SetSelectedJointsAndEffectorsUpInfluenceToFirstBranch(CommandStatus& status)
{
    sceneinfluence::UpSteps(
        &JointImpl::SetUpInfluenceToFirstBranch, &EffectorImpl::SetUpInfluenceToFirstBranch, status);
}

void SceneImpl::SetSelectedJointsAndEffectorsUpInfluenceToRoot(CommandStatus& status)
{
    sceneinfluence::UpSteps(&JointImpl::SetUpInfluenceToRoot, &EffectorImpl::SetUpInfluenceToRoot, status);
}

void SceneImpl::SetSelectedJointsDownInfluenceToTip(CommandStatus& status)
{
    sceneinfluence::DownSteps(&JointImpl::SetDownInfluenceToTip, status);
}

void SceneImpl::SetSelectedJointsDownInfluenceToZero(CommandStatus& status)
{
    sceneinfluence::DownSteps(&JointImpl::SetDownInfluenceToZero, status);
}

} // namespace velk::command
