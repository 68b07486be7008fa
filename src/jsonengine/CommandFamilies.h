#pragma once

#include <memory>
#include <vector>

// Every family of command classes adds one object of each of its classes to the engine's list. The engine calls
// the families in this order, once.
namespace velk::jsonengine {

class Callback;

using CallbackList = std::vector<std::unique_ptr<Callback>>;

// Scene display and view.
void AddSceneViewCommands(CallbackList& list);
// Streaming and FBX import options.
void AddSceneStreamingFbxCommands(CallbackList& list);
// Ambient and background colours, effectors and flashlight, FBX export options and ghosts.
void AddSceneDisplayGhostExportCommands(CallbackList& list);
// The camera.
void AddCameraCommands(CallbackList& list);
// Any node: identity, flags, attributes and transforms.
void AddNodeCommands(CallbackList& list);
// Scene queries: nodes by name, type and role, and the default settings nodes.
void AddSceneQueryCommands(CallbackList& list);
// Graph editing and selection.
void AddSceneGraphEditCommands(CallbackList& list);
// Effectors, smart feet, poses, influences and mirroring.
void AddScenePoseMirrorCommands(CallbackList& list);
// Annotations.
void AddAnnotationCommands(CallbackList& list);
// Joints.
void AddJointCommands(CallbackList& list);
// Effectors and lights.
void AddEffectorLightCommands(CallbackList& list);
// Smart feet.
void AddSmartFootCommands(CallbackList& list);
// Animation layers and keys.
void AddAnimLayerKeyCommands(CallbackList& list);
// Scene files, versions and the sketch state.
void AddSceneFileCommands(CallbackList& list);
// Sketching and manipulation.
void AddSceneSketchManipulationCommands(CallbackList& list);
// Solver, pinning and influence settings.
void AddSceneSolverCommands(CallbackList& list);
// Timeline steps, keys and the curve view.
void AddSceneTimelineCurveViewCommands(CallbackList& list);
// Playback range, speed and key settings.
void AddScenePlaybackKeyCommands(CallbackList& list);
// Sketch settings, selection and interaction modes.
void AddSceneInteractionCommands(CallbackList& list);

// Every family above, in the order they are listed.
void AddEveryCommand(CallbackList& list);

} // namespace velk::jsonengine
