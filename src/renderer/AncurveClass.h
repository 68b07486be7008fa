#pragma once

#include "maths/Real3.h"
#include "maths/Vec2.h"
#include "renderer/CurveViewMapping.h"
#include "renderer/RdNodeClass.h"

#include <array>
#include <string>
#include <vector>

namespace velk::renderer {

struct ShaderPrograms;

// The curve view's settings as the update step last read them.
struct CurveViewSettings {
    double scale = 1.0;
    double offset = 0.0;
    // Frames at the plot's left and right edges.
    double start = 0.0;
    double end = 100.0;
    // Channels shown: X, Y, Z of translation curves and of rotation curves.
    std::array<bool, 3> translation { true, true, true };
    std::array<bool, 3> rotation { true, true, true };
};

// The curve view's selection rectangle, in window pixels.
struct CurveViewRectangle {
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
    bool shown = false;
};

// One animation curve of a selected node in the curve view: its keys and its value at every frame of the view,
// copied from the scene by the update step, and the key picking and rectangle queries of the command layer,
// which read the scene themselves.
class AncurveClass : public RdNodeClass {
public:
    struct Key {
        // Bits of the channels the key moves (1 X, 2 Y, 4 Z).
        int manipulationMode = 7;
        // Translation, or rotation in degrees.
        std::array<float, 3> value { 0.0f, 0.0f, 0.0f };
        float time = 0.0f;
        bool inViewSelection = false;
    };
    struct PickedKey {
        std::string uuid;
        int channel = 0;
    };
    struct KeyInRect {
        std::string uuid;
        int mask = 0;
    };
    AncurveClass(const std::string& uuid, int nodeType);
    AncurveClass(const AncurveClass&) = delete;
    AncurveClass& operator=(const AncurveClass&) = delete;

    bool IsTranslation() const { return m_ClassCode == 12; }
    // Bits of the channels the settings show for this curve.
    int ShownChannels(const CurveViewSettings& settings) const;

    // Rebuilds the keys and samples from the scene; nothing while the curve is not shown or its node is hidden.
    // Returns false when the curve is left out because a control point names no key (a damaged file): the
    // first time, the user is told once.
    bool Update(const CurveViewSettings& settings, const std::vector<std::string>& selectedKeys);

    // The key whose shown channel lies nearest the mouse (window pixels) within radius + 4 pixels; repeated
    // picks on coinciding channels step through them.
    PickedKey PickKey(
        const maths::Vec2& mouse, const CurveViewMapping& view, const CurveViewSettings& settings, double radius);
    // Keys with a shown channel inside the rectangle (window pixels; one under 10 pixels both ways grows by 10
    // on every side), with the bits of the channels inside.
    void GetKeysInRect(const CurveViewMapping& view, const CurveViewRectangle& rectangle,
        const CurveViewSettings& settings, std::vector<KeyInRect>& keys);
    // Widens [minValue, maxValue] by the keys' shown values (with selectedOnly: the selected keys' channels and
    // their neighbours), and narrows the view's start and end to the keys' times within the time settings.
    void GetValueRange(bool selectedOnly, const CurveViewSettings& settings, double startFrame, double endFrame,
        float& minValue, float& maxValue, double& viewStart, double& viewEnd) const;

    // The channel the pick settles on, from the channels that came near the mouse in the order they were found
    // (a nearer one supersedes, but the list keeps the earlier ones) and the time of the key picked: a new key
    // keeps the channel when it can, another pick of the same key steps to the next coinciding channel.
    void ChooseChannel(const std::vector<int>& candidates, double time);

    // What the drawing needs beside the curve: the engine meshes of the key icons, the dot mesh, the three
    // shared channel lines, the selection rectangle and the pick radius.
    struct DrawContext {
        int rotationKeyMesh = 0;
        int selectedRotationKeyMesh = 0;
        int translationKeyMesh = 0;
        std::array<int, 3> channelLines { 0, 0, 0 };
        CurveViewRectangle rectangle;
        int pickRadius = 0;
        // The renderer's programs, which the curves bind.
        ShaderPrograms* programs = nullptr;
    };
    // Draws the channel lines, the sample dots and the key icons in the viewport's overlay camera (bound by the
    // caller); the key under the mouse (window pixels) or in the shown rectangle lights up.
    void Render(const maths::Vec2& mouse, const CurveViewMapping& view, const CurveViewSettings& settings,
        const DrawContext& context);
    // Draw calls the key icons took in the last Render.
    int m_KeyIconDraws = 0;

    int m_NodeType = 0;
    std::array<float, 3> m_Offsets { 0.0f, 20.0f, 40.0f };
    float m_ValueScale = 0.0f;
    bool m_Shown = false;
    int m_PickedChannel = -1;
    double m_PickedTime = -1.0;
    std::vector<Key> m_Keys;
    std::vector<maths::Real3> m_Samples;
    // The first frame of the samples.
    int m_SampleStart = 0;
    // Left out of the view for a control point without its key; reported once.
    bool m_Damaged = false;
    bool m_DamageReported = false;

private:
    // The icon program's two colours ("IconMat0", "IconMat1").
    struct IconColours {
        std::array<float, 4> mat0 { 0.0f, 0.0f, 0.0f, 1.0f };
        std::array<float, 4> mat1 { 0.0f, 0.0f, 0.0f, 1.0f };
    };
    // One key icon of one channel: its mesh, its place in the overlay camera and the program's colours for it.
    struct KeyIcon {
        int mesh = 0;
        float x = 0.0f, y = 0.0f;
        IconColours colours;
    };

    void RenderCurves(const CurveViewMapping& view, const CurveViewSettings& settings, const DrawContext& context);
    void RenderSampleDots(
        const CurveViewMapping& view, const CurveViewSettings& settings, int dotMesh, ShaderPrograms& programs);
    // Draws the icon through the icon program's colours, or, given the colours the program would have before it,
    // updates them and lists the icon with them for DrawKeyIcons.
    void RenderKey(float* transform, double y, const std::array<double, 4>& rectangle, const maths::Vec2& mouse,
        double squaredRadius, bool highlighted, const std::array<float, 4>& colour, const DrawContext& context,
        IconColours* listed);
    // Draws the listed icons in their order and leaves the program's colours as the last icon set them.
    void DrawKeyIcons(const IconColours& last, ShaderPrograms& programs);

    // A key's time and value read from its node now; false when the node is missing.
    bool ReadKey(const std::string& keyUuid, double& time, maths::Real3& value, int* manipulationMode) const;
    std::vector<std::string> GetControlPoints(bool& damaged) const;

    std::vector<KeyIcon> m_KeyIcons;
};

} // namespace velk::renderer
