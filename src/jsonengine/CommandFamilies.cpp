/*
 * Fills one list with command objects by passing it to each family in turn. The list keeps
 * ownership of what is added, and a second call on the same list would add every command again. A
 * new family needs its call here.
 */
#include "jsonengine/CommandFamilies.h"

#include "jsonengine/Callback.h"

namespace velk::jsonengine {

void AddEveryCommand(CallbackList& list)
{
    AddSceneViewCommands(list);
    AddSceneStreamingFbxCommands(list);
    AddSceneDisplayGhostExportCommands(list);
    AddCameraCommands(list);
    AddNodeCommands(list);
    AddSceneQueryCommands(list);
    AddSceneGraphEditCommands(list);
    AddScenePoseMirrorCommands(list);
    AddAnnotationCommands(list);
    AddJointCommands(list);
    AddEffectorLightCommands(list);
    AddSmartFootCommands(list);
    AddAnimLayerKeyCommands(list);
    AddSceneFileCommands(list);
    AddSceneSketchManipulationCommands(list);
    AddSceneSolverCommands(list);
    AddSceneTimelineCurveViewCommands(list);
    AddScenePlaybackKeyCommands(list);
    AddSceneInteractionCommands(list);
}

} // namespace velk::jsonengine
