#include "DefaultSceneFixture.h"

#include "scenegraph/SGJsonTextReader.h"

#include <QJsonDocument>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstddef>
#include <limits>
#include <locale>
#include <stdexcept>
#include <string>
#include <vector>

namespace velk::scenegraph::test {
namespace {

namespace T = scene::NodeTypes;

// The text path against Qt's tree: the same bytes written, the same scene opened from the same text.
class SceneDocumentTextTest : public DefaultSceneTestBase {
protected:
    void SetUp() override
    {
        DefaultSceneTestBase::SetUp();
        m_DefaultScene = m_Graph->ToJsonDocument();
    }

    // A new default scene with the same identities every time, so that two readings can be compared whole.
    void StartFromTheDefaultScene()
    {
        m_Graph->Reset();
        ASSERT_FALSE(m_Graph->FromJsonDocument(m_DefaultScene, true).empty());
    }

    // A character with curves, a barycenter, awkward numbers and names, and an undo history whose nodes are
    // written as placeholders.
    void BuildCharacter()
    {
        ASSERT_NO_FATAL_FAILURE(BuildCurvedCharacter());
        const double infinity = std::numeric_limits<double>::infinity();
        const double values[] = { 0.1, 1e-300, 1e21, -0.0, 123456789012345678.0, 5e-324, 1.0 / 3.0, -2.5e-7,
            std::nan(""), infinity, -infinity };
        const char* names[] = { "T\xc3\xaate", "quote \" and \\ back", "line\nbreak\ttab\x01", "broken \xff utf-8" };
        int index = 0;
        for (const double value : values) {
            const std::string key = m_Graph->CreateNode(T::TKey, names[index++ % 4]);
            m_Graph->SetAttributeValue<double>(key, "KnotValue", value);
        }
        m_Graph->CommitDiff();
        m_Graph->SetAttributeValue<double>(m_Graph->GetDefaultDirectionalUuid(), "InnerAngle", 33.0);
        m_Graph->CommitDiff();
    }

    // The document's compact text with its date blanked: two writings a second apart differ only there.
    static std::string Dateless(const QByteArray& text)
    {
        std::string result = text.toStdString();
        const std::string marker = "\"Date\":\"";
        const std::size_t date = result.find(marker);
        EXPECT_NE(date, std::string::npos);
        if (date != std::string::npos) {
            const std::size_t end = result.find('"', date + marker.size());
            result.replace(date + marker.size(), end - date - marker.size(), "DATE");
        }
        return result;
    }

    struct Opened {
        std::vector<std::string> read;
        QJsonObject document;
    };

    // Opens or merges the text into a new default scene, through Qt's tree or the text path.
    Opened Read(const QByteArray& text, bool open, bool textPath)
    {
        StartFromTheDefaultScene();
        Opened result;
        result.read = textPath ? m_Graph->FromJsonText(text, open)
                               : m_Graph->FromJsonDocument(QJsonDocument::fromJson(text), open);
        result.document = Normalised(m_Graph->ToJsonDocument());
        ExpectRegistryConsistent();
        return result;
    }

    // `qtText`, when given, is what Qt's parser is handed instead: the same document without what it cannot read
    // cleanly.
    void ExpectSameReading(const QByteArray& text, bool open, const QByteArray& qtText = QByteArray())
    {
        const Opened qt = Read(qtText.isEmpty() ? text : qtText, open, false);
        const Opened fast = Read(text, open, true);
        EXPECT_EQ(fast.read, qt.read);
        ExpectSameDocument(qt.document, fast.document);
    }

    QJsonDocument m_DefaultScene;

    // Reads `base` with each of `values` in place of the attribute's value, both ways (ExpectSameReading).
    void ExpectSameReadingOfEachValue(
        const QByteArray& base, const std::string& uuid, const char* attribute, const std::vector<const char*>& values)
    {
        SGBaseNode* node = m_Graph->GetNode(uuid);
        ASSERT_NE(node, nullptr) << attribute;
        ASSERT_NE(node->GetAttribute(attribute), nullptr) << attribute;
        const QByteArray marker
            = "\"uuid\":\"" + QByteArray::fromStdString(node->GetAttribute(attribute)->GetUuid()) + "\",\"value\":";
        const int value = base.indexOf(marker);
        ASSERT_GE(value, 0) << attribute;
        const int start = value + marker.size();
        const int end = base.indexOf('}', start);
        for (const char* text : values) {
            SCOPED_TRACE(std::string(attribute) + " = " + text);
            ExpectSameReading(QByteArray(base).replace(start, end - start, text), true);
        }
    }
};

TEST_F(SceneDocumentTextTest, TextPathWritesTheBytesOfQtsTree)
{
    BuildCharacter();
    ASSERT_FALSE(m_Graph->GetNodesOfType(T::Diff).empty());
    const QByteArray qt = m_Graph->ToJsonDocument().toJson(QJsonDocument::Compact);
    const QByteArray text = m_Graph->ToJsonText();
    ASSERT_GT(text.size(), 1000);
    EXPECT_EQ(Dateless(text), Dateless(qt));
}

// A save hands the text over in pieces as it is written: any piece size gives the whole text's bytes, a piece
// smaller than a single string included.
TEST_F(SceneDocumentTextTest, TextWrittenInPiecesIsTheWholeText)
{
    BuildCharacter();
    const QByteArray whole = m_Graph->ToJsonText();
    for (const std::size_t pieceSize : { std::size_t(1), std::size_t(7), std::size_t(4096), std::size_t(1) << 20 }) {
        SCOPED_TRACE(pieceSize);
        QByteArray pieces;
        int drains = 0;
        ASSERT_TRUE(m_Graph->WriteJsonText(pieceSize, [&](const char* piece, std::size_t size) {
            pieces.append(piece, static_cast<int>(size));
            ++drains;
        }));
        EXPECT_EQ(Dateless(pieces), Dateless(whole));
        EXPECT_GE(drains, static_cast<int>(whole.size() / static_cast<int>(std::max<std::size_t>(pieceSize, 4096))));
    }
}

// With a decimal comma in the process locale, numbers are still written and read with a point.
TEST_F(SceneDocumentTextTest, NumbersIgnoreTheProcessLocale)
{
    const std::string key = m_Graph->CreateNode(T::TKey, "Key");
    m_Graph->SetAttributeValue<double>(key, "KnotValue", 2.5);
    const std::locale previous = std::locale::global(std::locale::classic());
    bool commaLocale = false;
    for (const char* candidate : { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8" }) {
        try {
            std::locale::global(std::locale(candidate));
            commaLocale = std::setlocale(LC_ALL, candidate) != nullptr;
            break;
        } catch (const std::runtime_error&) {
        }
    }
    const QByteArray text = m_Graph->ToJsonText();
    const QByteArray qt = m_Graph->ToJsonDocument().toJson(QJsonDocument::Compact);
    m_Graph->Reset();
    const bool read = !m_Graph->FromJsonText(text, true).empty();
    double knot = 0.0;
    m_Graph->GetAttributeValue<double>(key, "KnotValue", knot);
    std::locale::global(previous);
    std::setlocale(LC_ALL, "C");

    if (!commaLocale) {
        GTEST_SKIP() << "no decimal-comma locale installed";
    }
    EXPECT_TRUE(text.contains("\"value\":2.5}"));
    EXPECT_EQ(Dateless(text), Dateless(qt));
    EXPECT_TRUE(read);
    EXPECT_EQ(knot, 2.5);
}

// Documents written before the text path, by Qt's tree, compact or indented, with non-finite numbers written as
// null: the text path opens and merges them into the same scene as Qt's tree does.
TEST_F(SceneDocumentTextTest, DocumentsWrittenThroughQtsTreeOpenAndMergeAsBefore)
{
    BuildCharacter();
    const QJsonDocument document = m_Graph->ToJsonDocument();
    for (const QByteArray& text :
        { document.toJson(QJsonDocument::Compact), document.toJson(QJsonDocument::Indented) }) {
        for (const bool open : { true, false }) {
            SCOPED_TRACE(open ? "open" : "merge");
            ExpectSameReading(text, open);
        }
    }
}

// Texts on which Qt's parser and the compiled one disagree, or that stretch a reader: each opens exactly as Qt
// opens it, refused or not.
TEST_F(SceneDocumentTextTest, TextsTheParsersCouldTreatDifferentlyOpenAsQtOpensThem)
{
    m_Graph->InitAnimLayers();
    Animate(ImportCharacter(), 2);
    const QByteArray base = m_Graph->ToJsonDocument().toJson(QJsonDocument::Compact);
    // The key's own value, spelt out by hand in each case.
    const QByteArray keyValue
        = "\"KnotValue\",\"outboundAttributes\":[],\"sourceHub\":\"\",\"type\":\"Integer\",\"uuid\":";
    ASSERT_TRUE(base.contains(keyValue)) << "the key's value is written as expected";
    const auto withKnot = [&](const QByteArray& number) {
        QByteArray text = base;
        const int at = text.indexOf(keyValue);
        const int value = text.indexOf("\"value\":", at) + 8;
        const int end = text.indexOf('}', value);
        return text.replace(value, end - value, number);
    };
    const auto withName = [&](const QByteArray& name) {
        QByteArray text = base;
        const int at = text.indexOf("\"name\":\"Hips\"");
        return text.replace(at, 13, "\"name\":\"" + name + "\"");
    };
    const QByteArray deep = QByteArray(1030, '[') + QByteArray(1030, ']');
    const QByteArray deepAllowed = QByteArray(1020, '[') + QByteArray(1020, ']');
    const struct {
        const char* what;
        QByteArray text;
    } cases[] = {
        { "a fraction without digits", withKnot("1.") },
        { "an underflow", withKnot("1e-400") },
        { "an overflow", withKnot("1e400") },
        { "a denormal", withKnot("3e-324") },
        { "more digits than a double holds", withKnot("0.30000000000000004441") },
        { "an integer beyond 64 bits", withKnot("18446744073709551616") },
        { "a negative zero", withKnot("-0") },
        { "an exponent without sign", withKnot("25E2") },
        { "a string for a number", withKnot("\"12\"") },
        { "a lone surrogate", withName("Hi\\ud800ps") },
        { "a lone low surrogate", withName("Hi\\udc00ps") },
        { "a low surrogate before a high one", withName("Hi\\ude00\\ud83dps") },
        { "a surrogate pair", withName("Hi\\ud83d\\ude00ps") },
        { "an escaped nul", withName("Hi\\u0000ps") },
        { "a broken UTF-8 byte", withName("Hi\xffps") },
        { "an encoded surrogate", withName("Hi\xed\xa0\x80ps") },
        { "an overlong encoding", withName("Hi\xc0\x80ps") },
        { "a raw control character", withName("Hi\x01ps") },
        { "a raw four-byte character", withName("Hi\xf0\x9f\x98\x80ps") },
        { "a character past U+10FFFF", withName("Hi\xf4\x90\x80\x80ps") },
        { "a sequence cut short", withName("Hi\xe2\x82ps") },
        { "a raw nul", withName(QByteArray("Hi\0ps", 5)) },
        { "a nul after the document", base + QByteArray("\0", 1) + base },
        { "a byte order mark", "\xef\xbb\xbf" + base },
        { "trailing garbage", base + "x" },
        { "trailing spaces", base + " \n\t\r" },
        { "cut short", base.left(base.size() / 2) },
        { "nesting past Qt's limit", base.left(base.size() - 1) + ",\"Extra\":" + deep + "}" },
        { "nesting within Qt's limit", base.left(base.size() - 1) + ",\"Extra\":" + deepAllowed + "}" },

        { "an array at the top", "[" + base + "]" },
        { "empty", QByteArray() },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        ExpectSameReading(entry.text, true);
    }
    // A key given twice counts with its last value. Qt's parser leaks the value it replaces, so it reads the
    // document as it ends up: without the first "Nodes".
    const QByteArray withoutNodes = QByteArray(base).replace(
        base.indexOf("\"Nodes\":["), base.indexOf(",\"Qnvr file system\"") - base.indexOf("\"Nodes\":[") + 1, "");
    ExpectSameReading(base.left(base.size() - 1) + ",\"Nodes\":[]}", true,
        withoutNodes.left(withoutNodes.size() - 1) + ",\"Nodes\":[]}");
    // The number cases did reach a key: its value follows the text.
    m_Graph->Reset();
    ASSERT_FALSE(m_Graph->FromJsonText(withKnot("25E2"), true).empty());
    int keysAt2500 = 0;
    for (const std::string& key : m_Graph->GetNodesOfType(T::TKey)) {
        double knot = 0.0;
        keysAt2500 += m_Graph->GetAttributeValue<double>(key, "KnotValue", knot) && knot == 2500.0 ? 1 : 0;
    }
    EXPECT_EQ(keysAt2500, 1);
}

// The text path reads the common value types straight from the parsed text: every kind of JSON value, in every
// such type, reads as Qt's tree reads it, wrong kinds, short arrays and out-of-range integers included.
TEST_F(SceneDocumentTextTest, ValuesOfEveryKindReadAsQtReadsThem)
{
    const std::string key = m_Graph->CreateNode(T::TKey, "Key");
    const std::string camera = m_Graph->GetDefaultCameraUuid();
    const std::string fbx = m_Graph->GetDefaultFbxOptionsSettingsUuid();
    const QByteArray base = m_Graph->ToJsonDocument().toJson(QJsonDocument::Compact);
    const struct {
        std::string node;
        const char* attribute;
    } attributes[] = {
        { key, "KnotValue" }, // double
        { key, "Name" }, // string
        { key, "ParentTransform" }, // Matrix4x4
        { key, "ParentRotation" }, // QuatExpMap
        { key, "Visible" }, // bool
        { key, "InTangent" }, // Real3
        { key, "XTangentMode" }, // enumeration
        { fbx, "FramesRangeMode" }, // int
        { camera, "Width" }, // unsigned int
        { camera, "Orientation" }, // Quaternion
    };
    const std::vector<const char*> values { "null", "true", "false", "\"text\"", "\"T\u00eate\"", "\"T\xc3\xaate\"",
        "\"\"", "7", "-2.5", "1e300", "4294967295", "-2147483649", "9007199254740993", "[]", "[1,2]",
        "[0.5,\"a\",3,4,5]", "[[1,2,3,4],[5,6,7,8],[9,10,11,12],[13,14,15,16]]",
        "[[1,2,3,4],[5,6,7],[9,10,11,12],[13,14,15,16]]", "[[1,2,3,4],[5,6,7,8],[9,10,11,12]]", "{}" };
    for (const auto& entry : attributes) {
        ExpectSameReadingOfEachValue(base, entry.node, entry.attribute, values);
    }
}

// The lists a character holds, its mesh's skin weights among them, read straight from the parsed text as Qt's tree
// reads them: entries of the wrong kind, refused matrices, short or missing joint lists, texts Qt reads itself.
TEST_F(SceneDocumentTextTest, ListsOfEveryKindReadAsQtReadsThem)
{
    const std::string mesh = m_Graph->CreateNode(T::Mesh, "Mesh");
    const std::string material = m_Graph->CreateNode(T::Material, "Material");
    const std::string pose = m_Graph->CreateNode(T::StaticPose, "Pose");
    const QByteArray base = m_Graph->ToJsonDocument().toJson(QJsonDocument::Compact);
    const struct {
        std::string node;
        const char* attribute;
    } attributes[] = {
        { mesh, "Positions" }, // floats
        { mesh, "FacesIndices" }, // unsigned integers
        { mesh, "WeightsInfos" }, // skin weights
        { mesh, "Strings" }, // strings
        { mesh, "DeltaPose" }, // matrices
        { material, "TexturesUsage" }, // integers
        { pose, "LocalTranslations" }, // Real3s
        { pose, "LocalRotations" }, // Quaternions
    };
    const std::vector<const char*> values { "null", "7", "\"text\"", "{}", "[]",
        "[null,true,\"a\",7,-2.5,1e300,4294967295,-2147483649,9007199254740993,[],{}]", "[[1,2,3],[4,5,6,7,8],[0.5]]",
        "[[[1,2,3,4],[5,6,7,8],[9,10,11,12],[13,14,15,16]],[[1,2,3,4]],5,[[1,2,3,4],[5,6,7],[9,10,11,12],[13,14,15,16]]"
        "]",
        "[{\"vertexID\":3,\"weights\":[0.5,0.25],\"boneIndices\":[1]},7,{\"weights\":1},"
        "{\"vertexID\":2.7,\"weights\":[1,\"w\",3],\"boneIndices\":[4,null,6,9],\"vertexID\":-1e10},"
        "{\"vertexID\":5,\"boneIndices\":[2],\"weights\":[0.1]}]",
        "[\"a\",3,\"\",\"T\u00eate\"]", "[\"a\",\"T\xc3\xaate\"]" };
    for (const auto& entry : attributes) {
        ExpectSameReadingOfEachValue(base, entry.node, entry.attribute, values);
    }
}

// The same lists written straight from the values give the bytes of Qt's tree: awkward numbers, skin-weight records
// whose joint lists are shorter or longer than their weights, empty lists.
TEST_F(SceneDocumentTextTest, ListsAreWrittenAsQtWritesThem)
{
    using Weights = scene::Mesh::WeightsInfos;
    const std::string mesh = m_Graph->CreateNode(T::Mesh, "Mesh");
    const std::string material = m_Graph->CreateNode(T::Material, "Material");
    const std::string pose = m_Graph->CreateNode(T::StaticPose, "Pose");
    const float infinity = std::numeric_limits<float>::infinity();
    const std::vector<float> floats { 0.1f, -0.0f, 1e-45f, 3.4e38f, std::nanf(""), infinity, -infinity, 16777217.0f,
        -2.5e-7f, 1.0f / 3.0f };
    EXPECT_TRUE(m_Graph->SetAttributeValue(mesh, "Positions", floats));
    EXPECT_TRUE(m_Graph->SetAttributeValue(mesh, "UVs", std::vector<float>()));
    EXPECT_TRUE(m_Graph->SetAttributeValue(
        mesh, "FacesIndices", std::vector<unsigned int> { 0u, 7u, 2147483648u, 4294967295u }));
    EXPECT_TRUE(m_Graph->SetAttributeValue(mesh, "WeightsInfos",
        std::vector<Weights> { Weights(3, { 0.5f, 0.25f }, { 1.0f }), Weights(-7, { 0.1f }, { 2.0f, 9.0f }),
            Weights(2147483647, {}, { 4.0f }), Weights(), Weights(1, { std::nanf(""), infinity, -0.0f }, {}) }));
    maths::Matrix4x4 matrix;
    matrix[1][2] = 1e300;
    matrix[3][0] = -0.1;
    EXPECT_TRUE(
        m_Graph->SetAttributeValue(mesh, "DeltaPose", std::vector<maths::Matrix4x4> { matrix, maths::Matrix4x4() }));
    EXPECT_TRUE(m_Graph->SetAttributeValue(material, "TexturesUsage", std::vector<int> { -1, 0, 2147483647 }));
    EXPECT_TRUE(m_Graph->SetAttributeValue(
        pose, "LocalTranslations", std::vector<maths::Real3> { maths::Real3(0.1, -0.0, 1e21), maths::Real3() }));
    EXPECT_TRUE(m_Graph->SetAttributeValue(
        pose, "LocalRotations", std::vector<maths::Quaternion> { maths::Quaternion(0.5, 0.5, 0.5, 0.5) }));
    const QByteArray qt = m_Graph->ToJsonDocument().toJson(QJsonDocument::Compact);
    const QByteArray text = m_Graph->ToJsonText();
    EXPECT_EQ(Dateless(text), Dateless(qt));
}

// The compiled parser writes an escaped lone low surrogate as bytes Qt would read differently: such a text is
// left to Qt, wherever the escape stands, while texts with other escapes or other three-byte characters are read
// as Qt reads them.
TEST(SGJsonTextReaderTest, TextsWithAnEscapedLoneSurrogateAreLeftToQt)
{
    const struct {
        const char* text;
        bool read;
    } cases[] = {
        { R"({"a":"\udc00"})", false },
        { R"({"\udfff":1})", false },
        { R"({"a":"tab\tthen \udc01"})", false },
        { R"({"a":["x",{"b":"\ude00\ud83d"}]})", false },
        { R"({"a":"\ud83d\ude00"})", true },
        { R"({"a":"\u00e9 and C:\\dir"})", true },
        { "{\"a\":\"\xed\x9f\xbf\"}", true },
        { R"({"a":"plain"})", true },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.text);
        SGJsonTextReader reader;
        ASSERT_EQ(reader.Parse(QByteArray(entry.text)), entry.read);
        if (entry.read) {
            EXPECT_EQ(QJsonDocument(reader.Root().ToQt()), QJsonDocument::fromJson(entry.text));
        }
    }
}

} // namespace
} // namespace velk::scenegraph::test
