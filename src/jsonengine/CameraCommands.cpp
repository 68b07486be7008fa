#include "jsonengine/CommandFamilies.h"

#include "jsonengine/Callback.h"

namespace velk::jsonengine {

void AddCameraCommands(CallbackList& /*list*/) { }

} // namespace velk::jsonengine
