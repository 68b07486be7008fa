#include "jsonengine/CommandFamilies.h"

#include "jsonengine/Callback.h"

namespace velk::jsonengine {

void AddSceneGraphEditCommands(CallbackList& /*list*/) { }

} // namespace velk::jsonengine
