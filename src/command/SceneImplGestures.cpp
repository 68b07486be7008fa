#include "command/CommandState.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

namespace velk::command {

namespace gestureworkers {

struct GestureState {
    // Its start stood back: its steps and its end stand back too.
    bool startStoodBack = false;
    // A start that ran, until the end.
    bool open = false;
};

constexpr std::size_t kGestureCount = static_cast<std::size_t>(SceneImpl::Gesture::TimelineKeyDrag) + 1;

// Every gesture's state and whether a long operation asked during the open gestures was refused already (the
// user is told once); guarded by the scene mutex.
struct Gestures {
    std::array<GestureState, kGestureCount> states {};
    bool longOperationRefused = false;
};

Gestures gGestures;

GestureState& StateOf(SceneImpl::Gesture gesture)
{
    return gGestures.states[static_cast<std::size_t>(gesture)];
}

bool AnyOpen()
{
    return std::any_of(
        gGestures.states.begin(), gGestures.states.end(), [](const GestureState& state) { return state.open; });
}

// One pointer makes one gesture at a time: a gesture that opens replaces any other left open (a joint dragged by a
// long press in the middle of a stroke, whose end then never comes).
void Open(GestureState& state)
{
    if (state.open) {
        return;
    }
    if (!AnyOpen() && !SceneImpl::IsNodeDragOpen()) {
        gGestures.longOperationRefused = false;
    }
    for (GestureState& other : gGestures.states) {
        other.open = false;
    }
    state.open = true;
}

} // namespace gestureworkers

bool SceneImpl::StandBackForGestureStart(Gesture gesture)
{
    gestureworkers::GestureState& state = gestureworkers::StateOf(gesture);
    state.startStoodBack = StandBack();
    if (!state.startStoodBack) {
        gestureworkers::Open(state);
    }
    return state.startStoodBack;
}

bool SceneImpl::StandBackForGestureStep(Gesture gesture)
{
    return gestureworkers::StateOf(gesture).startStoodBack || StandBack();
}

bool SceneImpl::StandBackForGestureEnd(Gesture gesture)
{
    const gestureworkers::GestureState state = std::exchange(gestureworkers::StateOf(gesture), {});
    return state.startStoodBack || StandBack();
}

bool SceneImpl::IsGestureOpen()
{
    return gestureworkers::AnyOpen() || IsNodeDragOpen();
}

bool SceneImpl::StandBackForLongOperation()
{
    if (StandBack()) {
        return true;
    }
    if (!IsGestureOpen()) {
        return false;
    }
    if (!std::exchange(gestureworkers::gGestures.longOperationRefused, true)) {
        gLogger.Report(QStringLiteral("This action was ignored because a drag is in progress."),
            QStringLiteral("Please release the mouse button, then try again."), Logger::Warning);
    }
    return true;
}

void CommandState::ResetGestures()
{
    gestureworkers::gGestures = {};
}

} // namespace velk::command
