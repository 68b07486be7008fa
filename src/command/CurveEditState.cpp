#include "command/CurveEditState.h"

#include "command/CommandState.h"

#include <memory>

namespace velk::command {

namespace {

// Held by pointer, so that a reset can put a state as at start-up in its place (the fitted spline cannot be
// assigned).
std::unique_ptr<CurveEditState>& Held()
{
    static std::unique_ptr<CurveEditState> state = std::make_unique<CurveEditState>();
    return state;
}

} // namespace

CurveEditState& CurveEditState::Get()
{
    return *Held();
}

void CurveEditState::ClearFittedSpline()
{
    fittedSpline.Clear();
    fittedKeys.clear();
}

void CommandState::ResetCurveEdit()
{
    Held()->ClearFittedSpline();
    Held() = std::make_unique<CurveEditState>();
}

} // namespace velk::command
