/*
 * Stubs that ignore the view rectangle and keep no state.
 */
#include "platform/multitouch/MultiTouch.h"

namespace velk::platform {

bool MultiTouch::Initialize(int, int, int, int)
{
    return false;
}

// Needs no earlier Initialize, whatever that returned.
void MultiTouch::UpdateViewRect(int, int, int, int) { }

} // namespace velk::platform
