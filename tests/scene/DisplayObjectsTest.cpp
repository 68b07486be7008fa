/*
 * Fixes the starting values of materials, cameras and lights, and checks that meshes and
 * annotations keep their own data. The ownership tests change or destroy the source objects before
 * reading back, so a stored reference would not pass for a copy.
 */
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Material.h"
#include "scene/Mesh.h"
#include "scene/sketch/Annotation.h"

#include <gtest/gtest.h>

using namespace velk::scene;
using velk::maths::Quaternion;
using velk::maths::Real3;
using velk::maths::Vec2;

TEST(MaterialTest, DefaultsAndShininessFallback)
{
    Material material("skin");
    EXPECT_EQ(material.GetType(), NodeTypes::Material);
    EXPECT_EQ(material.GetAmbientFactor(), Color(1, 1, 1, 1));
    // Only the ambient factor starts white; these colours all start black with full alpha.
    for (const Color& color :
        { material.GetAmbient(), material.GetDiffuse(), material.GetSpecular(), material.GetEmissive(),
            material.GetEmissiveFactor(), material.GetTransparency(), material.GetReflectivity() })
        EXPECT_EQ(color, Color(0, 0, 0, 1));
    EXPECT_EQ(material.GetShininess(), 2048.0);
    EXPECT_EQ(material.GetUVTiling(), Vec2(1, 1));

    struct Case {
        double given;
        double stored;
    };
    // Zero and negative values fall back to 2048. Any positive value is kept however small, as
    // 1e-9 shows, so the rule goes by sign and not by a minimum.
    for (const Case& c : { Case { 0, 2048 }, Case { -3, 2048 }, Case { 16, 16 }, Case { 1e-9, 1e-9 } }) {
        material.SetShininess(c.given);
        EXPECT_EQ(material.GetShininess(), c.stored) << c.given;
    }

    // Paths and usages are two parallel lists: entry i of one belongs to entry i of the other.
    material.AddTexture("a.png", 1);
    material.AddTexture("b.png", 4);
    EXPECT_EQ(material.GetTextures(), (std::vector<std::string> { "a.png", "b.png" }));
    EXPECT_EQ(material.GetTexturesUsage(), (std::vector<std::int32_t> { 1, 4 }));
}

TEST(CameraTest, Defaults)
{
    const Camera camera("persp");
    EXPECT_EQ(camera.GetType(), NodeTypes::Camera);
    EXPECT_EQ(camera.GetPosition(), Real3(0, 0, 10));
    EXPECT_EQ(camera.GetOrientation(), Quaternion(0, 1, 0, 0));
    EXPECT_EQ(camera.GetLookAt(), Real3(0, 0, 0));
    EXPECT_EQ(camera.GetWidth(), 800);
    EXPECT_EQ(camera.GetHeight(), 640);
    EXPECT_EQ(camera.GetFoV(), 45.0);
    EXPECT_EQ(camera.GetZNear(), 0.01);
    EXPECT_EQ(camera.GetZFar(), 1000.0);
    EXPECT_EQ(camera.GetProjection(), Projection::Perspective);
}

TEST(LightTest, Defaults)
{
    const Light light("sun");
    EXPECT_EQ(light.GetType(), NodeTypes::Light);
    EXPECT_EQ(light.GetLightType(), LightType::Directional);
    EXPECT_EQ(light.GetColor(), Color(1, 1, 1, 1));
    EXPECT_TRUE(light.GetCastShadows());
    EXPECT_TRUE(light.GetCastLight());
    EXPECT_EQ(light.GetDecayStart(), 0.0);
}

TEST(MeshTest, ListsAreCopiedIn)
{
    std::vector<float> positions { 0, 0, 0, 1, 0, 0, 0, 1, 0 };
    Mesh mesh("tri", positions, {}, {}, { 0, 1, 2 }, {});
    // Emptying the source after construction must leave the mesh its 9 floats, three vertices of
    // three coordinates.
    positions.clear();
    EXPECT_EQ(mesh.GetPositions().size(), 9u);
    EXPECT_EQ(mesh.GetFacesIndices(), (std::vector<std::uint32_t> { 0, 1, 2 }));
    EXPECT_TRUE(mesh.GetWeightsInfos().empty());
    EXPECT_TRUE(mesh.GetMaterialName().empty());
    mesh.SetWeightsInfos({ Mesh::WeightsInfos(2, { 0.25f, 0.75f }, { 0, 3 }) });
    // Bone indices are held as floats beside the weights, hence 3.0f; entry 1 pairs bone 3 with
    // weight 0.75.
    EXPECT_EQ(mesh.GetWeightsInfos()[0].boneIndices[1], 3.0f);
    EXPECT_EQ(mesh.GetType(), NodeTypes::Mesh);
}

TEST(AnnotationTest, HoldsItsOwnCopiesOfStrokes)
{
    Annotation annotation("note");
    EXPECT_EQ(annotation.GetType(), NodeTypes::Annotation);
    EXPECT_EQ(annotation.GetColor(), Color(1, 1, 1, 1));
    {
        // The stroke lives only in this block, so what is read afterwards must come from the
        // annotation's copies. Prepare runs once the points are in and before the copies are
        // taken; they are not prepared again, so they must carry its result.
        Stroke stroke;
        stroke.AddPoint(Real3(0, 0, 0));
        stroke.AddPoint(Real3(4, 0, 0));
        stroke.Prepare();
        annotation.SetStrokes2D({ stroke });
        annotation.SetStrokes3D({ { "3F2504E0-4F89-11D3-9A0C-0305E82C3301", stroke } });
    }
    const std::vector<Stroke> strokes = annotation.GetStrokes2D();
    ASSERT_EQ(strokes.size(), 1u);
    // The parameter is a distance along the stroke, not a fraction: 2.0 on a stroke 4 long is its
    // middle.
    EXPECT_EQ(strokes[0].SplinePointAt(2.0), Real3(2, 0, 0));
    EXPECT_EQ(annotation.GetStrokes3D()[0].second.GetLength(), 4.0);
}
