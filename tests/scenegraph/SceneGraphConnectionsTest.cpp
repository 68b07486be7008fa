#include "SceneGraphFixture.h"

#include <QJsonArray>

#include <memory>

namespace velk::scenegraph::test {
namespace {

class ConnectionTest : public SceneGraphTest {
protected:
    void SetUp() override
    {
        SceneGraphTest::SetUp();
        source = AddNode("S");
        target = AddNode("T");
        target->AddAttribute<double>("Hub", AttributeKind::ArrayInput, 0.0);
    }

    bool ConnectOut(CountingNode* from, CountingNode* to, const std::string& input = "In")
    {
        return m_Graph->Connect(from->GetUuid(), "Out", to->GetUuid(), input);
    }

    CountingNode* source = nullptr;
    CountingNode* target = nullptr;
};

TEST_F(ConnectionTest, SuccessfulConnectPullsRaisesTheChangedFlagAndNotifiesOnce)
{
    source->Typed<double>("In")->SetValue(4.0);
    m_Graph->SetChanged(false);
    ASSERT_TRUE(ConnectOut(source, target));
    EXPECT_EQ(target->GetAttribute("In")->GetSource(), source->GetAttribute("Out"));
    EXPECT_TRUE(source->GetAttribute("Out")->HasDestination(target->GetAttribute("In")));
    EXPECT_EQ(dynamic_cast<SGAttribute<double>*>(target->GetAttribute("In"))->GetValue(), 5.0);
    EXPECT_TRUE(m_Graph->IsChanged());
    EXPECT_EQ(target->connected, std::vector<std::string> { "In" });
    EXPECT_EQ(LogText().find("Cannot"), std::string::npos);
}

// A bulk build holds the pulls of its connections: its sources are evaluated once, with the values written after
// connecting, when the last hold ends; a connection made afterwards pulls at once again.
TEST_F(ConnectionTest, HeldConnectionsPullOnceWhenTheLastHoldEnds)
{
    SGBaseAttribute* input = target->GetAttribute("In");
    {
        const SceneGraph::ConnectionPullHold outer(*m_Graph);
        {
            const SceneGraph::ConnectionPullHold inner(*m_Graph);
            ASSERT_TRUE(ConnectOut(source, target));
            EXPECT_EQ(target->connected, std::vector<std::string> { "In" });
            EXPECT_TRUE(input->IsDirty());
            source->Typed<double>("In")->SetValue(6.0);
        }
        EXPECT_EQ(source->evaluations, 0);
        EXPECT_TRUE(input->IsDirty());
    }
    EXPECT_EQ(source->evaluations, 1);
    EXPECT_FALSE(input->IsDirty());
    std::string type;
    EXPECT_EQ(input->TakeSnapshot()->ToJson(type).toDouble(), 7.0);
    CountingNode* other = AddNode("U");
    ASSERT_TRUE(ConnectOut(source, other));
    EXPECT_FALSE(other->GetAttribute("In")->IsDirty());
    EXPECT_EQ(source->evaluations, 1);
}

// A destination that leaves the graph while its pull is held is freed before the hold ends, so the end must not pull
// it: the address checker reports the read of freed memory, and without it the run may crash or evaluate the source
// once more. The destinations still there are pulled as ever.
TEST_F(ConnectionTest, DestinationsRemovedWhileHeldAreNotPulledWhenTheHoldEnds)
{
    struct Case {
        const char* label;
        // Connects `source` to a destination, then takes that destination away.
        std::function<void()> connectAndRemove;
    };
    const std::vector<Case> cases = {
        { "node deleted",
            [&] {
                CountingNode* doomed = AddNode("Doomed");
                ASSERT_TRUE(ConnectOut(source, doomed));
                m_Graph->DeleteNode(doomed->GetUuid());
            } },
        { "element disconnected",
            [&] {
                ASSERT_TRUE(ConnectOut(source, target, "Hub"));
                ASSERT_TRUE(m_Graph->Disconnect(source->GetUuid(), "Out", target->GetUuid(), "Hub"));
                ASSERT_TRUE(m_Graph->GetConnectedArrayElements(target->GetUuid(), "Hub").empty());
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        source->evaluations = 0;
        CountingNode* staying = AddNode(std::string("Staying ") + c.label);
        {
            const SceneGraph::ConnectionPullHold hold(*m_Graph);
            c.connectAndRemove();
            ASSERT_TRUE(ConnectOut(source, staying));
            source->GetAttribute("Out")->MarkDirty();
        }
        // One evaluation, for the destination that stayed.
        EXPECT_EQ(source->evaluations, 1);
        EXPECT_FALSE(staying->GetAttribute("In")->IsDirty());
        ASSERT_TRUE(m_Graph->Disconnect(source->GetUuid(), "Out", staying->GetUuid(), "In"));
    }
}

// A node whose next evaluation runs what the test gives it, as a node's evaluation may change the graph.
class ReachingNode : public CountingNode {
public:
    using CountingNode::CountingNode;
    bool Process() override
    {
        CountingNode::Process();
        std::function<void()> reach;
        reach.swap(onProcess);
        if (reach) {
            reach();
        }
        return true;
    }
    std::function<void()> onProcess;
};

// The end of a hold pulls its destinations one by one, and a pull evaluates node code, which may take a later
// destination away or hold and connect anew: the later destination is not pulled (the address checker reports
// the read of freed memory, a run without it may crash or evaluate once more), what was connected meanwhile is.
TEST_F(ConnectionTest, APullAtTheEndOfAHoldMayChangeTheDestinationsStillHeld)
{
    struct Case {
        const char* label;
        // Runs in the first held pull.
        std::function<void()> reach;
    };
    CountingNode* doomed = nullptr;
    CountingNode* late = nullptr;
    const std::vector<Case> cases = {
        { "node of a later destination deleted", [&] { m_Graph->DeleteNode(doomed->GetUuid()); } },
        { "later element disconnected",
            [&] { ASSERT_TRUE(m_Graph->Disconnect(source->GetUuid(), "Out", target->GetUuid(), "Hub")); } },
        { "held and connected again",
            [&] {
                const SceneGraph::ConnectionPullHold hold(*m_Graph);
                late = AddNode("Late");
                ASSERT_TRUE(ConnectOut(source, late));
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto* reaching = new ReachingNode(std::string("Reaching ") + c.label);
        m_Graph->RegisterNode(reaching);
        reaching->onProcess = c.reach;
        doomed = AddNode(std::string("Doomed ") + c.label);
        const std::vector<std::string> made { reaching->GetUuid(), doomed->GetUuid() };
        CountingNode* staying = AddNode(std::string("Staying ") + c.label);
        source->evaluations = 0;
        {
            const SceneGraph::ConnectionPullHold hold(*m_Graph);
            ASSERT_TRUE(ConnectOut(reaching, staying));
            ASSERT_TRUE(ConnectOut(source, doomed));
            ASSERT_TRUE(ConnectOut(source, target, "Hub"));
            reaching->GetAttribute("Out")->MarkDirty();
            source->GetAttribute("Out")->MarkDirty();
        }
        EXPECT_FALSE(reaching->onProcess) << "the first held pull evaluated the reaching node";
        // Once, for the first of the destinations left.
        EXPECT_EQ(source->evaluations, 1);
        EXPECT_FALSE(staying->GetAttribute("In")->IsDirty());
        if (late != nullptr) {
            EXPECT_FALSE(late->GetAttribute("In")->IsDirty());
            m_Graph->DeleteNode(late->GetUuid());
            late = nullptr;
        }
        for (const std::string& uuid : { made[0], made[1], staying->GetUuid() }) {
            if (m_Graph->GetNode(uuid) != nullptr) {
                m_Graph->DeleteNode(uuid);
            }
        }
        m_Graph->Disconnect(source->GetUuid(), "Out", target->GetUuid(), "Hub");
    }
}

TEST_F(ConnectionTest, RefusedConnectionsWriteOneLogLineEach)
{
    ASSERT_TRUE(ConnectOut(source, target));
    struct Case {
        const char* label;
        std::function<bool()> connect;
        std::string line;
    };
    const std::vector<Case> cases = {
        { "twice", [&] { return ConnectOut(source, target); },
            "Cannot add outbound attribute (to source) for connection (S).Out ---> In.(T)" },
        { "input as source", [&] { return m_Graph->Connect(source->GetUuid(), "In", target->GetUuid(), "Name"); },
            "Cannot create connection (S).In ---> Name.(T) because source is not an output" },
        { "output as destination", [&] { return m_Graph->Connect(source->GetUuid(), "Out", target->GetUuid(), "Out"); },
            "Cannot create connection (S).Out ---> Out.(T) because destination is not an input" },
        { "unknown source node", [&] { return m_Graph->Connect("nobody", "Out", target->GetUuid(), "In"); },
            "Cannot create connection (null).null ---> unknown.(unknown)" },
        { "unknown destination attribute",
            [&] { return m_Graph->Connect(source->GetUuid(), "Out", target->GetUuid(), "Nope"); },
            "Cannot create connection (S).Out ---> null.(null)" },
        { "unknown source uuid", [&] { return m_Graph->Connect("A-1", target->GetAttribute("In")->GetUuid()); },
            "Cannot create connection because sourceAtt UUID does not exist: A-1" },
        { "unknown destination uuid", [&] { return m_Graph->Connect(source->GetAttribute("Out")->GetUuid(), "B-2"); },
            "Cannot create connection because destinationAtt UUID does not exist: B-2" },
        { "cycle", [&] { return ConnectOut(target, source); },
            "Cannot create connection (T).Out ---> In.(S) because it would close a cycle" },
        { "different value types",
            [&] { return m_Graph->Connect(source->GetUuid(), "Out", target->GetUuid(), "Name"); },
            "Cannot create connection (S).Out ---> Name.(T) because source and destination hold different value "
            "types" },
        { "self loop", [&] { return ConnectOut(source, source); },
            "Cannot create connection (S).Out ---> In.(S) because it would close a cycle" },
    };
    for (const Case& c : cases) {
        const std::size_t before = LogText().size();
        EXPECT_FALSE(c.connect()) << c.label;
        const std::string written = LogText().substr(before);
        EXPECT_NE(written.find(") - Error -> " + c.line + "\n"), std::string::npos) << c.label << ": " << written;
        EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << c.label;
    }
    EXPECT_EQ(source->GetAttribute("Out")->GetDestinations().size(), 1u);
    EXPECT_EQ(source->GetAttribute("In")->GetSource(), nullptr);
}

// A cycle through several nodes would make an evaluation pull through itself: it is refused too.
TEST_F(ConnectionTest, ConnectionClosingALongerCycleIsRefusedAndReadingStillWorks)
{
    CountingNode* middle = AddNode("M");
    ASSERT_TRUE(ConnectOut(source, middle));
    ASSERT_TRUE(ConnectOut(middle, target));
    EXPECT_FALSE(m_Graph->Connect(target->GetUuid(), "Self", source->GetUuid(), "TrailUid"));
    EXPECT_EQ(source->GetAttribute("TrailUid")->GetSource(), nullptr);
    source->Typed<double>("In")->SetValue(1.0);
    EXPECT_EQ(target->Typed<double>("Out")->GetValue(), 4.0);
}

TEST_F(ConnectionTest, ReconnectingAnInputLeavesItsPreviousSource)
{
    CountingNode* other = AddNode("O");
    ASSERT_TRUE(ConnectOut(source, target));
    other->Typed<double>("In")->SetValue(10.0);
    ASSERT_TRUE(ConnectOut(other, target));
    EXPECT_TRUE(source->GetAttribute("Out")->GetDestinations().empty());
    EXPECT_EQ(target->GetAttribute("In")->GetSource(), other->GetAttribute("Out"));
    EXPECT_EQ(target->Typed<double>("In")->GetValue(), 11.0);
    // The old source no longer marks the input.
    source->Typed<double>("In")->SetValue(50.0);
    target->Typed<double>("Out")->GetValue();
    EXPECT_EQ(target->Typed<double>("Out")->GetValue(), 12.0);
}

TEST_F(ConnectionTest, EachConnectionToAHubMakesARegisteredElement)
{
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(ConnectOut(source, target, "Hub"));
    }
    std::vector<std::string> expected;
    for (const char* name : { "Hub[0]", "Hub[1]", "Hub[2]" }) {
        SGBaseAttribute* element = target->GetAttribute(name);
        ASSERT_NE(element, nullptr) << name;
        EXPECT_EQ(element->GetSource(), source->GetAttribute("Out"));
        EXPECT_EQ(m_Graph->GetAttribute(element->GetUuid()), element);
        expected.push_back(element->GetUuid());
    }
    EXPECT_EQ(m_Graph->GetConnectedArrayElements(target->GetUuid(), "Hub"), expected);
    EXPECT_EQ(m_Graph->GetConnectedAttributes(target->GetUuid(), "Hub"),
        std::vector<std::string>(3, source->GetAttribute("Out")->GetUuid()));
}

TEST_F(ConnectionTest, FailedConnectionToAHubLeavesAnUnconnectedElement)
{
    EXPECT_FALSE(m_Graph->Connect(source->GetUuid(), "In", target->GetUuid(), "Hub"));
    SGBaseAttribute* element = target->GetAttribute("Hub[0]");
    ASSERT_NE(element, nullptr);
    EXPECT_FALSE(element->IsConnected());
    EXPECT_TRUE(m_Graph->GetConnectedArrayElements(target->GetUuid(), "Hub").empty());
}

TEST_F(ConnectionTest, DisconnectBreaksOnlyTheNamedConnection)
{
    CountingNode* other = AddNode("O");
    ASSERT_TRUE(ConnectOut(source, target));
    EXPECT_FALSE(m_Graph->Disconnect(other->GetUuid(), "Out", target->GetUuid(), "In"));
    EXPECT_EQ(target->GetAttribute("In")->GetSource(), source->GetAttribute("Out"));

    target->Typed<double>("In")->GetValue();
    EXPECT_TRUE(m_Graph->Disconnect(source->GetUuid(), "Out", target->GetUuid(), "In"));
    EXPECT_EQ(target->GetAttribute("In")->GetSource(), nullptr);
    EXPECT_TRUE(target->GetAttribute("In")->IsDirty());
    EXPECT_TRUE(source->GetAttribute("Out")->GetDestinations().empty());
    EXPECT_EQ(source->disconnected, std::vector<std::string> { "Out" });
    EXPECT_EQ(target->disconnected, std::vector<std::string> { "In" });
    // The input keeps the last value it pulled.
    EXPECT_EQ(target->Typed<double>("In")->GetValue(), 1.0);

    const std::vector<std::tuple<std::string, std::string>> refused = { { "nobody", "In" },
        { target->GetUuid(), "Nope" }, { target->GetUuid(), "Hub[0]" }, { target->GetUuid(), "Out" } };
    ASSERT_TRUE(ConnectOut(source, target, "Hub"));
    for (const auto& [node, name] : refused) {
        EXPECT_FALSE(m_Graph->Disconnect(source->GetUuid(), "Out", node, name)) << name;
    }
    EXPECT_FALSE(m_Graph->Disconnect(source->GetUuid(), "In", target->GetUuid(), "In"));
}

TEST_F(ConnectionTest, DisconnectFromAHubRemovesOneElementPerCall)
{
    ASSERT_TRUE(ConnectOut(source, target, "Hub"));
    ASSERT_TRUE(ConnectOut(source, target, "Hub"));
    const std::string firstUuid = target->GetAttribute("Hub[0]")->GetUuid();
    EXPECT_TRUE(m_Graph->Disconnect(source->GetUuid(), "Out", target->GetUuid(), "Hub"));
    EXPECT_EQ(target->GetAttribute("Hub[0]"), nullptr);
    EXPECT_EQ(m_Graph->GetAttribute(firstUuid), nullptr);
    ASSERT_NE(target->GetAttribute("Hub[1]"), nullptr);
    EXPECT_TRUE(m_Graph->Disconnect(source->GetUuid(), "Out", target->GetUuid(), "Hub"));
    EXPECT_TRUE(target->GetAttribute("Hub")->GetElements().empty());
    EXPECT_TRUE(m_Graph->Disconnect(source->GetUuid(), "Out", target->GetUuid(), "Hub"));
    EXPECT_TRUE(source->GetAttribute("Out")->GetDestinations().empty());
}

TEST_F(ConnectionTest, PendingConnectionsAreMadeAllOrKept)
{
    EXPECT_TRUE(m_Graph->RestorePendingConnections());
    CountingNode* other = AddNode("O");
    m_Graph->AddPendingConnection(source->GetAttribute("Out")->GetUuid(), target->GetAttribute("In")->GetUuid());
    m_Graph->AddPendingConnection(source->GetAttribute("Out")->GetUuid(), "missing");
    EXPECT_FALSE(m_Graph->RestorePendingConnections());
    EXPECT_EQ(m_Graph->GetPendingConnections().size(), 2u);

    m_Graph->ClearPendingConnections();
    m_Graph->AddPendingConnection(source->GetAttribute("Out")->GetUuid(), other->GetAttribute("In")->GetUuid());
    EXPECT_TRUE(m_Graph->RestorePendingConnections());
    EXPECT_TRUE(m_Graph->GetPendingConnections().empty());
    EXPECT_EQ(other->GetAttribute("In")->GetSource(), source->GetAttribute("Out"));
}

TEST_F(ConnectionTest, ChildrenAreTheNodesWhoseParentFollowsSelf)
{
    std::vector<std::string> children;
    for (const char* name : { "c1", "c2" }) {
        CountingNode* child = AddNode(name);
        child->AddAttribute<std::string>("Parent", AttributeKind::Input, std::string());
        ASSERT_TRUE(m_Graph->Connect(source->GetUuid(), "Self", child->GetUuid(), "Parent"));
        children.push_back(child->GetUuid());
    }
    CountingNode* lookalike = AddNode("c3");
    lookalike->AddAttribute<std::string>("ParentNode", AttributeKind::Input, std::string());
    ASSERT_TRUE(m_Graph->Connect(source->GetUuid(), "Self", lookalike->GetUuid(), "ParentNode"));

    const std::set<std::string> found = m_Graph->GetChildren(source->GetUuid());
    EXPECT_EQ(std::vector<std::string>(found.begin(), found.end()), Sorted(children));
    EXPECT_TRUE(m_Graph->GetChildren("nobody").empty());
    EXPECT_TRUE(m_Graph->HasAttribute(lookalike->GetUuid(), "ParentNode"));
    EXPECT_FALSE(m_Graph->HasAttribute(lookalike->GetUuid(), "Parent"));
}

TEST_F(ConnectionTest, ConnectedNodesFollowEachKindOfAttribute)
{
    CountingNode* other = AddNode("O");
    ASSERT_TRUE(ConnectOut(source, target));
    ASSERT_TRUE(ConnectOut(source, target, "Hub"));
    ASSERT_TRUE(ConnectOut(other, target, "Hub"));
    target->GetAttribute("Hub")->AddArrayElement("");
    EXPECT_EQ(
        m_Graph->GetConnectedNodes(target->GetUuid(), "In", "ignored"), std::vector<std::string> { source->GetUuid() });
    EXPECT_EQ(Sorted(m_Graph->GetConnectedNodes(source->GetUuid(), "Out", "In")),
        std::vector<std::string> { target->GetUuid() });
    EXPECT_EQ(
        m_Graph->GetConnectedNodes(source->GetUuid(), "Out", "Hub"), std::vector<std::string> { target->GetUuid() });
    EXPECT_EQ(m_Graph->GetConnectedNodes(target->GetUuid(), "Hub", "Out"),
        (std::vector<std::string> { source->GetUuid(), other->GetUuid() }));
    EXPECT_TRUE(m_Graph->GetConnectedNodes(target->GetUuid(), "Missing", "Out").empty());
    EXPECT_EQ(m_Graph->GetConnectedAttributes(source->GetUuid(), "Out").size(), 2u);
}

// What walks an output's destinations (the document's text, undo records, the connections undo makes again, the
// lists given to callers) must not follow where the attributes lie in memory: the nodes are made between blocks
// of other sizes and connected in another order than they were made, enough of them for the lookup table.
TEST_F(ConnectionTest, AnOutputListsItsDestinationsInTheOrderTheyWereConnected)
{
    constexpr int kCount = 40;
    std::vector<CountingNode*> made;
    std::vector<std::unique_ptr<char[]>> decoys;
    for (int i = 0; i < kCount; ++i) {
        decoys.push_back(std::make_unique<char[]>(static_cast<std::size_t>(16 + 48 * (i % 7))));
        made.push_back(AddNode("D" + std::to_string(i)));
    }
    std::vector<CountingNode*> order;
    for (int i = 0; i < kCount; ++i) {
        order.push_back(made[static_cast<std::size_t>((i * 17 + 5) % kCount)]);
    }
    for (CountingNode* node : order) {
        ASSERT_TRUE(ConnectOut(source, node));
    }
    SGBaseAttribute* out = source->GetAttribute("Out");
    const auto expected = [&order] {
        std::vector<std::string> nodes;
        std::vector<std::string> attributes;
        for (CountingNode* node : order) {
            nodes.push_back(node->GetUuid());
            attributes.push_back(node->GetAttribute("In")->GetUuid());
        }
        return std::make_pair(nodes, attributes);
    };
    const auto listed = [&] {
        std::vector<std::string> written;
        for (const QJsonValue& uuid : out->ToJson().value("outboundAttributes").toArray()) {
            written.push_back(uuid.toString().toStdString());
        }
        return written;
    };
    const auto check = [&](const std::string& step) {
        const auto [nodes, attributes] = expected();
        EXPECT_EQ(m_Graph->GetConnectedNodes(source->GetUuid(), "Out", "In"), nodes) << step;
        EXPECT_EQ(m_Graph->GetConnectedAttributes(source->GetUuid(), "Out"), attributes) << step;
        EXPECT_EQ(listed(), attributes) << step;
        EXPECT_EQ(out->Destinations().size(), order.size()) << step;
    };
    check("connected");

    // A destination cut and connected again comes last; the others keep their places, also once most are gone.
    CountingNode* again = order[3];
    ASSERT_TRUE(m_Graph->Disconnect(source->GetUuid(), "Out", again->GetUuid(), "In"));
    order.erase(order.begin() + 3);
    check("cut");
    ASSERT_TRUE(ConnectOut(source, again));
    order.push_back(again);
    check("connected again");
    while (order.size() > 5) {
        CountingNode* leaving = order[order.size() / 2];
        ASSERT_TRUE(m_Graph->Disconnect(source->GetUuid(), "Out", leaving->GetUuid(), "In"));
        order.erase(order.begin() + static_cast<std::ptrdiff_t>(order.size() / 2));
        EXPECT_FALSE(out->HasDestination(leaving->GetAttribute("In")));
    }
    check("most cut");
    for (CountingNode* node : order) {
        EXPECT_TRUE(out->HasDestination(node->GetAttribute("In")));
    }
}

TEST_F(ConnectionTest, CurrentAnimLayerIsReadThroughThePointerNode)
{
    EXPECT_EQ(m_Graph->GetCurrentAnimLayer(), "");
    CountingNode* pointer = AddNode("CurrentAnimLayerPointer", false, scene::NodeTypes::Pointer);
    pointer->AddAttribute<std::string>("PointedNode", AttributeKind::Input, source->GetUuid());
    EXPECT_EQ(m_Graph->GetCurrentAnimLayerPointerUuid(), pointer->GetUuid());
    EXPECT_EQ(m_Graph->GetCurrentAnimLayer(), source->GetUuid());
}

} // namespace
} // namespace velk::scenegraph::test
