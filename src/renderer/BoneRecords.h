#pragma once

#include "maths/Matrix4x4.h"
#include "maths/Matrix4x4Gen.h"
#include "maths/Real3.h"
#include "maths/Vec2.h"

#include <array>
#include <string>
#include <vector>

namespace velk::renderer {

class ShapeInstance;

// r, g, b, a, as the palette holds them.
using PaletteColour = std::array<float, 4>;

// One thing the bone pass draws: a joint shape (kind = its engine mesh code), a bone already in clip space
// (kind 2) or a bone in world space (kind 3).
struct BoneRecord {
    static constexpr int kClipSpaceBone = 2;
    static constexpr int kWorldSpaceBone = 3;

    int kind = 0;
    maths::Matrix4x4 matrix;
    // The child joint's world position, for bones only.
    maths::Real3 position;
    PaletteColour colour { 0.0f, 0.0f, 0.0f, 1.0f };
    std::array<float, 3> eye { 0.0f, 0.0f, 0.0f };
};

// A drawn record as the sort and the draw loop see it; clip-space bones sort by their world position.
struct BoneIcon {
    ShapeInstance* shape = nullptr;
    const maths::Matrix4x4* matrix = nullptr;
    int sortMode = 0;
    const BoneRecord* record = nullptr;
};

// What the pass needs of one joint: its state as the joint update left it, with the two answers of the
// joint's own colour and shape rules, and what the parent's render object says.
struct BoneJoint {
    maths::Matrix4x4 world;
    maths::Matrix4x4 parentMatrix;
    bool hasParent = false;
    bool visible = true;
    bool selected = false;
    bool influenced = false;
    bool downInfluenced = false;
    bool upInfluencedByEffector = false;
    bool hovered = false;
    bool parentSelected = false;
    bool parentInfluenced = false;
    bool parentDownInfluenced = false;
    bool parentUpInfluencedByEffector = false;
    double viewAlignment = 0.0;
    bool onPath = false;
    bool parentOnPath = false;
    // Palette index of the joint shape (9: the ramp from palette 9 to 10 at rampT) and its engine mesh code.
    int colourId = 0;
    double rampT = 0.0;
    int meshCode = 0;
    // The parent's render object: whether it exists, its view alignment, and whether it lists this joint
    // among its effector-influenced children.
    bool parentObject = false;
    double parentViewAlignment = 0.0;
    bool parentListsAsInfluenced = false;
};

// The camera and window the records are built for.
struct BoneView {
    maths::Matrix4x4Gen view;
    maths::Real3 eye;
    // World to window pixels: ndc = point × viewProjection; x = x0 + 0.5 w (ndc.x + 1) and y = y0 + 0.5 h (1 − ndc.y),
    // or y = y0 + 0.5 h (ndc.y + 1) with yUp, each truncated with truncate.
    maths::Matrix4x4Gen viewProjection;
    double x0 = 0.0, y0 = 0.0, width = 1.0, height = 1.0;
    bool yUp = false;
    bool truncate = false;
    // Pixel rectangle a bone end must lie in, edges included.
    double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
    bool orthographic = false;
    double orthoWidth = 1.0;
    double fieldOfView = 65.0;
    double zNear = 0.1;
    int windowWidth = 640;
};

// Turns joint states into the bone pass's draw records: colours by brush and selection, bones hidden by their own
// end shapes or lying wholly off the view left out, near bones drawn in world space, the others in clip space.
class BoneRecordBuilder {
public:
    struct Settings {
        int brush = 0;
        int selectedCount = 0;
        int pathLength = 0;
        double jointsSize = 1.0;
        bool ghost = false;
    };

    BoneRecordBuilder(const std::array<PaletteColour, 14>& palette, const Settings& settings, const BoneView& view);

    // Appends the records of the joints in order (each joint shape, then its bone), and writes each joint
    // shape's colour to shapeColours (same index as joints).
    void Build(const std::vector<BoneJoint>& joints, std::vector<BoneRecord>& records,
        std::vector<PaletteColour>& shapeColours) const;

    PaletteColour ShapeColour(const BoneJoint& joint) const;
    PaletteColour BoneColour(const BoneJoint& joint) const;
    maths::Vec2 ToPixels(const maths::Real3& point) const;

    // Farthest from the eye first; equal distances keep record order.
    static void SortBackToFront(std::vector<BoneIcon>& icons, const maths::Real3& eye);

private:
    bool AddBone(const BoneJoint& joint, BoneRecord& record) const;
    bool Inside(const maths::Vec2& p) const;

    const std::array<PaletteColour, 14>& m_Palette;
    Settings m_Settings;
    BoneView m_View;
    PaletteColour m_Highlight;
    bool m_SketchBrush = false;
    // Tangent term of the pixel sizes: e = 2 tan(fov / 2), k = 1 / e (both 1 in orthographic).
    double m_E = 1.0;
    double m_K = 1.0;
};

} // namespace velk::renderer
