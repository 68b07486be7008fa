#include "command/CommandState.h"
#include "command/SceneImpl.h"

namespace velk::command {

bool SceneImpl::IsGestureOpen()
{
    return OpenOperations().IsGestureOpen() || IsNodeDragOpen();
}

void CommandState::ResetGestures()
{
    SceneImpl::OpenOperations().ResetGestures();
}

} // namespace velk::command
