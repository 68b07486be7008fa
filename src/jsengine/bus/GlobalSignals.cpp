/*
 * Keeps the one bus instance behind a file-local pointer.
 */
#include "jsengine/bus/GlobalSignals.h"

namespace velk::jsengine {

namespace {
GlobalSignals* gInstance = nullptr;
} // namespace

GlobalSignals* GlobalSignals::GetInstance()
{
    if (gInstance == nullptr) {
        gInstance = new GlobalSignals();
    }
    return gInstance;
}

void GlobalSignals::DestroyInstance()
{
    delete gInstance;
    // Without this reset GetInstance would return a dangling pointer.
    gInstance = nullptr;
}

} // namespace velk::jsengine
