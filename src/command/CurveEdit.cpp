#include "command/CurveEdit.h"

#include "command/CheckedMutex.h"
#include "command/CurveEditImpl.h"
#include "command/Scene.h"
#include "jsengine/bus/GlobalSignals.h"

#include <mutex>

namespace velk::command {

namespace curveeditcommands {

template <typename Worker> int Locked(Worker&& worker)
{
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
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
    const int status = curveeditcommands::Locked([x, y] { return CurveEditImpl::EndCurveEdit(x, y); });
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
