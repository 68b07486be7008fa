#include "jsonengine/CommandFamilies.h"

#include "jsonengine/Callback.h"

namespace velk::jsonengine {

void AddNodeCommands(CallbackList& /*list*/) { }

} // namespace velk::jsonengine
