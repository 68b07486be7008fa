#include "jsonengine/CommandFamilies.h"

#include "jsonengine/Callback.h"

namespace velk::jsonengine {

void AddAnimLayerKeyCommands(CallbackList& /*list*/) { }

} // namespace velk::jsonengine
