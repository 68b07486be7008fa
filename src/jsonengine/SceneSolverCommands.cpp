#include "jsonengine/CommandFamilies.h"

#include "jsonengine/Callback.h"

namespace velk::jsonengine {

void AddSceneSolverCommands(CallbackList& /*list*/) { }

} // namespace velk::jsonengine
