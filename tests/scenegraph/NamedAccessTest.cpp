/*
 * Checks reading and writing attributes that are addressed by node uuid and attribute name, from
 * typed values and from text. Calls go partly through the graph object and partly through
 * unqualified functions of the same names, and both must act on the same nodes. The fixture gives
 * each test one undo-tracked joint with a vector input beside its number input In and output Out.
 * Tests that look at dirty state or at the undo record first read Out or reset the undo baseline,
 * so that what they see comes from the write alone.
 */
#include "SceneGraphFixture.h"

#include "maths/Real3.h"

namespace velk::scenegraph::test {
namespace {

class NamedAccessTest : public SceneGraphTest {
protected:
    void SetUp() override
    {
        SceneGraphTest::SetUp();
        node = AddNode("Hip", true, scene::NodeTypes::Joint);
        node->AddAttribute<maths::Real3>("LocalTranslation", AttributeKind::Input, maths::Real3(0.0, 0.0, 0.0));
    }

    // Set by SetUp to the tracked joint; tests address it by GetUuid(), since its name is no key.
    CountingNode* node = nullptr;
};

TEST_F(NamedAccessTest, MissingNodeOrAttributeLeavesEverythingAsItWas)
{
    double value = 7.0;
    EXPECT_FALSE(m_Graph->GetAttributeValue("nobody", "In", value));
    EXPECT_FALSE(m_Graph->GetAttributeValue(node->GetUuid(), "Nope", value));
    // "Hip" is the node's name, not its uuid, so the lookup misses although such a node exists.
    EXPECT_FALSE(GetAttributeValue("Hip", "In", value));
    // Three failed reads have left the caller's variable at its starting 7.0.
    EXPECT_EQ(value, 7.0);
    EXPECT_FALSE(m_Graph->SetAttributeValue("Hip", "In", 3.0));
    EXPECT_FALSE(SetAttributeValue(node->GetUuid(), "Nope", 3.0));
    EXPECT_EQ(node->Typed<double>("In")->GetValue(), 0.0);
}

TEST_F(NamedAccessTest, WrongValueTypeIsRefusedWithALogLine)
{
    std::string text = "kept";
    EXPECT_FALSE(m_Graph->GetAttributeValue(node->GetUuid(), "In", text));
    EXPECT_EQ(text, "kept");
    // The attribute holds a Real3 and an int is offered: the write is refused, not converted.
    EXPECT_FALSE(SetAttributeValue(node->GetUuid(), "LocalTranslation", 2));
    EXPECT_TRUE(node->Typed<maths::Real3>("LocalTranslation")->GetValue() == maths::Real3(0.0, 0.0, 0.0));
    const std::string log = LogText();
    EXPECT_NE(log.find("Error -> Attribute In of node " + node->GetUuid()), std::string::npos) << log;
    EXPECT_NE(log.find("Error -> Attribute LocalTranslation of node " + node->GetUuid()), std::string::npos) << log;
}

TEST_F(NamedAccessTest, WritingAnInputStoresItAndMarksTheNode)
{
    // Reading Out cleans the node, so the dirty state checked below can come only from the write.
    node->Typed<double>("Out")->GetValue();
    EXPECT_TRUE(SetAttributeValue(node->GetUuid(), "LocalTranslation", maths::Real3(1.0, 2.0, 3.0)));
    EXPECT_TRUE(node->IsDirty());
    maths::Real3 read;
    EXPECT_TRUE(m_Graph->GetAttributeValue(node->GetUuid(), "LocalTranslation", read));
    EXPECT_TRUE(read == maths::Real3(1.0, 2.0, 3.0));

    // Reading a dirty output evaluates its node once.
    const int evaluations = node->evaluations;
    double out = 0.0;
    EXPECT_TRUE(GetAttributeValue(node->GetUuid(), "Out", out));
    // Out is In plus one and In is still 0; the translation does not enter the sum.
    EXPECT_EQ(out, 1.0);
    EXPECT_EQ(node->evaluations, evaluations + 1);

    // The same value again marks nothing, and is still recorded for undo.
    m_Graph->ResetUndoBaseline();
    EXPECT_TRUE(m_Graph->SetAttributeValue(node->GetUuid(), "LocalTranslation", maths::Real3(1.0, 2.0, 3.0)));
    EXPECT_FALSE(node->GetAttribute("Out")->IsDirty());
    EXPECT_EQ(m_Graph->GetModifiedNodeUuids().count(node->GetUuid()), 1u);
}

TEST_F(NamedAccessTest, WritesToNodesThatAreNotTrackedAreNotRecorded)
{
    CountingNode* untracked = AddNode("settings");
    // A fresh baseline empties the record, so the set checked below holds later writes only.
    m_Graph->ResetUndoBaseline();
    EXPECT_TRUE(SetAttributeValue(untracked->GetUuid(), "In", 5.0));
    EXPECT_TRUE(m_Graph->SetAttributeFromString(untracked->GetUuid(), "In", "6"));
    EXPECT_EQ(untracked->Typed<double>("In")->GetValue(), 6.0);
    EXPECT_TRUE(m_Graph->GetModifiedNodeUuids().empty());
    // The same call on the tracked joint is recorded, which shows that tracking makes the
    // difference.
    EXPECT_TRUE(m_Graph->SetAttributeFromString(node->GetUuid(), "In", "6"));
    EXPECT_EQ(m_Graph->GetModifiedNodeUuids().count(node->GetUuid()), 1u);
}

TEST_F(NamedAccessTest, WritingAnOutputDoesNotReachItsDestinations)
{
    CountingNode* reader = AddNode("reader");
    ASSERT_TRUE(m_Graph->Connect(node->GetAttribute("Out"), reader->GetAttribute("In")));
    // This read pulls through the connection and leaves reader's In clean, so a mark from the
    // write below would show.
    reader->Typed<double>("Out")->GetValue();
    EXPECT_TRUE(m_Graph->SetAttributeValue(node->GetUuid(), "Out", 9.0));
    EXPECT_FALSE(reader->GetAttribute("In")->IsDirty());
    EXPECT_EQ(node->Typed<double>("Out")->GetValue(), 9.0);
}

TEST_F(NamedAccessTest, SettingFromTextUsesTheAttributesTextForm)
{
    EXPECT_TRUE(m_Graph->SetAttributeFromString(node->GetUuid(), "LocalTranslation", "1 2.5 -3"));
    EXPECT_TRUE(node->Typed<maths::Real3>("LocalTranslation")->GetValue() == maths::Real3(1.0, 2.5, -3.0));
    // A string attribute takes the whole text, space included, while the vector above splits its
    // text at spaces.
    EXPECT_TRUE(m_Graph->SetAttributeValueFromString(node->GetUuid(), "Name", "Left Hip"));
    EXPECT_EQ(node->Typed<std::string>("Name")->GetValue(), "Left Hip");
    EXPECT_FALSE(m_Graph->SetAttributeFromString("nobody", "Name", "x"));
    EXPECT_FALSE(m_Graph->SetAttributeValueFromString(node->GetUuid(), "Nope", "x"));
}

} // namespace
} // namespace velk::scenegraph::test
