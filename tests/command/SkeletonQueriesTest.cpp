/*
 * Checks the joint hierarchy queries on a scene with two characters, first the JointImpl functions
 * and then the public Joint ones. The fixture maps joint names to uuids once in SetUp, and the
 * tests look joints up in that map, also while they hold gSceneMutex for the JointImpl calls. The
 * public functions are called without the mutex, so anything that needs them, such as walking down
 * an arm to learn its uuids, comes before the lock.
 */
#include "command/CheckedMutex.h"
#include "command/Joint.h"
#include "command/JointImpl.h"
#include "command/Node.h"
#include "command/Scene.h"
#include "support/CommandHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace velk::command {
namespace {

using Path = std::vector<std::string>;

// The small character twice: Hips -> Spine -> Chest -> {LeftShoulder, RightShoulder} -> elbows -> wrists, and
// Hips -> {LeftHip, RightHip} -> knees -> ankles -> balls. Orders between siblings follow their uuid bytes,
// which every run draws anew, so the expected lists are built from the same rule.
class SkeletonQueriesTest : public test::CharacterSceneHarness {
protected:
    void SetUp() override
    {
        CharacterSceneHarness::SetUp();
        for (const std::string& joint : Scene::GetJoints()) {
            // A repeated name would keep only the last uuid, so the map relies on the second
            // character's joints having names of their own, such as B_Hips.
            m_Joints[Node::GetName(joint)] = joint;
        }
    }

    // Without the scene mutex, so that it can be called while a test holds it.
    std::string J(const std::string& name) const { return m_Joints.at(name); }

    // The shoulders as the walks order them: `a` has the smaller uuid.
    void Shoulders(std::string& a, std::string& b, const std::string& prefix = "")
    {
        a = J(prefix + "LeftShoulder");
        b = J(prefix + "RightShoulder");
        if (b < a) {
            std::swap(a, b);
        }
    }

    // The only child of a joint, or an empty string when it has none or several. Unlike J it asks
    // the scene through a public function, so call it before taking the scene mutex.
    std::string Below(const std::string& joint)
    {
        const auto children = Joint::GetChildren(joint);
        return children.size() == 1 ? *children.begin() : std::string();
    }

    std::map<std::string, std::string> m_Joints;
};

TEST_F(SkeletonQueriesTest, PathToRootAndUpChain)
{
    const Path wristUp { J("LeftWrist"), J("LeftElbow"), J("LeftShoulder"), J("Chest"), J("Spine"), J("Hips") };
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    EXPECT_EQ(JointImpl::GetPathToRoot(J("LeftWrist")), wristUp);
    EXPECT_EQ(JointImpl::GetPathToRoot(J("Hips")), Path { J("Hips") });
    EXPECT_EQ(JointImpl::GetPathToRoot(""), Path {});
    // An id that names no node is still returned as a path of one, while the empty id gives no
    // path at all.
    EXPECT_EQ(JointImpl::GetPathToRoot("not-a-node"), Path { "not-a-node" });
    EXPECT_EQ(JointImpl::GetUpChain(J("LeftWrist"), 0), Path {});
    // The count includes the joint itself: 1 gives the wrist alone, 3 gives wrist, elbow and
    // shoulder, and 6 reaches the hips.
    EXPECT_EQ(JointImpl::GetUpChain(J("LeftWrist"), 1), Path { J("LeftWrist") });
    EXPECT_EQ(JointImpl::GetUpChain(J("LeftWrist"), 3), Path(wristUp.begin(), wristUp.begin() + 3));
    EXPECT_EQ(JointImpl::GetUpChain(J("LeftWrist"), 6), wristUp);
    EXPECT_EQ(JointImpl::GetRoot(J("LeftWrist")), J("Hips"));
    EXPECT_EQ(JointImpl::GetRoot(J("B_LeftWrist")), J("B_Hips"));
    EXPECT_EQ(JointImpl::GetRoot(""), "");
    // Only the difference is checked, which leaves the depth of the root itself open: six joints
    // on the path make five steps.
    EXPECT_EQ(JointImpl::GetDepth(J("LeftWrist")) - JointImpl::GetDepth(J("Hips")), 5);
    EXPECT_EQ(JointImpl::GetDepth("not-a-node"), 0);
}

TEST_F(SkeletonQueriesTest, PathBetweenStartsAtTheLowestCommonAncestor)
{
    const std::string chest = J("Chest");
    const std::string ls = J("LeftShoulder");
    const std::string le = J("LeftElbow");
    const std::string lw = J("LeftWrist");
    const std::string rs = J("RightShoulder");
    const std::string re = J("RightElbow");
    const std::string rw = J("RightWrist");
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    EXPECT_EQ(JointImpl::GetPathBetween(lw, lw), Path { lw });
    EXPECT_EQ(JointImpl::GetPathBetween(lw, chest), (Path { chest, ls, le, lw }));
    EXPECT_EQ(JointImpl::GetPathBetween(chest, lw), (Path { chest, ls, le, lw }));
    // The chest is listed once, then each arm from the top down, so the list is not a walk from
    // wrist to wrist.
    EXPECT_EQ(JointImpl::GetPathBetween(lw, rw), (Path { chest, ls, le, lw, rs, re, rw }));
    EXPECT_EQ(JointImpl::GetPathBetween("", rw), Path {});

    // The last shared entry stays at the front of both lists: of the common "r", "a" only "r" is
    // dropped.
    Path first { "r", "a", "b", "c" };
    Path second { "r", "a", "d" };
    JointImpl::TrimToCommonAncestor(first, second);
    EXPECT_EQ(first, (Path { "a", "b", "c" }));
    EXPECT_EQ(second, (Path { "a", "d" }));
    // Lists that differ from their first entry on have no common ancestor and stay whole.
    Path apart { "x", "y" };
    Path other { "r", "a" };
    JointImpl::TrimToCommonAncestor(apart, other);
    EXPECT_EQ(apart, (Path { "x", "y" }));
    EXPECT_EQ(other, (Path { "r", "a" }));
}

TEST_F(SkeletonQueriesTest, DistanceBranchingAncestorAndNeighbours)
{
    const std::string hips = J("Hips");
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    EXPECT_EQ(JointImpl::GetDistanceToAncestor(hips, J("LeftWrist")), 5);
    EXPECT_EQ(JointImpl::GetDistanceToAncestor(J("LeftWrist"), J("LeftWrist")), 0);
    // A joint that is no ancestor also gives 0, so 0 alone does not tell it from the joint itself.
    EXPECT_EQ(JointImpl::GetDistanceToAncestor(J("RightHip"), J("LeftWrist")), 0);
    // The chest has two children and is passed over; the hips have three.
    EXPECT_EQ(JointImpl::GetBranchingAncestor(J("LeftElbow")), hips);
    EXPECT_EQ(JointImpl::GetBranchingAncestor(J("Spine")), hips);
    EXPECT_EQ(JointImpl::GetBranchingAncestor(hips), hips);
    EXPECT_EQ(JointImpl::GetNeighbours(J("Chest")),
        (std::set<std::string> { J("Spine"), J("LeftShoulder"), J("RightShoulder") }));
    // A root's missing parent appears in the set as an empty string.
    EXPECT_EQ(JointImpl::GetNeighbours(hips), (std::set<std::string> { "", J("Spine"), J("LeftHip"), J("RightHip") }));
}

TEST_F(SkeletonQueriesTest, DescendantsComeDeepestFirstAndAtDepthLaterChildrenFirst)
{
    std::string a;
    std::string b;
    Shoulders(a, b);
    const std::string a1 = Below(a);
    const std::string b1 = Below(b);
    const std::string a2 = Below(a1);
    const std::string b2 = Below(b1);
    const std::string chest = J("Chest");
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    // The descendants of each child come first, child by child, and the children themselves last:
    // a2, a1 from one arm, b2, b1 from the other, then a, b.
    EXPECT_EQ(JointImpl::GetDescendants(chest, false), (Path { a2, a1, b2, b1, a, b }));
    EXPECT_EQ(JointImpl::GetDescendants(a, false), (Path { a2, a1 }));
    EXPECT_EQ(JointImpl::GetDescendants(a, true), (Path { a2, a1 }));
    // With the flag set, a joint that branches gives nothing, while an unbranched chain gives the
    // same list as without it.
    EXPECT_EQ(JointImpl::GetDescendants(chest, true), Path {});
    EXPECT_EQ(JointImpl::GetDescendants(a2, false), Path {});
    EXPECT_EQ(JointImpl::GetDescendantsAtDepth(chest, 1), (Path { a, b }));
    // From the second level on the later sibling's branch leads, although level 1 is in plain
    // order.
    EXPECT_EQ(JointImpl::GetDescendantsAtDepth(chest, 2), (Path { b1, a1 }));
    EXPECT_EQ(JointImpl::GetDescendantsAtDepth(chest, 3), (Path { b2, a2 }));
    // The arms end at level 3, so a greater depth stops at their last joints; a joint without
    // children gives itself.
    EXPECT_EQ(JointImpl::GetDescendantsAtDepth(chest, 5), (Path { b2, a2 }));
    EXPECT_EQ(JointImpl::GetDescendantsAtDepth(a2, 3), Path { a2 });
    EXPECT_EQ(JointImpl::GetDescendantsAtDepth(chest, 0), Path {});

    Path out { "before" };
    // The walk appends to the list and does not clear it, hence the clear() between the calls.
    // Depth 0 adds the joint alone.
    JointImpl::CollectDownJoints(chest, 0, out);
    EXPECT_EQ(out, (Path { "before", chest }));
    out.clear();
    JointImpl::CollectDownJoints(chest, 1, out);
    EXPECT_EQ(out, (Path { chest, a, b }));
    out.clear();
    // A negative depth means no limit; each arm is followed to its end before the next begins.
    JointImpl::CollectDownJoints(chest, -1, out);
    EXPECT_EQ(out, (Path { chest, a, a1, a2, b, b1, b2 }));

    EXPECT_TRUE(JointImpl::IsSingleChain(a));
    EXPECT_TRUE(JointImpl::IsSingleChain(a2));
    EXPECT_FALSE(JointImpl::IsSingleChain(chest));
    // The spine has one child, but the chest below it branches, so the whole way down counts.
    EXPECT_FALSE(JointImpl::IsSingleChain(J("Spine")));
}

TEST_F(SkeletonQueriesTest, PublicQueries)
{
    EXPECT_EQ(Joint::GetAll(), (Path { m_FirstRoot, m_SecondRoot }));
    EXPECT_FALSE(Joint::HasParent(m_FirstRoot));
    EXPECT_TRUE(Joint::HasParent(J("Spine")));
    EXPECT_EQ(Joint::GetParent(J("Spine")), m_FirstRoot);
    EXPECT_EQ(Joint::GetParent(m_FirstRoot), "");
    EXPECT_EQ(Joint::GetParent("not-a-node"), "");

    // The list is sorted first because only its content is compared with the set, not its order.
    Path children = Joint::GetChildJoints(J("Chest"));
    std::sort(children.begin(), children.end());
    const auto set = Joint::GetChildren(J("Chest"));
    EXPECT_EQ(children, Path(set.begin(), set.end()));
    EXPECT_TRUE(Joint::GetChildJoints(Scene::GetDefaultCamera()).empty());
    EXPECT_TRUE(Joint::GetChildren("not-a-node").empty());

    EXPECT_TRUE(Joint::Is6DoFs(m_FirstRoot));
    EXPECT_FALSE(Joint::Is6DoFs(J("Spine")));
    // The unknown ids passed to GetParent and GetChildren above were answered without a report;
    // only Is6DoFs below reports one.
    EXPECT_EQ(m_Bus->Reports().size(), 0U);
    EXPECT_FALSE(Joint::Is6DoFs("not-a-node"));
    EXPECT_EQ(m_Bus->CountReports("names no joint"), 1);
    EXPECT_TRUE(m_Bus->Signals().empty());
}

} // namespace
} // namespace velk::command
