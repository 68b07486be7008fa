#pragma once

#include "maths/Real3.h"
#include "renderer/CurveViewOverlay.h"
#include "renderer/PolylineClass.h"
#include "renderer/RenderStates.h"
#include "renderer/SceneValues.h"
#include "renderer/ShaderPrograms.h"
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

// Most joint matrices of one skinned mesh; the skinned programs' palettes have this size.
constexpr int gJointsNbMax = 200;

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

// The values the renderer's parts share (the passes, the viewports, the gizmos, the pickers): one per renderer,
// owned by it, so that a new renderer starts from these values. Read and written under the renderer's lock, by
// the render thread and by the entries the GUI thread calls.
struct RendererState {
    int windowWidth = 640;
    int windowHeight = 480;
    float panelHeight = 0.0f;
    int smallFontId = -1;
    int selectionRectangle = 0;
    bool selectionRectangleVisible = false;
    int sketchLine = 0;
    int debugState = 0;

    // Shapes the renderer made itself (start-up shapes, gizmos, the ground); owned.
    std::vector<ShapeInstance*> shapeInstances;
    // Engine materials and the materials of the engine mesh files, in load order; owned.
    std::vector<scene::Material*> engineMaterials;
    // Texture path -> ovra texture id (> 0).
    std::map<std::string, int> textureCache;
    // ovra textures of the loaded playblast pictures, in frame order.
    std::vector<int> capturedFrames;
    std::vector<ShapeInstance> opaqueMeshes;
    std::vector<ShapeInstance> transparentMeshes;
    std::vector<ShapeInstance> skinnedMeshes;

    DisplayFlags displayFlags;
    // The 14 colours of the passes, indexed 0 to 13; written by the start-up.
    std::array<std::array<float, 4>, 14> palette {};
    // The four debug parameters handed to the mesh programs as "DebugParam"; all 0 draws normally.
    std::array<float, 4> debugParams { 0.0f, 0.0f, 0.0f, 0.0f };

    // What the update step copied from the scene's settings, time and camera nodes.
    CurveViewValues curveView;
    TimeValues time;
    CameraValues camera;
    // The scene's global ambient colour times the display settings' ambient factor.
    std::array<float, 4> sceneAmbient { 0.0f, 0.0f, 0.0f, 1.0f };
    float iconsSize = 1.0f;
    // The eye of the viewport under the mouse.
    maths::Real3 eyePoint;
    // The selected nodes in selection order, with the children of selected transforms added by the update.
    std::vector<std::string> selectedNodes;
    std::vector<GizmoPlacement> gizmoPlacements;

    ShaderPrograms programs;
    RenderStates renderStates;

    // The renderer's own lines: the sketch stroke (its line is sketchLine, made at start-up), the curve-edit
    // stroke (made with the first stroke) and the curve view's X, Y and Z channel curves, shared by every curve
    // (made and grown by the curve update; their point count holds the lines' capacity).
    PolylineClass sketchPolyline { "SketchPolyline" };
    PolylineClass curveEditPolyline { "CurveEditPolyline" };
    std::array<PolylineClass, 3> ancurvePolylines { PolylineClass("AncurveX"), PolylineClass("AncurveY"),
        PolylineClass("AncurveZ") };
    CurveViewOverlay curveViewOverlay;

    // The folder the renderer was given, or empty for the program's own folder.
    std::string applicationFolder;

    bool IsSelectedNode(const std::string& uuid) const;
    void WritePalette();
    // Forgets the ovra ids of the renderer's own lines; for the clean-up, which releases every polyline at once.
    void ForgetPolylines();
    // The folder of the engine assets: the application folder's "/Assets".
    std::string AssetsPath() const;
    std::string ApplicationFolder() const;
};

// A line of the log file (level Log): what the renderer did, for the user's support.
void LogLine(const QString& text);

} // namespace velk::renderer
