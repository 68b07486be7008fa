#include "command/CurveEdit.h"

#include "command/CheckedMutex.h"
#include "command/CurveEditImpl.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "jsengine/bus/GlobalSignals.h"

#include <mutex>

namespace velk::command {

namespace curveeditcommands {

// While a long operation lets events run with the mutex free (a release's solve reporting its progress, a
// playblast between its pictures), a stroke arriving then would change the scene under it: it stands back with
// `neutral`.
template <typename Worker> int Locked(Worker&& worker, int neutral = 0, bool* stoodBack = nullptr)
{
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    if (SceneImpl::StandBack()) {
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
    const int status = curveeditcommands::Locked([x, y] { return CurveEditImpl::StartCurveEdit(x, y); });
    Scene::ForceRedraw();
    return status;
}

int CurveEdit::AddLineCurveEdit(int x, int y)
{
    const int status = curveeditcommands::Locked([x, y] { return CurveEditImpl::AddLineCurveEdit(x, y); });
    Scene::ForceRedraw();
    return status;
}

int CurveEdit::EndCurveEdit(int x, int y)
{
    bool stoodBack = false;
    const int status = curveeditcommands::Locked([x, y] { return CurveEditImpl::EndCurveEdit(x, y); }, 1, &stoodBack);
    if (stoodBack) {
        return status;
    }
    Scene::ForceRedraw();
    Scene::CreateVersion();
    emit jsengine::GlobalSignals::GetInstance()->timelineKeysChanged();
    return status;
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
