#include "command/CurveEditState.h"

namespace velk::command {

CurveEditState& CurveEditState::Get()
{
    static CurveEditState state;
    return state;
}

void CurveEditState::ClearFittedSpline()
{
    fittedSpline.Clear();
    fittedKeys.clear();
}

} // namespace velk::command
