/*
 * Checks that a selection group publishes one of its two stored uuid lists through SelectedNodes,
 * chosen by Active, and that writing Leader leaves that output as it was.
 */
#include "scenegraph/SGSelectionGroup.h"

#include "scenegraph/SceneGraphFixture.h"
#include "support/SmallCharacter.h"

#include <memory>

namespace velk::scenegraph::test {
namespace {

using velk::test::SmallCharacter;
using Uuids = std::vector<std::string>;

class SGSelectionGroupTest : public SceneGraphTest { };

TEST_F(SGSelectionGroupTest, ActiveChoosesBetweenTheSelectionAndTheRoots)
{
    auto group = std::make_unique<SGSelectionGroup>("nodesSelectionGroup");
    EXPECT_EQ(group->GetName(), "nodesSelectionGroup");
    EXPECT_EQ(group->GetType(), scene::NodeTypes::SelectionGroup);
    EXPECT_FALSE(group->IsUndoTracked());
    SmallCharacter::Set(group.get(), "Nodes", Uuids { "a", "b" });
    SmallCharacter::Set(group.get(), "IkRoots", Uuids { "root" });
    // The third case repeats the first: it shows that the choice is made again after each write,
    // and that Nodes kept its list while Active was false and IkRoots was shown.
    const struct {
        bool active;
        Uuids selected;
    } cases[] = { { true, { "a", "b" } }, { false, { "root" } }, { true, { "a", "b" } } };
    for (const auto& c : cases) {
        SmallCharacter::Set(group.get(), "Active", c.active);
        EXPECT_EQ(SmallCharacter::Get<Uuids>(group.get(), "SelectedNodes"), c.selected) << c.active;
    }
    SmallCharacter::Set(group.get(), "Leader", std::string("b"));
    EXPECT_EQ(SmallCharacter::Get<Uuids>(group.get(), "SelectedNodes"), (Uuids { "a", "b" }));
}

} // namespace
} // namespace velk::scenegraph::test
