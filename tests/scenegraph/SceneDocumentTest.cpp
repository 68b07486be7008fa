/*
 * Drives scenes through JSON documents and back, and checks what survives, what is converted and
 * what is refused. Tests build a scene, write it with ToJsonDocument, sometimes edit the JSON to
 * imitate older or damaged files, and read it again with FromJsonDocument. Its flag selects
 * opening over a fresh default scene (true) or merging into the present one (false). Reset comes
 * before an opening, so identities must be kept as strings rather than node pointers across it.
 * Several tests finish with a registry check, because a reading can return plausible nodes and
 * still leave the graph inconsistent.
 */
#include "DefaultSceneFixture.h"

#include "importexport/versions/LoaderQNVRVersions.h"

namespace velk::scenegraph::test {
namespace {

namespace T = scene::NodeTypes;

class SceneDocumentTest : public DefaultSceneTestBase {
protected:
    void BuildAnimatedCharacter()
    {
        // A fatal assertion inside a helper only leaves that helper; this wrapper also stops the
        // current function, so nothing is built on a half-made character.
        ASSERT_NO_FATAL_FAILURE(BuildCurvedCharacter());
        // Changes a value on a default node, so the round trip also covers nodes that a new scene
        // already has.
        m_Graph->SetAttributeValue<double>(m_Graph->GetDefaultDirectionalUuid(), "InnerAngle", 33.0);
    }

    // Opens a document the way the open command does: a new default scene, then the document over it.
    std::vector<std::string> Open(const QJsonDocument& document)
    {
        m_Graph->Reset();
        return m_Graph->FromJsonDocument(document, true);
    }
};

// Writing, opening and writing again must give equal documents once both are normalised. The
// unchanged node count shows that the document's default nodes take the place of the new scene's
// instead of adding to them.
TEST_F(SceneDocumentTest, OpenedDocumentWritesTheSameDocumentAgain)
{
    BuildAnimatedCharacter();
    const QJsonDocument first = m_Graph->ToJsonDocument();
    ASSERT_FALSE(first.isEmpty());
    const int ordinaryNodes = static_cast<int>(m_Graph->GetAllNodeUuids().size());

    const std::vector<std::string> read = Open(first);
    EXPECT_FALSE(read.empty());
    const QJsonDocument second = m_Graph->ToJsonDocument();
    ExpectSameDocument(Normalised(first), Normalised(second));
    EXPECT_EQ(static_cast<int>(m_Graph->GetAllNodeUuids().size()), ordinaryNodes);

    // The default-node fields follow the document's identities, and the rebuilt scene is complete.
    EXPECT_EQ(first.object().value("Qnvr file version").toDouble(), 5.0);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(first.object().value("Qnvr file system").toArray(), (QJsonArray { 2, 0 }));
    EXPECT_NE(m_Graph->GetNode(T::Camera, m_Graph->GetDefaultCameraUuid()), nullptr);
    EXPECT_EQ(m_Graph->GetNodesOfType(T::Barycenter).size(), 1u);
    // Fatal on a mismatch, because front() on an empty list is undefined.
    ASSERT_EQ(m_Graph->GetRootJoints().size(), 1u);
    EXPECT_EQ(m_Graph->GetRootJoints().front()->GetName(), "Hips");
    EXPECT_FALSE(m_Graph->GetCurrentAnimLayer().empty());
    ExpectRegistryConsistent();
}

TEST_F(SceneDocumentTest, MergingTheSameDocumentTwiceKeepsEveryIdentityUnique)
{
    BuildAnimatedCharacter();
    const QJsonDocument document = m_Graph->ToJsonDocument();
    m_Graph->Reset();
    // Counted after the reset, so it covers the default scene alone and serves as the base for the
    // sum below.
    const size_t defaults = m_Graph->GetAllNodeUuids().size();

    const std::vector<std::string> once = m_Graph->FromJsonDocument(document, false);
    const std::vector<std::string> twice = m_Graph->FromJsonDocument(document, false);
    ASSERT_FALSE(once.empty());
    EXPECT_EQ(once.size(), twice.size());
    // An identity used by both merges would be counted once in the graph but twice in this sum, so
    // the totals would not agree.
    EXPECT_EQ(m_Graph->GetAllNodeUuids().size(), defaults + once.size() + twice.size());
    EXPECT_EQ(m_Graph->GetNodesOfType(T::Joint).size(), 2 * velk::test::SmallCharacter::Skeleton().size());
    ExpectRegistryConsistent();
    // The second copy is a whole node, with its values, under identities of its own.
    for (size_t i = 0; i < once.size(); ++i) {
        // Pairs nodes by position, which relies on both merges returning their identities in the
        // same order.
        SGBaseNode* first = m_Graph->GetNode(once[i]);
        SGBaseNode* copy = m_Graph->GetNode(twice[i]);
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(first, copy);
        EXPECT_EQ(first->GetName(), copy->GetName());
        std::string self;
        // The node's own identity is also stored as an attribute value, so a copy must have it
        // rewritten and not keep the one read from the document.
        m_Graph->GetAttributeValue<std::string>(twice[i], "Self", self);
        EXPECT_EQ(self, twice[i]);
    }
    // Merged documents keep the scene's own default nodes and connect to them.
    EXPECT_EQ(m_Graph->GetNodesOfType(T::Camera).size(), 1u);
}

struct BadDocumentCase {
    const char* what;
    QJsonObject document;
    const char* message; // expected in the log file; nullptr for none
    // When true, nothing may be read and the node count must stay the same; when false, the count
    // and the returned list are left unchecked.
    bool refused;
};

// Builds a document with a program version, so that reading gets past that check. Each one also
// carries a connection between ends that do not exist. An empty fileSystem leaves its key out
// altogether, as the legacy case needs.
QJsonObject Stamped(double fileVersion, QJsonArray fileSystem, QJsonArray nodes)
{
    QJsonObject document { { "Quenvar version", QJsonArray { 1, 2, 3, "abc" } }, { "Qnvr file version", fileVersion },
        { "Nodes", nodes },
        { "Connections", QJsonArray { QJsonObject { { "source", "nope" }, { "destination", "x" } } } } };
    if (!fileSystem.isEmpty()) {
        document.insert("Qnvr file system", fileSystem);
    }
    return document;
}

QJsonObject PlainNode(const char* uuid, const char* type, QJsonArray attributes = QJsonArray())
{
    return QJsonObject { { "uuid", uuid }, { "name", "n" }, { "type", type }, { "attributes", attributes } };
}

// Only the two cases lacking a usable program version are refused outright. The others carry on
// past unknown types, wrong JSON kinds or version mismatches, with a log message expected just for
// the version cases.
TEST_F(SceneDocumentTest, BadDocumentsAreReportedAndNeverStopTheProgram)
{
    const char* uuid = "11111111-2222-3333-4444-555555555555";
    const std::vector<BadDocumentCase> cases = {
        { "no program version", QJsonObject { { "Nodes", QJsonArray { PlainNode(uuid, "Node") } } },
            "File version is way too old. No solution", true },
        { "empty program version", QJsonObject { { "Quenvar version", QJsonArray() } }, "File version is way too old.",
            true },
        { "unknown node type", Stamped(5.0, { 2, 0 }, { PlainNode(uuid, "Teapot") }), nullptr, false },
        { "history placeholder", Stamped(5.0, { 2, 0 }, { QJsonObject() }), nullptr, false },
        { "wrong kinds everywhere",
            Stamped(5.0, { 2, 0 },
                { QJsonObject { { "uuid", 7 }, { "type", QJsonArray() }, { "attributes", "none" } },
                    QJsonValue("not a node"),
                    PlainNode(uuid, "Node", { QJsonValue(3), QJsonObject { { "name", 5 } } }) }),
            nullptr, false },
        { "default transform of another name",
            Stamped(5.0, { 2, 0 },
                { QJsonObject {
                    { "uuid", uuid }, { "name", "mine" }, { "type", "Transform" }, { "isDefault", true } } }),
            nullptr, false },
        { "legacy version 4", Stamped(4.0, QJsonArray(), { PlainNode(uuid, "Node") }),
            "File version 1 is out of date with current file versioning (2). Please save your file again.", false },
        { "newer file system", Stamped(5.0, { 3, 1 }, { PlainNode(uuid, "Node") }),
            "File version 3.1 Software version is too old, please update.", false },
    };
    for (const BadDocumentCase& entry : cases) {
        SCOPED_TRACE(entry.what);
        // Gives each case a fresh default scene, so nodes left by one document cannot affect the
        // next count.
        m_Graph->Reset();
        const size_t before = m_Graph->GetAllNodeUuids().size();
        const std::vector<std::string> read = m_Graph->FromJsonDocument(QJsonDocument(entry.document), true);
        if (entry.refused) {
            EXPECT_TRUE(read.empty());
            EXPECT_EQ(m_Graph->GetAllNodeUuids().size(), before);
        }
        // The guard is needed because searching a string for a null pointer is undefined.
        if (entry.message != nullptr) {
            EXPECT_NE(LogText().find(entry.message), std::string::npos) << LogText();
        }
        ExpectRegistryConsistent();
    }
}

// The document is written in the current format and only its stamp is set back to 1.0, so the
// shift comes from the stamp: code 0 becomes 1 and code 2 becomes 3.
TEST_F(SceneDocumentTest, FileSystemVersionOneMovesTextureUsageCodesUp)
{
    const std::string material = m_Graph->CreateNode(T::Material, "Skin");
    m_Graph->SetAttributeValue<std::vector<int>>(material, "TexturesUsage", { 0, 2 });
    QJsonObject document = m_Graph->ToJsonDocument().object();
    document.insert("Qnvr file system", QJsonArray { 1, 0 });
    Open(QJsonDocument(document));
    std::vector<int> usage;
    // The lookup by the old identity works because opening keeps the identities in the document.
    ASSERT_TRUE(m_Graph->GetAttributeValue<std::vector<int>>(material, "TexturesUsage", usage));
    EXPECT_EQ(usage, (std::vector<int> { 1, 3 }));
}

TEST_F(SceneDocumentTest, LegacyDocumentHandsSixDofJointsToTheMeshFixUp)
{
    // Copies the identity, since the joint itself does not outlive the reset in Open.
    const std::string hips = ImportCharacter()->GetUuid();
    QJsonObject document = m_Graph->ToJsonDocument().object();
    document.insert("Qnvr file version", 4.5);
    std::vector<std::string> fixed;
    // The handler is static and captures a local by reference, so it must be cleared before this
    // test returns; otherwise a later legacy reading would write into a dead vector.
    importexport::LoaderQNVR::SetAnimatedMeshesHandler([&fixed](const std::string& joint) { fixed.push_back(joint); });
    Open(QJsonDocument(document));
    importexport::LoaderQNVR::SetAnimatedMeshesHandler(nullptr);
    EXPECT_EQ(fixed, std::vector<std::string> { hips });
}

TEST_F(SceneDocumentTest, LayersWithoutCurrentPointerGetTheHighestLayerCurrent)
{
    m_Graph->InitAnimLayers();
    const std::string second = m_Graph->CreateNode(T::AnimLayer, "Second");
    // Removes the pointer node before writing, so the document holds two layers and no record of
    // which is current.
    m_Graph->DeleteNode(m_Graph->GetCurrentAnimLayerPointerUuid());
    const QJsonDocument document = m_Graph->ToJsonDocument();

    Open(document);
    EXPECT_EQ(m_Graph->GetCurrentAnimLayer(), second);
    // A further initialisation must accept the layers that were read and not add a third.
    m_Graph->InitAnimLayers();
    EXPECT_EQ(m_Graph->GetNodesOfType(T::AnimLayer).size(), 2u);
}

// Starts from valid data of an existing layer and spoils just one connection, so the first refusal
// can be laid to that connection.
TEST_F(SceneDocumentTest, CreateNodeFromJsonRefusesMalformedConnectionsWithoutChangingTheGraph)
{
    const std::string layer = m_Graph->CreateNode(T::AnimLayer, "Layer");
    QJsonObject data = m_Graph->NodeToJson(layer);
    // Uses an attribute that exists, so the refusal cannot come from a missing source.
    const std::string cameraOutput
        = m_Graph->GetAttribute(m_Graph->GetAttributeUuids(m_Graph->GetDefaultCameraUuid()).front())->GetUuid();
    QJsonArray attributes = data.value("attributes").toArray();
    for (int i = 0; i < attributes.size(); ++i) {
        QJsonObject attribute = attributes[i].toObject();
        if (attribute.value("name").toString() == "WeightOut") {
            // An output cannot have a source.
            attribute.insert("inboundAttribute", QString::fromStdString(cameraOutput));
            // toObject returned a copy, so the edited attribute has to be stored back; the same
            // holds for the whole array below.
            attributes[i] = attribute;
        }
    }
    data.insert("attributes", attributes);
    const std::string other = "99999999-8888-7777-6666-555555555555";
    // The data must name the identity it is created under, or the call would be refused for the
    // mismatch tested last.
    data.insert("uuid", QString::fromStdString(other));
    EXPECT_FALSE(m_Graph->CreateNodeFromJson(other, data));
    EXPECT_FALSE(m_Graph->NodeExists(other));
    EXPECT_FALSE(m_Graph->CreateNodeFromJson(layer, data)); // node data of another identity
    EXPECT_NE(LogText().find("lists connections its kind cannot have"), std::string::npos);
}

} // namespace
} // namespace velk::scenegraph::test
