#include "scenegraph/SGUUID.h"

#include "SceneGraphFixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace velk::scenegraph::test {
namespace {

TEST(SGUUIDTest, NewIdentitiesAreDistinctUpperCaseWithoutBraces)
{
    const std::string first = SGUUID().ToString();
    const std::string second = SGUUID().ToString();
    EXPECT_NE(first, second);
    for (const std::string& text : { first, second }) {
        ASSERT_EQ(text.size(), 36u) << text;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (i == 8 || i == 13 || i == 18 || i == 23) {
                EXPECT_EQ(text[i], '-') << text;
            } else {
                EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(text[i]))
                    && !std::islower(static_cast<unsigned char>(text[i])))
                    << text;
            }
        }
        // A random identity's version and variant digits stand where the standard puts them.
        EXPECT_EQ(text[14], '4') << text;
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos) << text;
    }
}

// Each thread draws identities from a generator of its own: two threads must still never draw the same ones.
TEST(SGUUIDTest, IdentitiesMadeOnSeveralThreadsAreAllDistinct)
{
    constexpr int kThreads = 3;
    constexpr int kEach = 2000;
    std::vector<std::vector<std::string>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&made, t] {
            for (int i = 0; i < kEach; ++i) {
                made[t].push_back(SGUUID().ToString());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::set<std::string> distinct;
    for (const std::vector<std::string>& texts : made) {
        distinct.insert(texts.begin(), texts.end());
    }
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads * kEach));
}

TEST(SGUUIDTest, GivenTextIsKeptAsItIs)
{
    const std::string lower = "0a1b2c3d-0000-4000-8000-00000000abcd";
    for (const std::string& text : { std::string("abc"), lower, std::string(), std::string(" {x} ") }) {
        EXPECT_EQ(SGUUID(text).ToString(), text);
    }
    EXPECT_NE(SGUUID(lower).ToString(), SGUUID("0A1B2C3D-0000-4000-8000-00000000ABCD").ToString());
}

// An identity of the usual 36 characters and one a file gives at any other length are kept alike: through
// copies, reassignments between the two, and a text that is a view of the identity's own.
TEST(SGUUIDTest, EveryTextSurvivesCopiesAndReassignments)
{
    const std::vector<std::string> texts
        = { std::string(), "abc", "0A1B2C3D-0000-4000-8000-00000000ABCD", "{0A1B2C3D-0000-4000-8000-00000000ABCD}",
              std::string(36, '7'), std::string(37, 'x'), std::string("a\0b", 3) + std::string(60, 'z') };
    for (const std::string& first : texts) {
        for (const std::string& second : texts) {
            SGUUID identity(first);
            SGUUID copy(identity);
            EXPECT_EQ(copy.ToString(), first);
            copy.Assign(second);
            EXPECT_EQ(copy.Text(), second);
            EXPECT_EQ(identity.Text(), first);
            identity = copy;
            EXPECT_EQ(identity.ToString(), second);
            EXPECT_EQ(copy.ToString(), second);
            if (!second.empty()) {
                identity.Assign(identity.Text().substr(1));
                EXPECT_EQ(identity.ToString(), second.substr(1));
            }
            identity = SGUUID();
            EXPECT_EQ(identity.Text().size(), 36u);
            EXPECT_EQ(copy.ToString(), second);
        }
    }
}

TEST_F(SceneGraphTest, NodeAndAttributeTakeAnyIdentityText)
{
    CountingNode* node = AddNode("n");
    SGBaseAttribute* attribute = node->GetAttribute("In");
    const std::string registered = attribute->GetUuid();
    for (const std::string& text : { std::string("x"), std::string() }) {
        EXPECT_TRUE(attribute->SetUuid(text));
        EXPECT_EQ(attribute->GetUuid(), text);
    }
    attribute->SetUuid(registered);
    const std::string original = node->GetUuid();
    m_Graph->UnregisterNode(node);
    EXPECT_TRUE(node->SetUuid(""));
    EXPECT_EQ(node->GetUuid(), "");
    // "Self" still publishes the identity the node was made with.
    EXPECT_EQ(node->Typed<std::string>("Self")->GetValue(), original);
    m_Unregistered.push_back(node);
}

} // namespace
} // namespace velk::scenegraph::test
