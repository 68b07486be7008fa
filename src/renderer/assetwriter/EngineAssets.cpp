/*
 * Builds the renderer's meshes and textures from procedural shapes and writes them into one
 * folder. Make pairs a file name and material with a shape function, which draws through a
 * ShapeBuilder into a new mesh. The builder keeps its current frame and colour from one primitive
 * to the next, so the order of SetFrame, SetColor and drawing calls decides where a part lands and
 * how it is coloured. WriteEngineAssets saves the engine meshes, then the gizmos, then the
 * textures, and stops at the first failure.
 */
#include "renderer/assetwriter/EngineAssets.h"

#include "renderer/assetwriter/ShapeBuilder.h"

#include <QColor>
#include <QDir>

#include <algorithm>
#include <cmath>
#include <functional>

namespace velk::renderer {

namespace {

// Icons drawn with the two-colour icon program weigh their first colour by the vertex colour's red and their
// second by its green.
void FirstIconColor(ShapeBuilder& b)
{
    b.SetColor(1.0f, 0.0f, 0.0f);
}

void SecondIconColor(ShapeBuilder& b)
{
    b.SetColor(0.0f, 1.0f, 0.0f);
}

// Joint shapes face the camera: they lie in the XY plane, thin along Z.
void Disc(ShapeBuilder& b, float radius, ShapeFrame frame = {})
{
    // Only the origin of the given frame is used; its orientation is replaced so that the
    // cylinder's axis lies along Z, which leaves a disc 0.008 thick.
    b.SetFrame(ShapeFrame::ZAlongY(frame.origin));
    b.Cylinder(radius, -0.004f, 0.004f, 32);
}

void Ring(ShapeBuilder& b, float radius, float tube, ShapeFrame frame = {})
{
    b.SetFrame(ShapeFrame::ZAlongY(frame.origin));
    b.Torus(radius, tube, 40, 8);
}

void SquareRing(ShapeBuilder& b, float side, float bar)
{
    const float h = side * 0.5f;
    for (int k = 0; k < 4; ++k) {
        // Each bar is moved out by half the side and is one bar width longer than the side, so the
        // corners fill up: side 0.1 and bar 0.014 give bars 0.114 long whose outer edges lie at
        // 0.057, exactly half that length.
        b.SetFrame(ShapeFrame::AboutZ(static_cast<float>(k) * kPi * 0.5f).At(0.0f, h, 0.0f));
        b.Box(side + bar, bar, 0.008f);
    }
}

void Diamond(ShapeBuilder& b, float side)
{
    b.SetFrame(ShapeFrame::AboutZ(kPi * 0.25f));
    b.Box(side, side, 0.008f);
}

NamedEngineMesh Make(const char* file, const char* material, std::array<double, 4> diffuse,
    const std::function<void(ShapeBuilder&)>& shape)
{
    EngineMeshData mesh;
    mesh.materialName = material;
    mesh.diffuse = diffuse;
    ShapeBuilder builder(mesh);
    // The builder writes into `mesh`, so the shape and Finish must both be done before the mesh is
    // moved into the result.
    shape(builder);
    builder.Finish();
    return { QString::fromLatin1(file), std::move(mesh) };
}

void Bone(ShapeBuilder& b)
{
    // Along +Y from 0 to 1, widest near its root, so that the bone program's gradient runs root to tip.
    b.Cone(0.1f, 0.12f, 0.0f, 4);
    // Both four-sided cones have their base at y = 0.12; the first narrows to the root at 0, this
    // one to the tip at 1.
    b.Cone(0.1f, 0.12f, 1.0f, 4);
}

void EffectorPosition(ShapeBuilder& b)
{
    FirstIconColor(b);
    b.Box(0.08f, 0.08f, 0.08f);
    SecondIconColor(b);
    // The rods reach 0.09 from the centre and the cube only 0.04, so 0.05 of each rod stands out
    // on every side.
    for (const ShapeFrame& f : { ShapeFrame {}, ShapeFrame::YAlongX(), ShapeFrame::YAlongZ() }) {
        b.SetFrame(f);
        b.Cylinder(0.012f, -0.09f, 0.09f, 12);
    }
    // Back to the plain frame, because the combined position and rotation icon adds its ring
    // straight after this call without setting a frame.
    b.SetFrame({});
}

void EffectorRotation(ShapeBuilder& b)
{
    FirstIconColor(b);
    b.SetFrame({});
    b.Torus(0.07f, 0.008f, 40, 8);
    SecondIconColor(b);
    b.SetFrame(ShapeFrame::YAlongX());
    b.Torus(0.07f, 0.008f, 40, 8);
    b.SetFrame(ShapeFrame::YAlongZ());
    b.Torus(0.07f, 0.008f, 40, 8);
}

void Light(ShapeBuilder& b)
{
    FirstIconColor(b);
    b.Sphere(0.06f, 12, 16);
    SecondIconColor(b);
    // Eight rays, 45 degrees apart in the XY plane. They start at 0.08, which leaves a gap of 0.02
    // around the sphere of radius 0.06.
    for (int k = 0; k < 8; ++k) {
        b.SetFrame(ShapeFrame::AboutZ(static_cast<float>(k) * kPi * 0.25f));
        b.Cylinder(0.008f, 0.08f, 0.13f, 8);
    }
    b.SetFrame(ShapeFrame::YAlongZ());
    // The two rays along Z share one frame; the negative range gives the opposite one.
    b.Cylinder(0.008f, -0.13f, -0.08f, 8);
    b.Cylinder(0.008f, 0.08f, 0.13f, 8);
}

void CameraIcon(ShapeBuilder& b)
{
    FirstIconColor(b);
    b.Box(0.1f, 0.08f, 0.14f);
    SecondIconColor(b);
    // The origin lies on the body's end face, half of its 0.14 depth, so the cone touches the body
    // with its tip and widens away from it.
    b.SetFrame(ShapeFrame::YAlongZ({ 0.0f, 0.0f, -0.07f }));
    b.Cone(0.05f, -0.07f, 0.0f, 16);
    // The body's top is at 0.04 and this reel reaches down to 0.06 - 0.035 = 0.025, so it sinks
    // into the body instead of floating above it.
    b.SetFrame(ShapeFrame::YAlongX({ 0.0f, 0.06f, 0.03f }));
    b.Cylinder(0.035f, -0.01f, 0.01f, 16);
    b.SetFrame(ShapeFrame::YAlongX({ 0.0f, 0.06f, -0.04f }));
    b.Cylinder(0.03f, -0.01f, 0.01f, 16);
}

void Group(ShapeBuilder& b)
{
    const float r = 0.05f;
    FirstIconColor(b);
    for (int k = 0; k < 3; ++k) {
        // Starts at the top and goes round by thirds: 90, 210 and 330 degrees.
        const float a = kPi * 0.5f + static_cast<float>(k) * 2.0f * kPi / 3.0f;
        b.SetFrame(ShapeFrame {}.At(std::cos(a) * r, std::sin(a) * r, 0.0f));
        b.Sphere(0.03f, 8, 12);
    }
    SecondIconColor(b);
    b.SetFrame({});
    b.Sphere(0.015f, 6, 8);
}

void Annotation(ShapeBuilder& b)
{
    FirstIconColor(b);
    b.Box(0.2f, 0.13f, 0.01f);
    // The pointer starts on the plate's lower edge, -0.065 being half of 0.13, and the turn of 135
    // degrees makes it slant downwards.
    b.SetFrame(ShapeFrame::AboutZ(kPi * 0.75f, { -0.05f, -0.065f, 0.0f }));
    b.Cone(0.02f, 0.0f, 0.05f, 3);
    SecondIconColor(b);
    for (int line = 0; line < 3; ++line) {
        // The text bars lie at heights 0.035, 0 and -0.035. In depth they run from 0.004 to 0.008
        // while the plate ends at 0.005, so they stand out from its face and never share a plane
        // with it.
        b.SetFrame(ShapeFrame {}.At(0.0f, 0.035f - 0.035f * static_cast<float>(line), 0.006f));
        b.Box(0.15f, 0.012f, 0.004f);
    }
}

void FootControl(ShapeBuilder& b, bool front)
{
    // A plate under the heel or the toes, in the ground plane, with a knob that the pointer can grab.
    b.SetColor(0.2f, 0.75f, 0.95f, 0.6f);
    // Half the plate's thickness of 0.01 is its height here, so its underside rests exactly on the
    // ground at y = 0.
    b.SetFrame(ShapeFrame {}.At(0.0f, 0.005f, front ? 0.06f : -0.04f));
    if (front)
        b.Box(0.1f, 0.01f, 0.08f);
    else
        b.Cylinder(0.05f, -0.005f, 0.005f, 32);
    b.SetColor(1.0f, 0.85f, 0.2f, 1.0f);
    b.SetFrame(ShapeFrame {}.At(0.0f, 0.02f, front ? 0.1f : -0.08f));
    b.Sphere(0.015f, 8, 12);
}

std::function<void(ShapeBuilder&)> Arrow(const ShapeFrame& axis, bool cube)
{
    // The frame is captured by value, so the returned function does not depend on how long the
    // caller's frame lives.
    return [axis, cube](ShapeBuilder& b) {
        b.SetFrame(axis);
        b.Cylinder(0.015f, 0.15f, 0.8f, 16);
        if (cube) {
            // The cube's centre is the shaft's end plus half a side, 0.8 + 0.06, so the two meet
            // without a gap. Change the shaft's length and this offset has to follow.
            b.SetFrame(axis.At(0.0f, 0.86f, 0.0f));
            b.Box(0.12f, 0.12f, 0.12f);
        } else {
            b.Cone(0.06f, 0.8f, 1.0f, 24);
        }
    };
}

std::function<void(ShapeBuilder&)> PlateIn(const ShapeFrame& plane)
{
    // A square between the two axes of the plane, in the plane's local XY.
    return [plane](ShapeBuilder& b) {
        // The plate covers 0.175 to 0.425 along both axes, which keeps it clear of the arrow
        // shafts.
        b.SetFrame(plane.At(0.3f, 0.3f, 0.0f));
        b.Box(0.25f, 0.25f, 0.01f);
    };
}

std::function<void(ShapeBuilder&)> RingAbout(const ShapeFrame& axis)
{
    return [axis](ShapeBuilder& b) {
        b.SetFrame(axis);
        b.Torus(1.0f, 0.015f, 96, 8);
    };
}

const ShapeFrame kAlongX = ShapeFrame::YAlongX();
// Arrows and rings are built about the local Y axis, so this one needs no turn.
const ShapeFrame kAlongY = ShapeFrame {};
const ShapeFrame kAlongZ = ShapeFrame::YAlongZ();

// Cobblestones: a jittered grid of cells whose nearest and second-nearest seeds give each pixel its stone and
// the height of its edge, tiling seamlessly.
struct Cobbles {
    static constexpr int kSize = 256;
    static constexpr int kCells = 8;

    float Hash(int x, int y, int salt) const
    {
        // Unsigned arithmetic wraps by definition, so the same cell and salt give the same value
        // on every build. The low 16 bits are scaled to 0 to 1, both ends included.
        unsigned h = static_cast<unsigned>(x) * 374761393u + static_cast<unsigned>(y) * 668265263u
            + static_cast<unsigned>(salt) * 2147483647u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return static_cast<float>((h ^ (h >> 16)) & 0xFFFFu) / 65535.0f;
    }

    // Height 0 in the mortar rising to 1 inside a stone; the stone's own shade.
    void Sample(int px, int py, float& height, float& shade) const
    {
        const float cell = static_cast<float>(kSize) / kCells;
        const float fx = static_cast<float>(px) / cell, fy = static_cast<float>(py) / cell;
        const int cx = static_cast<int>(std::floor(fx)), cy = static_cast<int>(std::floor(fy));
        float d1 = 1e9f, d2 = 1e9f;
        int best = 0;
        // A seed stays inside its own cell, so the search covers the pixel's cell and its eight
        // neighbours.
        for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i) {
                const int gx = cx + i, gy = cy + j;
                // The remainder of a negative number is negative in C++, hence the second step: gx
                // = -1 gives -1 + 8 = 7. The hash takes the wrapped cell but the position below
                // keeps the unwrapped one, so column 7 reappears just left of column 0 and the
                // picture tiles.
                const int wx = (gx % kCells + kCells) % kCells, wy = (gy % kCells + kCells) % kCells;
                // The jitter keeps each seed between 0.2 and 0.8 of its cell.
                const float sx = static_cast<float>(gx) + 0.2f + 0.6f * Hash(wx, wy, 1);
                const float sy = static_cast<float>(gy) + 0.2f + 0.6f * Hash(wx, wy, 2);
                const float d = std::hypot(fx - sx, fy - sy);
                if (d < d1) {
                    // The former nearest seed becomes the second nearest; this must happen before
                    // d1 is overwritten.
                    d2 = d1;
                    d1 = d;
                    best = wy * kCells + wx;
                } else if (d < d2) {
                    d2 = d;
                }
            }
        // Midway between two seeds the distances are equal and the height is 0. A difference of a
        // quarter cell, 8 pixels, already reaches full height, and the root makes the rise steep
        // at the mortar: 0.25 becomes 0.5.
        const float edge = std::clamp((d2 - d1) * 4.0f, 0.0f, 1.0f);
        height = std::sqrt(edge);
        // The shade depends only on the winning cell, so it is constant across a stone, between
        // 0.75 and 1.
        shade = 0.75f + 0.25f * Hash(best, best * 7, 3);
    }
};

// Kind 0 gives the albedo, 1 the normal map and any other value the grey specular map. All heights
// are computed first, because a normal needs those of the neighbouring pixels.
QImage CobblestoneImage(int kind)
{
    Cobbles cobbles;
    const int n = Cobbles::kSize;
    std::vector<float> heights(static_cast<std::size_t>(n * n)), shades(heights.size());
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            cobbles.Sample(
                x, y, heights[static_cast<std::size_t>(y * n + x)], shades[static_cast<std::size_t>(y * n + x)]);
    // Wraps coordinates at the borders so that slopes also match across the seam: x = -1 reads
    // column 255 and x = 256 reads column 0.
    const auto at = [&](int x, int y) { return heights[static_cast<std::size_t>(((y + n) % n) * n + (x + n) % n)]; };
    QImage image(n, n, QImage::Format_RGBA8888);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float h = at(x, y), s = shades[static_cast<std::size_t>(y * n + x)];
            QColor c;
            if (kind == 0) {
                const float stone = h * s;
                c.setRgbF(0.12 + 0.42 * stone, 0.11 + 0.38 * stone, 0.10 + 0.33 * stone);
            } else if (kind == 1) {
                // The slope is the difference between the two neighbours. Flat ground gives (0.5,
                // 0.5, 1); a difference of 0.25 in x gives dx = 0.5, a length of about 1.118 and a
                // red of about 0.28.
                const float dx = (at(x + 1, y) - at(x - 1, y)) * 2.0f, dy = (at(x, y + 1) - at(x, y - 1)) * 2.0f;
                const float len = std::sqrt(dx * dx + dy * dy + 1.0f);
                c.setRgbF(0.5 - 0.5 * dx / len, 0.5 - 0.5 * dy / len, 0.5 + 0.5 / len);
            } else {
                const float g = 0.05f + 0.45f * h * s;
                c.setRgbF(g, g, g);
            }
            image.setPixelColor(x, y, c);
        }
    return image;
}

} // namespace

// The position in the list is the mesh's slot, so inserting or reordering entries shifts every
// later slot.
std::vector<NamedEngineMesh> MakeEngineMeshes()
{
    const std::array<double, 4> white { 1.0, 1.0, 1.0, 1.0 };
    std::vector<NamedEngineMesh> meshes;
    meshes.push_back(Make("wBBbone.bin", "bone", white, Bone));
    meshes.push_back(Make("wBBjoint_default.bin", "joint", white, [](ShapeBuilder& b) { Disc(b, 0.05f); }));
    meshes.push_back(Make("wBBjoint_selected.bin", "jointSelected", white, [](ShapeBuilder& b) {
        // The ring's inner edge is at 0.05 and the disc ends at 0.035, so a gap stays visible
        // between them.
        Ring(b, 0.06f, 0.01f);
        Disc(b, 0.035f);
    }));
    meshes.push_back(Make("wBBjoint_ePos.bin", "effectorPosition", white, EffectorPosition));
    meshes.push_back(Make("wBBjoint_eRot.bin", "effectorRotation", white, EffectorRotation));
    meshes.push_back(Make("wBBjoint_ePosRot.bin", "effectorPositionRotation", white, [](ShapeBuilder& b) {
        EffectorPosition(b);
        SecondIconColor(b);
        b.Torus(0.09f, 0.008f, 40, 8);
    }));
    meshes.push_back(Make("wBBlight.bin", "light", white, Light));
    meshes.push_back(Make("wBBcam.bin", "camera", white, CameraIcon));
    meshes.push_back(Make("wBBgroup-multi.bin", "group", white, Group));
    meshes.push_back(Make("wBBannot-multi.bin", "annotation", white, Annotation));
    meshes.push_back(
        Make("wBBjoint_root.bin", "jointRoot", white, [](ShapeBuilder& b) { SquareRing(b, 0.1f, 0.014f); }));
    meshes.push_back(Make("wBBjoint_rootSelected.bin", "jointRootSelected", white, [](ShapeBuilder& b) {
        SquareRing(b, 0.12f, 0.016f);
        b.SetFrame({});
        b.Box(0.06f, 0.06f, 0.008f);
    }));
    meshes.push_back(Make("wBBjoint_end.bin", "jointEnd", white, [](ShapeBuilder& b) { Disc(b, 0.03f); }));
    meshes.push_back(Make("wBBjoint_endSelected.bin", "jointEndSelected", white, [](ShapeBuilder& b) {
        Disc(b, 0.03f);
        Ring(b, 0.05f, 0.008f);
    }));
    meshes.push_back(Make("wBBjoint_6dof.bin", "joint6dof", white, [](ShapeBuilder& b) { Diamond(b, 0.07f); }));
    meshes.push_back(Make("wBBjoint_6dofSelected.bin", "joint6dofSelected", white, [](ShapeBuilder& b) {
        Diamond(b, 0.07f);
        Ring(b, 0.07f, 0.01f);
    }));
    meshes.push_back(Make("SFC_control-object_back-V06.bin", "footControlBack", { 0.2, 0.75, 0.95, 0.6 },
        [](ShapeBuilder& b) { FootControl(b, false); }));
    meshes.push_back(Make("SFC_control-object_front-V06.bin", "footControlFront", { 0.2, 0.75, 0.95, 0.6 },
        [](ShapeBuilder& b) { FootControl(b, true); }));
    return meshes;
}

std::vector<NamedEngineMesh> MakeGizmoMeshes()
{
    const std::array<double, 4> red { 1.0, 0.0, 0.0, 1.0 }, green { 0.0, 1.0, 0.0, 1.0 }, blue { 0.0, 0.0, 1.0, 1.0 };
    std::vector<NamedEngineMesh> gizmos;
    gizmos.push_back(Make("wGhizmo-translateCAM.bin", "gizmoCamera", { 0.9, 0.9, 0.9, 1.0 }, [](ShapeBuilder& b) {
        b.SetFrame(ShapeFrame::ZAlongY());
        b.Torus(0.15f, 0.015f, 48, 8);
    }));
    gizmos.push_back(Make("wGhizmo-translateX_m.bin", "axisX", red, Arrow(kAlongX, false)));
    gizmos.push_back(Make("wGhizmo-translateY_m.bin", "axisY", green, Arrow(kAlongY, false)));
    gizmos.push_back(Make("wGhizmo-translateZ_m.bin", "axisZ", blue, Arrow(kAlongZ, false)));
    // A plate takes the colour of the axis it is perpendicular to: XY is blue like Z, XZ green
    // like Y, YZ red like X.
    gizmos.push_back(Make("wGhizmo-translateXY_m.bin", "planeXY", blue, PlateIn(ShapeFrame {})));
    // Local X and Y are mapped onto world X and Z. The third axis is their cross product, -Y,
    // which keeps the frame right-handed; the YZ plate below follows the same rule with -X.
    gizmos.push_back(Make("wGhizmo-translateXZ_m.bin", "planeXZ", green,
        PlateIn(ShapeFrame { {}, { 1, 0, 0 }, { 0, 0, 1 }, { 0, -1, 0 } })));
    gizmos.push_back(Make("wGhizmo-translateYZ_m.bin", "planeYZ", red,
        PlateIn(ShapeFrame { {}, { 0, 0, 1 }, { 0, 1, 0 }, { -1, 0, 0 } })));
    gizmos.push_back(Make("wGhizmo-rotateX_m.bin", "rotateX", red, RingAbout(kAlongX)));
    gizmos.push_back(Make("wGhizmo-rotateY_m.bin", "rotateY", green, RingAbout(kAlongY)));
    gizmos.push_back(Make("wGhizmo-rotateZ_m.bin", "rotateZ", blue, RingAbout(kAlongZ)));
    gizmos.push_back(Make("wGhizmo-scaleX_m.bin", "scaleX", red, Arrow(kAlongX, true)));
    gizmos.push_back(Make("wGhizmo-scaleY_m.bin", "scaleY", green, Arrow(kAlongY, true)));
    gizmos.push_back(Make("wGhizmo-scaleZ_m.bin", "scaleZ", blue, Arrow(kAlongZ, true)));
    return gizmos;
}

std::vector<std::pair<QString, QImage>> MakeEngineTextures()
{
    QImage black(2, 2, QImage::Format_RGBA8888);
    black.fill(QColor(0, 0, 0, 255));
    return { { QStringLiteral("Black2x2.png"), black },
        { QStringLiteral("CobblestoneAlbedo.png"), CobblestoneImage(0) },
        { QStringLiteral("CobblestoneNormal.png"), CobblestoneImage(1) },
        { QStringLiteral("CobblestoneSpec.png"), CobblestoneImage(2) } };
}

// `error` must point to a string, since the messages here are written straight through it. Files
// saved before a failure stay in the folder.
bool WriteEngineAssets(const QString& folder, QString* error)
{
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot create the folder %1").arg(folder);
        return false;
    }
    // Both lists are built in full before the first file is written.
    for (const auto& list : { MakeEngineMeshes(), MakeGizmoMeshes() })
        for (const auto& [name, mesh] : list)
            if (!WriteEngineMeshFile(folder + QLatin1Char('/') + name, mesh, error))
                return false;
    for (const auto& [name, image] : MakeEngineTextures())
        if (!image.save(folder + QLatin1Char('/') + name, "PNG")) {
            *error = QStringLiteral("cannot write %1/%2").arg(folder, name);
            return false;
        }
    return true;
}

} // namespace velk::renderer
