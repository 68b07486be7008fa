#include "platform/fbx/ModelWire.h"
#include "platform/fbx/FbxImporter.h"
#include "platform/fbx/ModelFrames.h"
#include "support/BinaryFbx.h"
#include "support/FbxTextScene.h"
#include "support/GeneratedCharacter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace velk::platform::fbx {
namespace {

void ExpectSameMatrix(const AMatrix& a, const AMatrix& b)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(a.Get(r, c), b.Get(r, c)) << r << "," << c;
        }
    }
}

template <typename T> void ExpectSameOptional(const Optional<T>& a, const Optional<T>& b)
{
    EXPECT_EQ(a.valid, b.valid);
    EXPECT_EQ(a.value, b.value);
}

// Field by field, so that a field the encoder leaves out shows, which a comparison of encodings would not.
void ExpectSameNode(const FbxNode& a, const FbxNode& b)
{
    SCOPED_TRACE(a.name);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.hasAttribute, b.hasAttribute);
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.skeletonType, b.skeletonType);
    EXPECT_EQ(a.hidden, b.hidden);
    ExpectSameMatrix(a.local, b.local);
    ExpectSameMatrix(a.geometric, b.geometric);
    EXPECT_EQ(a.materials, b.materials);
    ASSERT_EQ(a.light != nullptr, b.light != nullptr);
    if (a.light != nullptr) {
        const FbxLight& x = *a.light;
        const FbxLight& y = *b.light;
        ExpectSameOptional(x.type, y.type);
        ExpectSameOptional(x.color, y.color);
        ExpectSameOptional(x.intensity, y.intensity);
        ExpectSameOptional(x.decayStart, y.decayStart);
        ExpectSameOptional(x.outerAngle, y.outerAngle);
        ExpectSameOptional(x.innerAngle, y.innerAngle);
        ExpectSameOptional(x.castLight, y.castLight);
        ExpectSameOptional(x.castShadows, y.castShadows);
        EXPECT_EQ(x.enableNearAttenuation, y.enableNearAttenuation);
        EXPECT_EQ(x.enableFarAttenuation, y.enableFarAttenuation);
        ExpectSameOptional(x.nearAttenuationStart, y.nearAttenuationStart);
        ExpectSameOptional(x.nearAttenuationEnd, y.nearAttenuationEnd);
        ExpectSameOptional(x.farAttenuationStart, y.farAttenuationStart);
        ExpectSameOptional(x.farAttenuationEnd, y.farAttenuationEnd);
    }
    ASSERT_EQ(a.meshes.size(), b.meshes.size());
    for (std::size_t m = 0; m < a.meshes.size(); ++m) {
        const FbxMesh& x = a.meshes[m];
        const FbxMesh& y = b.meshes[m];
        EXPECT_EQ(x.controlPoints, y.controlPoints);
        EXPECT_EQ(x.polygonVertices, y.polygonVertices);
        EXPECT_EQ(x.skippedFaces, y.skippedFaces);
        EXPECT_EQ(x.normalIndices, y.normalIndices);
        EXPECT_EQ(x.normals, y.normals);
        EXPECT_EQ(x.uvIndices, y.uvIndices);
        EXPECT_EQ(x.uvs, y.uvs);
        EXPECT_EQ(x.material, y.material);
        EXPECT_EQ(x.materialMapping, y.materialMapping);
        ASSERT_EQ(x.skins.size(), y.skins.size());
        for (std::size_t s = 0; s < x.skins.size(); ++s) {
            ASSERT_EQ(x.skins[s].clusters.size(), y.skins[s].clusters.size());
            for (std::size_t c = 0; c < x.skins[s].clusters.size(); ++c) {
                const FbxCluster& p = x.skins[s].clusters[c];
                const FbxCluster& q = y.skins[s].clusters[c];
                EXPECT_EQ(p.link, q.link);
                EXPECT_EQ(p.controlPoints, q.controlPoints);
                EXPECT_EQ(p.weights, q.weights);
                ExpectSameMatrix(p.bindOffset, q.bindOffset);
            }
        }
    }
    EXPECT_EQ(a.parent == nullptr, b.parent == nullptr);
    if (a.parent != nullptr && b.parent != nullptr) {
        EXPECT_EQ(a.parent->name, b.parent->name);
    }
    ASSERT_EQ(a.children.size(), b.children.size());
    for (std::size_t c = 0; c < a.children.size(); ++c) {
        EXPECT_EQ(&b, b.children[c]->parent);
        ExpectSameNode(*a.children[c], *b.children[c]);
    }
}

void ExpectSameScene(const FbxScene& a, const FbxScene& b)
{
    EXPECT_EQ(a.format, b.format);
    EXPECT_EQ(a.versionMajor, b.versionMajor);
    EXPECT_EQ(a.versionMinor, b.versionMinor);
    EXPECT_EQ(a.versionRevision, b.versionRevision);
    EXPECT_EQ(a.unitScaleFactor, b.unitScaleFactor);
    EXPECT_EQ(std::vector<int>({ a.upAxis, a.upSign, a.frontAxis, a.frontSign, a.coordAxis, a.coordSign }),
        std::vector<int>({ b.upAxis, b.upSign, b.frontAxis, b.frontSign, b.coordAxis, b.coordSign }));
    EXPECT_EQ(a.axesConverted, b.axesConverted);
    ExpectSameOptional(a.ambient, b.ambient);
    ASSERT_EQ(a.materials.size(), b.materials.size());
    for (std::size_t m = 0; m < a.materials.size(); ++m) {
        EXPECT_EQ(a.materials[m].name, b.materials[m].name);
        EXPECT_EQ(a.materials[m].properties, b.materials[m].properties);
        ASSERT_EQ(a.materials[m].textures.size(), b.materials[m].textures.size());
        for (std::size_t t = 0; t < a.materials[m].textures.size(); ++t) {
            const FbxTexture& x = a.materials[m].textures[t];
            const FbxTexture& y = b.materials[m].textures[t];
            EXPECT_EQ(x.channel, y.channel);
            EXPECT_EQ(x.fileName, y.fileName);
            EXPECT_EQ(x.scaleU, y.scaleU);
            EXPECT_EQ(x.scaleV, y.scaleV);
            EXPECT_EQ(x.swapUV, y.swapUV);
            EXPECT_EQ(x.layered, y.layered);
        }
    }
    ASSERT_EQ(a.root != nullptr, b.root != nullptr);
    if (a.root != nullptr) {
        ExpectSameNode(*a.root, *b.root);
    }
}

class ModelWireTest : public ::testing::Test {
protected:
    void SetUp() override { m_Dir = ::velk::test::MakeTempDir("modelwire"); }
    void TearDown() override
    {
        std::error_code error;
        std::filesystem::remove_all(m_Dir, error);
    }

    // The suite's model fixtures, written afresh: an FBX text with every kind of content the loaders read, and
    // the generated skinned character in each format Assimp writes.
    std::vector<std::string> Fixtures() const
    {
        std::vector<std::string> paths;
        ::velk::test::FbxTextScene text;
        text.Units(2.54).Axes(2, 1, 1, -1, 0, 1).Ambient(0.25, 0.5, 0.75);
        const auto hips = text.Model("Hips", "LimbNode", 0, { 0, 90, 0 }, { 10, 0, 0 });
        const auto spine = text.Model("Spine", "LimbNode", hips, { 0, 10, 0 }, { 0, 0, 15 }, { 1, 2, 1 });
        text.Model("Locator", "Null", spine, { 1, 2, 3 });
        const auto key = text.Model("Key", "Light", 0, { 0, 200, 0 });
        text.Attribute(key, "Key", "Light", "Light", "\t\t\tP: \"Intensity\", \"Number\", \"\", \"A\",50\n");
        const auto body = text.Model("Body", "Mesh", 0);
        const auto geometry = text.Cube(body, 5.0, true, "ByPolygon");
        const auto skinMaterial = text.Material(body, "Skin",
            "\t\t\tP: \"DiffuseColor\", \"Color\", \"\", \"A\",0.8,0.6,0.5\n"
            "\t\t\tP: \"Shininess\", \"Number\", \"\", \"A\",20\n");
        text.Texture(skinMaterial, "DiffuseColor", "skin.png", 2.0, 3.0);
        text.Texture(skinMaterial, "NormalMap", "normal.png", 1.0, 1.0, true);
        text.Material(body, "Cloth", "");
        const auto skin = text.Skin(geometry);
        text.Cluster(skin, hips, { 0, 1, 2, 3 }, { 1, 1, 0.5, 0.25 }, { 0, 90, 0 });
        text.Cluster(skin, spine, { 2, 3, 4 }, { 0.5, 0.75, 1 }, { 0, 100, 0 });
        paths.push_back(m_Dir + "/text.fbx");
        EXPECT_TRUE(text.Write(paths.back()));

        const auto character = ::velk::test::MakeGeneratedCharacter(3, 8);
        paths.push_back(m_Dir + "/binary.fbx");
        EXPECT_TRUE(::velk::test::ExportBinaryFbx(*character, paths.back()));
        for (const auto& [format, name] : { std::pair { "fbxa", "ascii.fbx" }, std::pair { "collada", "character.dae" },
                 std::pair { "obj", "character.obj" } }) {
            paths.push_back(m_Dir + "/" + name);
            EXPECT_TRUE(::velk::test::ExportGenerated(*character, format, paths.back())) << name;
        }
        return paths;
    }

    // An encoded scene with a little of everything, built in memory so that a case can spoil one field.
    static FbxScene Small()
    {
        FbxScene scene;
        scene.format = "ASCII";
        scene.materials.resize(2);
        scene.materials[0].name = "Skin";
        scene.root = std::make_unique<FbxNode>();
        scene.root->name = "RootNode";
        auto node = std::make_unique<FbxNode>();
        node->name = "SECOND";
        node->hasAttribute = true;
        node->type = AttributeType::Mesh;
        node->parent = scene.root.get();
        node->materials = { 1 };
        FbxMesh mesh;
        mesh.controlPoints = { { 12345.5, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } };
        mesh.polygonVertices = { 0, 1, 2 };
        mesh.normals = { { 0, 0, 1 } };
        mesh.normalIndices = { 0, 0, 0 };
        mesh.uvs = { { 0, 0 }, { 1, 1 } };
        mesh.uvIndices = { 0, 1, 1 };
        mesh.material = 0;
        FbxCluster cluster;
        cluster.link = "SECOND";
        cluster.controlPoints = { 0, 2 };
        cluster.weights = { 0.5, 1.0 };
        mesh.skins.resize(1);
        mesh.skins[0].clusters.push_back(cluster);
        node->meshes.push_back(std::move(mesh));
        node->light = std::make_unique<FbxLight>();
        node->light->intensity.Set(50.0);
        scene.root->children.push_back(std::move(node));
        return scene;
    }

    std::string m_Dir;
};

TEST_F(ModelWireTest, EveryFixtureComesBackAsItWasRead)
{
    for (const std::string& path : Fixtures()) {
        SCOPED_TRACE(path);
        FbxScene read;
        std::string error;
        ASSERT_TRUE(FbxImporter::Import(path, read, error)) << error;
        const std::string bytes = ModelWire::EncodeScene(read);
        FbxScene decoded;
        ASSERT_TRUE(ModelWire::DecodeScene(bytes.data(), bytes.size(), decoded, error)) << error;
        ExpectSameScene(read, decoded);
        EXPECT_EQ(bytes, ModelWire::EncodeScene(decoded));
        // Encoded into memory measured for it, as the reader encodes into the memory it shares, the same bytes.
        ASSERT_EQ(bytes.size(), ModelWire::EncodedSize(read));
        std::string raw(bytes.size(), '\0');
        ModelWire::EncodeScene(read, raw.data());
        EXPECT_EQ(bytes, raw);
    }
}

TEST_F(ModelWireTest, ASmallSceneWithEveryFieldComesBack)
{
    const FbxScene small = Small();
    const std::string bytes = ModelWire::EncodeScene(small);
    FbxScene decoded;
    std::string error;
    ASSERT_TRUE(ModelWire::DecodeScene(bytes.data(), bytes.size(), decoded, error)) << error;
    ExpectSameScene(small, decoded);

    FbxScene empty;
    const std::string none = ModelWire::EncodeScene(empty);
    ASSERT_TRUE(ModelWire::DecodeScene(none.data(), none.size(), decoded, error)) << error;
    EXPECT_EQ(nullptr, decoded.root);
}

// Every shorter prefix of a valid reply is refused, and so is one with anything after it.
TEST_F(ModelWireTest, ACutOrLengthenedReplyIsRefused)
{
    const std::string bytes = ModelWire::EncodeScene(Small());
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        FbxScene decoded;
        std::string error;
        EXPECT_FALSE(ModelWire::DecodeScene(bytes.data(), size, decoded, error)) << size;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(nullptr, decoded.root);
    }
    const std::string longer = bytes + "x";
    FbxScene decoded;
    std::string error;
    EXPECT_FALSE(ModelWire::DecodeScene(longer.data(), longer.size(), decoded, error));
    EXPECT_EQ("the reply holds bytes after its scene", error);
}

// A scene the encoder writes faithfully but whose numbers point outside what it holds: the decoder refuses it.
TEST_F(ModelWireTest, IndicesAndKindsOutsideTheirRangeAreRefused)
{
    const struct {
        const char* name;
        std::function<void(FbxScene&)> spoil;
        const char* error;
    } cases[] = {
        { "triangle corner", [](FbxScene& s) { s.root->children[0]->meshes[0].polygonVertices[1] = 3; },
            "the reply holds a triangle outside its mesh's points" },
        { "negative corner", [](FbxScene& s) { s.root->children[0]->meshes[0].polygonVertices[0] = -1; },
            "the reply holds a triangle outside its mesh's points" },
        { "incomplete triangle", [](FbxScene& s) { s.root->children[0]->meshes[0].polygonVertices.push_back(0); },
            "the reply holds a triangle outside its mesh's points" },
        { "normal", [](FbxScene& s) { s.root->children[0]->meshes[0].normalIndices[2] = 1; },
            "the reply holds a normal index outside its mesh" },
        { "uv", [](FbxScene& s) { s.root->children[0]->meshes[0].uvIndices[0] = 2; },
            "the reply holds a UV index outside its mesh" },
        { "mesh material", [](FbxScene& s) { s.root->children[0]->meshes[0].material = 1; },
            "the reply holds a mesh material outside its node's materials" },
        { "node material", [](FbxScene& s) { s.root->children[0]->materials[0] = 2; },
            "the reply holds a node material outside the scene's materials" },
        { "cluster point",
            [](FbxScene& s) { s.root->children[0]->meshes[0].skins[0].clusters[0].controlPoints[1] = 9; },
            "the reply holds a skin weight outside its mesh's points" },
        { "cluster weights",
            [](FbxScene& s) { s.root->children[0]->meshes[0].skins[0].clusters[0].weights.push_back(1.0); },
            "the reply holds a skin weight outside its mesh's points" },
        { "attribute", [](FbxScene& s) { s.root->children[0]->type = static_cast<AttributeType>(22); },
            "the reply holds an unknown node attribute" },
        { "skeleton type", [](FbxScene& s) { s.root->children[0]->skeletonType = 4; },
            "the reply holds an unknown skeleton type" },
        { "mapping", [](FbxScene& s) { s.root->children[0]->meshes[0].materialMapping = static_cast<MappingMode>(-1); },
            "the reply holds an unknown material mapping" },
        { "axis", [](FbxScene& s) { s.upAxis = 3; }, "the reply holds an unknown axis" },
        { "sign", [](FbxScene& s) { s.frontSign = 0; }, "the reply holds an unknown axis" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FbxScene scene = Small();
        c.spoil(scene);
        const std::string bytes = ModelWire::EncodeScene(scene);
        FbxScene decoded;
        std::string error;
        EXPECT_FALSE(ModelWire::DecodeScene(bytes.data(), bytes.size(), decoded, error));
        EXPECT_EQ(c.error, error);
        EXPECT_EQ(nullptr, decoded.root);
    }
}

// Counts and links rewritten in the bytes: a count larger than what follows is refused before anything is made
// for it, whatever it claims.
TEST_F(ModelWireTest, CountsAndLinksTheBytesCannotHoldAreRefused)
{
    const std::string bytes = ModelWire::EncodeScene(Small());
    const std::size_t name = bytes.find("SECOND");
    double marker = 12345.5;
    const std::size_t points = bytes.find(std::string(reinterpret_cast<const char*>(&marker), sizeof(marker)));
    ASSERT_NE(std::string::npos, name);
    ASSERT_NE(std::string::npos, points);
    const struct {
        const char* name;
        std::size_t at;
        std::int32_t value;
        const char* error;
    } cases[] = {
        { "name length", name - 4, -1, "the reply counts more elements than it holds" },
        { "control points", points - 4, 0x7fffffff, "the reply counts more elements than it holds" },
        { "control points just past", points - 4, 1000, "the reply counts more elements than it holds" },
        { "magic", 0, 0x12345678, "the reply is not a model reader's" },
        { "version", 4, static_cast<std::int32_t>(ModelWire::kVersion + 1),
            "the reply comes from a model reader of another version" },
        { "parent ahead", name - 8, 1, "the reply's node tree is malformed" },
        { "parent negative", name - 8, -1, "the reply's node tree is malformed" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string spoilt = bytes;
        std::memcpy(&spoilt[c.at], &c.value, sizeof(c.value));
        FbxScene decoded;
        std::string error;
        EXPECT_FALSE(ModelWire::DecodeScene(spoilt.data(), spoilt.size(), decoded, error));
        EXPECT_EQ(c.error, error);
    }
    FbxScene decoded;
    std::string error;
    EXPECT_FALSE(ModelWire::DecodeScene(bytes.data(), std::size_t(model_frames::kMaxReply) + 1, decoded, error));
    EXPECT_EQ("the reply is larger than 1 GiB", error);
}

// A tree deeper than any reader lets through is refused: the loaders and the tree's own destructor walk it by
// recursion.
TEST_F(ModelWireTest, ATreeDeeperThanReadersAllowIsRefused)
{
    for (const int depth : { 1002, 1003 }) {
        FbxScene scene;
        scene.root = std::make_unique<FbxNode>();
        FbxNode* last = scene.root.get();
        for (int i = 0; i < depth; ++i) {
            auto child = std::make_unique<FbxNode>();
            child->parent = last;
            last->children.push_back(std::move(child));
            last = last->children.back().get();
        }
        const std::string bytes = ModelWire::EncodeScene(scene);
        FbxScene decoded;
        std::string error;
        EXPECT_EQ(depth == 1002, ModelWire::DecodeScene(bytes.data(), bytes.size(), decoded, error)) << depth;
        EXPECT_EQ(depth == 1002 ? "" : "the reply nests nodes deeper than 1002", error);
    }
}

} // namespace
} // namespace velk::platform::fbx
