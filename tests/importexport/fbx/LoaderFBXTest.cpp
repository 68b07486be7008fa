#include "importexport/fbx/FbxImportHarness.h"

#include "command/logger/Logger.h"
#include "importexport/LoaderQNVR.h"
#include "importexport/ModelImportSteps.h"
#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"
#include "scene/Color.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "support/GridObj.h"
#include "support/HostileCollada.h"
#include "support/HostileFbx.h"
#include "support/ZipFiles.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <assimp/cimport.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velk::test {
namespace {

namespace T = scene::NodeTypes;
using Vec3 = FbxTextScene::Vec3;

std::string LogText()
{
    QFile file(command::gLogger.GetLogFilePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).toStdString() : std::string();
}

void ExpectNear(const maths::Real3& actual, const Vec3& expected, double tolerance = 1e-6)
{
    EXPECT_NEAR(actual.x, expected[0], tolerance);
    EXPECT_NEAR(actual.y, expected[1], tolerance);
    EXPECT_NEAR(actual.z, expected[2], tolerance);
}

class LoaderFBXTest : public FbxImportHarness { };

TEST_F(LoaderFBXTest, UnitsAndAxesConvertToMetresTimesTheImportScalingWithYUp)
{
    struct Case {
        const char* what;
        double centimetresPerUnit;
        double importScaling;
        std::array<int, 6> axes;
        Vec3 placed;
        Vec3 expected;
        double unitSystemScale;
    };
    const std::array<int, 6> yUp { 1, 1, 2, 1, 0, 1 };
    const std::array<int, 6> zUp { 2, 1, 1, -1, 0, 1 };
    const Case cases[] = {
        { "centimetres", 1.0, 1.0, yUp, { 250, 0, 0 }, { 2.5, 0, 0 }, 0.01 },
        { "centimetres scaled twice", 1.0, 2.0, yUp, { 250, 0, 0 }, { 5.0, 0, 0 }, 0.02 },
        { "metres", 100.0, 1.0, yUp, { 2, 3, 4 }, { 2, 3, 4 }, 1.0 },
        { "inches", 2.54, 1.0, yUp, { 100, 0, 0 }, { 2.54, 0, 0 }, 0.0254 },
        { "z up, up axis", 1.0, 1.0, zUp, { 0, 0, 250 }, { 0, 2.5, 0 }, 0.01 },
        { "z up, front axis", 1.0, 1.0, zUp, { 0, 250, 0 }, { 0, 0, -2.5 }, 0.01 },
    };
    int index = 0;
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.what);
        SetValue(FbxOptions(), "FbxImportScaling", entry.importScaling);
        FbxTextScene scene;
        scene.Units(entry.centimetresPerUnit);
        scene.Axes(entry.axes[0], entry.axes[1], entry.axes[2], entry.axes[3], entry.axes[4], entry.axes[5]);
        const std::string name = "Probe" + std::to_string(index++);
        scene.Model(name, "Null", 0, entry.placed);
        ASSERT_EQ(command::Scene::ImportFile(Write(scene, name + ".fbx")), "true");
        const std::string probe = Node(T::Transform, name);
        ASSERT_FALSE(probe.empty());
        ExpectNear(Value<maths::Real3>(probe, "LocalTranslation"), entry.expected);
        EXPECT_NEAR(UnitSystemScale(), entry.unitSystemScale, 1e-12);
    }
}

// Every value of the scene's settings nodes by node type and attribute name.
std::map<std::string, QJsonValue> SettingsValues(scenegraph::SceneGraph& graph)
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    std::map<std::string, QJsonValue> values;
    for (int type = 0; type < 64; ++type) {
        for (const std::string& uuid : graph.GetNodesOfType(type)) {
            scenegraph::SGBaseNode* node = graph.GetNode(uuid);
            const QJsonObject json = node->ToJson();
            if (!json.value("type").toString().endsWith(QLatin1String("Settings"))) {
                continue;
            }
            for (const QJsonValue& attribute : json.value("attributes").toArray()) {
                values[json.value("type").toString().toStdString() + "."
                    + attribute.toObject().value("name").toString().toStdString()]
                    = attribute.toObject().value("value");
            }
        }
    }
    return values;
}

// An import changes of the scene's own settings only those it makes its own: the unit scale of the file, the ambient
// colour the file states, the display sizes fitted to the new joints, the streaming it stops. An OBJ or COLLADA
// file states no ambient colour: the scene keeps its own. Before, the scene's took black, then the grey of a scene
// without light.
TEST_F(LoaderFBXTest, AnImportChangesOnlyTheSettingsItMakesItsOwn)
{
    FbxTextScene stated;
    stated.Ambient(0.2, 0.3, 0.4);
    stated.Model("Stated", "Null", 0, { 0, 0, 0 });
    std::ofstream(PathOf("joints.dae")) << hostile_collada::NestedJoints(3);
    const struct {
        const char* file;
        std::string path;
        std::optional<scene::Color> ambient;
    } rows[] = {
        { "an OBJ grid", WriteGrid(PathOf("grid.obj"), 4), std::nullopt },
        { "a COLLADA chain", PathOf("joints.dae"), std::nullopt },
        { "an FBX file stating its ambient colour", Write(stated, "stated.fbx"), scene::Color(0.2, 0.3, 0.4, 1.0) },
    };
    const std::set<std::string> madeOwn { "SceneSettings.UnitSystemScale", "SceneSettings.GlobalAmbient",
        "DisplaySettings.IconsSize", "DisplaySettings.JointsSize", "StreamingSettings.StreamingMode" };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        command::Scene::CreateNew();
        const scene::Color own(0.6, 0.5, 0.4, 1.0);
        command::Scene::SetAmbientColor(own);
        std::map<std::string, QJsonValue> before = SettingsValues(*m_Graph);
        ASSERT_EQ(command::Scene::ImportFile(row.path), "true");
        std::map<std::string, QJsonValue> after = SettingsValues(*m_Graph);
        for (const std::string& name : madeOwn) {
            before.erase(name);
            after.erase(name);
        }
        EXPECT_EQ(before, after);
        const scene::Color ambient = [] {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            return command::SceneImpl::GetGlobalAmbient();
        }();
        const scene::Color expected = row.ambient.value_or(own);
        EXPECT_EQ(std::vector<double>({ ambient.GetR(), ambient.GetG(), ambient.GetB() }),
            std::vector<double>({ expected.GetR(), expected.GetG(), expected.GetB() }));
    }
}

TEST_F(LoaderFBXTest, AnImportScalingThatIsNotAPositiveNumberRefusesTheImportAndChangesNothing)
{
    FbxTextScene scene;
    scene.Model("Hips", "LimbNode", 0, { 0, 100, 0 });
    const std::string path = Write(scene, "character.fbx");
    const double inf = std::numeric_limits<double>::infinity();
    for (const double scaling : { 0.0, -1.0, inf, std::nan("") }) {
        SCOPED_TRACE(scaling);
        SetValue(FbxOptions(), "FbxImportScaling", scaling);
        const std::set<std::string> before = AllNodes();
        const double unitScale = UnitSystemScale();
        m_Bus->Clear();
        EXPECT_NE(command::Scene::ImportFile(path), "true");
        EXPECT_EQ(m_Bus->CountReports("Import scaling"), 1);
        EXPECT_EQ(m_Bus->Count("sceneFileImported"), 0);
        EXPECT_EQ(AllNodes(), before);
        EXPECT_EQ(UnitSystemScale(), unitScale);
    }
}

TEST_F(LoaderFBXTest, AFileThatHoldsNoSceneIsRefusedClearlyAndTheSceneIsUntouched)
{
    FbxTextScene scene;
    scene.Model("Hips", "LimbNode", 0, { 0, 100, 0 });
    const std::string whole = scene.Text();
    struct Case {
        const char* name;
        std::string bytes; // written unless the case is a missing file
        bool missing;
        // The refusal and its advice name the file's own kind.
        const char* kind;
    };
    const Case cases[] = {
        { "missing.fbx", "", true, "FBX" },
        { "empty.fbx", "", false, "FBX" },
        { "cut.fbx", whole.substr(0, whole.size() / 2), false, "FBX" },
        { "garbled.FBX", std::string("Kaydara FBX Binary  \0\x1a\0\xe8\x1c\0\0garbage", 32), false, "FBX" },
        { "words.fbx", "these are not the objects you are looking for", false, "FBX" },
        { "broken.dae", "<?xml version=\"1.0\"?><COLLADA><library_visual_scenes>", false, "COLLADA" },
        { "nothing.obj", "# no geometry at all\n", false, "OBJ" },
        { "cut.DAE", "<?xml version=\"1.0\"?><COLLADA", false, "COLLADA" },
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        const std::string path = PathOf(entry.name);
        if (!entry.missing) {
            std::ofstream(path, std::ios::binary) << entry.bytes;
        }
        const std::set<std::string> before = AllNodes();
        m_Bus->Clear();
        EXPECT_NE(command::Scene::ImportFile(path), "true");
        EXPECT_EQ(m_Bus->CountReports("is not a valid " + std::string(entry.kind) + " file."), 1);
        EXPECT_EQ(m_Bus->CountReports("Please check that it is a complete " + std::string(entry.kind) + " file ("), 1);
        EXPECT_EQ(m_Bus->Count("sceneFileImported"), 0);
        EXPECT_EQ(AllNodes(), before);
    }
}

// Files that ended the process in our reader or inside Assimp: the import refuses each with its reason and the
// scene keeps what it had; the import panel's file summary is empty for those our reader refuses.
TEST_F(LoaderFBXTest, FilesThatWouldEndTheProcessAreRefusedWithTheirReason)
{
    for (const auto& file : hostile_fbx::HostileFiles()) {
        SCOPED_TRACE(file.name);
        const std::string path = PathOf(file.name);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << file.bytes;
        const std::set<std::string> before = AllNodes();
        m_Bus->Clear();
        EXPECT_NE(command::Scene::ImportFile(path), "true");
        EXPECT_EQ(m_Bus->CountReports("is not a valid FBX file."), 1);
        EXPECT_EQ(m_Bus->CountReports(file.reason), 1);
        EXPECT_EQ(AllNodes(), before);
        const std::map<QString, QString> summary = command::Scene::GetFBXFileInformations(QString::fromStdString(path));
        EXPECT_EQ(summary.empty(), file.unreadable);
    }
}

// Fine public files that the FBX check once refused while Assimp read them: three text files with an embedded
// texture written "Content: ," with its data on the next line, two binary files with a thumbnail stored as an
// array of bytes. Each imports through the reader as the user imports it, with its box.
TEST_F(LoaderFBXTest, PublicFbxFilesWithEmbeddedTexturesOrByteArraysAreImported)
{
    for (const char* name : { "embedded_ascii/box.FBX", "embedded_ascii/box_embedded_texture_fragmented.fbx",
             "box_orphant_embedded_texture.fbx", "boxWithCompressedCTypeArray.FBX",
             "boxWithUncompressedCTypeArray.FBX" }) {
        SCOPED_TRACE(name);
        const std::string path = std::string("/usr/share/assimp/models/FBX/") + name;
        ASSERT_TRUE(QFile::exists(QString::fromStdString(path))) << "scripts/install-deps installs assimp-testmodels";
        const std::size_t meshes = NodesOfType(T::Mesh).size();
        m_Bus->Clear();
        EXPECT_EQ(command::Scene::ImportFile(path), "true");
        EXPECT_EQ(m_Bus->CountReports("is not a valid"), 0);
        EXPECT_EQ(NodesOfType(T::Mesh).size(), meshes + 1);
    }
}

// Zipped COLLADA files import as Assimp reads them (Assimp's public ones: with a manifest, without one, with a
// texture in a folder), and one the import refuses is named with its kind and its reason.
TEST_F(LoaderFBXTest, ZippedColladaFilesAreImportedAndARefusalNamesTheFileAndItsKind)
{
    for (const char* name : { "duck.zae", "duck_nomanifest.zae", "human.zae" }) {
        SCOPED_TRACE(name);
        const std::string path = std::string("/usr/share/assimp/models/Collada/") + name;
        ASSERT_TRUE(QFile::exists(QString::fromStdString(path))) << "scripts/install-deps installs assimp-testmodels";
        const std::size_t meshes = NodesOfType(T::Mesh).size();
        m_Bus->Clear();
        EXPECT_EQ(command::Scene::ImportFile(path), "true");
        EXPECT_EQ(m_Bus->CountReports("is not a valid"), 0);
        EXPECT_GT(NodesOfType(T::Mesh).size(), meshes);
    }
    const struct {
        const char* name;
        std::vector<test::ZipEntry> entries;
        const char* reason;
    } refused[] = {
        { "textures.zae", { { "skin.png", "x" } },
            "it holds no COLLADA document (no manifest.xml naming one, and no file ending in .dae)" },
        { "rootless.zae", { { "manifest.xml", "<manifest/>" }, { "a.dae", hostile_collada::NestedJoints(2) } },
            "its manifest.xml names no COLLADA document" },
        { "empty.zae", {}, "it is an empty zip archive, with no COLLADA document in it" },
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const std::string path = PathOf(c.name);
        ASSERT_TRUE(test::WriteZip(path, c.entries));
        const std::set<std::string> before = AllNodes();
        m_Bus->Clear();
        EXPECT_NE(command::Scene::ImportFile(path), "true");
        EXPECT_EQ(m_Bus->CountReports("File " + path + " is not a valid zipped COLLADA file."), 1);
        EXPECT_EQ(m_Bus->CountReports(
                      "Please check that it is a complete zipped COLLADA file (" + std::string(c.reason) + ")."),
            1);
        EXPECT_EQ(AllNodes(), before);
    }
    // A document (or the manifest naming it) compressed other than deflated or stored, which Assimp's zip reader does
    // not inflate: the user reads which entry, and its compression, not that the file is broken.
    const std::string manifest = "<dae_root>m.dae</dae_root>";
    const std::string document = hostile_collada::NestedJoints(2);
    const auto packed = [](const std::string& name, const std::string& bytes, int method) {
        return test::ZipEntry { name, bytes, bytes.size(), method };
    };
    const auto words = [](const std::string& entry, const char* compression) {
        return entry + " in it is compressed with " + compression
            + ", which is not read: zip it again with its files deflated or stored";
    };
    const struct {
        const char* name;
        std::vector<test::ZipEntry> entries;
        std::string reason;
    } unsupported[] = {
        { "bzip2.zae", { { "manifest.xml", manifest }, packed("m.dae", document, 12) }, words("m.dae", "bzip2") },
        { "lzma.zae", { { "manifest.xml", manifest }, packed("m.dae", document, 14) }, words("m.dae", "LZMA") },
        { "lzma-manifest.zae", { packed("manifest.xml", manifest, 14), { "m.dae", document } },
            words("manifest.xml", "LZMA") },
        { "bzip2-no-manifest.zae", { packed("m.dae", document, 12) }, words("m.dae", "bzip2") },
    };
    for (const auto& c : unsupported) {
        SCOPED_TRACE(c.name);
        const std::string path = PathOf(c.name);
        ASSERT_TRUE(test::WriteZip(path, c.entries));
        const std::set<std::string> before = AllNodes();
        m_Bus->Clear();
        EXPECT_NE(command::Scene::ImportFile(path), "true");
        EXPECT_EQ(m_Bus->CountReports("File " + path + " holds what its reader does not read (" + c.reason + ")."), 1);
        EXPECT_EQ(m_Bus->CountReports("Please save it again in a form its reader reads."), 1);
        EXPECT_EQ(m_Bus->CountReports("is not a valid"), 0);
        EXPECT_EQ(AllNodes(), before);
    }
}

// A file's name is outside text: one holding a line break and what looks like a dated line leaves one line in the
// log for each report that names it, imported or refused, and no line of its own.
TEST_F(LoaderFBXTest, AFileNameWithALineBreakForgesNoLineOfTheLog)
{
    const std::string forged = "(2026-12-17T00:00:00) - Success -> FORGED LOG LINE";
    const struct {
        std::string name;
        std::string content;
    } files[] = {
        { "x\n" + forged + ".obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n" },
        { "y\r\n" + forged + ".dae", "<?xml version=\"1.0\"?><COLLADA" },
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        std::ofstream(PathOf(file.name), std::ios::binary) << file.content;
        const std::size_t before = LogText().size();
        command::Scene::ImportFile(PathOf(file.name));
        const std::string written = LogText().substr(before);
        EXPECT_NE(written.find(forged), std::string::npos) << written;
        EXPECT_EQ(written.find('\r'), std::string::npos) << written;
        for (std::size_t at = 0; at < written.size();) {
            const std::size_t end = std::min(written.find('\n', at), written.size());
            EXPECT_NE(written.compare(at, forged.size(), forged), 0) << written.substr(at, end - at);
            at = end + 1;
        }
    }
}

// COLLADA node trees that ended the process inside Assimp's reader: each refused with its reason before Assimp
// reads it, the scene keeping its character, and the import panel's file summary empty.
TEST_F(LoaderFBXTest, ColladaNodeTreesThatWouldEndTheProcessAreRefusedWithTheirReason)
{
    ImportCharacter();
    for (const auto& file : hostile_collada::HostileFiles()) {
        SCOPED_TRACE(file.name);
        const std::string path = PathOf(file.name);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << file.bytes;
        const std::set<std::string> before = AllNodes();
        m_Bus->Clear();
        EXPECT_NE(command::Scene::ImportFile(path), "true");
        EXPECT_EQ(m_Bus->CountReports("is not a valid COLLADA file."), 1);
        EXPECT_EQ(m_Bus->CountReports(file.reason), 1);
        EXPECT_EQ(m_Bus->Count("sceneFileImported"), 0);
        EXPECT_EQ(AllNodes(), before);
        EXPECT_TRUE(command::Scene::GetFBXFileInformations(QString::fromStdString(path)).empty());
    }
}

// At the depth limit a COLLADA chain of joints is a whole character: every node a joint, down to the last one,
// one unit above its parent.
TEST_F(LoaderFBXTest, AColladaChainOfAThousandJointsStillImports)
{
    const std::string path = PathOf("chain-1000.dae");
    std::ofstream(path, std::ios::binary) << hostile_collada::NestedJoints(1000);
    ASSERT_EQ(command::Scene::ImportFile(path), "true");
    EXPECT_EQ(NodesOfType(T::Joint).size(), 1000U);
    const std::string last = Node(T::Joint, "J999");
    ASSERT_FALSE(last.empty());
    EXPECT_NEAR(Value<maths::Real3>(last, "Center").y, 1.0, 1e-6);
}

// Only the FBX, COLLADA and OBJ readers are let read a model: Assimp would pick any other reader by the contents.
TEST_F(LoaderFBXTest, ModelFilesOfOtherKindsAreRefusedBeforeAssimpGuessesTheirFormat)
{
    const std::string path = PathOf("chain.daex");
    std::ofstream(path, std::ios::binary) << hostile_collada::NestedJoints(2);
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        std::string refusal;
        EXPECT_EQ(
            importexport::LoaderQNVR::ImportFile(path, refusal, importexport::QuietImportSteps::Shared()), nullptr);
    }
    EXPECT_EQ(m_Bus->CountReports("only FBX, COLLADA (.dae, .zae) and OBJ (.obj) files are read"), 1);
    EXPECT_TRUE(command::Scene::GetFBXFileInformations(QString::fromStdString(path)).empty());
}

TEST_F(LoaderFBXTest, FilesBelowVersion74AreLoggedAsOlderAndStillImported)
{
    const struct {
        int version;
        bool logged;
    } cases[] = { { 7300, true }, { 7400, false }, { 7500, false } };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.version);
        FbxTextScene scene(entry.version);
        const std::string name = "V" + std::to_string(entry.version);
        scene.Model(name, "Null", 0);
        const std::size_t before = LogText().size();
        ASSERT_EQ(command::Scene::ImportFile(Write(scene, name + ".fbx")), "true");
        const std::string written = LogText().substr(before);
        EXPECT_EQ(written.find("is older than expected") != std::string::npos, entry.logged) << written;
        if (entry.logged) {
            EXPECT_NE(written.find("File version 7.3.0 is older than expected."), std::string::npos);
        }
        EXPECT_FALSE(Node(T::Transform, name).empty());
    }
}

// One file with every kind of node the walk tells apart.
FbxTextScene KindsScene()
{
    FbxTextScene scene;
    const auto rig = scene.Model("Rig", "Null", 0);
    const auto hips = scene.Model("Hips", "LimbNode", rig, { 0, 100, 0 });
    scene.Model("Spine", "LimbNode", hips, { 0, 30, 0 });
    scene.Model("TopJoint", "LimbNode", 0, { 0, 10, 0 });
    const auto group = scene.Model("Group", "Null", 0);
    const auto body = scene.Model("Body", "Mesh", group);
    scene.Cube(body, 10.0, false);
    scene.Model("Inside", "Null", body);
    const auto key = scene.Model("Key", "Light", 0, { 0, 200, 0 });
    scene.Attribute(key, "Key", "Light", "Light", "");
    scene.Model("UnderLight", "Null", key);
    const auto camera = scene.Model("Cam", "Camera", 0, { 0, 0, 500 });
    scene.Attribute(camera, "Cam", "Camera", "Camera", "");
    scene.Model("Surf", "Nurbs", 0);
    scene.Model("Dot", "Marker", 0);
    return scene;
}

TEST_F(LoaderFBXTest, TheWalkChoosesAnObjectForEveryKindOfNode)
{
    SetValue(FbxOptions(), "FbxImportCameras", true);
    ASSERT_EQ(command::Scene::ImportFile(Write(KindsScene(), "kinds.fbx")), "true");
    struct Expected {
        int type;
        const char* name;
    };
    const Expected present[] = {
        { T::Transform, "RootNode" }, // the root stays a transform, even with a joint right below it
        { T::Joint, "Rig" }, // a null above a skeleton becomes a joint
        { T::Joint, "Hips" },
        { T::Joint, "Spine" },
        { T::Joint, "TopJoint" },
        { T::Transform, "Group" }, // a null above meshes only stays a transform
        { T::Transform, "BodyTransform" },
        { T::Mesh, "Body" },
        { T::Transform, "Inside" },
        { T::Transform, "KeyTransform" },
        { T::Light, "Key" },
        { T::Transform, "UnderLight" },
        { T::Transform, "Cam" },
        { T::Transform, "Surf" },
        { T::Transform, "Dot" },
    };
    for (const Expected& entry : present) {
        EXPECT_FALSE(Node(entry.type, entry.name).empty()) << entry.name;
    }
    EXPECT_TRUE(Node(T::Transform, "Rig").empty());
    EXPECT_TRUE(Node(T::Transform, "Body").empty());
}

TEST_F(LoaderFBXTest, SwitchedOffLightsAndCamerasLeaveNoObjectAndTheirChildrenMoveUp)
{
    SetValue(FbxOptions(), "FbxImportLights", false);
    SetValue(FbxOptions(), "FbxImportCameras", false);
    FbxTextScene scene;
    const auto key = scene.Model("Key", "Light", 0, { 0, 200, 0 });
    scene.Attribute(key, "Key", "Light", "Light", "");
    scene.Model("UnderLight", "Null", key, { 0, 10, 0 });
    const auto camera = scene.Model("Cam", "Camera", 0);
    scene.Attribute(camera, "Cam", "Camera", "Camera", "");
    ASSERT_EQ(command::Scene::ImportFile(Write(scene, "switched.fbx")), "true");
    EXPECT_TRUE(Node(T::Light, "Key").empty());
    EXPECT_TRUE(Node(T::Transform, "KeyTransform").empty());
    EXPECT_TRUE(Node(T::Transform, "Cam").empty());
    const std::string under = Node(T::Transform, "UnderLight");
    ASSERT_FALSE(under.empty());
    ExpectNear(Value<maths::Real3>(under, "LocalTranslation"), { 0, 0.1, 0 });
}

TEST_F(LoaderFBXTest, JointsTakeTheirRotationAndCentreAndReportAScaleTheyIgnore)
{
    FbxTextScene scene; // centimetres
    const auto hips = scene.Model("Hips", "LimbNode", 0, { 0, 100, 0 }, { 0, 90, 0 });
    scene.Model("Big", "LimbNode", hips, { 0, 30, 0 }, { 0, 0, 0 }, { 2, 2, 2 });
    scene.Model("Tiny", "LimbNode", hips, { 30, 0, 0 }, { 0, 0, 0 }, { 1.000001, 1, 1 });
    const std::size_t before = LogText().size();
    ASSERT_EQ(command::Scene::ImportFile(Write(scene, "joints.fbx")), "true");
    EXPECT_EQ(m_Bus->CountReports("Scaling component detected (and ignored) on Joint Big"), 1);
    EXPECT_EQ(m_Bus->CountReports("Scaling component detected"), 1);
    EXPECT_NE(LogText().substr(before).find("Scaling component is: 2 2 2 0"), std::string::npos);

    const std::string hipsNode = Node(T::Joint, "Hips");
    ExpectNear(Value<maths::Real3>(hipsNode, "Center"), { 0, 1.0, 0 });
    const maths::Quaternion rotation = Value<maths::QuatExpMap>(hipsNode, "LocalRotation").GetQuaternion();
    EXPECT_NEAR(std::fabs(rotation.y), std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(std::fabs(rotation.w), std::sqrt(0.5), 1e-6);
    const std::string big = Node(T::Joint, "Big");
    ExpectNear(Value<maths::Real3>(big, "Center"), { 0, 0.3, 0 });
    ExpectNear(Value<maths::Real3>(big, "LocalScale"), { 1, 1, 1 });
}

// A rig whose joints all carry a scale gives the user one warning, with their count, and the log one line: not one
// of each per joint.
TEST_F(LoaderFBXTest, ManyScaledJointsGiveOneWarning)
{
    FbxTextScene scene;
    auto parent = scene.Model("Root", "LimbNode", 0, { 0, 100, 0 }, { 0, 0, 0 }, { 3, 3, 3 });
    for (const char* name : { "A", "B", "C" }) {
        parent = scene.Model(name, "LimbNode", parent, { 0, 10, 0 }, { 0, 0, 0 }, { 2, 2, 2 });
    }
    const std::size_t before = LogText().size();
    ASSERT_EQ(command::Scene::ImportFile(Write(scene, "scaled.fbx")), "true");
    EXPECT_EQ(m_Bus->CountReports("Scaling component detected"), 1);
    EXPECT_EQ(m_Bus->CountReports("Scaling component detected (and ignored) on 4 joints, such as Joint "), 1)
        << testing::PrintToString(m_Bus->Reports());
    const std::string written = LogText().substr(before);
    ASSERT_NE(written.find("Scaling component is: "), std::string::npos);
    EXPECT_EQ(written.find("Scaling component is: "), written.rfind("Scaling component is: "));
}

// The world position of each named node as Assimp reads the same file, in the file's units, below the root node
// (where Assimp puts its own unit and axis conversion).
std::map<std::string, Vec3> AssimpWorldPositions(const std::string& path, const std::vector<std::string>& names)
{
    std::map<std::string, Vec3> positions;
    const aiScene* scene = aiImportFile(path.c_str(), 0);
    if (scene == nullptr || scene->mRootNode == nullptr) {
        ADD_FAILURE() << "Assimp cannot read " << path;
        return positions;
    }
    for (const std::string& name : names) {
        const aiNode* node = scene->mRootNode->FindNode(name.c_str());
        if (node == nullptr) {
            ADD_FAILURE() << name << " is not in " << path;
            continue;
        }
        aiMatrix4x4 world;
        for (; node != nullptr && node != scene->mRootNode; node = node->mParent) {
            world = node->mTransformation * world;
        }
        positions[name] = { world.a4, world.b4, world.c4 };
    }
    aiReleaseImport(scene);
    return positions;
}

// A centimetre rig as exporters write it: a root scaled 100 above joints placed in metres. The joints keep no scale,
// yet each stands where the file puts it (Assimp's world positions), so the rig comes in at its size.
TEST_F(LoaderFBXTest, AScaleOnJointsAboveReachesTheCentresBelowThem)
{
    FbxTextScene scene; // centimetres
    const auto armature = scene.Model("Armature", "Null", 0, { 0, 0, 0 }, { -90, 0, 0 }, { 100, 100, 100 });
    const auto hips = scene.Model("Hips", "LimbNode", armature, { 0, 0, 0.9 }, { 90, 0, 0 });
    const auto spine = scene.Model("Spine", "LimbNode", hips, { 0, 0.2, 0 }, { 0, 0, 30 }, { 2, 2, 2 });
    scene.Model("Head", "LimbNode", spine, { 0, 0.25, 0 });
    scene.Model("Hand", "LimbNode", hips, { 0.4, 0.1, 0 }, { 0, 45, 0 }, { 1, 3, 1 });
    const std::string path = Write(scene, "centimetres.fbx");
    ASSERT_EQ(command::Scene::ImportFile(path), "true");

    const std::vector<std::string> names { "Armature", "Hips", "Spine", "Head", "Hand" };
    const std::map<std::string, Vec3> expected = AssimpWorldPositions(path, names);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string joint = Node(T::Joint, name);
        ASSERT_FALSE(joint.empty());
        ASSERT_EQ(expected.count(name), 1U);
        const Vec3& file = expected.at(name);
        ExpectNear(Value<maths::Matrix4x4>(joint, "WorldTransform").GetTranslation(),
            { file[0] * 0.01, file[1] * 0.01, file[2] * 0.01 }, 1e-6); // Assimp computes in floats
        ExpectNear(Value<maths::Real3>(joint, "LocalScale"), { 1, 1, 1 });
    }
    // The hips stand 0.9 m up, not 9 mm.
    ExpectNear(Value<maths::Matrix4x4>(Node(T::Joint, "Hips"), "WorldTransform").GetTranslation(), { 0, 0.9, 0 });
}

// A chain of joints each turned about other axes, two of them scaled unevenly, below a scaled root: the turns and
// scales of all the joints above, in their order, reach every centre, so each joint stands where the file puts it.
TEST_F(LoaderFBXTest, TurnsAndScalesAlongAChainReachEveryCentreBelowThem)
{
    FbxTextScene scene; // centimetres
    std::int64_t parent = scene.Model("Armature", "Null", 0, { 0, 0, 0 }, { -90, 0, 0 }, { 100, 100, 100 });
    const struct {
        const char* name;
        FbxTextScene::Vec3 translation;
        FbxTextScene::Vec3 rotation;
        FbxTextScene::Vec3 scaling;
    } chain[] = {
        { "Hips", { 0.1, 0.2, 0.9 }, { 90, 10, 0 }, { 1, 1, 1 } },
        { "Spine", { 0, 0.2, 0.05 }, { 0, 25, 30 }, { 1, 1.5, 1 } },
        { "Chest", { 0.02, 0.25, 0 }, { 40, 0, -15 }, { 1, 1, 1 } },
        { "Neck", { 0, 0.15, 0.03 }, { -20, 35, 5 }, { 2, 1, 0.5 } },
        { "Head", { 0.01, 0.1, 0 }, { 0, 0, 60 }, { 1, 1, 1 } },
        { "Top", { 0, 0.12, 0.02 }, { 0, 0, 0 }, { 1, 1, 1 } },
    };
    std::vector<std::string> names { "Armature" };
    for (const auto& joint : chain) {
        parent = scene.Model(joint.name, "LimbNode", parent, joint.translation, joint.rotation, joint.scaling);
        names.push_back(joint.name);
    }
    const std::string path = Write(scene, "turned-chain.fbx");
    ASSERT_EQ(command::Scene::ImportFile(path), "true");

    const std::map<std::string, Vec3> expected = AssimpWorldPositions(path, names);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string joint = Node(T::Joint, name);
        ASSERT_FALSE(joint.empty());
        ASSERT_EQ(expected.count(name), 1U);
        const Vec3& file = expected.at(name);
        ExpectNear(Value<maths::Matrix4x4>(joint, "WorldTransform").GetTranslation(),
            { file[0] * 0.01, file[1] * 0.01, file[2] * 0.01 }, 1e-6); // Assimp computes in floats
    }
}

TEST_F(LoaderFBXTest, LightsKeepTypeColourConeAndDecayFromTheFile)
{
    struct Case {
        const char* name;
        const char* properties;
        scene::LightType type;
        scene::Color colour;
        double decay;
        double outer;
        double inner;
    };
    const Case cases[] = {
        { "Spot",
            "\t\t\tP: \"LightType\", \"enum\", \"\", \"\",2\n\t\t\tP: \"Color\", \"Color\", \"\", \"A\",1,0.5,0\n"
            "\t\t\tP: \"Intensity\", \"Number\", \"\", \"A\",50\n\t\t\tP: \"DecayStart\", \"Number\", \"\", \"A\",200\n"
            "\t\t\tP: \"OuterAngle\", \"Number\", \"\", \"A\",40\n\t\t\tP: \"InnerAngle\", \"Number\", \"\", "
            "\"A\",10\n",
            scene::LightType::Spot, { 0.5, 0.25, 0.0, 1.0 }, 2.0, 40.0, 10.0 },
        { "Bulb", "\t\t\tP: \"LightType\", \"enum\", \"\", \"\",0\n", scene::LightType::Point, { 1, 1, 1, 1 }, 0.0,
            45.0, 0.0 },
        { "Panel", "\t\t\tP: \"LightType\", \"enum\", \"\", \"\",3\n", scene::LightType::Directional, { 1, 1, 1, 1 },
            0.0, 45.0, 0.0 },
    };
    FbxTextScene scene;
    for (const Case& entry : cases) {
        const auto model = scene.Model(entry.name, "Light", 0, { 0, 300, 0 });
        scene.Attribute(model, entry.name, "Light", "Light", entry.properties);
    }
    ASSERT_EQ(command::Scene::ImportFile(Write(scene, "lights.fbx")), "true");
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        const std::string light = Node(T::Light, entry.name);
        ASSERT_FALSE(light.empty());
        EXPECT_FALSE(Node(T::Transform, std::string(entry.name) + "Transform").empty());
        EXPECT_EQ(Value<scene::LightType>(light, "LightType"), entry.type);
        EXPECT_EQ(Value<scene::Color>(light, "Color"), entry.colour);
        EXPECT_DOUBLE_EQ(Value<double>(light, "DecayStart"), entry.decay);
        EXPECT_DOUBLE_EQ(Value<double>(light, "OuterAngle"), entry.outer);
        EXPECT_DOUBLE_EQ(Value<double>(light, "InnerAngle"), entry.inner);
    }
}

} // namespace
} // namespace velk::test
