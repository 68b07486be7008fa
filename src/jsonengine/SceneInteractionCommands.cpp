#include "jsonengine/CommandFamilies.h"

#include "jsonengine/Callback.h"

namespace velk::jsonengine {

void AddSceneInteractionCommands(CallbackList& /*list*/) { }

} // namespace velk::jsonengine
