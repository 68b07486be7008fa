// Meshes of a scene drawn through the real renderer on the offscreen context: nodes made in the scene graph,
// queued as the command layer queues them, brought over by the update step and drawn by a frame.
#include "InstalledRenderer.h"
#include "RendererFixture.h"

#include "support/CommandHarness.h"

#include "humanoid/Humanoid.h"

#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "renderer/LightClass.h"
#include "renderer/RendererState.h"
#include "scene/NodeType.h"
#include "scenegraph/SceneGraph.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace {

using velk::command::SceneImpl;
using velk::maths::Real3;
using velk::scene::Color;
using velk::test::GlTestContext;
namespace T = velk::scene::NodeTypes;

// A box mesh node with its own material: 24 vertices (x, y, z, 1) with outward normals, two triangles a face,
// counter-clockwise seen from outside.
std::string AddBox(velk::scenegraph::SceneGraph& graph, const std::string& name, const Real3& centre, const Real3& half,
    const Color& diffuse)
{
    std::vector<float> positions, normals;
    std::vector<unsigned> faces;
    const Real3 axes[3] = { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } };
    for (int axis = 0; axis < 3; ++axis)
        for (double sign : { 1.0, -1.0 }) {
            const Real3 n = axes[axis] * sign;
            const Real3 u = axes[(axis + 1) % 3] * sign, v = axes[(axis + 2) % 3];
            const unsigned first = static_cast<unsigned>(positions.size() / 4);
            for (const auto& [a, b] : { std::pair { -1.0, -1.0 }, { 1.0, -1.0 }, { 1.0, 1.0 }, { -1.0, 1.0 } }) {
                const Real3 q = n + u * a + v * b;
                const Real3 p = centre + Real3(q.x * half.x, q.y * half.y, q.z * half.z);
                positions.insert(positions.end(), { float(p.x), float(p.y), float(p.z), 1.0f });
                normals.insert(normals.end(), { float(n.x), float(n.y), float(n.z), 0.0f });
            }
            faces.insert(faces.end(), { first, first + 1, first + 2, first, first + 2, first + 3 });
        }
    const std::string mesh = graph.CreateNode(T::Mesh, name);
    const std::string material = graph.CreateNode(T::Material, name + "Material");
    graph.SetAttributeValue(mesh, "Positions", positions);
    graph.SetAttributeValue(mesh, "Normals", normals);
    graph.SetAttributeValue(mesh, "FacesIndices", faces);
    graph.SetAttributeValue(material, "Diffuse", diffuse);
    graph.SetAttributeValue(material, "Specular", Color(0, 0, 0, 1));
    graph.SetAttributeValue(mesh, "Material", material);
    return mesh;
}

class MeshPasses : public velk::test::InstalledRendererTest {
protected:
    void SetUp() override
    {
        InstalledRendererTest::SetUp();
        if (HasFatalFailure())
            return;
        std::lock_guard<velk::command::CheckedMutex> lock(velk::command::gSceneMutex);
        // Seen from above, with nothing but the meshes: no grid, ground or joints, a dim ambient.
        const std::string camera = SceneImpl::GetDefaultCamera();
        m_Graph->SetAttributeValue(camera, "Width", static_cast<unsigned>(GlTestContext::kWidth));
        m_Graph->SetAttributeValue(camera, "Height", static_cast<unsigned>(GlTestContext::kHeight));
        m_Graph->SetAttributeValue(camera, "Position", Real3(0.0, 30.0, 0.01));
        m_Graph->SetAttributeValue(camera, "LookAt", Real3(0.0, 0.0, 0.0));
        const std::string display = SceneImpl::GetDefaultDisplaySettings();
        for (const char* flag : { "GridVisibility", "GroundVisibility", "JointsVisibility" })
            m_Graph->SetAttributeValue(display, flag, false);
        velk::command::CommandStatus status = 0;
        SceneImpl::SetAmbientColor(Color(0.1, 0.1, 0.1, 1.0), status);
        // A grey floor and a red box standing on it at the origin; they and the default scene are queued as the
        // first synchronisation queues a scene.
        AddBox(*m_Graph, "Floor", Real3(0, -0.5, 0), Real3(20, 0.5, 20), Color(0.8, 0.8, 0.8, 1));
        AddBox(*m_Graph, "RedBox", Real3(0, 3, 0), Real3(3, 3, 3), Color(1, 0, 0, 1));
        m_Ovra->AddPendings(m_Graph->GetAllNodeUuids());
        // One point light above and to the side (+x) of the origin, queued by its creation; the default light
        // stays off.
        const std::string defaultLight = m_Graph->GetDefaultDirectionalUuid();
        m_Graph->SetAttributeValue(defaultLight, "CastLight", false);
        m_Graph->SetAttributeValue(defaultLight, "CastShadows", false);
        const auto [transform, light] = SceneImpl::CreateLight("Lamp", status);
        m_Light = light;
        m_Graph->SetAttributeValue(transform, "LocalTranslation", Real3(8.0, 15.0, 0.0));
        m_Graph->SetAttributeValue(m_Light, "LightType", velk::scene::LightType::Point);
        m_Graph->SetAttributeValue(m_Light, "Color", Color(1, 1, 1, 1));
        m_Graph->SetAttributeValue(m_Light, "CastLight", true);
        m_Graph->SetAttributeValue(m_Light, "CastShadows", true);
    }

    void SetLight(const char* attribute, bool on)
    {
        std::lock_guard<velk::command::CheckedMutex> lock(velk::command::gSceneMutex);
        m_Graph->SetAttributeValue(m_Light, attribute, on);
    }

    std::string m_Light;
};

// The centre of the view shows the red box's top; the floor on either side of it along x is in the view too.
constexpr int kCentre = GlTestContext::kWidth / 2;

TEST_F(MeshPasses, TheLightShadesTheMeshesOverTheAmbientTerm)
{
    Frame();
    const auto lit = GlTestContext::pixel(kCentre, kCentre);
    SetLight("CastLight", false);
    SetLight("CastShadows", false);
    Frame(); // no active light: the unlit pass, ambient only
    const auto unlit = GlTestContext::pixel(kCentre, kCentre);
    EXPECT_NEAR(unlit[0], 26, 8); // 0.1 ambient × red
    EXPECT_GT(lit[0], unlit[0] + 100);
    EXPECT_LT(lit[1], 30); // still red
    EXPECT_LT(lit[2], 30);
}

TEST_F(MeshPasses, TheBoxCastsItsShadowOnTheFloorAwayFromTheLight)
{
    // The floor beside the box on the far side from the light (either way the view's x runs).
    const auto floorPair = [] {
        return std::pair { GlTestContext::pixel(kCentre - 12, kCentre), GlTestContext::pixel(kCentre + 12, kCentre) };
    };
    Frame();
    const auto [leftShadowed, rightShadowed] = floorPair();
    SetLight("CastShadows", false);
    Frame();
    const auto [leftLit, rightLit] = floorPair();
    const int shadowed = std::min(leftShadowed[0], rightShadowed[0]);
    const int lit = leftShadowed[0] < rightShadowed[0] ? leftLit[0] : rightLit[0];
    EXPECT_LT(shadowed + 40, lit);
    // The other side is lit alike with and without shadows.
    const int otherShadowed = std::max(leftShadowed[0], rightShadowed[0]);
    const int otherLit = leftShadowed[0] < rightShadowed[0] ? rightLit[0] : leftLit[0];
    EXPECT_NEAR(otherShadowed, otherLit, 3);
}

TEST_F(MeshPasses, ATransparentBoxLetsWhatIsBehindItShowThrough)
{
    {
        std::lock_guard<velk::command::CheckedMutex> lock(velk::command::gSceneMutex);
        const std::string glass = AddBox(*m_Graph, "GreenGlass", Real3(0, 8, 0), Real3(2, 0.5, 2), Color(0, 1, 0, 0.5));
        m_Ovra->AddPendings({ glass });
    }
    SetLight("CastShadows", false); // the glass would shade the box under it
    Frame();
    const auto seen = GlTestContext::pixel(kCentre, kCentre);
    EXPECT_GT(seen[1], 60); // the green of the glass
    EXPECT_GT(seen[0], 60); // and the red box under it
    EXPECT_LT(seen[2], 30);
}

} // namespace

namespace {

class SkinnedCharacter : public velk::test::InstalledRendererTest {
protected:
    void SetUp() override
    {
        InstalledRendererTest::SetUp();
        if (HasFatalFailure())
            return;
        velk::command::CommandImpl::InstallServices();
        {
            std::lock_guard<velk::command::CheckedMutex> lock(velk::command::gSceneMutex);
            m_Ovra->AddPendings(m_Graph->GetAllNodeUuids());
        }
        // A lighter skin and a shorter dance than the shared one: enough for a 64 × 64 view.
        velk::humanoid::HumanoidOptions options;
        options.triangles = 2000;
        options.keyedFrames = 60;
        std::string error;
        ASSERT_TRUE(velk::humanoid::BuildHumanoid(options, m_Humanoid, &error)) << error;
        std::lock_guard<velk::command::CheckedMutex> lock(velk::command::gSceneMutex);
        const std::string camera = SceneImpl::GetDefaultCamera();
        m_Graph->SetAttributeValue(camera, "Width", static_cast<unsigned>(GlTestContext::kWidth));
        m_Graph->SetAttributeValue(camera, "Height", static_cast<unsigned>(GlTestContext::kHeight));
        m_Graph->SetAttributeValue(camera, "Position", Real3(0.0, 1.0, 3.0));
        m_Graph->SetAttributeValue(camera, "LookAt", Real3(0.0, 1.0, 0.0));
        const std::string display = SceneImpl::GetDefaultDisplaySettings();
        for (const char* flag : { "GridVisibility", "GroundVisibility", "JointsVisibility" })
            m_Graph->SetAttributeValue(display, flag, false);
    }

    velk::humanoid::Humanoid m_Humanoid;
};

// The skin is drawn through its joint palette in its material's colour: lit on the side facing the light, and it
// moves with the keyed body.
TEST_F(SkinnedCharacter, TheSkinIsDrawnInItsMaterialAndFollowsThePalette)
{
    const auto silhouette = [] {
        std::vector<bool> covered;
        for (int y = 0; y < GlTestContext::kHeight; ++y)
            for (int x = 0; x < GlTestContext::kWidth; ++x) {
                const auto p = GlTestContext::pixel(x, y);
                covered.push_back(p[0] > p[2] + 30); // skin: red well above blue; the background is bluish grey
            }
        return covered;
    };
    Frame();
    const std::vector<bool> first = silhouette();
    const auto count = [](const std::vector<bool>& v) { return std::count(v.begin(), v.end(), true); };
    EXPECT_GT(count(first), 150) << "the body in its skin colour";
    velk::command::Scene::SetCurrentFrame(30.0);
    Frame();
    const std::vector<bool> later = silhouette();
    EXPECT_GT(count(later), 150);
    std::size_t moved = 0;
    for (std::size_t i = 0; i < first.size(); ++i)
        moved += first[i] != later[i] ? 1 : 0;
    EXPECT_GT(moved, 8u) << "the keyed pose moved the skin";
}

} // namespace
