/*
 * Checks the nodes that stand for things to be displayed, such as lights, materials, meshes,
 * helper geometry, trails and stored trajectories. Most wrap a model object from the scene
 * namespace: the node starts from the model's values, and reading an output evaluates the node,
 * which can copy inputs into the model. Which inputs get that far differs from type to type, and
 * the tests fix those differences. They set inputs, read WorldTransform or another attribute, and
 * only then look at the model.
 */
#include "SceneGraphFixture.h"
#include "support/NodeAccess.h"

#include "maths/Matrix4x4.h"
#include "maths/Real3.h"
#include "scene/Color.h"
#include "scene/Light.h"
#include "scene/Line.h"
#include "scene/Material.h"
#include "scene/Mesh.h"
#include "scene/Plane.h"
#include "scene/Polyline.h"
#include "scenegraph/SGLight.h"
#include "scenegraph/SGLine.h"
#include "scenegraph/SGMaterial.h"
#include "scenegraph/SGMesh.h"
#include "scenegraph/SGPlane.h"
#include "scenegraph/SGPolyline.h"
#include "scenegraph/SGStaticTrajectory.h"
#include "scenegraph/SGTrail.h"

#include <string>
#include <vector>

namespace velk::scenegraph::test {
namespace {

class DisplayNodesTest : public SceneGraphTest, protected velk::test::NodeAccess {
protected:
    // The same placement serves as parent transform throughout the tests: a turn of 0.4 about z
    // and a shift to (1, 2, 3). It differs from the identity in both parts, so a node that passes
    // it on cannot be confused with one that left its output at the default.
    static maths::Matrix4x4 Moved()
    {
        maths::Matrix4x4 m = maths::Quaternion(maths::Real3(0, 0, 1), 0.4).ToMatrix4x4();
        m.SetTranslation(maths::Real3(1, 2, 3));
        return m;
    }
};

TEST_F(DisplayNodesTest, LightCopiesItsInputsButNotItsType)
{
    SGLight* light = Add(new SGLight(new scene::Light("sun")));
    EXPECT_EQ(light->GetType(), 7);
    EXPECT_TRUE(light->IsUndoTracked());
    EXPECT_EQ(Get<scene::LightType>(light, "LightType"), scene::LightType::Directional);
    EXPECT_EQ(Get<scene::Color>(light, "Color"), scene::Color(1, 1, 1, 1));
    EXPECT_TRUE(Get<bool>(light, "CastLight"));
    EXPECT_TRUE(Get<bool>(light, "CastShadows"));

    Set(light, "LightType", scene::LightType::Spot);
    Set(light, "Color", scene::Color(1, 1, 0.8, 1));
    Set(light, "CastShadows", false);
    Set(light, "DecayStart", 2.0);
    Set(light, "InnerAngle", 40.0);
    Set(light, "OuterAngle", 80.0);
    Set(light, "ParentTransform", Moved());
    // This read evaluates the light. The model checks below depend on it, since it is the
    // evaluation that copies the inputs across.
    EXPECT_EQ(Get<maths::Matrix4x4>(light, "WorldTransform"), Moved());
    const scene::Light& model = *light->GetLight();
    // The node was set to Spot, yet the model keeps the type it was made with. Code that needs the
    // chosen type has to read it from the node's attribute.
    EXPECT_EQ(model.GetLightType(), scene::LightType::Directional);
    EXPECT_EQ(model.GetColor(), scene::Color(1, 1, 0.8, 1));
    EXPECT_FALSE(model.GetCastShadows());
    EXPECT_EQ(model.GetDecayStart(), 2.0);
    EXPECT_EQ(model.GetInnerAngle(), 40.0);
    EXPECT_EQ(model.GetOuterAngle(), 80.0);
    // The light is undo-tracked, so the graph accepts the change. The material below is not, and
    // the same call returns false for it.
    EXPECT_TRUE(m_Graph->RecordModification(light->GetAttribute("Color")));
}

TEST_F(DisplayNodesTest, MaterialAndMeshCarryTheirModelsValues)
{
    auto* material = new scene::Material("skin");
    SGMaterial* materialNode = Add(new SGMaterial(material));
    auto* mesh = new scene::Mesh("body");
    // The model is filled before the node is made from it, because the node takes its starting
    // values from the model. Three corners of three coordinates give the nine positions checked
    // below.
    mesh->SetPositions({ 0, 0, 0, 1, 0, 0, 0, 1, 0 });
    mesh->SetFacesIndices({ 0, 1, 2 });
    mesh->SetStrings({ "hip" });
    mesh->SetMaterialName("skin");
    SGMesh* meshNode = Add(new SGMesh(mesh));

    EXPECT_EQ(materialNode->GetType(), 5);
    EXPECT_EQ(meshNode->GetType(), 6);
    EXPECT_FALSE(materialNode->IsUndoTracked());
    EXPECT_FALSE(m_Graph->RecordModification(materialNode->GetAttribute("Shininess")));
    EXPECT_EQ(Get<double>(materialNode, "Shininess"), 2048.0);
    EXPECT_EQ(Get<scene::Color>(materialNode, "AmbientFactor"), scene::Color(1, 1, 1, 1));
    EXPECT_EQ(Get<maths::Vec2>(materialNode, "UVTiling").x, 1.0);
    Set(materialNode, "Shininess", 0.0);
    EXPECT_EQ(Get<double>(materialNode, "Shininess"), 0.0);
    // The material node does not write back: its attribute now reads 0 while the model keeps 2048.
    EXPECT_EQ(material->GetShininess(), 2048.0);

    EXPECT_EQ(Get<std::vector<float>>(meshNode, "Positions").size(), 9u);
    EXPECT_EQ(Get<std::vector<unsigned int>>(meshNode, "FacesIndices"), (std::vector<unsigned int> { 0, 1, 2 }));
    EXPECT_EQ(Get<std::vector<std::string>>(meshNode, "Strings"), std::vector<std::string> { "hip" });
    // The material name set on the model does not become the node's Material input, which starts
    // empty.
    EXPECT_EQ(Get<std::string>(meshNode, "Material"), "");
    EXPECT_FALSE(Get<bool>(meshNode, "IsAnimated"));

    // The mesh passes its parent transform through; the material computes nothing.
    for (SGBaseNode* node : std::vector<SGBaseNode*> { materialNode, meshNode }) {
        Set(node, "ParentTransform", Moved());
    }
    EXPECT_EQ(Get<maths::Matrix4x4>(meshNode, "WorldTransform"), Moved());
    // The material took the same parent transform as the mesh but evaluates nothing, so its output
    // stays at the identity.
    EXPECT_EQ(Get<maths::Matrix4x4>(materialNode, "WorldTransform"), maths::Matrix4x4());
}

TEST_F(DisplayNodesTest, HelperGeometryReachesItsModels)
{
    SGLine* line = Add(new SGLine(new scene::Line("line")));
    SGPlane* plane = Add(new SGPlane(new scene::Plane("plane")));
    SGPolyline* polyline = Add(new SGPolyline(new scene::Polyline("poly")));
    EXPECT_EQ(line->GetType(), 8);
    EXPECT_EQ(plane->GetType(), 9);
    EXPECT_EQ(polyline->GetType(), 21);
    EXPECT_EQ(Get<double>(line, "Width"), 1.0);

    Set(line, "B", maths::Real3(0, 5, 0));
    Set(line, "ColorA", scene::Color(1, 0, 0, 1));
    Set(line, "Width", 3.0);
    Set(plane, "Normal", maths::Real3(0, 0, 2));
    scene::Polyline replaced("other");
    // Holds one point, so that it can be told from the empty polyline the node was made with.
    replaced.AddPoint(scene::Point(maths::Real3(1, 1, 1), scene::Color()));
    Set(polyline, "Polyline", replaced);
    Set(polyline, "Width", 4.0);
    for (SGBaseNode* node : std::vector<SGBaseNode*> { line, plane, polyline }) {
        Set(node, "ParentTransform", Moved());
        // The same 0.4 about z as in Moved, so the two parent inputs describe one placement. Each
        // is passed on separately, the matrix to WorldTransform and the vector to WorldRotation.
        Set(node, "ParentRotation", maths::QuatExpMap(0.0, 0.0, 0.4));
        EXPECT_EQ(Get<maths::Matrix4x4>(node, "WorldTransform"), Moved()) << node->GetTypeName();
        EXPECT_EQ(Get<maths::QuatExpMap>(node, "WorldRotation").GetExpMap(), maths::Real3(0, 0, 0.4));
    }
    EXPECT_EQ(line->GetLine()->GetEnd(), maths::Real3(0, 5, 0));
    EXPECT_EQ(line->GetLine()->GetStartColor(), scene::Color(1, 0, 0, 1));
    EXPECT_EQ(line->GetLine()->GetWidth(), 3.0);
    // The normal arrives as it was set, with length 2; it is not normalized on the way.
    EXPECT_EQ(plane->GetPlane()->GetNormal(), maths::Real3(0, 0, 2));
    EXPECT_EQ(polyline->GetPolyline()->GetWidth(), 4.0);
    // The point set through the Polyline input never reaches the model, although the width does.
    // Only the attribute holds the replaced polyline.
    EXPECT_TRUE(polyline->GetPolyline()->IsEmpty());
}

TEST_F(DisplayNodesTest, TrailIsAPolylineSavedAsATrail)
{
    SGTrail* trail = Add(new SGTrail(new scene::Polyline("trail", {}, 1.0)));
    // A trail wraps the same model class as SGPolyline but has its own type number, 45 against 21,
    // and its own type name, so the two stay distinct when saved.
    EXPECT_EQ(trail->GetType(), 45);
    EXPECT_EQ(Get<std::string>(trail, "Type"), "Trail");
    EXPECT_FALSE(trail->IsUndoTracked());
    EXPECT_EQ(trail->GetName(), "trail");
    Set(trail, "Joint", std::string("joint-uuid"));
    Set(trail, "Width", 2.0);
    Set(trail, "ParentTransform", Moved());
    EXPECT_EQ(Get<maths::Matrix4x4>(trail, "WorldTransform"), Moved());
    // The joint is kept as the plain string that was set. No node has this uuid here, and
    // evaluation does not mind.
    EXPECT_EQ(trail->GetJoint(), "joint-uuid");
    EXPECT_EQ(trail->GetPolyline()->GetWidth(), 2.0);
}

TEST_F(DisplayNodesTest, StaticTrajectoryStoresItsPathAndComputesNothing)
{
    SGStaticTrajectory* path = Add(new SGStaticTrajectory("baked"));
    EXPECT_EQ(path->GetType(), 52);
    EXPECT_FALSE(path->IsUndoTracked());
    // Each path entry is a Color used as four plain numbers, which need not lie between 0 and 1.
    Set(path, "TrajPath", std::vector<scene::Color> { scene::Color(1, 2, 3, 4) });
    Set(path, "JointName", std::string("hand"));
    // Stays at the origin although a path has been set, because nothing derives the position from
    // it.
    EXPECT_EQ(Get<maths::Real3>(path, "CurrentPos"), maths::Real3(0, 0, 0));
    Set(path, "Name", std::string("renamed"));
    // Writing the Name attribute renames the node itself, so GetName follows at once.
    EXPECT_EQ(path->GetName(), "renamed");
}

} // namespace
} // namespace velk::scenegraph::test
