#include "command/CurveEdit.h"

#include "command/CheckedMutex.h"
#include "command/CurveEditImpl.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "jsengine/bus/GlobalSignals.h"

#include <mutex>

namespace velk::command {

namespace curveeditcommands {

using Gate = SceneImpl::Gate;

// While a long operation lets events run with the mutex free (a release's solve reporting its progress, a
// playblast between its pictures), a stroke arriving then would change the scene under it: it stands back with
// `neutral`. A stroke is a gesture: one whose start stood back adds no line and ends nothing.
template <typename Worker>
int Locked(Worker&& worker, int neutral = 0, bool* stoodBack = nullptr, Gate::Request request = Gate::Purpose::Change)
{
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    if (SceneImpl::Ask(request).Refused()) {
        if (stoodBack != nullptr) {
            *stoodBack = true;
        }
        return neutral;
    }
    return worker();
}

} // namespace curveeditcommands

int CurveEdit::StartCurveEdit(int x, int y)
{
    Scene::MakeWayForGesture(curveeditcommands::Gate::Gesture::CurveEdit);
    const int status = curveeditcommands::Locked([x, y] { return CurveEditImpl::StartCurveEdit(x, y); }, 0, nullptr,
        { curveeditcommands::Gate::Purpose::GestureStart, curveeditcommands::Gate::Gesture::CurveEdit });
    Scene::ForceRedraw();
    return status;
}

int CurveEdit::AddLineCurveEdit(int x, int y)
{
    const int status = curveeditcommands::Locked([x, y] { return CurveEditImpl::AddLineCurveEdit(x, y); }, 0, nullptr,
        { curveeditcommands::Gate::Purpose::GestureStep, curveeditcommands::Gate::Gesture::CurveEdit });
    Scene::ForceRedraw();
    return status;
}

int CurveEdit::EndCurveEdit(int x, int y)
{
    bool stoodBack = false;
    const int status = curveeditcommands::Locked([x, y] { return CurveEditImpl::EndCurveEdit(x, y); }, 1, &stoodBack,
        { curveeditcommands::Gate::Purpose::GestureEnd, curveeditcommands::Gate::Gesture::CurveEdit });
    if (stoodBack) {
        return status;
    }
    Scene::ForceRedraw();
    Scene::CreateVersion();
    emit jsengine::GlobalSignals::GetInstance()->timelineKeysChanged();
    return status;
}

void CurveEdit::DropStroke()
{
    curveeditcommands::Locked([] { return CurveEditImpl::DropStroke(); }, 0, nullptr,
        { curveeditcommands::Gate::Purpose::GestureEnd, curveeditcommands::Gate::Gesture::CurveEdit });
    Scene::ForceRedraw();
}

int CurveEdit::SetPartialCurveEdit(bool partial)
{
    return curveeditcommands::Locked([partial] { return CurveEditImpl::SetPartialCurveEdit(partial); });
}

int CurveEdit::ClearSketch()
{
    return curveeditcommands::Locked([] { return CurveEditImpl::ClearSketch(); });
}

} // namespace velk::command
