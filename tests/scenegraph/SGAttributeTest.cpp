/*
 * Checks the attributes that carry values between nodes: dirty marks, pulling on read, equality on
 * write, JSON and text forms, array hubs and connection records. The tests use nodes whose Out is
 * In plus one and which count their evaluations, so both the values and the work done can be
 * checked. A change marks what lies downstream and computes nothing; a later read pulls the values
 * up the chain. Because a mark on something already dirty shows nothing, most tests first read an
 * output to clean it and only then make the change they look at. Passive and AlwaysDirty
 * attributes depart from this flow in ways that have their own tests.
 */
#include "SceneGraphFixture.h"

#include "maths/Matrix4x4.h"
#include "maths/Real3.h"
#include "scene/Mesh.h"
#include "support/FatalRecorder.h"

#include <QJsonArray>

#include <cmath>
#include <limits>

namespace velk::scenegraph::test {
namespace {

class AttributeTest : public SceneGraphTest {
protected:
    // Source node A feeding node B: A.Out -> B.In.
    void MakeChain()
    {
        a = AddNode("A");
        b = AddNode("B");
        ASSERT_TRUE(m_Graph->Connect(a->GetAttribute("Out"), b->GetAttribute("In")));
    }

    // Both pointers stay null until MakeChain has run, so a test that uses them calls it first.
    CountingNode* a = nullptr;
    CountingNode* b = nullptr;
};

TEST_F(AttributeTest, NewAttributeIsDirtyAndUnconnected)
{
    CountingNode* node = AddNode("n");
    // The input and the output must start out alike; dirty from the start means that the first
    // read does the work.
    for (const char* name : { "In", "Out" }) {
        SGBaseAttribute* attribute = node->GetAttribute(name);
        EXPECT_TRUE(attribute->IsDirty());
        EXPECT_EQ(attribute->GetSource(), nullptr);
        EXPECT_TRUE(attribute->GetDestinations().empty());
        EXPECT_TRUE(attribute->GetElements().empty());
        EXPECT_EQ(attribute->GetSourceHub(), "");
        EXPECT_FALSE(attribute->IsConnected());
    }
}

TEST_F(AttributeTest, ReadingPullsThroughTheChainOnceAndOnlyWhenDirty)
{
    MakeChain();
    // Counting starts here, so evaluations made while the chain was built stay out of the sums
    // below.
    a->evaluations = b->evaluations = 0;
    a->Typed<double>("In")->SetValue(4.0);
    EXPECT_TRUE(b->GetAttribute("Out")->IsDirty());
    // Each node adds one: 4 becomes 5 at A and 6 at B.
    EXPECT_EQ(b->Typed<double>("Out")->GetValue(), 6.0);
    EXPECT_EQ(a->evaluations, 1);
    EXPECT_EQ(b->evaluations, 1);
    EXPECT_FALSE(b->GetAttribute("Out")->IsDirty());

    // A clean output returns its stored value, so the total below stays at one evaluation for each
    // node.
    EXPECT_EQ(b->Typed<double>("Out")->GetValue(), 6.0);
    EXPECT_EQ(a->evaluations + b->evaluations, 2);

    // A change upstream marks everything downstream and computes nothing until read.
    a->Typed<double>("In")->SetValue(10.0);
    EXPECT_TRUE(b->GetAttribute("In")->IsDirty());
    EXPECT_TRUE(b->IsDirty());
    EXPECT_EQ(a->evaluations + b->evaluations, 2);
    EXPECT_EQ(b->Typed<double>("Out")->GetValue(), 12.0);
    // The second change cost one more evaluation per node, two and two in all.
    EXPECT_EQ(a->evaluations + b->evaluations, 4);
}

TEST_F(AttributeTest, MarkDirtyOnDirtyOrPassiveAttributeOnlyRaisesTheChangedFlag)
{
    CountingNode* node = AddNode("n");
    node->AddAttribute<double>("Quiet", AttributeKind::Input, UpdatePolicy::Passive, 0.0);
    // Out and Quiet are both read clean first; on a dirty attribute the checks below could not
    // tell whether MarkDirty had done anything.
    node->Typed<double>("Out")->GetValue();
    ASSERT_FALSE(node->GetAttribute("Out")->IsDirty());
    node->Typed<double>("Quiet")->GetValue();
    ASSERT_FALSE(node->GetAttribute("Quiet")->IsDirty());

    // The flag is lowered so that it can only be the MarkDirty below that raises it.
    m_Graph->SetChanged(false);
    node->GetAttribute("Quiet")->MarkDirty();
    EXPECT_TRUE(m_Graph->IsChanged());
    EXPECT_FALSE(node->GetAttribute("Quiet")->IsDirty());
    EXPECT_FALSE(node->GetAttribute("Out")->IsDirty());

    // The same call on a Normal input does reach the output, which shows that the policy held it
    // back above.
    node->GetAttribute("In")->MarkDirty();
    EXPECT_TRUE(node->GetAttribute("Out")->IsDirty());
}

TEST_F(AttributeTest, PassiveInputStopsFollowingItsSourceOnceReadClean)
{
    CountingNode* source = AddNode("source");
    CountingNode* other = AddNode("other");
    CountingNode* reader = AddNode("reader");
    reader->AddAttribute<double>("Ref", AttributeKind::Input, UpdatePolicy::Passive, 0.0);
    source->Typed<double>("In")->SetValue(1.0);
    ASSERT_TRUE(m_Graph->Connect(source->GetAttribute("Out"), reader->GetAttribute("Ref")));
    // A new Passive input is still dirty, so its first read pulls from the source: 1 plus one is
    // 2. That read leaves it clean.
    EXPECT_EQ(reader->Typed<double>("Ref")->GetValue(), 2.0);
    reader->Typed<double>("Out")->GetValue();

    // The source would now give 6, but its mark stops at the clean Passive input, which keeps 2
    // and leaves its own node clean.
    source->Typed<double>("In")->SetValue(5.0);
    EXPECT_FALSE(reader->GetAttribute("Out")->IsDirty());
    EXPECT_EQ(reader->Typed<double>("Ref")->GetValue(), 2.0);

    // Writing a Passive input itself still makes its node dirty.
    reader->AddAttribute<double>("Flag", AttributeKind::Input, UpdatePolicy::Passive, 0.0);
    reader->Typed<double>("Out")->GetValue();
    // A direct write differs from a mark that arrives through a connection: here the node's output
    // becomes dirty.
    reader->Typed<double>("Flag")->SetValue(3.0);
    EXPECT_TRUE(reader->GetAttribute("Out")->IsDirty());

    // A new source is not followed either: the connection's MarkDirty does not reach a Passive input.
    ASSERT_TRUE(m_Graph->Disconnect(source->GetUuid(), "Out", reader->GetUuid(), "Ref"));
    other->Typed<double>("In")->SetValue(100.0);
    ASSERT_TRUE(m_Graph->Connect(other->GetAttribute("Out"), reader->GetAttribute("Ref")));
    // The new source would give 101; Ref was clean when it was connected, so it still returns the
    // 2 from the first source.
    EXPECT_EQ(reader->Typed<double>("Ref")->GetValue(), 2.0);
}

TEST_F(AttributeTest, AlwaysDirtyOutputEvaluatesOnEveryRead)
{
    CountingNode* node = AddNode("n");
    CountingNode* reader = AddNode("reader");
    node->AddAttribute<double>("Live", AttributeKind::Output, UpdatePolicy::AlwaysDirty, 0.0);
    ASSERT_TRUE(m_Graph->Connect(node->GetAttribute("Live"), reader->GetAttribute("In")));
    const int before = node->evaluations;
    node->Typed<double>("Live")->GetValue();
    node->Typed<double>("Live")->GetValue();
    // Two reads cost two evaluations although no input changed between them.
    EXPECT_EQ(node->evaluations, before + 2);
    EXPECT_TRUE(node->GetAttribute("Live")->IsDirty());
    // Storing a value does not make such an output clean either.
    node->Typed<double>("Live")->SetValue(3.0);
    EXPECT_TRUE(node->GetAttribute("Live")->IsDirty());

    reader->Typed<double>("In")->GetValue();
    // An input fed by an AlwaysDirty output stays dirty after a read, so its next read asks the
    // source again.
    EXPECT_TRUE(reader->GetAttribute("In")->IsDirty());
}

TEST_F(AttributeTest, InputWhoseDirtySourceGivesAnEqualValueStaysDirtyUntilNextRead)
{
    MakeChain();
    // The input now holds 1.0 and is clean, which is the value that A will give again below.
    b->Typed<double>("In")->GetValue();
    ASSERT_FALSE(b->GetAttribute("In")->IsDirty());
    // A's input is set to its current value: nothing changes, but A's output is marked by hand.
    a->GetAttribute("Out")->MarkDirty();
    ASSERT_TRUE(b->GetAttribute("In")->IsDirty());
    const int evaluations = a->evaluations;
    // The pull evaluates A and gets the 1.0 already stored. With no change found, this read leaves
    // the input dirty.
    EXPECT_EQ(b->Typed<double>("In")->GetValue(), 1.0);
    EXPECT_EQ(a->evaluations, evaluations + 1);
    EXPECT_TRUE(b->GetAttribute("In")->IsDirty());
    // A's output is clean by now, so this second read takes the value and cleans the input.
    EXPECT_EQ(b->Typed<double>("In")->GetValue(), 1.0);
    EXPECT_FALSE(b->GetAttribute("In")->IsDirty());
}

TEST_F(AttributeTest, SetValueMarksOnlyOnRealChange)
{
    CountingNode* node = AddNode("n");
    auto* in = node->Typed<double>("In");
    node->Typed<double>("Out")->GetValue();
    ASSERT_FALSE(in->IsDirty());
    ASSERT_FALSE(node->GetAttribute("Out")->IsDirty());

    // The input already holds 0.0, so this write changes nothing and marks nothing.
    in->SetValue(0.0);
    EXPECT_FALSE(node->GetAttribute("Out")->IsDirty());

    in->SetValue(2.0);
    // The written input holds its new value and stays clean; it is the node and its output that
    // need new work.
    EXPECT_FALSE(in->IsDirty());
    EXPECT_TRUE(node->IsDirty());
    EXPECT_TRUE(node->GetAttribute("Out")->IsDirty());

    // Writing an output stores the value but marks nothing downstream.
    CountingNode* reader = AddNode("reader");
    ASSERT_TRUE(m_Graph->Connect(node->GetAttribute("Out"), reader->GetAttribute("In")));
    // This read brings 2 plus one, so 3, into reader's In and leaves it clean.
    reader->Typed<double>("Out")->GetValue();
    node->Typed<double>("Out")->SetValue(42.0);
    EXPECT_FALSE(reader->GetAttribute("In")->IsDirty());
    // Still the 3 pulled earlier: the 42 would arrive only after something marks this input dirty.
    EXPECT_EQ(reader->Typed<double>("In")->GetValue(), 3.0);
}

// Writes compare with each value type's own equality: changes within the tolerance are not stored.
TEST_F(AttributeTest, EqualityThresholdsDecideWhatIsStored)
{
    CountingNode* node = AddNode("n");
    node->AddAttribute<maths::Real3>("Position", AttributeKind::Input, maths::Real3(1.0, 2.0, 3.0));
    maths::Matrix4x4 identity;
    identity.SetIdentity();
    node->AddAttribute<maths::Matrix4x4>("Matrix", AttributeKind::Input, identity);
    // NaN is not equal to itself, so writing NaN over NaN counts as a change in the case below.
    node->AddAttribute<double>("Number", AttributeKind::Input, std::numeric_limits<double>::quiet_NaN());
    node->AddAttribute<std::vector<scene::Mesh::WeightsInfos>>("Weights", AttributeKind::Input,
        std::vector<scene::Mesh::WeightsInfos> { { 7, { 0.5f, 0.5f }, { 1.0f, 2.0f } } });

    node->AddAttribute<std::vector<SGDiffOperation>>("Undos", AttributeKind::Input,
        std::vector<SGDiffOperation> { SGDiffOperation("N1", QJsonObject { { "name", "Hip" } }) });

    // Reading Out cleans the node. Each case calls this before its write, so a dirty Out
    // afterwards means that the write was stored.
    const auto settle = [&] { node->Typed<double>("Out")->GetValue(); };
    struct Case {
        const char* label;
        std::function<void()> write;
        bool stored;
    };
    maths::Matrix4x4 nearIdentity = identity;
    // Just under the matrix tolerance of 1e-4; farIdentity below lies at twice that tolerance.
    nearIdentity[3][0] = 0.9e-4;
    maths::Matrix4x4 farIdentity = identity;
    farIdentity[3][0] = 2e-4;
    // The cases share one node and run in order, each starting from what the one before left. The
    // bone index case repeats the weights 0.25 and 0.75 stored by the case above it, so only the
    // index going from 2 to 3 differs. The undo case likewise keeps the identifier N1 and changes
    // only the state to restore.
    const std::vector<Case> cases = {
        { "Real3 within 1e-5",
            [&] { node->Typed<maths::Real3>("Position")->SetValue(maths::Real3(1.000009, 2.0, 3.0)); }, false },
        { "Real3 by 2e-5", [&] { node->Typed<maths::Real3>("Position")->SetValue(maths::Real3(1.00003, 2.0, 3.0)); },
            true },
        { "Matrix within 1e-4", [&] { node->Typed<maths::Matrix4x4>("Matrix")->SetValue(nearIdentity); }, false },
        { "Matrix by 2e-4", [&] { node->Typed<maths::Matrix4x4>("Matrix")->SetValue(farIdentity); }, true },
        { "NaN replaced by NaN",
            [&] { node->Typed<double>("Number")->SetValue(std::numeric_limits<double>::quiet_NaN()); }, true },
        { "skin weights edited",
            [&] {
                node->Typed<std::vector<scene::Mesh::WeightsInfos>>("Weights")->SetValue(
                    { { 7, { 0.25f, 0.75f }, { 1.0f, 2.0f } } });
            },
            true },
        { "bone indices edited",
            [&] {
                node->Typed<std::vector<scene::Mesh::WeightsInfos>>("Weights")->SetValue(
                    { { 7, { 0.25f, 0.75f }, { 1.0f, 3.0f } } });
            },
            true },
        { "undo operation restores another state",
            [&] {
                node->Typed<std::vector<SGDiffOperation>>("Undos")->SetValue(
                    { SGDiffOperation("N1", QJsonObject { { "name", "Knee" } }) });
            },
            true },
    };
    for (const Case& c : cases) {
        settle();
        ASSERT_FALSE(node->GetAttribute("Out")->IsDirty()) << c.label;
        c.write();
        EXPECT_EQ(node->GetAttribute("Out")->IsDirty(), c.stored) << c.label;
    }
    // The dirty mark alone would not prove what was stored, so the edited bone index is read back
    // as well.
    EXPECT_EQ(node->Typed<std::vector<scene::Mesh::WeightsInfos>>("Weights")->GetValue()[0].boneIndices[1], 3.0f);
}

TEST_F(AttributeTest, ConnectedInputTakesEvenASourceMoveWithinToleranceToTheBit)
{
    CountingNode* source = AddNode("source");
    CountingNode* reader = AddNode("reader");
    source->AddAttribute<maths::Real3>("P", AttributeKind::Output, maths::Real3(0.0, 0.0, 0.0));
    // Starts at 9 so that the zeros read below must have come from the source.
    reader->AddAttribute<maths::Real3>("P", AttributeKind::Input, maths::Real3(9.0, 9.0, 9.0));
    ASSERT_TRUE(m_Graph->Connect(source->GetAttribute("P"), reader->GetAttribute("P")));
    auto* in = reader->Typed<maths::Real3>("P");
    ASSERT_TRUE(in->GetValue() == maths::Real3(0.0, 0.0, 0.0));

    // Loading a value into the output leaves it dirty; the pull takes it whole, however small the move: a pose
    // value kept within tolerance would stay where an earlier frame left it.
    source->GetAttribute("P")->SetFromJson(QJsonArray { 0.000009, 0.0, 0.0 });
    EXPECT_TRUE(in->IsDirty());
    // The move from 0 is less than the 1e-5 at which a written Real3 counts as changed, yet the
    // pull takes it exactly.
    EXPECT_EQ(in->GetValue().x, 0.000009);
    source->GetAttribute("P")->SetFromJson(QJsonArray { 0.00002, 0.0, 0.0 });
    in->GetValue();
    EXPECT_EQ(in->GetValue().x, 0.00002);
}

TEST_F(AttributeTest, LoadingJsonIntoAnOutputLeavesItDirtyAndAMalformedMatrixIsNotStored)
{
    CountingNode* node = AddNode("n");
    node->Typed<double>("Out")->GetValue();
    node->GetAttribute("Out")->SetFromJson(QJsonValue(7.0));
    EXPECT_TRUE(node->GetAttribute("Out")->IsDirty());
    // Because the output stayed dirty, this read evaluates the node, and In plus one, so 1,
    // replaces the loaded 7.
    EXPECT_EQ(node->Typed<double>("Out")->GetValue(), 1.0);

    maths::Matrix4x4 start;
    start.SetIdentity();
    // A value that the identity does not have, so a matrix reset to identity would be noticed as
    // well as one partly overwritten.
    start[3][1] = 5.0;
    node->AddAttribute<maths::Matrix4x4>("M", AttributeKind::Input, start);
    // Only three of the four rows are given, so the matrix is refused as a whole and the old one
    // stays.
    node->GetAttribute("M")->SetFromJson(
        QJsonArray { QJsonArray { 1, 0, 0, 0 }, QJsonArray { 0, 1, 0, 0 }, QJsonArray { 0, 0, 1, 0 } });
    EXPECT_EQ(node->Typed<maths::Matrix4x4>("M")->GetValue()[3][1], 5.0);
}

TEST_F(AttributeTest, SetFromStringStoresTheTextFormAndMarks)
{
    CountingNode* node = AddNode("n");
    node->AddAttribute<bool>("Flag", AttributeKind::Input, false);
    node->AddAttribute<std::string>("Label", AttributeKind::Input, std::string());
    // Both attributes are read clean first, so the dirty state seen after SetFromString comes from
    // that call.
    node->Typed<bool>("Flag")->GetValue();
    node->Typed<std::string>("Label")->GetValue();

    node->GetAttribute("Label")->SetFromString("a b c");
    EXPECT_EQ(node->Typed<std::string>("Label")->GetValue(), "a b c");

    node->GetAttribute("Flag")->SetFromString("true");
    EXPECT_TRUE(node->GetAttribute("Flag")->IsDirty());
    EXPECT_TRUE(node->Typed<bool>("Flag")->GetValue());

    // The same text again finds no change and still leaves the attribute dirty.
    node->GetAttribute("Flag")->SetFromString("true");
    EXPECT_TRUE(node->GetAttribute("Flag")->IsDirty());
}

TEST_F(AttributeTest, JsonOfADirtyOutputEvaluatesItsNodeFirst)
{
    MakeChain();
    a->Typed<double>("In")->SetValue(1.0);
    b->evaluations = 0;
    const QJsonObject json = b->GetAttribute("Out")->ToJson();
    EXPECT_EQ(b->evaluations, 1);
    // The chain is pulled while the JSON is made: 1 goes to 2 at A and to 3 at B.
    EXPECT_EQ(json.value("value").toDouble(), 3.0);
    // An attribute of type double carries the type name Integer in its JSON, so that name does not
    // mean whole numbers.
    EXPECT_EQ(json.value("type").toString(), "Integer");
    EXPECT_EQ(json.value("name").toString(), "Out");
    EXPECT_EQ(json.value("uuid").toString().toStdString(), b->GetAttribute("Out")->GetUuid());
    EXPECT_EQ(json.value("attachedNode").toString().toStdString(), b->GetUuid());
    // Out has no source and belongs to no hub, so both entries read as empty.
    EXPECT_EQ(json.value("inboundAttribute").toString(), "");
    EXPECT_EQ(json.value("sourceHub").toString(), "");

    const QJsonObject in = b->GetAttribute("In")->ToJson();
    // Links are written as attribute uuids from both ends: the input names its source, and the
    // output lists its destinations.
    EXPECT_EQ(in.value("inboundAttribute").toString().toStdString(), a->GetAttribute("Out")->GetUuid());
    const QJsonArray outbound = a->GetAttribute("Out")->ToJson().value("outboundAttributes").toArray();
    ASSERT_EQ(outbound.size(), 1);
    EXPECT_EQ(outbound[0].toString().toStdString(), b->GetAttribute("In")->GetUuid());

    const QJsonObject connection = b->GetAttribute("In")->ConnectionToJson();
    EXPECT_EQ(connection.value("source").toString().toStdString(), a->GetAttribute("Out")->GetUuid());
    EXPECT_EQ(connection.value("destination").toString().toStdString(), b->GetAttribute("In")->GetUuid());
    // A connection is described by its destination end. An input without a source and an output
    // that feeds others both give an empty object, so asking each attribute of the chain yields
    // the connection once.
    EXPECT_TRUE(a->GetAttribute("In")->ConnectionToJson().isEmpty());
    EXPECT_TRUE(a->GetAttribute("Out")->ConnectionToJson().isEmpty());
}

TEST_F(AttributeTest, HubElementsAreNumberedAndNeverReuseANumber)
{
    CountingNode* node = AddNode("n");
    // The hub's policy and default value are what its elements start with, as the checks on the
    // first element show.
    node->AddAttribute<double>("Effectors", AttributeKind::ArrayInput, UpdatePolicy::Passive, 2.5);
    SGBaseAttribute* hub = node->GetAttribute("Effectors");
    SGBaseAttribute* first = hub->AddArrayElement("");
    SGBaseAttribute* second = hub->AddArrayElement("");
    EXPECT_EQ(first->GetName(), "Effectors[0]");
    EXPECT_EQ(second->GetName(), "Effectors[1]");
    EXPECT_EQ(first->GetKind(), AttributeKind::ArrayElement);
    EXPECT_EQ(first->GetPolicy(), UpdatePolicy::Passive);
    EXPECT_EQ(first->GetSourceHub(), hub->GetUuid());
    EXPECT_EQ(dynamic_cast<SGAttribute<double>*>(first)->GetValue(), 2.5);
    EXPECT_EQ(hub->GetElements(), (std::vector<SGBaseAttribute*> { first, second }));

    node->RemoveAttribute(first);
    node->RemoveAttribute(second);
    EXPECT_TRUE(hub->GetElements().empty());
    // The hub is empty again, but its counter has not gone back: 0 and 1 stay used up.
    EXPECT_EQ(hub->AddArrayElement("")->GetName(), "Effectors[2]");
    EXPECT_EQ(hub->AddArrayElement("Named")->GetName(), "Named");
    // The element with a name of its own used up number 3, so the next generated name is 4.
    EXPECT_EQ(hub->AddArrayElement("")->GetName(), "Effectors[4]");

    // Only a hub makes elements; any other attribute refuses with a log line.
    const std::size_t attributes = node->GetAttributes().size();
    EXPECT_EQ(node->GetAttribute("In")->AddArrayElement(""), nullptr);
    EXPECT_EQ(node->GetAttributes().size(), attributes);
    // The log line names the attribute and, in brackets, its node.
    EXPECT_NE(LogText().find("Error -> Cannot add an array element to In.(n)"), std::string::npos);
}

TEST_F(AttributeTest, GeneratedElementNameSkipsNamesLoadedFromAFile)
{
    CountingNode* node = AddNode("n");
    node->AddAttribute<double>("Keys", AttributeKind::ArrayInput, 0.0);
    SGBaseAttribute* hub = node->GetAttribute("Keys");
    // Elements rebuilt from a saved scene keep their saved names; the hub's counter starts afresh.
    ASSERT_NE(hub->AddArrayElement("Keys[1]"), nullptr);
    // The named element above has used up number 0, so the counter now stands at 1 and would give
    // the name Keys[1], which is taken. The hub has to move on to a free one.
    SGBaseAttribute* made = hub->AddArrayElement("");
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made->GetName(), "Keys[1]");
    EXPECT_EQ(node->GetAttribute(made->GetName()), made);
    // A name asked for explicitly is not altered to make it fit: a duplicate gives null, and the
    // hub keeps its two elements.
    EXPECT_EQ(hub->AddArrayElement("Keys[1]"), nullptr);
    EXPECT_EQ(hub->GetElements().size(), 2u);
}

TEST_F(AttributeTest, DuplicateAttributeNameIsRefusedAndTheFirstKept)
{
    CountingNode* node = AddNode("n");
    SGBaseAttribute* first = node->GetAttribute("In");
    const std::size_t registered = m_Graph->GetAttributeUuids(node->GetUuid()).size();
    // A different value type under the same name is still refused, and the graph registers no
    // further attribute.
    EXPECT_FALSE(node->AddAttribute<std::string>("In", AttributeKind::Input, std::string("x")));
    EXPECT_EQ(node->GetAttribute("In"), first);
    EXPECT_EQ(m_Graph->GetAttributeUuids(node->GetUuid()).size(), registered);

    // This attribute lives on the stack, so the refusal also matters for lifetime: the node must
    // not keep a pointer to it.
    SGAttribute<double> stray("In", AttributeKind::Input, UpdatePolicy::Normal, node, 1.0);
    EXPECT_FALSE(node->InsertAttribute(&stray));
    EXPECT_EQ(node->GetAttribute("In"), first);
}

TEST_F(AttributeTest, DestinationBookkeepingChecksKinds)
{
    MakeChain();
    SGBaseAttribute* out = a->GetAttribute("Out");
    SGBaseAttribute* in = b->GetAttribute("In");
    EXPECT_TRUE(out->HasDestination(in));
    // MakeChain has already made this connection, so adding it again returns false and the list
    // keeps one entry.
    EXPECT_FALSE(out->AddDestination(in));
    EXPECT_EQ(out->GetDestinations().size(), 1u);

    {
        // Counts the fatal reports made while it is in scope. Two are expected, one for asking an
        // input about destinations and one for offering an output as a destination.
        const velk::test::FatalRecorder fatal;
        EXPECT_FALSE(in->HasDestination(out));
        EXPECT_FALSE(out->AddDestination(a->GetAttribute("Out")));
        EXPECT_EQ(fatal.Count(), 2);
    }
    // The refused output has not been added to the list.
    EXPECT_EQ(out->GetDestinations().size(), 1u);
}

} // namespace
} // namespace velk::scenegraph::test
