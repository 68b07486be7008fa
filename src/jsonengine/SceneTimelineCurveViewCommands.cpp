#include "jsonengine/CommandFamilies.h"

#include "jsonengine/Callback.h"

namespace velk::jsonengine {

void AddSceneTimelineCurveViewCommands(CallbackList& /*list*/) { }

} // namespace velk::jsonengine
