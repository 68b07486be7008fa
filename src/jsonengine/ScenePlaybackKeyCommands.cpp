#include "jsonengine/CommandFamilies.h"

#include "jsonengine/Callback.h"

namespace velk::jsonengine {

void AddScenePlaybackKeyCommands(CallbackList& /*list*/) { }

} // namespace velk::jsonengine
