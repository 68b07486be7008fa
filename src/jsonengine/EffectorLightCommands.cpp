#include "jsonengine/CommandFamilies.h"

#include "jsonengine/Callback.h"

namespace velk::jsonengine {

void AddEffectorLightCommands(CallbackList& /*list*/) { }

} // namespace velk::jsonengine
