/*
 * Guards the mapping between node type numbers and the names written in scene files, in both
 * directions. The expected table is indexed by type number, with a null where a number has no name
 * of its own, so moving an entry changes which number it is checked against.
 */
#include "scene/NodeType.h"

#include <gtest/gtest.h>

#include <set>

using namespace velk::scene;

// The names are part of the scene-file format: this list is checked name by name on purpose.
static const char* const kExpectedNames[] = { "NoType", "Node", "Transform", "Joint", "Camera", "Material", "Mesh",
    "Light", "Line", "Plane", "Circle", "NumIKEffector", "NumIKPositionEffector", "NumIKOrientationEffector",
    "NumIKManager", "Annotation", nullptr, "SelectionGroup", "StaticPose", "DynamicPose", "DeltaPose", "Polyline",
    "Point", nullptr, "Diff", "Branch", "ToolSettings", "DisplaySettings", "FbxOptionsSettings", "GhostsViewSettings",
    "SketchSettings", "MirrorSettings", "PosesSequence", "Time", "TAnimCurve", "RAnimCurve", "ExpMapControlPoint",
    "ExpMapAnimCurve", "IntControlPoint", "IntAnimCurve", "CopyPasteSettings", "SceneSettings", "AnimLayer", "Pointer",
    "AnimCurvesViewSettings", "Trail", "Trajectory", "TKey", "QuatKey", "ExpMapKey", "WayPoint", "IntKey",
    "StaticTrajectory", "SmartFoot", "Pivot", "DoubleAnimCurve", "DoubleControlPoint", "DoubleKey",
    "StreamingSettings" };

TEST(NodeTypeTest, EveryNumberHasItsFileName)
{
    // Ties the table's size to the loop bound below, so adding or dropping a name stops the build.
    static_assert(sizeof(kExpectedNames) / sizeof(kExpectedNames[0]) == 59);
    std::set<std::string> names;
    for (int type = 0; type < 59; ++type) {
        const char* expected = kExpectedNames[type];
        // Numbers 16 and 23 read as NoType, and there is no name to convert back.
        if (!expected) {
            EXPECT_EQ(NodeTypeToString(type), "NoType") << type;
            continue;
        }
        EXPECT_EQ(NodeTypeToString(type), expected) << type;
        EXPECT_EQ(StringToNodeType(expected), type) << expected;
        names.insert(expected);
    }
    // 59 numbers less the 2 gaps; a name used twice would make the set smaller.
    EXPECT_EQ(names.size(), 57u);
}

TEST(NodeTypeTest, UnknownNamesAndNumbers)
{
    // Both gaps, the first number past the end, a negative one and one far outside.
    for (int type : { 16, 23, 59, -1, 1000 })
        EXPECT_EQ(NodeTypeToString(type), "NoType") << type;
    // Matching is exact in case and spaces, and an unknown name gives 0, the number of NoType.
    for (const char* name : { "", "joint", "Joint ", "JOINT", "Stroke" })
        EXPECT_EQ(StringToNodeType(name), 0) << name;
    EXPECT_EQ(NodeTypes::Joint, 3);
    EXPECT_EQ(NodeTypes::StreamingSettings, 58);
    // Stroke has a number but no file name, so it cannot make the round trip.
    EXPECT_EQ(NodeTypeToString(NodeTypes::Stroke), "NoType");
}
