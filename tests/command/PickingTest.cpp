/*
 * Checks what a click or a dragged rectangle at given pixels does to the selection. SetUp imports
 * a character, places the camera and looks for one joint that stands apart on screen; most tests
 * then aim at m_Pixel or at a spot near it. Scene is called directly, while the Impl functions and
 * attribute writes go through CommandRunner::Query. A drag opens with StartSelectByRect, is
 * updated by SelectByRect and emits its selection signal on EndSelectByRect. Gizmo hits are set on
 * m_Renderer before the click.
 */
#include "command/CommandRunner.h"
#include "command/JointImpl.h"
#include "command/NodeAttributes.h"
#include "command/NodeImpl.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "maths/MathsConstants.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"
#include "maths/Vec2.h"
#include "scene/SceneEnumerations.h"
#include "support/CommandHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace velk::command::pickingtest {

class PickingTest : public test::CommandHarness {
protected:
    void SetUp() override
    {
        CommandHarness::SetUp();
        m_Root = ImportCharacter();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with an
        // empty id.
        ASSERT_FALSE(m_Root.empty());
        // Close enough that the character's joints lie apart on screen.
        CommandRunner::Query([] {
            const std::string camera = SceneImpl::GetDefaultCamera();
            attributes::Write<unsigned>(camera, "Width", 800U);
            attributes::Write<unsigned>(camera, "Height", 600U);
            attributes::Write<maths::Real3>(camera, "Position", maths::Real3(0.0, 1.0, 3.0));
            attributes::Write<maths::Real3>(camera, "LookAt", maths::Real3(0.0, 1.0, 0.0));
            // Orientation is written apart from LookAt and has to agree with it: from z = 3
            // towards z = 0 the view runs along -z, which here takes a half turn about y.
            return attributes::Write<maths::Quaternion>(
                camera, "Orientation", maths::Real3(0.0, maths::Pi, 0.0).EulerToQuaternion(maths::Real3::YXZ));
        });
        std::string pixels;
        // A joint alone at its pixel, so the 5-pixel pick and the 10-pixel rectangle margin find only it.
        for (const std::string& joint : CommandRunner::Query(&SceneImpl::GetJoints)) {
            pixels += " " + std::to_string(Pixel(joint).x) + "," + std::to_string(Pixel(joint).y);
            if (Alone(joint)) {
                m_Joint = joint;
                break;
            }
        }
        ASSERT_FALSE(m_Joint.empty()) << pixels;
        m_Pixel = Pixel(m_Joint);
    }

    static maths::Vec2 Pixel(const std::string& node)
    {
        return CommandRunner::Query([&node] { return SceneImpl::NDCToScreen(NodeImpl::GetWorldPosition(node)); });
    }

    // True if no other joint lies within 30 pixels in both x and y. A joint 40 pixels to the side
    // and 5 up does not count as near, since distance along one axis is enough.
    static bool Alone(const std::string& joint)
    {
        const maths::Vec2 pixel = Pixel(joint);
        for (const std::string& other : CommandRunner::Query(&SceneImpl::GetJoints)) {
            const maths::Vec2 p = Pixel(other);
            if (other != joint && std::fabs(p.x - pixel.x) < 30.0 && std::fabs(p.y - pixel.y) < 30.0) {
                return false;
            }
        }
        return true;
    }

    static std::vector<std::string> Selected() { return Scene::GetSelectedNodes(0); }

    std::string m_Root;
    std::string m_Joint;
    // Taken once in SetUp, so it holds only while neither the camera nor the joint moves.
    maths::Vec2 m_Pixel;
};

TEST_F(PickingTest, ClickOnAJointSelectsItAndAClickInEmptySpaceClears)
{
    m_Bus->Clear();
    // 3 pixels off in x and in y, about 4.2 in all, is still inside the 5-pixel pick; the 30
    // pixels of the second click are not.
    EXPECT_EQ(Scene::SelectByClick(m_Pixel.x + 3.0, m_Pixel.y - 3.0, true, false, false), m_Joint);
    EXPECT_EQ(Selected(), std::vector<std::string>({ m_Joint }));
    EXPECT_EQ(m_Bus->Count("sceneSelectionChanged"), 1);

    EXPECT_EQ(Scene::SelectByClick(m_Pixel.x + 30.0, m_Pixel.y, true, false, false), "");
    EXPECT_TRUE(Selected().empty());
}

TEST_F(PickingTest, PinnedEffectorOnTheJointRefusesThePick)
{
    const std::string effector = Scene::CreateNode("NumIKEffector", "blocker");
    ASSERT_TRUE(Scene::Connect(m_Joint, "Self", effector, "AttachedJoint"));
    const maths::Vec2 effectorPixel = Pixel(effector);
    // The effector has to lie off the joint on screen, or the clicks below could land on it and
    // say nothing about the joint.
    ASSERT_GT(std::hypot(effectorPixel.x - m_Pixel.x, effectorPixel.y - m_Pixel.y), 10.0);
    const std::string name = CommandRunner::Query([this] { return NodeImpl::GetName(m_Joint); });

    struct Case {
        scene::PinningMode pinning;
        std::string result;
        int warnings;
    };
    // The connection is the same in both cases and only PinningMode differs: TR refuses the joint
    // with a warning, None lets it be picked without one.
    for (const Case& c : { Case { scene::PinningMode::TR, "", 1 }, Case { scene::PinningMode::None, m_Joint, 0 } }) {
        CommandRunner::Query([&effector, &c] { return attributes::Write(effector, "PinningMode", c.pinning); });
        Scene::DeselectAll();
        m_Bus->Clear();
        EXPECT_EQ(Scene::SelectByClick(m_Pixel.x, m_Pixel.y, true, false, false), c.result);
        EXPECT_EQ(m_Bus->CountReports(name + " is controlled by some effector so it cannot be picked."), c.warnings);
        EXPECT_EQ(Selected().size(), c.result.empty() ? 0U : 1U);
    }
}

TEST_F(PickingTest, ClickOnAGizmoHandleLeavesTheSelection)
{
    Scene::SelectByUuid(m_Root, true, false);
    // 7 means that no handle is hit, and the 1 is a hit. The same click clears the selection when
    // no gizmo is there; here m_Root stays selected.
    m_Renderer->SetGizmoAnswer(1, 7);
    EXPECT_EQ(Scene::SelectByClick(m_Pixel.x + 30.0, m_Pixel.y, true, false, false), "");
    EXPECT_EQ(Selected(), std::vector<std::string>({ m_Root }));
}

TEST_F(PickingTest, GizmoCodesAndHoverDecideWhetherAClickChangesTheSelection)
{
    struct Case {
        const char* name;
        int translation, rotation, scale;
        bool hovered;
        bool onJoint;
        bool selectsJoint;
    };
    // A hit on a handle wins even over a joint. Hovering inside a gizmo without a hit keeps the
    // selection in empty space, yet lets a joint be picked.
    const std::vector<Case> cases = {
        { "scale handle", 7, 7, 2, false, false, false },
        { "rotation handle over a joint", 7, 3, 7, false, true, false },
        { "inside a gizmo, empty space", 7, 7, 7, true, false, false },
        { "inside a gizmo, on a joint", 7, 7, 7, true, true, true },
        { "no gizmo, empty space", 7, 7, 7, false, false, false },
    };
    for (const Case& c : cases) {
        Scene::SelectByUuid(m_Root, true, false);
        m_Renderer->SetGizmoAnswer(c.translation, c.rotation, c.scale);
        m_Renderer->SetGizmoHovered(c.hovered);
        const double x = c.onJoint ? m_Pixel.x : m_Pixel.x + 30.0;
        const std::string picked = Scene::SelectByClick(x, m_Pixel.y, true, false, false);
        EXPECT_EQ(picked, c.selectsJoint ? m_Joint : "") << c.name;
        // For the rotation handle over a joint, 3 differs from 7, so kept is true and m_Root is
        // expected. In the last case all codes are 7 and nothing is hovered, so the selection ends
        // up empty.
        const bool kept = c.translation != 7 || c.rotation != 7 || c.scale != 7 || (c.hovered && !c.onJoint);
        const std::vector<std::string> expected = c.selectsJoint ? std::vector<std::string> { m_Joint }
            : kept                                               ? std::vector<std::string> { m_Root }
                                                                 : std::vector<std::string> {};
        EXPECT_EQ(Selected(), expected) << c.name;
    }
}

TEST_F(PickingTest, SelectChildrenTakesTheJointAndEverythingBelow)
{
    const maths::Vec2 pixel = Pixel(m_Root);
    m_Renderer->SetGizmoAnswer(1, 7); // the joint path with children skips the gizmo test
    const std::string picked = Scene::SelectByClick(pixel.x, pixel.y, true, true, false);
    ASSERT_FALSE(picked.empty());
    // The click may find another joint than m_Root at that pixel, so the list is built from what
    // was picked. Order counts: first the joint, then its descendants as GetDescendants gives
    // them.
    std::vector<std::string> expected { picked };
    const std::vector<std::string> below
        = CommandRunner::Query([&picked] { return JointImpl::GetDescendants(picked, false); });
    expected.insert(expected.end(), below.begin(), below.end());
    EXPECT_EQ(Selected(), expected);
}

TEST_F(PickingTest, RectangleAddsToTheStartSelectionAndTracksTheDrag)
{
    Scene::SelectByUuid(m_Root, true, false);
    Scene::StartSelectByRect(false);
    m_Bus->Clear();
    // A rectangle of no size selects within the 10-pixel margin.
    Scene::SelectByRect(m_Pixel.x + 8.0, m_Pixel.y + 8.0, m_Pixel.x + 8.0, m_Pixel.y + 8.0, false, true);
    std::vector<std::string> selected = Selected();
    ASSERT_GE(selected.size(), 2U);
    EXPECT_EQ(selected.front(), m_Root);
    EXPECT_NE(std::find(selected.begin(), selected.end(), m_Joint), selected.end());
    EXPECT_EQ(Scene::GetDefaultSelectedNodesLeader(), selected.back());
    EXPECT_EQ(m_Bus->Count("sceneSelectionChanged"), 0);
    EXPECT_EQ(m_Renderer->CallsTo("SetSelectionRectangle").size(), 1U);

    // Moved away: what the drag added leaves, the start selection stays.
    Scene::SelectByRect(m_Pixel.x + 30.0, m_Pixel.y + 30.0, m_Pixel.x + 31.0, m_Pixel.y + 31.0, false, false);
    // With the 10-pixel margin this rectangle begins 20 pixels away from the joint, which
    // therefore drops out. The selection is worked out from the start selection, not from what the
    // last rectangle left.
    selected = Selected();
    EXPECT_EQ(selected.front(), m_Root);
    EXPECT_EQ(std::find(selected.begin(), selected.end(), m_Joint), selected.end());

    Scene::EndSelectByRect();
    // The rectangle calls emitted none, so the single signal belongs to the end of the drag.
    EXPECT_EQ(m_Bus->Count("sceneSelectionChanged"), 1);
    EXPECT_EQ(m_Renderer->CallsTo("HideSelectionRectangle").size(), 1U);
}

TEST_F(PickingTest, RectangleStatusIsUnchangedForTheSameRectangle)
{
    Scene::StartSelectByRect(true);
    // Both begin with a value that neither check expects, so a status that is never written fails
    // the test.
    CommandStatus first = status::NothingDone;
    CommandStatus second = status::NothingDone;
    CommandRunner::Query([this, &first, &second] {
        SceneImpl::SelectByRect(m_Pixel.x - 1.0, m_Pixel.y - 1.0, m_Pixel.x + 1.0, m_Pixel.y + 1.0, true, false, first);
        SceneImpl::SelectByRect(
            m_Pixel.x - 1.0, m_Pixel.y - 1.0, m_Pixel.x + 1.0, m_Pixel.y + 1.0, true, false, second);
        return true;
    });
    EXPECT_EQ(first, status::Changed);
    EXPECT_EQ(second, status::Unchanged);
    EXPECT_EQ(Selected(), std::vector<std::string>({ m_Joint }));
}

TEST_F(PickingTest, DragGoesOnWhenTheSelectionShrankMeanwhile)
{
    Scene::SelectByUuids({ m_Root, m_Joint }, true, false);
    Scene::StartSelectByRect(false);
    // Emptied in the middle of the drag: the two nodes held at its start are not brought back, and
    // the rectangle selects just the joint under it.
    Scene::DeselectAll();
    Scene::SelectByRect(m_Pixel.x, m_Pixel.y, m_Pixel.x, m_Pixel.y, false, false);
    EXPECT_EQ(Selected(), std::vector<std::string>({ m_Joint }));
}

} // namespace velk::command::pickingtest
