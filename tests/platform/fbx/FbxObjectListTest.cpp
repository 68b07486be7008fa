#include "platform/fbx/FbxObjectList.h"

#include "support/BinaryFbx.h"
#include "support/FbxTextScene.h"
#include "support/GeneratedCharacter.h"
#include "support/HostileFbx.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace velk::platform::fbx::test {
namespace {

using velk::test::FbxTextScene;

int CountObjects(const FbxObjectList& list, const std::string& className, const std::string& subclass)
{
    int count = 0;
    for (const FbxObject& object : list.GetObjects()) {
        count += object.className == className && object.subclass == subclass ? 1 : 0;
    }
    return count;
}

// A skinned character as Assimp's binary exporter writes it, closing records and footer mended.
const std::string& CharacterBytes()
{
    static const std::string bytes = velk::test::ExportBinaryFbxBytes(*velk::test::MakeGeneratedCharacter(2, 3));
    return bytes;
}

TEST(FbxObjectListTest, TextFileGivesHeaderSettingsObjectsAndTheirLinks)
{
    FbxTextScene scene(7300);
    scene.Units(2.54).Axes(2, 1, 1, -1, 0, 1);
    const auto hips = scene.Model("Hips", "LimbNode", 0, { 0, 100, 0 });
    const auto body = scene.Model("Body", "Mesh", 0);
    const auto cube = scene.Cube(body, 1.0, true, "ByPolygon");
    const auto material = scene.Material(body, "Skin", "");
    scene.Texture(material, "DiffuseColor", "C:\\tex\\skin.png");

    FbxObjectList list;
    std::string error;
    ASSERT_TRUE(list.Parse(scene.Text(), error)) << error;
    EXPECT_EQ(list.GetFormat(), FbxFileFormat::Ascii);
    int major = 0;
    int minor = 0;
    int revision = 0;
    list.GetVersion(major, minor, revision);
    EXPECT_EQ(major * 100 + minor * 10 + revision, 730);
    const FbxTimeStamp& stamp = list.GetCreationTimeStamp();
    EXPECT_TRUE(stamp.present);
    EXPECT_EQ(stamp.year * 10000 + stamp.month * 100 + stamp.day, 20160307);
    EXPECT_EQ(stamp.hour * 10000 + stamp.minute * 100 + stamp.second, 90502);
    ASSERT_NE(list.FindGlobalSetting("UnitScaleFactor"), nullptr);
    EXPECT_DOUBLE_EQ(list.FindGlobalSetting("UnitScaleFactor")->Real(), 2.54);
    EXPECT_DOUBLE_EQ(list.FindGlobalSetting("FrontAxisSign")->Real(), -1.0);

    const FbxObject* model = list.FindObject(hips);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->name, "Hips");
    EXPECT_EQ(model->subclass, "LimbNode");
    ASSERT_NE(list.GetNodeAttribute(*model), nullptr);
    EXPECT_EQ(list.GetNodeAttribute(*model)->subclass, "LimbNode");
    EXPECT_EQ(list.GetModels().size(), 2U);
    ASSERT_EQ(list.GetSources(body, "Geometry").size(), 1U);
    EXPECT_EQ(list.GetSources(body, "Geometry")[0]->Text("LayerElementMaterial.MappingInformationType"), "ByPolygon");
    EXPECT_EQ(list.GetDestinations(cube).at(0)->name, "Body");
    bool textureLinked = false;
    for (const FbxConnection& connection : list.GetConnections()) {
        const FbxObject* child = list.FindObject(connection.child);
        textureLinked = textureLinked
            || (connection.parent == material && connection.property == "DiffuseColor" && child != nullptr
                && child->Text("FileName") == "C:\\tex\\skin.png");
    }
    EXPECT_TRUE(textureLinked);
}

TEST(FbxObjectListTest, BinaryFileFromAssimpsExporterListsTheSkeleton)
{
    ASSERT_FALSE(CharacterBytes().empty());
    FbxObjectList list;
    std::string error;
    ASSERT_TRUE(list.Parse(CharacterBytes(), error)) << error;
    EXPECT_EQ(list.GetFormat(), FbxFileFormat::Binary);
    EXPECT_EQ(list.GetVersion(), 7500);
    EXPECT_EQ(CountObjects(list, "Model", "LimbNode"), static_cast<int>(velk::test::GeneratedSkeleton().size()));
    EXPECT_EQ(CountObjects(list, "Model", "Mesh"), 1);
    EXPECT_EQ(CountObjects(list, "Deformer", "Skin"), 1);
    EXPECT_FALSE(list.GetConnections().empty());
}

// A text file whose one mesh lists `contents` as its vertices.
std::string ArrayText(const std::string& contents)
{
    return "FBXHeaderExtension:  {\n\tFBXVersion: 7400\n}\nObjects:  {\n\tGeometry: 1, \"Geometry::G\", \"Mesh\" {\n"
           "\t\tVertices: *3 {\n\t\t\ta: "
        + contents + "\n\t\t}\n\t}\n}\n";
}

// The element of that name under the text's objects, or null.
const FbxElement* ObjectsChild(const FbxDocument& document, const std::string& name)
{
    const FbxElement* objects = document.Find("Objects");
    if (objects == nullptr || objects->children.empty()) {
        return nullptr;
    }
    return objects->children[0].name == name ? &objects->children[0] : objects->children[0].Find(name);
}

// An array's contents are counted, not kept, and a plain decimal is counted without being converted: each number
// form must count as one number, and read to the value it writes wherever the reader keeps values.
TEST(FbxObjectListTest, ArrayContentsInEveryNumberFormAreRead)
{
    const struct {
        const char* text;
        double value;
        bool integer;
    } forms[] = {
        { "0.5", 0.5, false },
        { "-2.25", -2.25, false },
        { "3", 3.0, true },
        { "+7", 7.0, true },
        { "-7", -7.0, true },
        { ".5", 0.5, false },
        { "-5.", -5.0, false },
        { "+1.25", 1.25, false },
        { "1e-3", 1e-3, false },
        { "-2.5E+2", -250.0, false },
        { "4E2", 400.0, false },
        { "123456789012345678901234.5", 123456789012345678901234.5, false },
        { "-0.000001", -0.000001, false },
    };
    std::string all;
    for (const auto& form : forms) {
        SCOPED_TRACE(form.text);
        all += (all.empty() ? "" : ",") + std::string(form.text);
        std::string error;
        FbxDocument document;
        ASSERT_TRUE(document.Parse("Objects:  {\n\tValue: " + std::string(form.text) + "\n}\n", error)) << error;
        const FbxElement* value = ObjectsChild(document, "Value");
        ASSERT_NE(value, nullptr);
        ASSERT_EQ(value->values.size(), 1U);
        EXPECT_EQ(value->values[0].kind, form.integer ? FbxValue::Kind::Integer : FbxValue::Kind::Real);
        EXPECT_DOUBLE_EQ(value->values[0].AsReal(), form.value);
    }

    const struct {
        std::string contents;
        std::uint64_t count;
    } arrays[] = {
        { "0.5,-2.25,3", 3 },
        { ".5,-5.,+1.25", 3 },
        { "1e-3,-2.5E+2,7", 3 },
        { "123456789012345678901234.5,-0.000001", 2 },
        { all, std::size(forms) },
    };
    for (const auto& array : arrays) {
        SCOPED_TRACE(array.contents);
        FbxObjectList list;
        std::string error;
        EXPECT_TRUE(list.Parse(ArrayText(array.contents), error)) << error;
        FbxDocument document;
        ASSERT_TRUE(document.Parse(ArrayText(array.contents), error)) << error;
        const FbxElement* vertices = ObjectsChild(document, "Vertices");
        ASSERT_NE(vertices, nullptr);
        const FbxElement* contents = vertices->Find("a");
        ASSERT_NE(contents, nullptr);
        ASSERT_EQ(contents->values.size(), 1U);
        EXPECT_EQ(contents->values[0].kind, FbxValue::Kind::Array);
        EXPECT_EQ(contents->values[0].arrayLength, array.count);
    }

    // Material indices are kept, in every form an integer takes.
    FbxDocument document;
    std::string error;
    ASSERT_TRUE(
        document.Parse("Objects:  {\n\tGeometry: 1, \"Geometry::G\", \"Mesh\" {\n\t\tLayerElementMaterial: 0 {\n"
                       "\t\t\tMaterials: *4 {\n\t\t\t\ta: 0,+1,-0,12\n\t\t\t}\n\t\t}\n\t}\n}\n",
            error))
        << error;
    const FbxElement* layer = ObjectsChild(document, "LayerElementMaterial");
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->Find("Materials"), nullptr);
    const FbxElement* indices = layer->Find("Materials")->Find("a");
    ASSERT_NE(indices, nullptr);
    EXPECT_EQ(indices->integers, (std::vector<std::int64_t> { 0, 1, 0, 12 }));
}

TEST(FbxObjectListTest, BrokenInputsAreRefusedWithAReason)
{
    const std::string binaryHead = std::string(FbxDocument::kBinaryMagic) + std::string("\0\x1a\0", 3);
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        { "empty", "" },
        { "plain words", "hello world" },
        { "XML", "<?xml version=\"1.0\"?><COLLADA/>" },
        { "text without FBX sections", "Foo: 1, 2\nBar: \"x\"\n" },
        { "unclosed element", "FBXHeaderExtension:  {\n\tFBXVersion: 7400\n" },
        { "unterminated text", "Objects:  {\n\tModel: 1, \"Model::A\n}\n" },
        { "nesting bomb", "Objects: " + std::string(5000, '{') },
        { "array number with two points", ArrayText("0.5,1.2.3,2") },
        { "array number of a point alone", ArrayText("0.5,.,2") },
        { "array number of a sign and a point", ArrayText("-.,2") },
        { "array number beyond a double", ArrayText("0.5,1e999") },
        { "binary header only", binaryHead },
        { "binary with an unknown version", binaryHead + std::string("\x10\x27\0\0", 4) },
        { "binary element past the end", binaryHead + std::string("\xe8\x1c\0\0\xff\xff\xff\x7f\0\0\0\0\0\0\0\0", 16) },
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.what);
        FbxObjectList list;
        std::string error;
        EXPECT_FALSE(list.Parse(entry.bytes, error));
        EXPECT_FALSE(error.empty());
    }
}

// Each of these once ended the process, in our reader or in Assimp's importer after it: the reader or the check
// before the import refuses it with its reason, reading from memory and from a file alike.
TEST(FbxObjectListTest, FilesThatWouldEndTheImportAreRefusedWithTheirReason)
{
    const std::string folder = velk::test::MakeTempDir("fbxhostile");
    for (const auto& file : velk::test::hostile_fbx::HostileFiles()) {
        SCOPED_TRACE(file.name);
        const std::string path = folder + "/" + file.name;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << file.bytes;
        for (const bool fromFile : { false, true }) {
            FbxObjectList list;
            std::string error;
            const bool read = fromFile ? list.ReadFile(path, error) : list.Parse(file.bytes, error);
            EXPECT_FALSE(read && list.CheckForImport(error));
            EXPECT_NE(error.find(file.reason), std::string::npos) << error;
        }
    }
}

TEST(FbxObjectListTest, SoundFilesPassTheImportChecksAndKeepTheirMaterialIndices)
{
    using namespace velk::test::hostile_fbx;
    for (const auto& indices : { "0,1,1,0,1,0", "0,1", "0" }) {
        FbxObjectList list;
        std::string error;
        ASSERT_TRUE(list.Parse(CubeMaterials("ByPolygon", indices, 2), error)) << error;
        EXPECT_TRUE(list.CheckForImport(error)) << error;
    }
    // The same index at every corner, and any index on a model without materials, are Assimp's to read.
    for (const auto& text : { CubeMaterials("ByPolygonVertex", "0,0,0,0", 1), CubeMaterials("AllSame", "7", 0),
             ModelChain(FbxObjectList::kMaxModelDepth), ModelLattice(12) }) {
        FbxObjectList list;
        std::string error;
        ASSERT_TRUE(list.Parse(text, error)) << error;
        EXPECT_TRUE(list.CheckForImport(error)) << error;
    }
    FbxObjectList list;
    std::string error;
    ASSERT_TRUE(list.Parse(CubeMaterials("ByPolygon", "0,1,1,0,1,0", 2), error));
    const FbxObject* cube = list.GetSources(list.GetModels().at(0)->id, "Geometry").at(0);
    ASSERT_EQ(cube->materialLayers.size(), 1U);
    EXPECT_EQ(cube->materialLayers[0].mapping, "ByPolygon");
    EXPECT_EQ(cube->materialLayers[0].indices, (std::vector<std::int64_t> { 0, 1, 1, 0, 1, 0 }));
    ASSERT_TRUE(list.Parse(CharacterBytes(), error)) << error;
    EXPECT_TRUE(list.CheckForImport(error)) << error;
    // Binary material indices are read from their compressed array.
    const std::string ints = std::string("\0\0\0\0\1\0\0\0\1\0\0\0", 12);
    FbxDocument document;
    ASSERT_TRUE(document.Parse(GeometryWithArray("Materials", CompressedArray('i', 3, ints)), error)) << error;
    const FbxElement& materials = document.Find("Objects")->children.at(0).children.at(0);
    ASSERT_EQ(materials.values.size(), 1U);
    EXPECT_EQ(materials.values[0].arrayLength, 3U);
    EXPECT_EQ(materials.integers, (std::vector<std::int64_t> { 0, 1, 1 }));
}

// Forms the format allows that exporters write: an embedded file as "Content: ," with its data on the next line,
// whole or in pieces, and arrays of every element type, bytes ('c', a thumbnail's pixels) included, stored plain
// or compressed.
TEST(FbxObjectListTest, EmbeddedContentAndArraysOfEveryElementTypeAreRead)
{
    const std::string video
        = "Objects:  {\n\tVideo: 7, \"Video::Map\", \"Clip\" {\n\t\tType: \"Clip\"\n\t\tContent: ,\n";
    const struct {
        const char* what;
        std::string text;
        std::size_t values;
    } texts[] = {
        { "whole", video + " \"iVBORw0KGgo=\"\n\t}\n}\n", 1 },
        { "in pieces", video + " \"iVBORw0K\",\n \"R2dvPQ==\"\n\t}\n}\n", 2 },
        { "on the same line", "Objects:  {\n\tVideo: 7, \"Video::Map\", \"Clip\" {\n\t\tContent: , \"AAAA\"\n\t}\n}\n",
            1 },
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text.what);
        FbxDocument document;
        std::string error;
        ASSERT_TRUE(document.Parse(text.text, error)) << error;
        const FbxElement* content = ObjectsChild(document, "Video")->Find("Content");
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content->values.size(), text.values);
        EXPECT_EQ(content->values[0].kind, FbxValue::Kind::Text);
    }
    // A list that opens with an empty value still needs one.
    for (const std::string& cut : { video + "\t}\n}\n", video + "\t\tType: \"Clip\"\n\t}\n}\n", video }) {
        FbxDocument document;
        std::string error;
        EXPECT_FALSE(document.Parse(cut, error));
        EXPECT_NE(error.find("a value was expected"), std::string::npos) << error;
    }

    using namespace velk::test::hostile_fbx;
    const struct {
        char type;
        std::size_t width;
    } arrays[] = { { 'f', 4 }, { 'd', 8 }, { 'l', 8 }, { 'i', 4 }, { 'b', 1 }, { 'c', 1 } };
    for (const auto& array : arrays) {
        SCOPED_TRACE(std::string(1, array.type));
        const std::uint32_t length = 12;
        const std::string plain(length * array.width, '\x01');
        std::string stored(1, array.type);
        PutLittleEndian(stored, length, 4);
        PutLittleEndian(stored, 0, 4);
        PutLittleEndian(stored, plain.size(), 4);
        stored += plain;
        for (const std::string& property : { stored, CompressedArray(array.type, length, plain) }) {
            FbxDocument document;
            std::string error;
            ASSERT_TRUE(document.Parse(GeometryWithArray("ImageData", property), error)) << error;
            const FbxElement& data = document.Find("Objects")->children.at(0).children.at(0);
            ASSERT_EQ(data.values.size(), 1U);
            EXPECT_EQ(data.values[0].arrayLength, length);
        }
        // A stored size that is not the length times the element's width is still refused.
        std::string wrong = stored;
        wrong[9] = static_cast<char>(plain.size() + 1);
        FbxDocument document;
        std::string error;
        EXPECT_FALSE(document.Parse(GeometryWithArray("ImageData", wrong + "x"), error));
    }
}

TEST(FbxObjectListTest, EveryTruncationOfABinaryFileIsRefused)
{
    // Two joints and two rings of three vertices: every element kind of a skinned character, in a few kilobytes.
    const std::string bytes = velk::test::ExportBinaryFbxBytes(*velk::test::MakeGeneratedCharacter(2, 3, 2));
    ASSERT_FALSE(bytes.empty());
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        FbxObjectList list;
        std::string error;
        ASSERT_FALSE(list.Parse(bytes.substr(0, length), error)) << "accepted " << length << " of " << bytes.size();
    }
    // Files are read through a window instead: the same refusals, and the whole file read.
    const std::string path = velk::test::MakeTempDir("fbxcut") + "/cut.fbx";
    auto readBack = [&path](const std::string& written) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << written;
        FbxObjectList list;
        std::string error;
        return list.ReadFile(path, error);
    };
    EXPECT_TRUE(readBack(bytes));
    for (std::size_t length = 0; length < bytes.size(); length += 61) {
        ASSERT_FALSE(readBack(bytes.substr(0, length))) << "accepted " << length << " of " << bytes.size();
    }
}

TEST(FbxObjectListTest, FlippedBytesNeverCrashTheReader)
{
    std::mt19937 random(47);
    const std::string& original = CharacterBytes();
    const std::string text = FbxTextScene().Text();
    for (const std::string* source : { &original, &text }) {
        for (int round = 0; round < 400; ++round) {
            std::string bytes = *source;
            for (int flip = 0; flip < 4; ++flip) {
                bytes[random() % bytes.size()] = static_cast<char>(random() & 0xff);
            }
            FbxObjectList list;
            std::string error;
            list.Parse(bytes, error);
        }
    }
    SUCCEED();
}

} // namespace
} // namespace velk::platform::fbx::test
