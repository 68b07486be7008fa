#include "jsonengine/CommandFamilies.h"

#include "jsonengine/Callback.h"

namespace velk::jsonengine {

void AddJointCommands(CallbackList& /*list*/) { }

} // namespace velk::jsonengine
