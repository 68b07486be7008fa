/*
 * Tests the camera node through its attributes: inputs are set, then matrices, focal length or
 * angles are read, and the read triggers the evaluation. The fixture wraps a model camera in a
 * registered SGCamera and offers typed access plus matrix checks with tolerances. The failure
 * tests expect unusable input to print a message while the matrices keep their former values,
 * which makes the order of set, capture and read matter.
 */
#include "SceneGraphFixture.h"

#include "maths/Matrix4x4.h"
#include "maths/Matrix4x4Gen.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"
#include "scene/Camera.h"
#include "scenegraph/SGCamera.h"

#include <functional>
#include <string>
#include <vector>

namespace velk::scenegraph::test {
namespace {

// The members are public because the cases below reach them through a CameraNodeTest reference
// from inside a derived test class, where protected access would not compile.
class CameraNodeTest : public SceneGraphTest {
public:
    void SetUp() override
    {
        SceneGraphTest::SetUp();
        m_Camera = new SGCamera(new scene::Camera("camera"));
        m_Graph->RegisterNode(m_Camera);
    }

    // T must match the attribute's type, or the cast gives null. ASSERT needs a void function, so
    // this uses EXPECT and returns T() after a failure.
    template <typename T> T Get(const std::string& name)
    {
        auto* attribute = dynamic_cast<SGAttribute<T>*>(m_Camera->GetAttribute(name));
        EXPECT_NE(attribute, nullptr) << name;
        return attribute != nullptr ? attribute->GetValue() : T();
    }

    // T is deduced from the argument, so literals need the right type, such as 1u for Width. A
    // failed ASSERT leaves only this function; the calling test goes on.
    template <typename T> void Set(const std::string& name, const T& value)
    {
        auto* attribute = dynamic_cast<SGAttribute<T>*>(m_Camera->GetAttribute(name));
        ASSERT_NE(attribute, nullptr) << name;
        attribute->SetValue(value);
    }

    struct Element {
        unsigned row;
        unsigned column;
        double value;
    };

    static void ExpectElements(const maths::Matrix4x4Gen& m, const std::vector<Element>& elements)
    {
        for (const Element& e : elements) {
            EXPECT_NEAR(m[e.row][e.column], e.value, 1e-12) << "[" << e.row << "][" << e.column << "]";
        }
    }

    static void ExpectInverse(const maths::Matrix4x4Gen& a, const maths::Matrix4x4Gen& b)
    {
        const maths::Matrix4x4Gen product = a * b;
        for (unsigned r = 0; r < 4; ++r) {
            for (unsigned c = 0; c < 4; ++c) {
                EXPECT_NEAR(product[r][c], r == c ? 1.0 : 0.0, 1e-9) << r << "," << c;
            }
        }
    }

    SGCamera* m_Camera = nullptr;
};

TEST_F(CameraNodeTest, NewCameraTakesTheModelsValues)
{
    EXPECT_EQ(m_Camera->GetType(), 4);
    EXPECT_FALSE(m_Camera->IsUndoTracked());
    EXPECT_EQ(Get<unsigned int>("Width"), 800u);
    EXPECT_EQ(Get<unsigned int>("Height"), 640u);
    EXPECT_EQ(Get<scene::Projection>("Projection"), scene::Projection::Perspective);
    EXPECT_EQ(Get<double>("OrthoWidth"), 45.0);
    EXPECT_EQ(Get<double>("ZNear"), 0.1);
    EXPECT_EQ(Get<maths::Real3::RotationOrder>("RotationOrder"), maths::Real3::ZYX);
    EXPECT_EQ(Get<maths::Real3>("Position"), maths::Real3(0, 0, 10));
    EXPECT_EQ(m_Camera->GetName(), "camera");
}

TEST_F(CameraNodeTest, PerspectiveProjectionOfANewCamera)
{
    // With a field of view of 45 degrees the vertical scale is 1 / tan(22.5 degrees) = 2.4142, and
    // the horizontal one is that times 640 / 800 = 1.9314. With planes at 0.1 and 1000, [2][2] is
    // -1000.1 / 999.9 and [3][2] is -200 / 999.9.
    ExpectElements(Get<maths::Matrix4x4Gen>("ProjectionMatrix"),
        { { 0, 0, 1.9313708498984758 }, { 1, 1, 2.414213562373095 }, { 2, 2, -1.0002000200020003 }, { 2, 3, -1.0 },
            { 3, 2, -0.20002000200020004 }, { 3, 3, 0.0 }, { 0, 1, 0.0 }, { 3, 0, 0.0 } });
    // [2][3] is the reciprocal of the projection's [3][2], -999.9 / 200 = -4.9995, and [3][3] is
    // 1000.1 / 200 = 5.0005.
    ExpectElements(Get<maths::Matrix4x4Gen>("InverseProjectionMatrix"),
        { { 0, 0, 0.5177669529663689 }, { 1, 1, 0.4142135623730951 }, { 2, 3, -4.9995 }, { 3, 2, -1.0 },
            { 3, 3, 5.0005 }, { 2, 2, 0.0 } });
    // Half the height times the vertical scale: 320 * 2.4142 = 772.548, a length in pixels.
    EXPECT_NEAR(Get<double>("FocalLength"), 772.5483399593904, 1e-9);
    ExpectInverse(Get<maths::Matrix4x4Gen>("ProjectionMatrix"), Get<maths::Matrix4x4Gen>("InverseProjectionMatrix"));
    // The first evaluation hands the inputs to the model camera.
    EXPECT_EQ(m_Camera->GetCamera()->GetZNear(), 0.1);
}

TEST_F(CameraNodeTest, OrthographicProjectionKeepsTheFocalLength)
{
    // This read evaluates the perspective camera first, so that there is a focal length for the
    // orthographic projection to keep.
    Get<double>("FocalLength");
    Set("Projection", scene::Projection::Orthographic);
    const maths::Matrix4x4Gen projection = Get<maths::Matrix4x4Gen>("ProjectionMatrix");
    // The scales use half of the size less one pixel: 45 / ((800 - 1) / 2) = 45 / 399.5 = 0.11264
    // across and 45 / 319.5 = 0.14085 down.
    ExpectElements(projection,
        { { 0, 0, 0.11264080100125155 }, { 1, 1, 0.14084507042253522 }, { 2, 2, 1.0 / 999.9 }, { 2, 3, 0.1 / 999.9 },
            { 3, 3, 1.0 }, { 3, 2, 0.0 } });
    ExpectInverse(projection, Get<maths::Matrix4x4Gen>("InverseProjectionMatrix"));
    EXPECT_NEAR(Get<double>("FocalLength"), 772.5483399593904, 1e-9);

    // OrthoWidth matters only to the orthographic projection.
    Set("OrthoWidth", 90.0);
    EXPECT_NEAR(Get<maths::Matrix4x4Gen>("ProjectionMatrix")[0][0], 90.0 / 399.5, 1e-12);
    Set("Projection", scene::Projection::Perspective);
    const maths::Matrix4x4Gen perspective = Get<maths::Matrix4x4Gen>("ProjectionMatrix");
    Set("OrthoWidth", 10.0);
    Set("RotationOrder", maths::Real3::XYZ);
    EXPECT_EQ(Get<maths::Matrix4x4Gen>("ProjectionMatrix"), perspective);
}

// Values with no invertible projection are reported and leave the last valid matrices in place.
TEST_F(CameraNodeTest, ViewValuesWithoutAProjectionKeepTheLastMatrices)
{
    struct Case {
        const char* what;
        scene::Projection projection;
        std::function<void(CameraNodeTest&)> apply;
    };
    // The values remove a term the matrices depend on: a width of 1 makes (1 - 1) / 2 zero, a ZFar
    // of 0.1 equals ZNear so their difference is zero, and a near plane at 0 makes [3][2] zero,
    // leaving the inverse no reciprocal.
    const std::vector<Case> cases = {
        { "ortho width 0", scene::Projection::Orthographic, [](CameraNodeTest& t) { t.Set("OrthoWidth", 0.0); } },
        { "one pixel wide", scene::Projection::Orthographic, [](CameraNodeTest& t) { t.Set("Width", 1u); } },
        { "equal clip planes", scene::Projection::Orthographic, [](CameraNodeTest& t) { t.Set("ZFar", 0.1); } },
        { "zero height", scene::Projection::Perspective, [](CameraNodeTest& t) { t.Set("Height", 0u); } },
        { "near at 0", scene::Projection::Perspective, [](CameraNodeTest& t) { t.Set("ZNear", 0.0); } },
        { "field of view 0", scene::Projection::Perspective, [](CameraNodeTest& t) { t.Set("FoV", 0.0); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One camera serves all the cases, so the value spoiled by the previous case has to be
        // restored before valid matrices can be read.
        Set("Width", 800u);
        Set("Height", 640u);
        Set("OrthoWidth", 45.0);
        Set("ZNear", 0.1);
        Set("ZFar", 1000.0);
        Set("FoV", 45.0);
        Set("Projection", c.projection);
        const maths::Matrix4x4Gen projection = Get<maths::Matrix4x4Gen>("ProjectionMatrix");
        const maths::Matrix4x4Gen inverse = Get<maths::Matrix4x4Gen>("InverseProjectionMatrix");
        const double focal = Get<double>("FocalLength");

        c.apply(*this);
        // Capture starts after the change and ends after one read, because the message comes from
        // the evaluation that the read triggers.
        testing::internal::CaptureStdout();
        const maths::Matrix4x4Gen after = Get<maths::Matrix4x4Gen>("ProjectionMatrix");
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_NE(output.find("camera"), std::string::npos) << output;
        EXPECT_EQ(after, projection);
        EXPECT_EQ(Get<maths::Matrix4x4Gen>("InverseProjectionMatrix"), inverse);
        EXPECT_EQ(Get<double>("FocalLength"), focal);
    }
}

TEST_F(CameraNodeTest, UnknownProjectionIsReportedAndChangesNoMatrix)
{
    const maths::Matrix4x4Gen projection = Get<maths::Matrix4x4Gen>("ProjectionMatrix");
    Set("Projection", static_cast<scene::Projection>(2));
    testing::internal::CaptureStdout();
    EXPECT_EQ(Get<maths::Matrix4x4Gen>("ProjectionMatrix"), projection);
    // The whole text is compared, so that single read must print the message exactly once.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Wrong projection type\n");
}

TEST_F(CameraNodeTest, WorldTransformPlacesTheOrientationAtThePosition)
{
    const maths::Quaternion orientation(maths::Real3(0, 1, 0), 0.7);
    Set("Orientation", orientation);
    Set("Position", maths::Real3(1, 2, 3));
    const maths::Matrix4x4 world = Get<maths::Matrix4x4>("WorldTransform");
    const maths::Matrix4x4 rotation = orientation.ToMatrix4x4();
    for (unsigned r = 0; r < 3; ++r) {
        for (unsigned c = 0; c < 3; ++c) {
            EXPECT_NEAR(world[r][c], rotation[r][c], 1e-12);
        }
    }
    EXPECT_EQ(world.GetTranslation(), maths::Real3(1, 2, 3));
    EXPECT_EQ(Get<maths::Real3>("OutPosition"), maths::Real3(1, 2, 3));
    EXPECT_NEAR(Get<double>("AngleY"), orientation.ToEuler(maths::Real3::YXZ).y, 1e-12);

    maths::Matrix4x4 parent;
    parent.SetTranslation(maths::Real3(10, 0, 0));
    Set("ParentTransform", parent);
    // The parent's translation adds to the camera's own: (1, 2, 3) + (10, 0, 0) = (11, 2, 3).
    EXPECT_EQ(Get<maths::Matrix4x4>("WorldTransform").GetTranslation(), maths::Real3(11, 2, 3));
}

} // namespace
} // namespace velk::scenegraph::test
