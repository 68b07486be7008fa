#include "command/CommandState.h"
#include "command/SceneImpl.h"

#include <array>
#include <cstddef>
#include <utility>

namespace velk::command {

namespace gestureworkers {

// Per gesture, whether its start stood back; guarded by the scene mutex.
std::array<bool, 3> gStartStoodBack {};

bool& StartStoodBack(SceneImpl::Gesture gesture)
{
    return gStartStoodBack[static_cast<std::size_t>(gesture)];
}

} // namespace gestureworkers

bool SceneImpl::StandBackForGestureStart(Gesture gesture)
{
    const bool standBack = StandBack();
    gestureworkers::StartStoodBack(gesture) = standBack;
    return standBack;
}

bool SceneImpl::StandBackForGestureStep(Gesture gesture)
{
    return gestureworkers::StartStoodBack(gesture) || StandBack();
}

bool SceneImpl::StandBackForGestureEnd(Gesture gesture)
{
    return std::exchange(gestureworkers::StartStoodBack(gesture), false) || StandBack();
}

void CommandState::ResetGestures()
{
    gestureworkers::gStartStoodBack = {};
}

} // namespace velk::command
