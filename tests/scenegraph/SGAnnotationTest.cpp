/*
 * Checks the graph node that wraps a sketch annotation: the colour it computes from two camera
 * matrices, the redraw flag it raises, and the inputs it hands to the model. Tests write inputs
 * through Set and read outputs through Get, and the read makes the node evaluate. The model object
 * is therefore looked at only after an output has been read. Both helpers go by attribute name and
 * exact value type.
 */
#include "SceneGraphFixture.h"

#include "maths/Matrix4x4.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"
#include "scene/Color.h"
#include "scene/sketch/Annotation.h"
#include "scenegraph/SGAnnotation.h"

#include <string>
#include <vector>

namespace velk::scenegraph::test {
namespace {

constexpr double kPi = 3.141592653589793;

class AnnotationNodeTest : public SceneGraphTest {
protected:
    void SetUp() override
    {
        SceneGraphTest::SetUp();
        // The annotation object goes to the node and the node to the graph, so the fixture keeps a
        // plain pointer and deletes nothing.
        m_Node = new SGAnnotation(new scene::Annotation("note"));
        m_Graph->RegisterNode(m_Node);
    }

    // A wrong name or a wrong value type both end as a null cast. The check is an EXPECT because
    // ASSERT cannot be used in a function that returns a value; the caller then gets a default T.
    template <typename T> T Get(const std::string& name)
    {
        auto* attribute = dynamic_cast<SGAttribute<T>*>(m_Node->GetAttribute(name));
        EXPECT_NE(attribute, nullptr) << name;
        return attribute != nullptr ? attribute->GetValue() : T();
    }

    // A failed ASSERT leaves this helper but not the calling test, which goes on with the value
    // unset.
    template <typename T> void Set(const std::string& name, const T& value)
    {
        auto* attribute = dynamic_cast<SGAttribute<T>*>(m_Node->GetAttribute(name));
        ASSERT_NE(attribute, nullptr) << name;
        attribute->SetValue(value);
    }

    // The angle is in radians.
    static maths::Matrix4x4 TurnedAboutY(double angle)
    {
        return maths::Quaternion(maths::Real3(0, 1, 0), angle).ToMatrix4x4();
    }

    static void ExpectColor(const scene::Color& actual, const scene::Color& expected)
    {
        EXPECT_NEAR(actual.GetR(), expected.GetR(), 1e-9);
        EXPECT_NEAR(actual.GetG(), expected.GetG(), 1e-9);
        EXPECT_NEAR(actual.GetB(), expected.GetB(), 1e-9);
        EXPECT_NEAR(actual.GetA(), expected.GetA(), 1e-9);
    }

    SGAnnotation* m_Node = nullptr;
};

// The stroke colour fades toward the grey as the view turns away from the stored one; a half turn counts as
// no turn, and of the two angles the one that fades more wins.
TEST_F(AnnotationNodeTest, CurrentColorFadesWithTheViewAngle)
{
    const scene::Color grey(0.1, 0.1, 0.1, 0.05);
    const scene::Color white(1, 1, 1, 1);
    // Half white and half grey, which gives 0.55 for each of red, green and blue.
    const scene::Color halfway = white * 0.5 + grey * 0.5;
    struct Case {
        const char* what;
        double current;
        double stored;
        scene::Color expected;
    };
    // The fade grows evenly from none at 0 to full at a quarter turn, so an eighth turn gives one
    // half. Larger differences first lose whole half turns: 3π/4 lies π/4 from a half turn and
    // gives one half, and 3π/4 against -3π/4 differ by 3π/2, which leaves π/2 and full grey. The
    // 1e-12 taken off the quarter turn is far below the 1e-9 that ExpectColor allows.
    const std::vector<Case> cases = {
        { "same view", 0.3, 0.3, white },
        { "quarter turn", kPi / 2 - 1e-12, 0.0, grey },
        { "three quarters of a half turn fold to a quarter of one", 3 * kPi / 4, 0.0, halfway },
        { "three half turns fold to a quarter turn", 3 * kPi / 4, -3 * kPi / 4, grey },
        { "eighth turn", kPi / 4, 0.0, halfway },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Set("CurrentCameraWT", TurnedAboutY(c.current));
        Set("StoredCameraWT", TurnedAboutY(c.stored));
        ExpectColor(Get<scene::Color>("CurrentColor"), c.expected);
    }

    // The fade starts from the Color input and not from a fixed white: an eighth turn takes red
    // halfway to the grey.
    Set("Color", scene::Color(1, 0, 0, 1));
    Set("CurrentCameraWT", TurnedAboutY(kPi / 4));
    Set("StoredCameraWT", TurnedAboutY(0.0));
    ExpectColor(Get<scene::Color>("CurrentColor"), scene::Color(1, 0, 0, 1) * 0.5 + grey * 0.5);
}

TEST_F(AnnotationNodeTest, EveryEvaluationAsksForARedraw)
{
    EXPECT_TRUE(Get<bool>("RefreshStrokes"));
    // The renderer clears the flag once it has redrawn; it stays clear until an input changes.
    Set("RefreshStrokes", false);
    EXPECT_FALSE(Get<bool>("RefreshStrokes"));
    // Changing an input makes the node dirty, so the next read evaluates it and raises the flag
    // again.
    Set("Comment", std::string("look here"));
    EXPECT_TRUE(Get<bool>("RefreshStrokes"));
    // Checked after the read above, whose evaluation passes the comment on to the model.
    EXPECT_EQ(m_Node->GetAnnotation()->GetComment(), "look here");
}

TEST_F(AnnotationNodeTest, InputsReachTheModelAndOnlyParentTransformPassesThrough)
{
    EXPECT_EQ(m_Node->GetType(), 15);
    EXPECT_FALSE(m_Node->IsUndoTracked());
    EXPECT_EQ(Get<maths::Real3>("StoredCameraPosition"), maths::Real3(0, 0, 10));
    EXPECT_TRUE(Get<bool>("StrokesVisibility"));
    Set("PlaneVisibility", true);
    Set("AffectedNodes", std::vector<std::string> { "a", "b" });
    // A turn together with a translation shows that the whole matrix is passed on, not just one
    // part of it.
    maths::Matrix4x4 parent = TurnedAboutY(0.5);
    parent.SetTranslation(maths::Real3(1, 2, 3));
    Set("ParentTransform", parent);
    Set("ParentRotation", maths::QuatExpMap(0.1, 0.2, 0.3));
    EXPECT_EQ(Get<maths::Matrix4x4>("WorldTransform"), parent);
    // ParentRotation was set to a nonzero value, yet WorldRotation stays at zero.
    EXPECT_EQ(Get<maths::QuatExpMap>("WorldRotation").GetExpMap(), maths::Real3(0, 0, 0));
    EXPECT_TRUE(m_Node->GetAnnotation()->GetPlaneVisibility());
    EXPECT_EQ(m_Node->GetAnnotation()->GetAffectedNodes().size(), 2u);
}

} // namespace
} // namespace velk::scenegraph::test
