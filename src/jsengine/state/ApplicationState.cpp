/*
 * Holds the active flag in one process-wide atomic, so readers on other threads need no lock.
 */
#include "jsengine/state/ApplicationState.h"

#include <atomic>

namespace velk::jsengine {

namespace {
std::atomic<bool> gActive { true };
} // namespace

bool ApplicationState::IsActive()
{
    return gActive.load();
}

void ApplicationState::SetActive(bool active)
{
    gActive.store(active);
}

} // namespace velk::jsengine
