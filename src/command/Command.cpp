#include "command/Command.h"

#include "command/Camera.h"
#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/logger/Logger.h"
#include "common/PrintMessage.h"
#include "scenegraph/SceneGraph.h"

#include <atomic>
#include <mutex>

namespace velk::command {

namespace {
std::atomic<bool> gInitialized { false };
std::vector<std::string> gPendingRendererNodes;
} // namespace

void Command::InitializeOnce()
{
    std::lock_guard<CheckedMutex> lock(gInitMutex);
    if (gInitialized.load()) {
        return;
    }
    CommandImpl::InstallServices();
    gLogger.SetFirstStartHandler(
        [] { CommandImpl::SendUsageEvent(QStringLiteral("Application"), QStringLiteral("FirstStart"), true, true); });
    // No other thread uses the scene yet at this point of the start-up order.
    scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
    gPendingRendererNodes = graph->Reset();
    Camera::ResetDefaultCamera();
    // The scene the program starts on holds nothing to save, as after New: placing its camera is no change of
    // the user's.
    graph->SetModified(false);
    // Through the command layer's path, which reports a data folder that cannot be made.
    CommandImpl::GetLogFilePath();
    gLogger.Initialize();
    gInitialized.store(true);
}

bool Command::IsInitialized()
{
    return gInitialized.load();
}

std::vector<std::string> Command::TakePendingRendererNodes()
{
    std::lock_guard<CheckedMutex> lock(gInitMutex);
    std::vector<std::string> nodes;
    nodes.swap(gPendingRendererNodes);
    return nodes;
}

} // namespace velk::command
