/*
 * Passes pose copy and paste on to PostureImpl, turning its result code, zero for success, into
 * "true" or "false"; a successful paste sets Changed.
 */
#include "command/SceneImpl.h"

#include "command/PostureImpl.h"

namespace velk::command {

std::string SceneImpl::CopySelectedJoints()
{
    return PostureImpl::CopyPose() == 0 ? "true" : "false";
}

std::string SceneImpl::PasteSelectedJoints(CommandStatus& status)
{
    status = status::NothingDone;
    if (PostureImpl::PastePose() != 0) {
        return "false";
    }
    status = status::Changed;
    return "true";
}

} // namespace velk::command
