#include "jsonengine/CommandFamilies.h"

#include "jsonengine/Callback.h"

namespace velk::jsonengine {

void AddSceneFileCommands(CallbackList& /*list*/) { }

} // namespace velk::jsonengine
