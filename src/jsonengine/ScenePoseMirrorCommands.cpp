#include "jsonengine/CommandFamilies.h"

#include "jsonengine/Callback.h"

namespace velk::jsonengine {

void AddScenePoseMirrorCommands(CallbackList& /*list*/) { }

} // namespace velk::jsonengine
