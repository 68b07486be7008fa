/*
 * Checks how BoneRecordBuilder turns a joint hierarchy and a camera into coloured draw records,
 * and how it orders them for drawing. Small chains are written as ChainJoint rows, which Chain
 * expands into BoneJoint values with the parent's state copied in, while the camera view supplies
 * the pixel scale that lengths and widths depend on. Build fills a record list and a list of shape
 * colours, and Describe shortens the records to kind and palette index so that one table row can
 * state a whole result. The geometry tests read the record matrices directly, and the sort test
 * uses hand-made records.
 */
#include "renderer/BoneRecords.h"
#include "renderer/RendererState.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace velk::renderer;
using velk::maths::Matrix4x4;
using velk::maths::Matrix4x4Gen;
using velk::maths::Real3;

Matrix4x4 At(const Real3& p)
{
    Matrix4x4 m;
    m.SetTranslation(p);
    return m;
}

// An orthographic camera at (0, 1, 10) looking down −Z onto a 400 × 400 view of 8 × 8 units: 50 pixels per unit,
// the world point (0, 1) at the centre.
BoneView OrthoView()
{
    BoneView view;
    // Vectors multiply from the left, so the translation sits in the last row and the view comes
    // before the projection in the product below. Scaling by 0.25 puts 4 units from the centre at
    // the edge of clip space, hence 8 units across 400 pixels. World z 0 becomes view z −10 and
    // depth 1, while z 10.5 becomes view z 0.5 and depth −0.05.
    view.view = Matrix4x4Gen(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, -10, 1);
    view.viewProjection = view.view * Matrix4x4Gen(0.25, 0, 0, 0, 0, 0.25, 0, 0, 0, 0, -0.1, 0, 0, 0, 0, 1);
    view.eye = Real3(0, 1, 10);
    view.width = view.height = 400.0;
    view.right = view.bottom = 400.0;
    view.orthographic = true;
    view.orthoWidth = 50.0;
    view.windowWidth = 400;
    return view;
}

// One row of a test chain. `parent` is an index into the same vector and a negative value marks a
// root; the defaults let a row stop after the last flag it needs.
struct ChainJoint {
    Real3 at;
    int parent = -1;
    bool selected = false;
    bool influenced = false;
    bool onPath = false;
    bool byEffector = false;
    bool visible = true;
};

// The joints as the pass sees them, with the shape colour index the joint's own rule would give.
std::vector<BoneJoint> Chain(const std::vector<ChainJoint>& chain)
{
    std::vector<BoneJoint> joints;
    for (const ChainJoint& c : chain) {
        BoneJoint j;
        j.world = At(c.at);
        j.visible = c.visible;
        j.selected = c.selected;
        j.influenced = c.influenced;
        j.onPath = c.onPath;
        j.upInfluencedByEffector = c.byEffector;
        j.colourId = c.selected ? 1 : 0;
        // A root asks for shape 4 and other joints for shape 0, which is why the expected strings
        // begin with "4/".
        j.meshCode = c.parent < 0 ? 4 : 0;
        if (c.parent >= 0) {
            // Parent state is read from the chain row and not from `joints`, so a parent may stand
            // after its child. The index is not range-checked and has to lie inside the chain.
            const ChainJoint& p = chain[static_cast<std::size_t>(c.parent)];
            j.hasParent = true;
            j.parentMatrix = At(p.at);
            j.parentSelected = p.selected;
            j.parentInfluenced = p.influenced;
            j.parentOnPath = p.onPath;
            j.parentUpInfluencedByEffector = p.byEffector;
            j.parentObject = true;
            // Unlike the parent fields above, this flag comes from the child's row. In the
            // effector case mid has it and its bone gets palette 11; the tip lacks it and its bone
            // stays at 0.
            j.parentListsAsInfluenced = c.byEffector;
        }
        joints.push_back(j);
    }
    return joints;
}

// The palette as the renderer's start-up writes it.
const decltype(RendererState::palette)& Palette()
{
    // Built on the first call and kept until the program ends, so PaletteIndex compares against
    // the same colours the builders were given.
    static const auto palette = [] {
        RendererState state;
        state.WritePalette();
        return state.palette;
    }();
    return palette;
}

int PaletteIndex(const PaletteColour& colour)
{
    // The first match wins, so of two equal palette entries the lower index is reported. A mixed
    // colour that is in no entry gives −1.
    for (std::size_t i = 0; i < Palette().size(); ++i)
        if (Palette()[i] == colour)
            return static_cast<int>(i);
    return -1;
}

// "kind/palette index" of each record, in record order.
std::string Describe(const std::vector<BoneRecord>& records)
{
    std::ostringstream text;
    for (const BoneRecord& r : records)
        text << (text.tellp() > 0 ? " " : "") << r.kind << "/" << PaletteIndex(r.colour);
    return text.str();
}

class BoneRecords : public ::testing::Test { };

TEST_F(BoneRecords, ChainRecordsFollowSelectionCullingAndEndShapes)
{
    const Real3 root(0, 0, 0), mid(0, 1, 0), tip(0, 2, 0);
    struct Case {
        const char* what;
        std::vector<ChainJoint> chain;
        BoneRecordBuilder::Settings settings;
        const char* records;
    };
    // A joint's own shape comes first and the bone to its parent after it. "4/0 0/1 2/0 0/1 2/2"
    // is the root's shape, mid's shape and bone, then the tip's shape and bone; just the last bone
    // has two selected ends and takes colour 2. In the settings, 5 in first place stands for the
    // sketch brush and 2 in second place for two selected joints.
    const Case cases[] = {
        { "a plain chain: shapes, then each joint's bone in clip space", { { root }, { mid, 0 }, { tip, 1 } }, {},
            "4/0 0/0 2/0 0/0 2/0" },
        { "two selected joints light their bone", { { root }, { mid, 0, true }, { tip, 1, true } },
            { 1, 2, 0, 1.0, false }, "4/0 0/1 2/0 0/1 2/2" },
        { "the selection's influence outside the sketch brushes",
            { { root, -1, false, true }, { mid, 0, false, true }, { tip, 1 } }, { 1, 1, 0, 1.0, false },
            "4/0 0/0 2/2 0/0 2/0" },
        { "sketch brush, two selected, influenced bones off the path are red",
            { { root, -1, true, true }, { mid, 0, false, true }, { tip, 1, true, true } }, { 5, 2, 0, 1.0, false },
            "4/1 0/0 2/12 0/1 2/12" },
        { "sketch brush, two selected, the path between them is yellow",
            { { root, -1, true, true, true }, { mid, 0, false, true, true }, { tip, 1, true, true, true } },
            { 5, 2, 3, 1.0, false }, "4/1 0/0 2/3 0/1 2/3" },
        { "a chain under an effector",
            { { root, -1, false, false, false, true }, { mid, 0, false, false, false, true }, { tip, 1 } }, {},
            "4/0 0/0 2/11 0/0 2/0" },
        { "end shapes that overlap on screen hide the bone", { { root }, { mid, 0 }, { Real3(0, 1.01, 0), 1 } }, {},
            "4/0 0/0 2/0 0/0" },
        { "a bone with both ends off the view is left out",
            { { Real3(10, 0, 0) }, { Real3(10, 1, 0), 0 }, { Real3(0, 1, 0), 1 } }, {}, "4/0 0/0 0/0 2/0" },
        { "one end in view is enough", { { root }, { Real3(6, 0, 0), 0 } }, {}, "4/0 0/0 2/0" },
        { "a hidden joint keeps its bone", { { root }, { mid, 0, false, false, false, false, false }, { tip, 1 } }, {},
            "4/0 2/0 0/0 2/0" },
        { "a bone reaching behind the near plane is drawn in world space",
            { { root }, { mid, 0 }, { Real3(0, 2, 10.5), 1 } }, {}, "4/0 0/0 2/0 0/0 3/0" },
        { "a ghost pose is all palette 13", { { root, -1, true }, { mid, 0, true }, { tip, 1 } },
            { 1, 2, 0, 1.0, true }, "4/13 0/13 2/13 0/13 2/13" },
    };
    // The culling rows in pixels: ends 0.01 units apart are 0.5 pixels apart, less than two end
    // radii of 0.9, so the bone goes. x = 10 lies 500 pixels right of the centre, past the edge at
    // 200, and a bone is dropped when both ends are out like this.
    for (const Case& c : cases) {
        const BoneRecordBuilder builder(Palette(), c.settings, OrthoView());
        std::vector<BoneRecord> records;
        std::vector<PaletteColour> shapes;
        builder.Build(Chain(c.chain), records, shapes);
        EXPECT_EQ(Describe(records), c.records) << c.what;
        // The hidden joint has no shape record but still gets a shape colour, so this list is
        // indexed by joint and not by record.
        EXPECT_EQ(shapes.size(), c.chain.size()) << c.what;
    }
}

TEST_F(BoneRecords, ClipSpaceBonesRunBetweenTheEndShapes)
{
    const BoneRecordBuilder builder(Palette(), {}, OrthoView());
    std::vector<BoneRecord> records;
    std::vector<PaletteColour> shapes;
    builder.Build(Chain({ { Real3(0, 0, 0) }, { Real3(0, 1, 0), 0 } }), records, shapes);
    ASSERT_EQ(records.size(), 3u);
    const BoneRecord& bone = records[2];
    // Ends at pixels y 250 and 200, each moved in by the small end radius 0.018 × 50 = 0.9 pixels.
    const double aY = 2.0 * (1.0 - 249.1 / 400.0) - 1.0, bY = 2.0 * (1.0 - 200.9 / 400.0) - 1.0;
    // Row 3 holds the bone's start at the parent's end and row 1 its run to the joint: from
    // −0.2455 to −0.0045, a length of 0.241. Pixel y counts downwards, hence the 1 − y / 400 in
    // the expected values.
    EXPECT_NEAR(bone.matrix[3][0], 0.0, 1e-9);
    EXPECT_NEAR(bone.matrix[3][1], aY, 1e-9);
    EXPECT_NEAR(bone.matrix[1][1], bY - aY, 1e-9);
    // The matrix is in clip space, so the record carries the joint's world position as well;
    // SortBackToFront measures distance from it.
    EXPECT_EQ(bone.position, Real3(0, 1, 0));
    // Width in orthographic: k / (window width · 0.5 / OrthoWidth) = 1 / 4.
    EXPECT_NEAR(bone.matrix[0][0], 0.25, 1e-9);
    EXPECT_NEAR(bone.matrix[2][2], 0.25, 1e-9);
}

TEST_F(BoneRecords, SelectedEndsGrowAndCanSwallowAShortBone)
{
    // 3 pixels between the ends: two small ends (0.9 each) leave it, two selected ones (2 each) cover it.
    const std::vector<ChainJoint> plain { { Real3(0, 0, 0) }, { Real3(0, 0.06, 0), 0 } };
    const std::vector<ChainJoint> selected { { Real3(0, 0, 0), -1, true }, { Real3(0, 0.06, 0), 0, true } };
    const BoneRecordBuilder builder(Palette(), { 1, 2, 0, 1.0, false }, OrthoView());
    std::vector<BoneRecord> records;
    std::vector<PaletteColour> shapes;
    builder.Build(Chain(plain), records, shapes);
    EXPECT_EQ(records.size(), 3u);
    // Emptied so that the second count can come from the selected chain alone.
    records.clear();
    builder.Build(Chain(selected), records, shapes);
    EXPECT_EQ(records.size(), 2u);
}

TEST_F(BoneRecords, PerspectiveBonesThinWithDistanceAndVanishAlongTheView)
{
    // A 90° camera at the origin looking down −Z on a 400-pixel window.
    BoneView view;
    // Clip w is −z here, so a point's offset on screen shrinks in proportion to its depth.
    view.viewProjection = Matrix4x4Gen(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, -1, 0, 0, -0.2, 0);
    view.width = view.height = view.right = view.bottom = 400.0;
    view.fieldOfView = 90.0;
    view.windowWidth = 400;
    const BoneRecordBuilder builder(Palette(), {}, view);
    // Width k / distance with k = 1 / (2 tan 45°).
    for (const auto& [distance, width] : { std::pair { 2.0, 0.25 }, std::pair { 20.0, 0.025 } }) {
        std::vector<BoneRecord> records;
        std::vector<PaletteColour> shapes;
        // The 0.05 units between the joints are 5 pixels at distance 2 but half a pixel at
        // distance 20. The far bone is still expected, so the end radii have to shrink with
        // distance too.
        builder.Build(Chain({ { Real3(0, 0, -distance) }, { Real3(0, 0.05, -distance), 0 } }), records, shapes);
        ASSERT_EQ(records.size(), 3u) << distance;
        EXPECT_NEAR(records[2].matrix[0][0], width, 1e-9) << distance;
    }
    // A bone pointing at the eye has no length on screen.
    std::vector<BoneRecord> records;
    std::vector<PaletteColour> shapes;
    // Both joints project to the centre of the window, whatever their depth.
    builder.Build(Chain({ { Real3(0, 0, -2) }, { Real3(0, 0, -3), 0 } }), records, shapes);
    EXPECT_EQ(records.size(), 2u);
}

TEST_F(BoneRecords, ShapeColoursRampHoverAndFade)
{
    const BoneRecordBuilder sketch(Palette(), { 5, 3, 0, 1.0, false }, OrthoView());
    const BoneRecordBuilder select(Palette(), { 0, 3, 0, 1.0, false }, OrthoView());
    BoneJoint j;
    j.colourId = 9;
    j.rampT = 0.5;
    const PaletteColour ramp = select.ShapeColour(j);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(ramp[i], 0.5f * (Palette()[9][i] + Palette()[10][i]));
    // The same joint is changed step by step, so its ramp colour is still set here and hovering
    // has to override it: palette 2 normally, 3 with the sketch brush.
    j.hovered = true;
    EXPECT_EQ(PaletteIndex(select.ShapeColour(j)), 2);
    EXPECT_EQ(PaletteIndex(sketch.ShapeColour(j)), 3);
    // Hovering is still on, so full alignment with the view has to win over the hover colour.
    j.viewAlignment = 1.0;
    EXPECT_EQ(PaletteIndex(sketch.ShapeColour(j)), 6);
}

TEST(BoneSort, FarthestFirstAndClipSpaceBonesByTheirJoint)
{
    std::vector<BoneRecord> records(5);
    records[0].matrix = At(Real3(0, 0, -1));
    records[1].matrix = At(Real3(0, 0, -5));
    // A clip-space bone: its matrix is near the origin, its joint far.
    records[2].kind = BoneRecord::kClipSpaceBone;
    records[2].matrix = At(Real3(0.1, 0.1, 0));
    records[2].position = Real3(0, 0, -9);
    records[3].matrix = At(Real3(0, 3, 0));
    records[4].matrix = At(Real3(3, 0, 0));
    std::vector<BoneIcon> icons;
    // The icons point into `records`, which must not grow until the order has been read back
    // through those pointers.
    for (const BoneRecord& r : records)
        icons.push_back({ nullptr, &r.matrix, r.kind == BoneRecord::kClipSpaceBone ? 5 : 0, &r });
    // The distances from the eye are 1, 5, 9, 3 and 3. Measured by its matrix, record 2 would be
    // about 0.14 away and come last instead of first.
    BoneRecordBuilder::SortBackToFront(icons, Real3(0, 0, 0));
    std::vector<std::size_t> order;
    for (const BoneIcon& icon : icons)
        order.push_back(static_cast<std::size_t>(icon.record - records.data()));
    // Records 3 and 4 are equally far and keep their order.
    EXPECT_EQ(order, (std::vector<std::size_t> { 2, 1, 3, 4, 0 }));
}

} // namespace
