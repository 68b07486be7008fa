/*
 * Passes camera, framing, trigger and streaming requests on to SceneImpl, the renderer or the
 * signal bus. SceneImpl work goes through Locked, while renderer calls and signals are made
 * directly. Apart from the two camera position methods, each request ends with ForceRedraw.
 */
#include "command/Scene.h"

#include "command/CommandImpl.h"
#include "command/CommandRunner.h"
#include "command/RendererFacade.h"
#include "command/SceneImpl.h"
#include "jsengine/bus/GlobalSignals.h"

namespace velk::command {

// Named rather than anonymous: the library is compiled in batches that share one translation unit.
namespace viewcommands {

jsengine::GlobalSignals* Bus()
{
    return jsengine::GlobalSignals::GetInstance();
}

template <typename Worker> void Locked(Worker&& worker)
{
    // The worker is captured by reference, so Change has to run it before Locked returns. Its
    // result and Change's are both dropped, so callers learn nothing of a failure.
    CommandRunner::Change(
        FollowUp {},
        [&](CommandStatus&) {
            worker();
            return true;
        },
        [] { return false; }, nullptr);
}

} // namespace viewcommands

void Scene::SaveCameraPosition(const std::string& annotation)
{
    viewcommands::Locked([&] { SceneImpl::SaveCameraPosition(annotation); });
}

void Scene::MoveCameraToStoredPosition(const std::string& annotation)
{
    viewcommands::Locked([&] { SceneImpl::MoveCameraToStoredPosition(annotation); });
}

void Scene::RendererFrameJoints()
{
    viewcommands::Locked(&SceneImpl::RendererFrameJoints);
    ForceRedraw();
}

void Scene::RendererFrameKeys()
{
    CommandImpl::GetRenderer()->FrameKeys();
    ForceRedraw();
}

void Scene::RendererTrigger1()
{
    CommandImpl::GetRenderer()->Trigger1();
    ForceRedraw();
}

void Scene::RendererTrigger2()
{
    CommandImpl::GetRenderer()->Trigger2();
    ForceRedraw();
}

void Scene::RendererTrigger3()
{
    // Emitted before Trigger3, so slots connected directly have already run when the renderer is
    // called.
    emit viewcommands::Bus()->startGLViewportTimer();
    CommandImpl::GetRenderer()->Trigger3();
    ForceRedraw();
}

void Scene::RendererTrigger4()
{
    CommandImpl::GetRenderer()->Trigger4();
    ForceRedraw();
}

void Scene::SendJointsValues(bool selectedOnly)
{
    emit viewcommands::Bus()->streamingSendNow(selectedOnly);
    ForceRedraw();
}

} // namespace velk::command
