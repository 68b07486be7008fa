#include "importexport/fbx/FbxImportHarness.h"

#include "importexport/fbx/LoaderFBX.h"
#include "importexport/fbx/SceneBounds.h"
#include "platform/fbx/FbxScene.h"

#include <memory>
#include <string>
#include <vector>

namespace velk::test {
namespace {

namespace fbx = platform::fbx;

fbx::FbxNode* AddChild(fbx::FbxNode& parent, const std::string& name, fbx::AttributeType type)
{
    auto child = std::make_unique<fbx::FbxNode>();
    child->name = name;
    child->hasAttribute = type != fbx::AttributeType::Unknown;
    child->type = type;
    child->parent = &parent;
    parent.children.push_back(std::move(child));
    return parent.children.back().get();
}

std::unique_ptr<fbx::FbxScene> EmptyScene()
{
    auto scene = std::make_unique<fbx::FbxScene>();
    scene->root = std::make_unique<fbx::FbxNode>();
    scene->root->name = "RootNode";
    return scene;
}

// `count` nodes of `type` side by side below the root.
std::unique_ptr<fbx::FbxScene> FlatScene(int count, fbx::AttributeType type)
{
    auto scene = EmptyScene();
    for (int i = 0; i < count; ++i) {
        AddChild(*scene->root, "N" + std::to_string(i), type);
    }
    return scene;
}

// A chain of `depth` nulls below the root: the last one is at depth `depth`.
std::unique_ptr<fbx::FbxScene> ChainScene(int depth)
{
    auto scene = EmptyScene();
    fbx::FbxNode* node = scene->root.get();
    for (int i = 0; i < depth; ++i) {
        node = AddChild(*node, "N" + std::to_string(i), fbx::AttributeType::Null);
    }
    return scene;
}

// `nodes` mesh nodes, each with a mesh of `triangles` triangles skinned to one cluster over its three points.
std::unique_ptr<fbx::FbxScene> MeshScene(int nodes, int triangles, int weightsPerCluster)
{
    auto scene = EmptyScene();
    for (int n = 0; n < nodes; ++n) {
        fbx::FbxNode* node = AddChild(*scene->root, "M" + std::to_string(n), fbx::AttributeType::Mesh);
        fbx::FbxMesh mesh;
        mesh.controlPoints = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } };
        for (int t = 0; t < triangles; ++t) {
            mesh.polygonVertices.insert(mesh.polygonVertices.end(), { 0, 1, 2 });
        }
        fbx::FbxCluster cluster;
        cluster.controlPoints.assign(static_cast<std::size_t>(weightsPerCluster), 0);
        cluster.weights.assign(static_cast<std::size_t>(weightsPerCluster), 1.0);
        mesh.skins.push_back({ { cluster } });
        node->meshes.push_back(std::move(mesh));
    }
    return scene;
}

// Each bound on a scene at it (built) and on one just past it (refused, naming what went past). The bounds are
// small so that the scenes are; every other bound stays out of the way.
TEST(SceneBoundsTest, EachBoundAcceptsAsceneAtItAndRefusesOnePastIt)
{
    const std::uint64_t wide = 1000000;
    struct Case {
        const char* what;
        importexport::SceneBounds bounds;
        std::unique_ptr<fbx::FbxScene> atBound;
        std::unique_ptr<fbx::FbxScene> pastBound;
        const char* reason;
    };
    Case cases[] = {
        // The root counts as a node: 5 below it make 6.
        { "nodes", { 6, wide, wide, wide, wide }, FlatScene(5, fbx::AttributeType::Null),
            FlatScene(6, fbx::AttributeType::Null), "the scene holds more than 6 nodes, the most it can build" },
        { "joints", { wide, 4, wide, wide, wide }, FlatScene(4, fbx::AttributeType::Skeleton),
            FlatScene(5, fbx::AttributeType::Skeleton), "the scene holds more than 4 joints, the most it can build" },
        { "depth", { wide, wide, 7, wide, wide }, ChainScene(7), ChainScene(8),
            "the scene's nodes nest more than 7 levels deep, the most it can build" },
        // Two nodes of 5 triangles: 30 corners; a mesh repeated on another node counts again.
        { "corners", { wide, wide, wide, 30, wide }, MeshScene(2, 5, 1), MeshScene(3, 5, 1),
            "the scene holds more than 30 mesh corners, the most it can build" },
        { "weights", { wide, wide, wide, wide, 20 }, MeshScene(2, 1, 10), MeshScene(2, 1, 11),
            "the scene holds more than 20 skin weights, the most it can build" },
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.what);
        std::string reason;
        EXPECT_TRUE(entry.bounds.Check(*entry.atBound, reason)) << reason;
        reason.clear();
        EXPECT_FALSE(entry.bounds.Check(*entry.pastBound, reason));
        EXPECT_EQ(reason, entry.reason);
    }
}

// A chain far deeper than the bound is measured without recursion and refused; the defaults take the deepest and
// widest skeletons the benchmarks import (1,000 joints below the file's root, 25,000 joints side by side).
TEST(SceneBoundsTest, TheDefaultsTakeTheLargestSkeletonsImportedTodayAndRefuseADeeperChain)
{
    const importexport::SceneBounds defaults;
    std::string reason;
    EXPECT_TRUE(defaults.Check(*ChainScene(1002), reason)) << reason;
    EXPECT_TRUE(defaults.Check(*FlatScene(25000, fbx::AttributeType::Skeleton), reason)) << reason;
    EXPECT_FALSE(defaults.Check(*ChainScene(5000), reason));
    EXPECT_EQ(reason, "the scene's nodes nest more than 1024 levels deep, the most it can build");
    EXPECT_FALSE(defaults.Check(*FlatScene(60000, fbx::AttributeType::Null), reason));
    EXPECT_EQ(reason, "the scene holds more than 50000 nodes, the most it can build");
}

class SceneBoundsImportTest : public FbxImportHarness {
protected:
    void TearDown() override
    {
        importexport::LoaderFBX::SetSceneBounds(importexport::SceneBounds());
        FbxImportHarness::TearDown();
    }
};

// The import of a scene past the bounds is refused with the bound it passed, and the scene (its nodes and the unit
// scale the import would set) is as it was; within the bounds the same file imports.
TEST_F(SceneBoundsImportTest, AnImportPastTheBoundsIsRefusedWithItsReasonAndChangesNothing)
{
    FbxTextScene file;
    file.Units(1.0);
    const std::int64_t hips = file.Model("Hips", "LimbNode", 0, { 0, 100, 0 });
    const std::int64_t spine = file.Model("Spine", "LimbNode", hips, { 0, 10, 0 });
    file.Model("Head", "LimbNode", spine, { 0, 10, 0 });
    const std::string path = Write(file, "three-joints.fbx");

    importexport::SceneBounds bounds;
    bounds.maxJoints = 2;
    importexport::LoaderFBX::SetSceneBounds(bounds);
    const std::set<std::string> before = AllNodes();
    const double unitScale = UnitSystemScale();
    m_Bus->Clear();
    EXPECT_NE(command::Scene::ImportFile(path), "true");
    EXPECT_EQ(m_Bus->CountReports("is too large to import."), 1);
    EXPECT_EQ(m_Bus->CountReports("the scene holds more than 2 joints, the most it can build"), 1);
    EXPECT_EQ(m_Bus->Count("sceneFileImported"), 0);
    EXPECT_EQ(AllNodes(), before);
    EXPECT_EQ(UnitSystemScale(), unitScale);

    importexport::LoaderFBX::SetSceneBounds(importexport::SceneBounds());
    ASSERT_EQ(command::Scene::ImportFile(path), "true");
    EXPECT_EQ(NodesOfType(scene::NodeTypes::Joint).size(), 3U);
}

} // namespace
} // namespace velk::test
