#include "jsonengine/CommandFamilies.h"

#include "jsonengine/Callback.h"

namespace velk::jsonengine {

void AddSceneSketchManipulationCommands(CallbackList& /*list*/) { }

} // namespace velk::jsonengine
