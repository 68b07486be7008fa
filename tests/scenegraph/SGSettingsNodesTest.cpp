/*
 * Compares freshly built settings nodes of ten classes with a table of expected type numbers,
 * attribute names, value types, defaults and update policies. SettingsClasses builds that table:
 * each row holds a maker for the node and a list of checks made by Input, so one loop can serve
 * classes with different attributes. Two tests walk the table, the first for the defaults and the
 * second to show that evaluation leaves the world transform and the built name alone. The last
 * test changes two streaming settings, saves the node to JSON and loads the values into a second
 * node. Nodes go through Register before they are read or evaluated.
 */
#include "scenegraph/SGAnimCurvesViewSettings.h"
#include "scenegraph/SGAttributeAccess.h"
#include "scenegraph/SGCopyPasteSettings.h"
#include "scenegraph/SGDisplaySettings.h"
#include "scenegraph/SGFbxOptionsSettings.h"
#include "scenegraph/SGGhostsViewSettings.h"
#include "scenegraph/SGMirrorSettings.h"
#include "scenegraph/SGNode.h"
#include "scenegraph/SGSceneSettings.h"
#include "scenegraph/SGSketchSettings.h"
#include "scenegraph/SGStreamingSettings.h"
#include "scenegraph/SGToolSettings.h"

#include "SceneGraphFixture.h"

#include <functional>

namespace velk::scenegraph::test {
namespace {

using scene::Color;
using Strings = std::vector<std::string>;

// Scene files keep every setting by name: a wrong name, value type or default loses the user's setting.
struct ExpectedAttribute {
    std::string name;
    // The value type is hidden inside the closure that Input makes, which is why one vector can
    // hold checks for booleans, enums, strings and colours together.
    std::function<void(SGBaseNode&)> check;
};

template <typename T> bool Same(const T& a, const T& b)
{
    return a == b;
}

// Overload resolution prefers this non-template function for colours. The comparison has no
// tolerance, so a channel written as 0.6 here must be the very same double in the node.
bool Same(const Color& a, const Color& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// T is deduced from the value, so the way a default is written also fixes the expected attribute
// type: 10 demands an int attribute, 10.0 a double one. A string default needs std::string(),
// because a bare literal would deduce a char array.
template <typename T>
ExpectedAttribute Input(const std::string& name, const T& value, UpdatePolicy policy = UpdatePolicy::Normal)
{
    // The captures are copies, since the closure outlives the arguments of Input, which are often
    // temporaries. A failed ASSERT leaves only this closure, before the null pointer is used, and
    // the caller's loop goes on to the next attribute.
    return { name, [name, value, policy](SGBaseNode& node) {
                auto* attribute = AttributeAs<T>(node, name);
                ASSERT_NE(attribute, nullptr) << name << " is missing or of another value type";
                EXPECT_TRUE(Same(attribute->GetValue(), value)) << name;
                EXPECT_EQ(attribute->GetKind(), AttributeKind::Input) << name;
                EXPECT_EQ(attribute->GetPolicy(), policy) << name;
            } };
}

struct SettingsClass {
    const char* typeName;
    int nodeType;
    // Each call allocates a new node with the given name, so tests that walk the same table never
    // share a node. The caller receives a raw pointer and has to register it.
    std::function<SGBaseNode*(const std::string&)> make;
    std::vector<ExpectedAttribute> attributes;
};

// Node appears in no parameter and cannot be deduced, so callers name the class, as in
// Maker<SGToolSettings>(). The returned Node pointer converts to SGBaseNode when std::function
// hands it on.
template <typename Node> std::function<SGBaseNode*(const std::string&)> Maker()
{
    return [](const std::string& name) { return new Node(name); };
}

std::vector<SettingsClass> SettingsClasses()
{
    using namespace scene;
    // A new setting needs an entry in its class's row, or the attribute count in the first test no
    // longer matches. Values are compared exactly: the Intensity default 0.20000000298023224 is
    // the float nearest to 0.2 widened to double, and writing 0.2 there would fail. ViewMode is
    // the one entry that expects the Passive policy; the others rely on the default argument of
    // Input.
    return {
        { "ToolSettings", 26, Maker<SGToolSettings>(),
            { Input("Brush", Brush::Sketch), Input("ManipulationMode", ManipulationMode::None),
                Input("Space", Space::World) } },
        { "CopyPasteSettings", 40, Maker<SGCopyPasteSettings>(),
            { Input("Joint", Strings()), Input("Light", Strings()) } },
        { "SketchSettings", 30, Maker<SGSketchSettings>(),
            { Input("SketchingMode", SketchingMode::KeepDepth), Input("TrackingMode", TrackingMode::Trajectory),
                Input("Visual", false), Input("Verbose", false), Input("Renormalize", true), Input("Window", true),
                Input("CameraNormal", true), Input("Twist", true), Input("AutoBranch", true),
                Input("PrevAutoBranch", true), Input("BrushThreshold", 10),
                Input("SketchColor", Color(0.93, 0.2, 0.0, 0.8)), Input("SketchWidth", 5.0) } },
        { "MirrorSettings", 31, Maker<SGMirrorSettings>(),
            { Input("ReferencePlane", MirrorPlane::Auto), Input("Direction", MirrorDirection::Opposite),
                Input("Operation", MirrorOperation::Mirror) } },
        { "SceneSettings", 41, Maker<SGSceneSettings>(),
            { Input("UnitSystemScale", 1.0), Input("GlobalAmbient", Color(0.6, 0.6, 0.6, 1.0)),
                Input("SceneMode", 0) } },
        { "FbxOptionsSettings", 28, Maker<SGFbxOptionsSettings>(),
            { Input("FbxImportScaling", 1.0), Input("FbxImportLights", true), Input("FbxImportCameras", false),
                Input("FramesRangeMode", 0), Input("BakeMode", 0), Input("FileFormat", 0),
                Input("FbxFileVersion", 1) } },
        { "StreamingSettings", 58, Maker<SGStreamingSettings>(),
            { Input("StreamingMode", StreamingMode::Deactivated), Input("StreamingFPS", 15),
                Input("StreamInactive", false), Input("SendInactive", true),
                Input("NamesRemappingPrefix", std::string()), Input("NamesRemappingSuffix", std::string()),
                Input("JointOrientMode", StreamingJointOrientMode::Keep),
                Input("StreamingJointSpace", Space::Parent) } },
        { "DisplaySettings", 27, Maker<SGDisplaySettings>(),
            { Input("GridVisibility", true), Input("JointsVisibility", true), Input("MeshesVisibility", true),
                Input("WireframeVisibility", false), Input("ShadowsVisibility", true),
                Input("SkinWeightsVisibility", false), Input("EffectorsVisibility", true),
                Input("LightsVisibility", true), Input("GroundVisibility", false), Input("EffTripodsVisibility", true),
                Input("TexturesVisibility", true), Input("FlashlightVisibility", false),
                Input("TrajectoryVisibility", true), Input("JointsSize", 1.0), Input("IconsSize", 1.0),
                Input("AmbientFactor", 1.0), Input("GizmosSize", 25.0), Input("GizmosSensitivity", 10.0),
                Input("SelectionFontSize", 24.0), Input("BckgUpColor", Color(0.1, 0.1, 0.1, 1.0)),
                Input("BckgDownColor", Color(0.6, 0.6, 0.7, 1.0)) } },
        { "GhostsViewSettings", 29, Maker<SGGhostsViewSettings>(),
            { Input("Visibility", false), Input("ViewMode", GhostsViewMode::OnFrames, UpdatePolicy::Passive),
                Input("StartFrame", 0.0), Input("EndFrame", 25.0), Input("Snapping", 1.0),
                Input("Intensity", 0.20000000298023224), Input("PrecedingStartColor", Color(1, 0, 0, 1)),
                Input("PrecedingEndColor", Color(1, 1, 0, 0.5)), Input("FollowingStartColor", Color(0, 1, 0, 1)),
                Input("FollowingEndColor", Color(0, 1, 1, 0.5)) } },
        { "AnimCurvesViewSettings", 44, Maker<SGAnimCurvesViewSettings>(),
            { Input("Scale", 1.0), Input("ScaleSensitivity", 1.0), Input("Offset", 0.0),
                Input("OffsetSensitivity", 1.0), Input("UnprojectTranslation", 1.0), Input("UnprojectRotation", 90.0),
                Input("UnprojectTime", 1.0), Input("TxVisibility", true), Input("TyVisibility", true),
                Input("TzVisibility", true), Input("RxVisibility", true), Input("RyVisibility", true),
                Input("RzVisibility", true), Input("AcvPlaybackStart", 0.0), Input("AcvPlaybackEnd", 25.0),
                Input("AcvPlaybackZoom", 1.0), Input("AcvLayerOpacity", 80.0) } },
    };
}

class SGSettingsNodesTest : public SceneGraphTest {
protected:
    // Returns its argument, so a node can be built, registered and used in a single expression.
    SGBaseNode* Register(SGBaseNode* node)
    {
        m_Graph->RegisterNode(node);
        return node;
    }
};

TEST_F(SGSettingsNodesTest, EveryClassHoldsExactlyItsSettingsWithTheirDefaults)
{
    // A plain node supplies the number of attributes shared by all nodes, so a change to the base
    // class does not break the counts below.
    const std::size_t baseCount = Register(new SGNode("plain"))->GetAttributes().size();
    for (const SettingsClass& settings : SettingsClasses()) {
        SCOPED_TRACE(settings.typeName);
        SGBaseNode* node = Register(settings.make(std::string("default") + settings.typeName));
        EXPECT_EQ(node->GetType(), settings.nodeType);
        EXPECT_EQ(node->GetTypeName(), settings.typeName);
        EXPECT_FALSE(node->IsUndoTracked());
        // The count catches an attribute the table does not list, and the checks below catch one
        // that is missing. With three rows for ToolSettings, the node must hold exactly baseCount
        // + 3.
        EXPECT_EQ(node->GetAttributes().size(), baseCount + settings.attributes.size());
        for (const ExpectedAttribute& expected : settings.attributes) {
            expected.check(*node);
        }
    }
}

TEST_F(SGSettingsNodesTest, EvaluationKeepsWorldTransformAtIdentityAndNameAsBuilt)
{
    // A parent moved by (1, 2, 3) would show in WorldTransform if the node passed it on as an
    // ordinary node might; the expected result is still a default-built matrix.
    maths::Matrix4x4 moved;
    moved.SetTranslation(maths::Real3(1.0, 2.0, 3.0));
    for (const SettingsClass& settings : SettingsClasses()) {
        SCOPED_TRACE(settings.typeName);
        SGBaseNode* node = Register(settings.make("settings"));
        AttributeAs<maths::Matrix4x4>(*node, "ParentTransform")->SetValue(moved);
        // Writes only the attribute. GetName has to go on returning the name given to the
        // constructor, even after the evaluation below.
        AttributeAs<std::string>(*node, "Name")->SetValue("renamed");
        EXPECT_TRUE(node->Evaluate());
        EXPECT_TRUE(AttributeAs<maths::Matrix4x4>(*node, "WorldTransform")->GetValue() == maths::Matrix4x4());
        EXPECT_EQ(node->GetName(), "settings");
    }
}

TEST_F(SGSettingsNodesTest, SettingsSurviveTheNodeJsonRoundTrip)
{
    SGBaseNode* saved = Register(new SGStreamingSettings("defaultStreamingSettings"));
    AttributeAs<std::string>(*saved, "NamesRemappingPrefix")->SetValue("mixamorig:");
    // The table gives Parent as the default of this setting, so reading World from the second node
    // proves that the value came through the JSON.
    AttributeAs<scene::Space>(*saved, "StreamingJointSpace")->SetValue(scene::Space::World);
    const QJsonObject json = saved->ToJson();

    SGBaseNode* opened = Register(new SGStreamingSettings("defaultStreamingSettings"));
    for (const QJsonValue& attribute : json.value("attributes").toArray()) {
        const QJsonObject object = attribute.toObject();
        SGBaseAttribute* target = opened->GetAttribute(object.value("name").toString().toStdString());
        // Every saved name must exist on a newly built node of the same class; an attribute that
        // was saved but cannot be found stops the test here.
        ASSERT_NE(target, nullptr);
        // The saved array also lists attributes that are not inputs. Only inputs are written back,
        // as the others are results of evaluation.
        if (target->IsInput()) {
            target->SetFromJson(object.value("value"));
        }
    }
    EXPECT_EQ(AttributeAs<std::string>(*opened, "NamesRemappingPrefix")->GetValue(), "mixamorig:");
    EXPECT_EQ(AttributeAs<scene::Space>(*opened, "StreamingJointSpace")->GetValue(), scene::Space::World);
}

} // namespace
} // namespace velk::scenegraph::test
