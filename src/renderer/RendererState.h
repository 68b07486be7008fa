#pragma once

#include "renderer/ShapeInstance.h"

#include <array>
#include <map>
#include <string>
#include <vector>

class QString;

namespace velk::scene {
class Material;
}

namespace velk::renderer {

// Renderer-wide values, one per process, shared by the renderer's parts. Written on the render thread, except
// the flags the GUI thread sets through the renderer's atomics; the GUI thread's readers take the renderer's lock.

// Most joint matrices of one skinned mesh; the skinned programs' palettes have this size.
constexpr int gJointsNbMax = 200;

extern int gWindowWidth;
extern int gWindowHeight;
extern float gPanelHeight;
extern int gSmallFontId;
extern int gSelectionRectangle;
extern bool gSelectionRectangleVisible;
extern int gSketchLine;
extern int gDebugState;

// Shapes the renderer made itself (start-up shapes, gizmos, the ground); owned.
extern std::vector<ShapeInstance*> gShapeInstances;
// Engine materials and the materials of the engine mesh files, in load order; owned.
extern std::vector<scene::Material*> gEngineMaterials;
// Texture path -> ovra texture id (> 0).
extern std::map<std::string, int> gTextureCache;
// ovra textures of the loaded playblast pictures, in frame order.
extern std::vector<int> gCapturedFrames;
extern std::vector<ShapeInstance> gOpaqueMeshes;
extern std::vector<ShapeInstance> gTransparentMeshes;
extern std::vector<ShapeInstance> gSkinnedMeshes;

// Display flags copied from the display-settings node, in the order of the display-settings summary. Written
// by the update step and read by drawing, picking and the summary, each under the renderer's lock.
struct DisplayFlags {
    bool grid = true;
    bool joints = true;
    bool meshes = true;
    bool wireframe = false;
    bool shadows = true;
    bool skinWeights = true;
    bool effectors = true;
    bool lights = true;
    bool flashlight = false;
    bool ground = true;
    bool effectorTripods = true;
    bool textures = true;
    bool trajectory = true;
};
extern DisplayFlags gDisplayFlags;

// The 14 colours of the passes, indexed 0 to 13; written by the start-up.
extern std::array<std::array<float, 4>, 14> gPalette;
void WritePalette();

// A line of the log file (level Log): what the renderer did, for the user's support.
void LogLine(const QString& text);

// The folder of the engine assets: the application folder's "/Assets".
std::string AssetsPath();
// The folder the renderer was given, or empty for the program's own folder.
void SetApplicationFolder(const std::string& folder);
std::string ApplicationFolder();

// The four debug parameters handed to the mesh programs as "DebugParam"; all 0 draws normally.
extern std::array<float, 4> gDebugParams;

} // namespace velk::renderer
