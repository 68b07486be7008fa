#include "command/CommandState.h"
#include "command/SceneImpl.h"

namespace velk::command {

void CommandState::ResetGestures()
{
    SceneImpl::OpenOperations().ResetGestures();
}

} // namespace velk::command
