/*
 * Copies and pastes the selected joints through CommandRunner::Change, with the string "false" as
 * the answer when the worker stands back.
 */
#include "command/Scene.h"

#include "command/CommandRunner.h"
#include "command/SceneImpl.h"

namespace velk::command {

std::string Scene::CopySelectedJoints()
{
    const FollowUp followUp { false, SignalRule::Always, SignalRule::Never, SignalRule::Never };
    return CommandRunner::Change(
        followUp, [](CommandStatus&) { return SceneImpl::CopySelectedJoints(); }, [] { return std::string("false"); },
        nullptr);
}

std::string Scene::PasteSelectedJoints()
{
    // Unlike the copy, the paste passes its status on, so the OnChange rules follow what
    // SceneImpl::PasteSelectedJoints wrote there.
    const FollowUp followUp { false, SignalRule::OnChange, SignalRule::Never, SignalRule::OnChange };
    return CommandRunner::Change(
        followUp, [](CommandStatus& status) { return SceneImpl::PasteSelectedJoints(status); },
        [] { return std::string("false"); }, nullptr);
}

} // namespace velk::command
