#include "DefaultSceneFixture.h"

#include <climits>

namespace velk::scenegraph::test {
namespace {

namespace T = scene::NodeTypes;

class HostileDocumentTest : public DefaultSceneTestBase {
protected:
    static QJsonObject WithAttributeUuid(QJsonObject node, const QString& name, const QString& uuid)
    {
        QJsonArray attributes = node.value("attributes").toArray();
        for (int i = 0; i < attributes.size(); ++i) {
            QJsonObject attribute = attributes[i].toObject();
            if (attribute.value("name").toString() == name) {
                attribute.insert("uuid", uuid);
                attributes[i] = attribute;
            }
        }
        node.insert("attributes", attributes);
        return node;
    }

    static QString AttributeUuid(const QJsonObject& node, const QString& name)
    {
        for (const QJsonValue& value : node.value("attributes").toArray()) {
            if (value.toObject().value("name").toString() == name) {
                return value.toObject().value("uuid").toString();
            }
        }
        return QString();
    }
};

// Two node entries, or two attributes of one entry, naming the same attribute uuid: the first keeps it, the
// other attribute keeps an identity of its own, and every attribute stays reachable by its uuid.
TEST_F(HostileDocumentTest, CreateNodeFromJsonRefusesAnAttributeUuidAlreadyTaken)
{
    const std::string first = m_Graph->CreateNode(T::Material, "First");
    const std::string second = m_Graph->CreateNode(T::Material, "Second");
    const QJsonObject firstData = m_Graph->NodeToJson(first);
    const QString taken = AttributeUuid(firstData, "TexturesUsage");
    ASSERT_FALSE(taken.isEmpty());
    const QJsonObject secondData
        = WithAttributeUuid(WithAttributeUuid(m_Graph->NodeToJson(second), "TexturesUsage", taken), "Textures", taken);
    m_Graph->DeleteNode(first);
    m_Graph->DeleteNode(second);
    ASSERT_FALSE(m_Graph->NodeExists(first) || m_Graph->NodeExists(second));

    ASSERT_TRUE(m_Graph->CreateNodeFromJson(first, firstData));
    ASSERT_TRUE(m_Graph->CreateNodeFromJson(second, secondData));
    EXPECT_EQ(m_Graph->GetAttribute(taken.toStdString()), m_Graph->GetNode(first)->GetAttribute("TexturesUsage"));
    EXPECT_NE(m_Graph->GetNode(second)->GetAttribute("TexturesUsage")->GetUuid(), taken.toStdString());
    ExpectRegistryConsistent();
    EXPECT_NE(LogText().find("belongs to another attribute"), std::string::npos) << LogText();

    // Read again over the existing node, the entry changes nothing of the identities.
    ASSERT_TRUE(m_Graph->CreateNodeFromJson(second, secondData));
    EXPECT_EQ(m_Graph->GetAttribute(taken.toStdString()), m_Graph->GetNode(first)->GetAttribute("TexturesUsage"));
    ExpectRegistryConsistent();
}

// The upgrade from file system 1 moves every usage code up by one; the largest code cannot move and is kept.
TEST_F(HostileDocumentTest, LegacyUpgradeKeepsAUsageCodeThatCannotMoveUp)
{
    const std::string material = m_Graph->CreateNode(T::Material, "Skin");
    m_Graph->SetAttributeValue<std::vector<int>>(material, "TexturesUsage", { 0, INT_MAX, -1, INT_MAX - 1 });
    QJsonObject document = m_Graph->ToJsonDocument().object();
    document.insert("Qnvr file version", 4);
    m_Graph->Reset();
    EXPECT_FALSE(m_Graph->FromJsonDocument(QJsonDocument(document), true).empty());
    std::vector<int> usage;
    ASSERT_TRUE(m_Graph->GetAttributeValue<std::vector<int>>(material, "TexturesUsage", usage));
    EXPECT_EQ(usage, (std::vector<int> { 1, INT_MAX, 0, INT_MAX }));
    EXPECT_NE(LogText().find("Texture usage code 2147483647 of material Skin cannot be upgraded."), std::string::npos)
        << LogText();
}

} // namespace
} // namespace velk::scenegraph::test
