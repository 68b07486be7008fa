/*
 * Passes the commands on poses and the default sequence to their workers in SceneImpl. Each goes
 * through one helper, which runs the worker inside CommandRunner::Change and hands back its
 * result, if it has one. Deleting a keyframe is the exception in that a second command may follow
 * the first.
 */
#include "command/Scene.h"

#include "command/CommandRunner.h"
#include "command/SceneImpl.h"

#include <type_traits>

namespace velk::command {

namespace posturecommands {

// The pose commands take no follow-up step: what they record joins the next version another command makes.
// While a file operation waits they stand back with the neutral result.
template <typename Work> auto Locked(Work&& work)
{
    using Result = decltype(work());
    // A void worker leaves Change nothing to return, so it gets a plain true. Other results need a
    // default constructor, since Result() is the neutral answer: false for a bool, an empty string
    // for a string.
    if constexpr (std::is_void_v<Result>) {
        CommandRunner::Change(
            FollowUp {},
            [&work](CommandStatus&) {
                work();
                return true;
            },
            [] { return false; }, nullptr);
    } else {
        return CommandRunner::Change(
            FollowUp {}, [&work](CommandStatus&) { return work(); }, [] { return Result(); }, nullptr);
    }
}

} // namespace posturecommands

std::string Scene::CreatePose(const std::string& name)
{
    return posturecommands::Locked([&name] { return SceneImpl::CreatePose(name); });
}

void Scene::ApplyNextPoseInDefaultSequence()
{
    posturecommands::Locked([] { SceneImpl::ApplyNextPoseInDefaultSequence(); });
}

void Scene::ApplyPreviousPoseInDefaultSequence()
{
    posturecommands::Locked([] { SceneImpl::ApplyPreviousPoseInDefaultSequence(); });
}

void Scene::DeleteCurrentKeyframeInDefaultSequence()
{
    // Filled in by the worker and read only when the deletion returns true.
    int applyIndex = 0;
    if (posturecommands::Locked(
            [&applyIndex] { return SceneImpl::DeleteCurrentKeyframeInDefaultSequence(applyIndex); })) {
        // Runs after the first command is over, because it goes through Locked itself. A deletion
        // that stood back returned false and does not get here.
        SetCurrentPoseInDefaultSequence(applyIndex);
    }
}

void Scene::SaveKeyframeToDefaultSequence()
{
    posturecommands::Locked([] { SceneImpl::SaveKeyframeToDefaultSequence(); });
}

void Scene::PushPosesModelFromGUIToSG(const std::vector<std::string>& poses)
{
    posturecommands::Locked([&poses] { SceneImpl::PushPosesModelFromGUIToSG(poses); });
}

void Scene::SetCurrentPoseInDefaultSequence(int poseIndex)
{
    posturecommands::Locked([poseIndex] { SceneImpl::SetCurrentPoseInDefaultSequence(poseIndex); });
}

} // namespace velk::command
