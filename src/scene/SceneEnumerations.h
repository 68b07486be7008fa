#pragma once

#include <cstdint>

// The scene's enumerations shared by commands, settings nodes and the scene file.
// Their numbers are stored in scene files and attribute values: never renumber.
// Attributes of these types accept any 32-bit value without a range test, so code
// that switches on them keeps a default branch.
namespace velk::scene {

// Tools of the 3D view.
enum class Brush : std::int32_t {
    Selection = 0,
    TranslateIK = 1,
    RotateIK = 2,
    Scale = 3,
    RotateFK = 4,
    Sketch = 5,
    PlanarSketch = 6,
    TranslateFK = 7,
    CurveEdit = 8,
};

enum class GhostsViewMode : std::int32_t {
    OnFrames = 0,
    OnKeys = 1,
};

// An axis mask: the axes on which the curve editor moves a key.
enum class KeyManipulationMode : std::int32_t {
    None = 0,
    X = 1,
    Y = 2,
    Z = 4,
};

// How a key's tangents are made; new keys use Spline.
enum class KeyTangentMode : std::int32_t {
    Linear = 0,
    Flat = 1,
    Spline = 2,
    Step = 3,
    TCB = 4,
};

enum class LightType : std::int32_t {
    Directional = 0,
    Point = 1,
    Spot = 2,
};

// The manipulator's axis constraint; the renderer's gizmo handle codes use the same numbers.
enum class ManipulationMode : std::int32_t {
    CameraPlane = 0,
    X = 1,
    Y = 2,
    Z = 3,
    XY = 4,
    XZ = 5,
    YZ = 6,
    None = 7,
};

enum class MirrorDirection : std::int32_t {
    Opposite = 0,
    Self = 1,
};

enum class MirrorOperation : std::int32_t {
    Mirror = 0,
    Identity = 1,
};

enum class MirrorPlane : std::int32_t {
    Auto = 0,
    YZ = 1,
    XZ = 2,
    XY = 3,
};

enum class NumIKMode : std::int32_t {
    Serial = 0,
    MultiCore = 1,
    OpenCL = 2,
};

enum class PFIKMode : std::int32_t {
    SingleFrame = 0,
    PerFrame = 1,
};

// Which effectors of a joint or effector take part in the solve.
enum class PinningMode : std::int32_t {
    None = 0,
    T = 1,
    R = 2,
    TR = 3,
};

enum class Projection : std::int32_t {
    Orthographic = 0,
    Perspective = 1,
};

enum class RefPoseMode : std::int32_t {
    Deactivated = 0,
    Manual = 1,
    Auto = 2,
};

enum class SketchingMode : std::int32_t {
    KeepDepth = 0,
    Planar = 1,
};

enum class Space : std::int32_t {
    World = 0,
    Local = 1,
    Screen = 2,
    Parent = 3,
    ParentInWorld = 4,
};

enum class StreamingJointOrientMode : std::int32_t {
    Discard = 0,
    Keep = 1,
};

enum class StreamingMode : std::int32_t {
    Deactivated = 0,
    Manual = 1,
    Auto = 2,
};

enum class TrackingMode : std::int32_t {
    Trajectory = 0,
    Shape = 1,
    Readjust = 2,
};

} // namespace velk::scene
