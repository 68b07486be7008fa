#include "jsonengine/CommandFamilies.h"

#include "jsonengine/Callback.h"

namespace velk::jsonengine {

void AddSmartFootCommands(CallbackList& /*list*/) { }

} // namespace velk::jsonengine
