/*
 * Checks what an import makes of meshes, skin weights, materials, textures, skeletons and lights,
 * using files the tests generate as FBX text, binary FBX, COLLADA or OBJ. A test builds its file,
 * runs command::Scene::ImportFile on it, finds the new nodes by type and name and compares their
 * attributes, and some also read the message bus or the logger's last message. Lengths in the FBX
 * text scenes are centimetres and arrive as metres, so the expected numbers are a hundredth of
 * those written. Materials are shared by name within a scene, so a test that imports several files
 * into one scene gives them distinct material names unless the sharing is what it checks.
 */
#include "importexport/fbx/FbxImportHarness.h"

#include "command/logger/Logger.h"
#include "maths/Matrix4x4.h"
#include "maths/Real3.h"
#include "maths/Vec2.h"
#include "scene/Color.h"
#include "scene/Mesh.h"
#include "scene/NodeType.h"
#include "support/BinaryFbx.h"
#include "support/GeneratedCharacter.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

namespace velk::test {
namespace {

namespace T = scene::NodeTypes;
using Weights = std::vector<scene::Mesh::WeightsInfos>;

class LoaderFBXMeshTest : public FbxImportHarness {
protected:
    // The position of unique vertex `v` of the mesh.
    static maths::Real3 Position(const std::vector<float>& positions, std::size_t v)
    {
        // "Positions" is a flat list with four floats a vertex, the fourth being 1, so vertex 2 is
        // read from entries 8, 9 and 10.
        return maths::Real3(positions[4 * v], positions[4 * v + 1], positions[4 * v + 2]);
    }

    // The first vertex at that place (centimetres, before the unit scale), or -1.
    static int VertexAt(const std::vector<float>& positions, const maths::Real3& place, double unitScale)
    {
        for (std::size_t v = 0; 4 * v < positions.size(); ++v) {
            // With a unit scale of 0.01 the place (10, -10, -10) is looked for at (0.1, -0.1,
            // -0.1). The tolerance takes up the rounding of the stored floats.
            if ((Position(positions, v) - place * unitScale).Length() < 1e-6) {
                return static_cast<int>(v);
            }
        }
        // Callers assert that the result is not negative before they cast it to std::size_t, where
        // -1 would become a huge index.
        return -1;
    }
};

// The cube has 6 quads of 4 corners, 24 in all. With UVs none of them merge and 24 vertices
// remain; without UVs the corners on one point merge and 8 remain. Normals do not keep corners
// apart: three faces with different normals meet at a point of the plain cube, and it is still one
// vertex.
TEST_F(LoaderFBXMeshTest, CornersOnOnePointWithOneUVAreOneVertexInOrderOfFirstUse)
{
    FbxTextScene scene;
    scene.Cube(scene.Model("WithUVs", "Mesh", 0), 50.0, true);
    scene.Cube(scene.Model("Plain", "Mesh", 0), 50.0, false);
    ASSERT_EQ(command::Scene::ImportFile(Write(scene, "cubes.fbx")), "true");
    struct Case {
        const char* name;
        std::size_t vertices;
    };
    for (const Case& entry : { Case { "WithUVs", 24 }, Case { "Plain", 8 } }) {
        SCOPED_TRACE(entry.name);
        const std::string mesh = Node(T::Mesh, entry.name);
        ASSERT_FALSE(mesh.empty());
        const auto positions = Value<std::vector<float>>(mesh, "Positions");
        const auto indices = Value<std::vector<unsigned>>(mesh, "FacesIndices");
        const auto normals = Value<std::vector<float>>(mesh, "Normals");
        const auto uvs = Value<std::vector<float>>(mesh, "UVs");
        const auto colours = Value<std::vector<float>>(mesh, "Colors");
        // The per-vertex arrays share one stride of four floats, normals and UVs included, so the
        // plain cube's 8 vertices give 32 entries in each of them.
        EXPECT_EQ(positions.size(), 4 * entry.vertices);
        EXPECT_EQ(normals.size(), 4 * entry.vertices);
        EXPECT_EQ(uvs.size(), 4 * entry.vertices);
        EXPECT_EQ(colours.size(), 4 * entry.vertices);
        // Six quads of two triangles with three corners each: 6 * 2 * 3 = 36, whether or not
        // corners were merged. It is an assertion because the first entries are read right after
        // it.
        ASSERT_EQ(indices.size(), 36U);
        // Numbered by first use: the first triangle's corners are vertices 0, 1, 2.
        EXPECT_EQ(indices[0], 0U);
        EXPECT_EQ(indices[1], 1U);
        EXPECT_EQ(indices[2], 2U);
        for (const unsigned index : indices) {
            EXPECT_LT(index, entry.vertices);
        }
        // Centimetres: half-size 50 arrives as 0.5, with the fourth component 1.
        for (std::size_t v = 0; v < entry.vertices; ++v) {
            const maths::Real3 p = Position(positions, v);
            EXPECT_NEAR(std::fabs(p.x), 0.5, 1e-6);
            EXPECT_NEAR(std::fabs(p.y), 0.5, 1e-6);
            EXPECT_FLOAT_EQ(positions[4 * v + 3], 1.0f);
        }
        // The first quad faces +z: its first corner's normal stands for the shared vertex 0.
        EXPECT_FLOAT_EQ(normals[2], 1.0f);
        EXPECT_FLOAT_EQ(normals[3], 1.0f);
    }
}

// Five joints on one cube; the first corner of the file carries the five weights of `first` in cluster order,
// the second one those of `second`; every other corner has none.
FbxTextScene FiveInfluencesScene(const std::vector<double>& first, const std::vector<double>& second)
{
    // Both lists must hold five weights, as the second loop reads entries 0 to 4 of each.
    FbxTextScene scene;
    std::int64_t parent = 0;
    std::vector<std::int64_t> joints;
    for (int j = 0; j < 5; ++j) {
        // The joint just made becomes the parent of the next, which gives one chain from J0 down
        // to J4, each joint 10 above its parent.
        parent = scene.Model("J" + std::to_string(j), "LimbNode", parent, { 0, 10, 0 });
        joints.push_back(parent);
    }
    const auto cube = scene.Cube(scene.Model("Skinned", "Mesh", 0), 10.0, false);
    const auto skin = scene.Skin(cube);
    for (int j = 0; j < 5; ++j) {
        // The last argument is the joint's bind place in the whole scene, not its offset from its
        // parent: J2 stands at 10 + 10 + 10 = 30, which is 10 * (2 + 1).
        scene.Cluster(skin, joints[j], { 0, 1 }, { first[j], second[j] }, { 0, 10.0 * (j + 1), 0 });
    }
    return scene;
}

// A vertex has room for four influences, so the fifth cluster forces a choice. The weights that
// stay are stored as the file gives them, without being scaled up to a sum of 1.
TEST_F(LoaderFBXMeshTest, AVertexKeepsItsFourLargestInfluencesUnnormalised)
{
    const FbxTextScene scene = FiveInfluencesScene({ 0.4, 0.3, 0.15, 0.1, 0.05 }, { 0.1, 0.2, 0.3, 0.4, 0.25 });
    ASSERT_EQ(command::Scene::ImportFile(Write(scene, "five.fbx")), "true");
    const std::string mesh = Node(T::Mesh, "Skinned");
    ASSERT_FALSE(mesh.empty());
    const auto positions = Value<std::vector<float>>(mesh, "Positions");
    const auto weights = Value<Weights>(mesh, "WeightsInfos");
    // One weight record for a unique vertex, in the order of "Positions", so an index found by
    // place serves for both lists.
    ASSERT_EQ(weights.size() * 4, positions.size());
    struct Case {
        maths::Real3 place; // control points 0 and 1 of the cube
        std::vector<float> weights;
        std::vector<float> joints;
    };
    // In the first row the slots fill with 0.4, 0.3, 0.15 and 0.1, and the fifth weight, 0.05, is
    // smaller than them all and is dropped. In the second row they fill with 0.1, 0.2, 0.3 and
    // 0.4, and the fifth, 0.25, takes the slot of the smallest: slot 0 becomes 0.25 on joint 4 and
    // the others stay where they were. The sums remain 0.95 and 1.15, and the slots are not sorted
    // by weight.
    const Case cases[] = {
        { maths::Real3(-10, -10, -10), { 0.4f, 0.3f, 0.15f, 0.1f }, { 0, 1, 2, 3 } },
        { maths::Real3(10, -10, -10), { 0.25f, 0.2f, 0.3f, 0.4f }, { 4, 1, 2, 3 } },
    };
    for (const Case& entry : cases) {
        const int vertex = VertexAt(positions, entry.place, 0.01);
        ASSERT_GE(vertex, 0);
        const scene::Mesh::WeightsInfos& record = weights[static_cast<std::size_t>(vertex)];
        ASSERT_EQ(record.weights.size(), 4U);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(record.weights[i], entry.weights[i], 1e-6) << i;
            EXPECT_FLOAT_EQ(record.boneIndices[i], entry.joints[i]) << i;
        }
    }
    // A corner without any weight: four zero weights on joint 0.
    const int bare = VertexAt(positions, maths::Real3(10, 10, 10), 0.01);
    ASSERT_GE(bare, 0);
    EXPECT_EQ(weights[static_cast<std::size_t>(bare)].weights, std::vector<float>(4, 0.0f));
    EXPECT_EQ(weights[static_cast<std::size_t>(bare)].boneIndices, std::vector<float>(4, 0.0f));

    // One pose node per skin; joint indices are positions in its "JointNames", whose "Froms" hold each joint's
    // bind placement in metres.
    const auto strings = Value<std::vector<std::string>>(mesh, "Strings");
    // Five clusters of one skin still give a single entry, the uuid of the pose node that the next
    // reads go to.
    ASSERT_EQ(strings.size(), 1U);
    const auto names = Value<std::vector<std::string>>(strings[0], "JointNames");
    const auto froms = Value<std::vector<maths::Matrix4x4>>(strings[0], "Froms");
    ASSERT_EQ(names.size(), 5U);
    ASSERT_EQ(froms.size(), 5U);
    for (std::size_t j = 0; j < 5; ++j) {
        EXPECT_EQ(names[j], "J" + std::to_string(j));
        // The bind height in metres: J2 was bound at 30 centimetres, so 0.1 * (2 + 1) = 0.3 is
        // expected.
        EXPECT_NEAR(froms[j].GetTranslation().y, 0.1 * static_cast<double>(j + 1), 1e-6) << j;
        EXPECT_NEAR(froms[j].GetTranslation().x, 0.0, 1e-9);
    }
    EXPECT_EQ(NodesOfType(T::DeltaPose).size(), 1U);
}

// Joint indices count the joints that were kept, not the clusters of the file. If a cluster
// without a joint still used up a number, the weights of the clusters after it would point at the
// wrong name or past the end of the list.
TEST_F(LoaderFBXMeshTest, AClusterWithoutJointShiftsNoJointIndex)
{
    FbxTextScene scene;
    const auto hips = scene.Model("Hips", "LimbNode", 0, { 0, 10, 0 });
    const auto spine = scene.Model("Spine", "LimbNode", hips, { 0, 10, 0 });
    const auto cube = scene.Cube(scene.Model("Skinned", "Mesh", 0), 10.0, false);
    const auto skin = scene.Skin(cube);
    // Joint id 0 links the cluster to no joint. It weighs the same control point as Spine's
    // cluster, so its 0.5 would show up in the vertex's record if it were kept.
    scene.Cluster(skin, 0, { 0 }, { 0.5 }, { 0, 10, 0 });
    scene.Cluster(skin, spine, { 0 }, { 0.5 }, { 0, 20, 0 });
    ASSERT_EQ(command::Scene::ImportFile(Write(scene, "unlinked.fbx")), "true");
    const std::string mesh = Node(T::Mesh, "Skinned");
    const auto strings = Value<std::vector<std::string>>(mesh, "Strings");
    ASSERT_EQ(strings.size(), 1U);
    // Hips is missing too: it is a joint of the scene, but no cluster refers to it, and the list
    // holds the skin's joints rather than the skeleton's.
    EXPECT_EQ(Value<std::vector<std::string>>(strings[0], "JointNames"), std::vector<std::string>({ "Spine" }));
    const auto positions = Value<std::vector<float>>(mesh, "Positions");
    const auto weights = Value<Weights>(mesh, "WeightsInfos");
    const int vertex = VertexAt(positions, maths::Real3(-10, -10, -10), 0.01);
    ASSERT_GE(vertex, 0);
    // Spine's weight points at "JointNames" entry 0, not at the cluster's number 1.
    EXPECT_EQ(weights[static_cast<std::size_t>(vertex)].weights, std::vector<float>({ 0.5f, 0.0f, 0.0f, 0.0f }));
    EXPECT_EQ(weights[static_cast<std::size_t>(vertex)].boneIndices, std::vector<float>(4, 0.0f));
}

TEST_F(LoaderFBXMeshTest, FacesThatAreNoTrianglesAreLeftOutWithOneWarning)
{
    // OBJ numbers its vertices through the whole file, so "l 4 5" means the two points of Wire.
    // Mixed has a triangle and two line segments, Wire a single segment and nothing to draw as a
    // triangle.
    std::ofstream(PathOf("wire.obj")) << "o Mixed\nv 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\nl 1 2\nl 2 3\n"
                                         "o Wire\nv 0 0 1\nv 1 0 1\nl 4 5\n";
    ASSERT_EQ(command::Scene::ImportFile(PathOf("wire.obj")), "true");
    // Three segments are left out but two reports come, one for each object, so the two segments
    // of Mixed share a warning.
    EXPECT_EQ(m_Bus->CountReports("faces that are not triangles"), 2);
    bool triangleKept = false;
    // The search runs over the mesh nodes because the test does not rely on which of them holds
    // the triangle. A mesh left with no faces passes the remainder check, as 0 % 3 is 0.
    for (const std::string& mesh : NodesOfType(T::Mesh)) {
        const auto indices = Value<std::vector<unsigned>>(mesh, "FacesIndices");
        triangleKept = triangleKept || indices.size() == 3;
        EXPECT_EQ(indices.size() % 3, 0U);
    }
    EXPECT_TRUE(triangleKept);
}

TEST_F(LoaderFBXMeshTest, MaterialsTakeTheFilesColoursAndTexturesAndAreSharedByName)
{
    FbxTextScene scene;
    const auto first = scene.Model("First", "Mesh", 0);
    scene.Cube(first, 1.0, true);
    // The factors scale the colours: diffuse 0.8 * 0.5 gives 0.4, and specular 1 * 0.3 gives 0.3,
    // which is also expected as the specular alpha. The exponent of 0 is expected to arrive as a
    // shininess of 2048.
    const auto skin = scene.Material(first, "Skin",
        "\t\t\tP: \"DiffuseColor\", \"Color\", \"\", \"A\",0.8,0.8,0.8\n"
        "\t\t\tP: \"DiffuseFactor\", \"Number\", \"\", \"A\",0.5\n"
        "\t\t\tP: \"SpecularColor\", \"Color\", \"\", \"A\",1,1,1\n"
        "\t\t\tP: \"SpecularFactor\", \"Number\", \"\", \"A\",0.3\n"
        "\t\t\tP: \"ShininessExponent\", \"Number\", \"\", \"A\",0\n");
    // Five textures are attached and three are kept: diffuse, normal map and bump. The specular
    // one, attached as a layer, and the reflection one stay out of "Textures". The reflection
    // texture comes last with a tiling of its own, so that its effect on "UVTiling" can be seen.
    scene.Texture(skin, "DiffuseColor", "C:\\tex\\skin.png");
    scene.Texture(skin, "NormalMap", "/textures/normal.png");
    scene.Texture(skin, "Bump", "/textures/bump.png");
    scene.Texture(skin, "SpecularColor", "/textures/layer.png", 1.0, 1.0, true);
    scene.Texture(skin, "ReflectionColor", "/textures/reflection.png", 3.0, 4.0);
    const auto second = scene.Model("Second", "Mesh", 0);
    scene.Cube(second, 1.0, true);
    // The same name with another colour. The material made first is kept and this green is not
    // taken over, which the expected grey of 0.4 shows.
    scene.Material(second, "Skin", "\t\t\tP: \"DiffuseColor\", \"Color\", \"\", \"A\",0,1,0\n");
    const auto third = scene.Model("Third", "Mesh", 0);
    scene.Cube(third, 1.0, true);
    // No diffuse factor here, so the colour arrives unscaled as 0.8.
    scene.Material(third, "Plastic", "\t\t\tP: \"DiffuseColor\", \"Color\", \"\", \"A\",0.8,0.8,0.8\n");

    const std::string path = Write(scene, "materials.fbx");
    ASSERT_EQ(command::Scene::ImportFile(path), "true");
    const std::string material = Node(T::Material, "Skin");
    ASSERT_FALSE(material.empty());
    EXPECT_EQ(Value<std::string>(Node(T::Mesh, "First"), "Material"), material);
    EXPECT_EQ(Value<std::string>(Node(T::Mesh, "Second"), "Material"), material);
    EXPECT_EQ(Value<scene::Color>(material, "Diffuse"), scene::Color(0.4, 0.4, 0.4, 1.0));
    EXPECT_EQ(Value<scene::Color>(material, "Specular"), scene::Color(0.3, 0.3, 0.3, 0.3));
    EXPECT_DOUBLE_EQ(Value<double>(material, "Shininess"), 2048.0);
    EXPECT_EQ(Value<scene::Color>(Node(T::Material, "Plastic"), "Diffuse"), scene::Color(0.8, 0.8, 0.8, 1.0));
    // In the order the textures were attached, with the backslashes of the Windows path turned
    // into slashes.
    const std::vector<std::string> textures = { "C:/tex/skin.png", "/textures/normal.png", "/textures/bump.png" };
    EXPECT_EQ(Value<std::vector<std::string>>(material, "Textures"), textures);
    // Runs in step with "Textures", entry by entry: 1 for the diffuse texture, 2 for the normal
    // map and for the bump map alike.
    EXPECT_EQ(Value<std::vector<int>>(material, "TexturesUsage"), std::vector<int>({ 1, 2, 2 }));
    // The reflection texture is not added, but as the last texture read its tiling is the material's.
    const maths::Vec2 tiling = Value<maths::Vec2>(material, "UVTiling");
    EXPECT_DOUBLE_EQ(tiling.x, 3.0);
    EXPECT_DOUBLE_EQ(tiling.y, 4.0);
    // The mesh's colours are its material's diffuse colour with the diffuse factor.
    const auto colours = Value<std::vector<float>>(Node(T::Mesh, "First"), "Colors");
    ASSERT_GE(colours.size(), 4U);
    // Here the factor is the alpha and the colour keeps its 0.8, whereas in the material's
    // "Diffuse" the factor is multiplied in and the alpha is 1.
    EXPECT_EQ(std::vector<float>(colours.begin(), colours.begin() + 4), std::vector<float>({ 0.8f, 0.8f, 0.8f, 0.5f }));

    // A second import shares the material by name too.
    const std::size_t materials = NodesOfType(T::Material).size();
    ASSERT_EQ(command::Scene::ImportFile(path), "true");
    EXPECT_EQ(NodesOfType(T::Material).size(), materials);
}

// With a material mapping per polygon corner the import does not fail. The mesh gets
// "defaultMaterial", and the material attached to its model is not used for it.
TEST_F(LoaderFBXMeshTest, AMaterialMappedPerCornerWarnsAndFallsBackToTheDefaultMaterial)
{
    FbxTextScene scene;
    const auto model = scene.Model("Corners", "Mesh", 0);
    scene.Cube(model, 1.0, false, "ByPolygonVertex");
    scene.Material(model, "Unused", "");
    ASSERT_EQ(command::Scene::ImportFile(Write(scene, "corners.fbx")), "true");
    // A single report for the cube, although it has 24 corners with a mapping.
    EXPECT_EQ(m_Bus->CountReports("Mapping mode not supported yet."), 1);
    const std::string material = Node(T::Material, "defaultMaterial");
    ASSERT_FALSE(material.empty());
    EXPECT_EQ(Value<std::string>(Node(T::Mesh, "Corners"), "Material"), material);
}

// The generated character in metres (its files say so), so that both formats give the same numbers.
std::unique_ptr<aiScene> CharacterInMetres()
{
    // FBX states its unit in centimetres, so a factor of 100 says that one unit is a metre. The
    // scene owns the metadata and frees it in its destructor.
    std::unique_ptr<aiScene> scene = MakeGeneratedCharacter();
    scene->mMetaData = aiMetadata::Alloc(1);
    scene->mMetaData->Set(0, "UnitScaleFactor", 100.0);
    return scene;
}

// Keyed by name, so that joints from two files can be matched whatever their uuids and order.
// Joints of the same name would share one entry. The mutex is held for the whole walk, so the
// centres belong to one state of the scene.
std::map<std::string, maths::Real3> JointCentres(scenegraph::SceneGraph& graph)
{
    std::map<std::string, maths::Real3> centres;
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    for (const std::string& joint : graph.GetNodesOfType(T::Joint)) {
        maths::Real3 centre;
        graph.GetAttributeValue(joint, "Center", centre);
        centres[graph.GetNode(joint)->GetName()] = centre;
    }
    return centres;
}

// The two formats are compared with each other and also with the coordinates the character was
// generated from, so an error common to both readers would not pass unnoticed.
TEST_F(LoaderFBXMeshTest, OneCharacterAsBinaryFbxAndAsColladaGivesTheSameJointCentres)
{
    SetValue(FbxOptions(), "FbxImportScaling", 0.01);
    const std::unique_ptr<aiScene> character = CharacterInMetres();
    const std::string fbx = PathOf("character.fbx");
    const std::string dae = PathOf("character.dae");
    ASSERT_TRUE(ExportBinaryFbx(*character, fbx));
    ASSERT_TRUE(ExportGenerated(*character, "collada", dae));

    std::map<std::string, maths::Real3> centres[2];
    int index = 0;
    for (const std::string& path : { fbx, dae }) {
        SCOPED_TRACE(path);
        // A new scene for each file, so that the joints, the "Body" mesh and its material found
        // afterwards come from this import and not from the one before.
        command::Scene::CreateNew();
        ASSERT_EQ(command::Scene::ImportFile(path), "true");
        centres[index++] = JointCentres(*m_Graph);
        const std::string body = Node(T::Mesh, "Body");
        ASSERT_FALSE(body.empty());
        EXPECT_FALSE(Value<Weights>(body, "WeightsInfos").empty());
        EXPECT_EQ(Value<std::vector<std::string>>(body, "Strings").size(), 1U);
    }
    // More joints than the skeleton's are accepted, as long as both formats give the same number.
    ASSERT_GE(centres[0].size(), GeneratedSkeleton().size());
    EXPECT_EQ(centres[0].size(), centres[1].size());
    for (const GeneratedJoint& joint : GeneratedSkeleton()) {
        SCOPED_TRACE(joint.name);
        // The counts are asserted first because operator[] on a missing name would insert an entry
        // and compare a default centre instead of reporting the missing joint.
        ASSERT_EQ(centres[0].count(joint.name), 1U);
        ASSERT_EQ(centres[1].count(joint.name), 1U);
        EXPECT_LT((centres[0][joint.name] - centres[1][joint.name]).Length(), 1e-5);
        EXPECT_LT((centres[0][joint.name] - maths::Real3(joint.x, joint.y, joint.z)).Length(), 1e-5);
    }
}

// The generated character without its mesh: what a skeleton exported to FBX and converted to COLLADA holds.
std::unique_ptr<aiScene> SkeletonInMetres()
{
    // Takes the mesh out by hand. Deleting entry 0 alone is enough because the generated character
    // has a single mesh, and the pointer and the count are cleared so that the scene's destructor
    // does not free the array again.
    std::unique_ptr<aiScene> scene = CharacterInMetres();
    delete scene->mMeshes[0];
    delete[] scene->mMeshes;
    scene->mMeshes = nullptr;
    scene->mNumMeshes = 0;
    // The body's node goes with its mesh: the "Character" null and its joints stay.
    aiNode* root = scene->mRootNode;
    for (unsigned c = 0; c < root->mNumChildren; ++c) {
        if (std::string(root->mChildren[c]->mName.C_Str()) == "Body") {
            // The node is freed, the siblings after it move down one place, and the count drops by
            // one. With Body second of three children, the third moves to slot 1 and the count
            // becomes 2. Without the move the root's destructor would meet the freed pointer; the
            // loop stops here because the positions have shifted.
            delete root->mChildren[c];
            std::copy(root->mChildren + c + 1, root->mChildren + root->mNumChildren, root->mChildren + c);
            --root->mNumChildren;
            break;
        }
    }
    return scene;
}

// Assimp shows a file of joints alone with a mesh of its own making; that stand-in is no geometry of the file,
// so a skeleton comes in as its joints alone, and a file with a mesh brings that mesh and nothing more.
TEST_F(LoaderFBXMeshTest, ColladaBringsTheFilesMeshesAndNoStandInForAMissingOne)
{
    SetValue(FbxOptions(), "FbxImportScaling", 0.01);
    const struct {
        const char* name;
        std::unique_ptr<aiScene> scene;
        std::vector<std::string> meshes;
    } cases[] = {
        { "skeleton.dae", SkeletonInMetres(), {} },
        { "character.dae", CharacterInMetres(), { "Body" } },
    };
    // Taken by reference, as the rows own their scenes through unique_ptr and cannot be copied.
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        command::Scene::CreateNew();
        ASSERT_TRUE(ExportGenerated(*entry.scene, "collada", PathOf(entry.name)));
        ASSERT_EQ(command::Scene::ImportFile(PathOf(entry.name)), "true");
        std::vector<std::string> meshes;
        for (const std::string& mesh : NodesOfType(T::Mesh)) {
            // NodesOfType has released the mutex by the time the loop body runs, so it is taken
            // here for reading the name.
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            meshes.push_back(m_Graph->GetNode(mesh)->GetName());
        }
        EXPECT_EQ(meshes, entry.meshes);
        EXPECT_TRUE(Node(T::Material, "SkeletonMaterial").empty());
        std::map<std::string, maths::Real3> centres = JointCentres(*m_Graph);
        for (const GeneratedJoint& joint : GeneratedSkeleton()) {
            SCOPED_TRACE(joint.name);
            ASSERT_EQ(centres.count(joint.name), 1U);
            EXPECT_LT((centres[joint.name] - maths::Real3(joint.x, joint.y, joint.z)).Length(), 1e-5);
        }
    }
}

// An FBX file names its texture where it was when the file was written (often on another machine) and from the
// file's own folder: the name that reaches a file here is kept, the first one when neither does.
TEST_F(LoaderFBXMeshTest, AnFbxTextureIsKeptByTheNameThatReachesItsFile)
{
    std::filesystem::create_directories(PathOf("textures"));
    // The content is no image. The choice of name depends on whether a file is there, not on what
    // it holds.
    std::ofstream(PathOf("textures/skin.png")) << "a picture";
    // When the written name leads nowhere, the relative one is tried from the model's folder, with
    // either kind of slash. In the fourth row the written name exists and wins without the
    // relative one being needed. In the fifth neither exists, so the written name stays, with its
    // slashes turned but not moved into the model's folder.
    const struct {
        std::string fileName;
        std::string relative;
        std::string kept;
    } rows[] = {
        { "C:\\Users\\artist\\maps\\skin.png", "textures\\skin.png", PathOf("textures/skin.png") },
        { "/home/artist/maps/skin.png", "textures/skin.png", PathOf("textures/skin.png") },
        { PathOf("abs/skin.png"), "textures/skin.png", PathOf("textures/skin.png") },
        { PathOf("textures/skin.png"), "../elsewhere/skin.png", PathOf("textures/skin.png") },
        { "D:\\gone\\skin.png", "lost\\skin.png", "D:/gone/skin.png" },
        { "", "textures/skin.png", PathOf("textures/skin.png") },
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].fileName + " | " + rows[i].relative);
        FbxTextScene scene;
        // A name for each row, since the imports go into one scene: a second material called
        // "Skin0" would be the first one again, with the textures of row 0.
        const std::string name = "Skin" + std::to_string(i);
        const auto model = scene.Model("Box" + std::to_string(i), "Mesh", 0);
        scene.Cube(model, 1.0, true);
        const auto material = scene.Material(model, name, "");
        scene.Texture(material, "DiffuseColor", rows[i].fileName, 1.0, 1.0, false, rows[i].relative);
        ASSERT_EQ(command::Scene::ImportFile(Write(scene, "named" + std::to_string(i) + ".fbx")), "true");
        EXPECT_EQ(Value<std::vector<std::string>>(Node(T::Material, name), "Textures"),
            std::vector<std::string>({ rows[i].kept }));
    }
}

TEST_F(LoaderFBXMeshTest, ObjWithItsMaterialLibraryBringsColoursAndTextures)
{
    std::ofstream(PathOf("crate.mtl")) << "newmtl Wood\nKd 0.5 0.25 0.125\nKs 0 0 0\nmap_Kd wood.png\n";
    // One quad with four corners that differ in point and UV, so nothing merges: 4 vertices of 4
    // floats make the 16 entries expected below, and two triangles make the 6 indices.
    std::ofstream(PathOf("crate.obj")) << "mtllib crate.mtl\no Crate\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                                          "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\nusemtl Wood\n"
                                          "f 1/1/1 2/2/1 3/3/1 4/4/1\n";
    ASSERT_EQ(command::Scene::ImportFile(PathOf("crate.obj")), "true");
    const std::string material = Node(T::Material, "Wood");
    ASSERT_FALSE(material.empty());
    EXPECT_EQ(Value<scene::Color>(material, "Diffuse"), scene::Color(0.5, 0.25, 0.125, 1.0));
    // The picture is not written by the test. The name from the library is still completed with
    // the model's folder.
    EXPECT_EQ(Value<std::vector<std::string>>(material, "Textures"), std::vector<std::string>({ PathOf("wood.png") }));
    EXPECT_EQ(Value<std::vector<int>>(material, "TexturesUsage"), std::vector<int>({ 1 }));
    const std::vector<std::string> meshes = NodesOfType(T::Mesh);
    ASSERT_FALSE(meshes.empty());
    // One quad, two triangles over four distinct corners.
    EXPECT_EQ(Value<std::vector<unsigned>>(meshes.back(), "FacesIndices").size(), 6U);
    EXPECT_EQ(Value<std::vector<float>>(meshes.back(), "Positions").size(), 16U);
}

// A file outside the model's folder is read only where the model names it as what it is: a material library named
// ../secret, no .mtl file, is not read and the import says why; a .mtl file beside the model's folder is read, and
// the import says that it read it.
TEST_F(LoaderFBXMeshTest, AnObjReadsOutsideItsFolderOnlyMaterialLibrariesAndSaysWhichItRead)
{
    std::filesystem::create_directories(PathOf("model"));
    // The content is a proper material library, so the refusal must come from the file's name and
    // place, not from a failure to parse it.
    std::ofstream(PathOf("secret")) << "newmtl Stolen\nKd 1 0 0\n";
    std::ofstream(PathOf("shared.mtl")) << "newmtl Wood\nKd 0.5 0.25 0.125\n";
    const std::string triangle = "o Crate\nv 0 0 0\nv 1 0 0\nv 1 1 0\nusemtl Wood\nf 1 2 3\n";
    std::ofstream(PathOf("model/secret.obj")) << "mtllib ../secret\no Crate\nv 0 0 0\nv 1 0 0\nv 1 1 0\n"
                                                 "usemtl Stolen\nf 1 2 3\n";
    std::string reason;
    EXPECT_NE(command::Scene::ImportFile(PathOf("model/secret.obj"), &reason), "true");
    // The path is quoted as it was put together from the model's folder and the name in the file,
    // with its ".." left in.
    EXPECT_EQ("it names " + PathOf("model/../secret")
            + " as its material library, outside the model's folder, where only a file named .mtl is read",
        reason);
    EXPECT_TRUE(Node(T::Material, "Stolen").empty());
    // The model is a valid OBJ file: the user reads that the rule on files outside its folder kept it out.
    const QString refusal = command::gLogger.GetLastMessage();
    // The logged message is HTML, so the expected text is escaped the same way before the search;
    // a path holding an ampersand would not be found otherwise.
    const auto shows = [&refusal](const std::string& text) {
        return refusal.contains(QString::fromStdString(text).toHtmlEscaped());
    };
    EXPECT_TRUE(shows("File " + PathOf("model/secret.obj") + " was not imported: " + reason + "."))
        << refusal.toStdString();
    EXPECT_TRUE(shows("Please put that file in the model's folder.")) << refusal.toStdString();
    EXPECT_FALSE(refusal.contains(QStringLiteral("is not a valid"))) << refusal.toStdString();

    std::ofstream(PathOf("model/crate.obj")) << "mtllib ../shared.mtl\n" << triangle;
    ASSERT_EQ(command::Scene::ImportFile(PathOf("model/crate.obj")), "true");
    EXPECT_FALSE(Node(T::Material, "Wood").empty());
    // Read straight after the import, as the logger gives its latest message. Here the library is
    // named by its resolved path, without the ".." of the mtllib line.
    const QString told = command::gLogger.GetLastMessage();
    EXPECT_TRUE(told.contains(QString::fromStdString("Imported " + PathOf("model/crate.obj") + ", which reads "
        + PathOf("shared.mtl") + " from outside its folder.")))
        << told.toStdString();
}

// A texture is outside the model's folder by the file its name leads to, every link followed: a link inside the
// folder to a picture outside, directly or through another link, is named in the import's message by that picture,
// as a picture outside named by its own path is; a link to a picture inside stays inside.
TEST_F(LoaderFBXMeshTest, ATexturesPlaceIsJudgedByTheFileItsNameLeadsTo)
{
    std::filesystem::create_directories(PathOf("model/textures"));
    std::filesystem::create_directories(PathOf("pictures"));
    std::ofstream(PathOf("pictures/skin.png")) << "a picture outside\n";
    std::ofstream(PathOf("model/textures/own.png")) << "a picture inside\n";
    // The message names the picture with its links followed, so the expected path is made
    // canonical too; the test's own folder may itself be reached through a link.
    const std::string picture = std::filesystem::canonical(PathOf("pictures/skin.png")).string();
    // The target of a relative link counts from the link's own folder, model, and so leads to
    // pictures beside it. The chain link below reaches the same picture in two steps.
    std::filesystem::create_symlink("../pictures/skin.png", PathOf("model/inlink.png"));
    std::filesystem::create_symlink("inlink.png", PathOf("model/chain.png"));
    std::filesystem::create_symlink("textures/own.png", PathOf("model/own.png"));
    const struct {
        const char* texture;
        std::string outside;
    } rows[] = {
        { "inlink.png", picture },
        { "chain.png", picture },
        { "../pictures/skin.png", picture },
        { "own.png", "" },
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].texture);
        // Each row has its own library and material name, so that no row gets the material, and
        // with it the texture, of an earlier one.
        const std::string name = "model/crate" + std::to_string(i);
        std::ofstream(PathOf(name + ".mtl")) << "newmtl Wood" << i << "\nKd 1 1 1\nmap_Kd " << rows[i].texture << "\n";
        std::ofstream(PathOf(name + ".obj")) << "mtllib crate" << i << ".mtl\no Crate\nv 0 0 0\nv 1 0 0\nv 1 1 0\n"
                                             << "vt 0 0\nvt 1 0\nvt 1 1\nusemtl Wood" << i << "\nf 1/1 2/2 3/3\n";
        ASSERT_EQ(command::Scene::ImportFile(PathOf(name + ".obj")), "true");
        const QString told = command::gLogger.GetLastMessage();
        const std::string imported = "Imported " + PathOf(name + ".obj");
        // For the picture inside the folder, the full stop must follow the model's path directly.
        // A message that went on with ", which reads" would not contain that text.
        EXPECT_TRUE(told.contains(QString::fromStdString(rows[i].outside.empty()
                ? imported + "."
                : imported + ", which reads " + rows[i].outside + " from outside its folder.")))
            << told.toStdString();
    }
}

TEST_F(LoaderFBXMeshTest, ColladaLightsArriveWithTheirType)
{
    std::unique_ptr<aiScene> character = MakeGeneratedCharacter(2, 3, 2);
    auto* node = new aiNode("Lamp");
    aiMatrix4x4::Translation(aiVector3D(0, 3, 0), node->mTransformation);
    // The root takes over the node and frees it with the rest of the tree.
    character->mRootNode->addChildren(1, &node);
    auto* light = new aiLight();
    // Assimp ties a light to its node by name, so this must equal the name given to the node
    // above, which carries the place.
    light->mName = "Lamp";
    light->mType = aiLightSource_SPOT;
    light->mColorDiffuse = aiColor3D(1.0f, 0.5f, 0.0f);
    // The cone angles are in radians, the inner one lying within the outer.
    light->mAngleOuterCone = 0.5f;
    light->mAngleInnerCone = 0.25f;
    character->mNumLights = 1;
    // The scene's destructor frees the light and then the array with delete[], hence the array
    // form of new for one entry. The count set above must agree with its length.
    character->mLights = new aiLight* [1] { light };
    const std::string dae = PathOf("lamp.dae");
    ASSERT_TRUE(ExportGenerated(*character, "collada", dae));
    ASSERT_EQ(command::Scene::ImportFile(dae), "true");
    const std::string lamp = Node(T::Light, "Lamp");
    ASSERT_FALSE(lamp.empty());
    EXPECT_EQ(Value<scene::LightType>(lamp, "LightType"), scene::LightType::Spot);
    // The light's diffuse colour arrives as its "Color", with an alpha of 1 that the three
    // components in the file do not state.
    EXPECT_EQ(Value<scene::Color>(lamp, "Color"), scene::Color(1.0, 0.5, 0.0, 1.0));
}

} // namespace
} // namespace velk::test
