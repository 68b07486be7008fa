/*
 * Checks SGDiffOperation as a plain value, with no scene graph involved: how the constructor
 * arguments choose the operation code, what equality compares, and how ValueToJson and
 * ValueFromJson carry operations through JSON. Reading is lenient, so fields of the wrong kind
 * fall back to defaults while the call still reports success.
 */
#include "scenegraph/SGDiffOperation.h"
#include "scenegraph/SGValueTypes.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace velk::scenegraph {
namespace {

QJsonObject NodeData(const char* name)
{
    return QJsonObject { { "uuid", "N1" }, { "name", name } };
}

TEST(SGDiffOperation, ConstructorsSayWhatToDo)
{
    const SGDiffOperation none;
    EXPECT_EQ(none.GetOperation(), SGDiffOperation::NoOperation);
    EXPECT_EQ(none.GetUuid(), "");
    const SGDiffOperation deletion("N1");
    EXPECT_EQ(deletion.GetOperation(), SGDiffOperation::DeleteNode);
    EXPECT_TRUE(deletion.GetNodeData().isEmpty());
    const SGDiffOperation creation("N1", NodeData("Hip"));
    EXPECT_EQ(creation.GetOperation(), SGDiffOperation::CreateNode);
    EXPECT_EQ(creation.GetNodeData(), NodeData("Hip"));
}

TEST(SGDiffOperation, EqualityComparesCodeUuidAndNodeData)
{
    const SGDiffOperation base("N1", NodeData("Hip"));
    EXPECT_EQ(base, SGDiffOperation("N1", NodeData("Hip")));
    EXPECT_NE(base, SGDiffOperation("N2", NodeData("Hip")));
    EXPECT_NE(base, SGDiffOperation("N1", NodeData("Knee")));
    // Built from the same uuid and node data as base, so after SetOperation the code is the only
    // difference left to make the two unequal.
    SGDiffOperation deletion("N1", NodeData("Hip"));
    deletion.SetOperation(SGDiffOperation::DeleteNode);
    EXPECT_NE(base, deletion);
}

TEST(SGDiffOperation, JsonFormRoundTrips)
{
    const std::vector<SGDiffOperation> operations { SGDiffOperation("N1", NodeData("Hip")), SGDiffOperation("N2"),
        SGDiffOperation() };
    const QJsonValue json = ValueToJson(operations);
    const QJsonObject first = json.toArray().at(0).toObject();
    EXPECT_EQ(first.value("uuid"), QJsonValue("N1"));
    // The code is saved as a number, here 1 for CreateNode, so renumbering the enumeration would
    // change what saved text means.
    EXPECT_EQ(first.value("operation"), QJsonValue(1));
    EXPECT_EQ(first.value("nodeData").toObject(), NodeData("Hip"));

    std::vector<SGDiffOperation> read;
    const QByteArray text = QJsonDocument(json.toArray()).toJson();
    ASSERT_TRUE(ValueFromJson(QJsonDocument::fromJson(text).array(), read));
    EXPECT_EQ(read, operations);
}

TEST(SGDiffOperation, JsonOfWrongKindsReadsAsDefaults)
{
    SGDiffOperation read("X", NodeData("Hip"));
    ASSERT_TRUE(ValueFromJson(QJsonObject { { "uuid", 5 }, { "nodeData", "text" } }, read));
    EXPECT_EQ(read.GetUuid(), "");
    // The object has no operation key. The result is DeleteNode, the code that the uuid-only
    // constructor gives, and nothing that read held before the call survives.
    EXPECT_EQ(read.GetOperation(), SGDiffOperation::DeleteNode);
    EXPECT_TRUE(read.GetNodeData().isEmpty());

    ASSERT_TRUE(ValueFromJson(QJsonValue("not an object"), read));
    EXPECT_EQ(read, SGDiffOperation(""));
}

} // namespace
} // namespace velk::scenegraph
