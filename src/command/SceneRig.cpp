/*
 * Edits how the selected joints and effectors take part in posing: their influence, their
 * anatomical type and whether they can be sketched. The influence commands hand a SceneImpl worker
 * to one shared runner, which updates the flags and names the signals to send. The two other
 * setters read the selection first, write to the joints under a SceneChangeLock, and create the
 * version after the lock is gone.
 */
#include "command/Scene.h"

#include "command/CheckedMutex.h"
#include "command/CommandRunner.h"
#include "command/JointImpl.h"
#include "command/NodeAttributes.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "jsengine/bus/GlobalSignals.h"
#include "scene/NodeType.h"

#include <QString>

#include <mutex>

namespace velk::command {

namespace scenerig {

constexpr FollowUp kInfluence { false, SignalRule::OnChange, SignalRule::OnChange, SignalRule::OnChange };

// The selection's influence commands: the flags follow under the same hold of the mutex.
void RunInfluence(void (*worker)(CommandStatus&), bool effectorsToo)
{
    CommandRunner::Change(
        kInfluence,
        [&](CommandStatus& status) {
            worker(status);
            // The worker tells through the status whether it altered anything; the flags are
            // recomputed only then.
            if (status == status::Changed) {
                SceneImpl::UpdateInfluences();
            }
            return true;
        },
        [] { return false; },
        [&] {
            jsengine::GlobalSignals* bus = jsengine::GlobalSignals::GetInstance();
            emit bus->sceneJointsInfluenceChanged();
            // The joints' signal goes with each of these commands, the effectors' only where the
            // caller asked for it.
            if (effectorsToo) {
                emit bus->sceneEffectorsInfluenceChanged();
            }
        });
}

} // namespace scenerig

void Scene::IncreaseSelectedJointsAndEffectorsUpInfluence()
{
    scenerig::RunInfluence(&SceneImpl::IncreaseSelectedJointsAndEffectorsUpInfluence, true);
}

void Scene::DecreaseSelectedJointsAndEffectorsUpInfluence()
{
    scenerig::RunInfluence(&SceneImpl::DecreaseSelectedJointsAndEffectorsUpInfluence, true);
}

void Scene::IncreaseSelectedJointsDefaultDownInfluence()
{
    // Passes false, as this command concerns the joints' default down influence alone, so no
    // effector signal follows.
    scenerig::RunInfluence(&SceneImpl::IncreaseSelectedJointsDefaultDownInfluence, false);
}

void Scene::DecreaseSelectedJointsDefaultDownInfluence()
{
    scenerig::RunInfluence(&SceneImpl::DecreaseSelectedJointsDefaultDownInfluence, false);
}

void Scene::SetSelectedJointsAndEffectorsUpInfluenceToFirstBranch()
{
    scenerig::RunInfluence(&SceneImpl::SetSelectedJointsAndEffectorsUpInfluenceToFirstBranch, true);
}

void Scene::SetSelectedJointsAndEffectorsUpInfluenceToRoot()
{
    scenerig::RunInfluence(&SceneImpl::SetSelectedJointsAndEffectorsUpInfluenceToRoot, true);
}

void Scene::SetSelectedJointsDownInfluenceToTip()
{
    // Passes true although only joints are named, so listeners to the effectors are told as well.
    scenerig::RunInfluence(&SceneImpl::SetSelectedJointsDownInfluenceToTip, true);
}

void Scene::SetSelectedJointsDownInfluenceToZero()
{
    scenerig::RunInfluence(&SceneImpl::SetSelectedJointsDownInfluenceToZero, true);
}

void Scene::SetSelectedJointsAnatomicalType(int type)
{
    const std::vector<std::string> joints = GetSelectedNodes(scene::NodeTypes::Joint);
    if (joints.empty()) {
        gLogger.Report(QStringLiteral("Cannot set joint type because no joint is selected"),
            QStringLiteral("Please select at least 1 joint"), Logger::Warning);
        return;
    }
    // Only 5 and 7 are accepted. For example, type 6 is reported and leaves the joints as they
    // were.
    if (type != 5 && type != 7) {
        gLogger.Report(QStringLiteral("Cannot set joint type"),
            QStringLiteral("Please try again with a joint type being a 3 or 6 DoFs joint"), Logger::Warning);
    } else {
        {
            // The inner braces end the lock before CreateVersion is called. A refused lock leaves
            // the method at once, without a version or a signal.
            const SceneChangeLock lock;
            if (lock.Refused()) {
                return;
            }
            for (const std::string& joint : joints) {
                attributes::Write(joint, "AnatomicalType", type);
            }
            // Done under the same lock as the writes, so no solver set up for the old types is
            // used in between.
            SceneImpl::ResetNumIKManagers();
        }
        CreateVersion();
    }
    // Also reached after a rejected type; an empty selection or a refused lock returns earlier.
    emit jsengine::GlobalSignals::GetInstance()->jointsAnatomicalTypeChanged();
}

void Scene::SetSelectedJointsSketchable(bool sketchable)
{
    const std::vector<std::string> joints = GetSelectedNodes(scene::NodeTypes::Joint);
    if (joints.empty()) {
        gLogger.Report(QStringLiteral("Cannot change sketchable because no joint is selected"),
            QStringLiteral("Please select at least 1 joint"), Logger::Warning);
        return;
    }
    {
        // Held so the writes never race the render thread's update step.
        const SceneChangeLock lock;
        // When the change is refused no joint is touched, and no version is created either.
        if (lock.Refused()) {
            return;
        }
        for (const std::string& joint : joints) {
            JointImpl::SetSketchable(joint, sketchable);
        }
    }
    CreateVersion();
}

} // namespace velk::command
