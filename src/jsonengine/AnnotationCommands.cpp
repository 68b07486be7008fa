#include "jsonengine/CommandFamilies.h"

#include "jsonengine/Callback.h"

namespace velk::jsonengine {

void AddAnnotationCommands(CallbackList& /*list*/) { }

} // namespace velk::jsonengine
