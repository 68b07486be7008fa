#include "command/CheckedMutex.h"
#include "command/Command.h"
#include "command/CommandImpl.h"
#include "command/NodeAttributes.h"
#include "command/PlayblastRequest.h"
#include "command/RendererFacade.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "common/PrintMessage.h"
#include "jsengine/bus/GlobalSignals.h"
#include "numik/NumIKOpenCL.h"

#include <mutex>

namespace velk::command {

std::atomic<bool> gGLReady { true };

namespace {

void UpdateUnderSceneMutex(RendererFacade* renderer)
{
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    // A long operation that lets the event loop run has released the mutex over a half-built scene or a solve
    // under way; the update, which evaluates and solves, waits for the finished one.
    if (SceneImpl::Ask(SceneImpl::Gate::Purpose::Look).Refused()) {
        return;
    }
    renderer->UpdateRenderer();
}

} // namespace

void CommandImpl::InitializeGL(double pixelRatio)
{
    if (!Command::IsInitialized()) {
        Command::InitializeOnce();
    }
    RendererFacade* renderer = GetRenderer();
    renderer->Init(static_cast<int>(800.0 * pixelRatio), static_cast<int>(640.0 * pixelRatio));
    renderer->AddPendings(Command::TakePendingRendererNodes());
    renderer->SetCameraUid(SceneImpl::GetDefaultCamera());
}

void CommandImpl::ClearGLReady()
{
    gGLReady.store(false);
}

QString CommandImpl::GetDisplaySettingsSummary()
{
    return QString::fromStdString(GetRenderer()->GetDisplaySettingsSummary());
}

void Command::RenderGL(int kind)
{
    if (!gGLReady.load()) {
        return;
    }
    RendererFacade* renderer = CommandImpl::GetRenderer();
    if (kind == 2) {
        UpdateUnderSceneMutex(renderer);
        CommandImpl::AllowPlayblastPicture();
        return;
    }
    // The request is taken before the playblast starts: one request gives one playblast, whose pictures are
    // drawn in place of the frames that follow.
    if (gPlayblastRequested.exchange(false)) {
        CommandImpl::StartPlayblast();
    }
    if (kind != 1) {
        CommandImpl::AllowPlayblastPicture();
    }
    if (CommandImpl::StepPlayblast()) {
        return;
    }
    if (kind != 1) {
        UpdateUnderSceneMutex(renderer);
    }
    renderer->Render();
}

bool Command::ResizeView(int x, int panelHeight, int width, int height)
{
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        // The view's size is the default camera's, which a file holds: it waits for the end of a long operation.
        if (SceneImpl::Ask(SceneImpl::Gate::Purpose::Look).Refused()) {
            return false;
        }
        const std::string camera = SceneImpl::GetDefaultCamera();
        attributes::Write(camera, "Width", static_cast<unsigned>(width > 0 ? width : 0));
        attributes::Write(camera, "Height", static_cast<unsigned>(height > 0 ? height : 0));
        common::PrintMessage(3, "CommandImpl::ResizeView %d,%d -> %d - %d\n", x, panelHeight, width, height);
        CommandImpl::GetRenderer()->ResizeView(panelHeight);
    }
    emit jsengine::GlobalSignals::GetInstance()->sceneViewResized();
    return true;
}

void Command::CleanUpGL()
{
    // The renderer the pictures need is about to go, and so is the window that would show the video.
    CommandImpl::AbandonPlayblast();
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    CommandImpl::GetRenderer()->Cleanup();
    gLogger.Close();
}

void Command::ReleaseNumIKOpenCL()
{
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    // Building a context only to release it would cost a kernel compilation at every exit of a run that never
    // drew a frame; a missing instance is simply nothing to release.
    numik::NumIKOpenCL::Release();
}

} // namespace velk::command
