/*
 * Raises an atomic flag that requests a playblast; nothing is rendered here.
 */
#include "command/PlayblastRequest.h"
#include "command/Scene.h"

namespace velk::command {

std::atomic<bool> gPlayblastRequested { false };

void Scene::OutputPlayblast()
{
    gPlayblastRequested.store(true);
}

} // namespace velk::command
