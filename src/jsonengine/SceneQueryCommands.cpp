#include "jsonengine/CommandFamilies.h"

#include "jsonengine/Callback.h"

namespace velk::jsonengine {

void AddSceneQueryCommands(CallbackList& /*list*/) { }

} // namespace velk::jsonengine
