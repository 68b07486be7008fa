/*
 * Defines the numbers that tell the kinds of scene node apart, and the functions that convert them
 * to and from text. A single macro holds the name and number pairs and applies whatever macro it
 * is given to each pair. This header applies it to produce constants, and the lookup code applies
 * it again to produce a table, so the two cannot drift apart. Node constructors such as those of
 * Mesh and Plane pass one of these constants to BaseNode. Two further numbers have a constant but
 * no entry in the list, and so no text form.
 */
#pragma once

#include <cstdint>
#include <string>

namespace velk::scene {

// The number a node stores; both numbers and names are part of the scene-file format.
using NodeType = std::int32_t;

// The one list of named node types: the lookups, the named constants and every caller take it from here.
#define VELK_SCENE_NODE_TYPES(X)                                                                                       \
    X(NoType, 0)                                                                                                       \
    X(Node, 1)                                                                                                         \
    X(Transform, 2)                                                                                                    \
    X(Joint, 3)                                                                                                        \
    X(Camera, 4)                                                                                                       \
    X(Material, 5)                                                                                                     \
    X(Mesh, 6)                                                                                                         \
    X(Light, 7)                                                                                                        \
    X(Line, 8)                                                                                                         \
    X(Plane, 9)                                                                                                        \
    X(Circle, 10)                                                                                                      \
    X(NumIKEffector, 11)                                                                                               \
    X(NumIKPositionEffector, 12)                                                                                       \
    X(NumIKOrientationEffector, 13)                                                                                    \
    X(NumIKManager, 14)                                                                                                \
    X(Annotation, 15)                                                                                                  \
    X(SelectionGroup, 17)                                                                                              \
    X(StaticPose, 18)                                                                                                  \
    X(DynamicPose, 19)                                                                                                 \
    X(DeltaPose, 20)                                                                                                   \
    X(Polyline, 21)                                                                                                    \
    X(Point, 22)                                                                                                       \
    X(Diff, 24)                                                                                                        \
    X(Branch, 25)                                                                                                      \
    X(ToolSettings, 26)                                                                                                \
    X(DisplaySettings, 27)                                                                                             \
    X(FbxOptionsSettings, 28)                                                                                          \
    X(GhostsViewSettings, 29)                                                                                          \
    X(SketchSettings, 30)                                                                                              \
    X(MirrorSettings, 31)                                                                                              \
    X(PosesSequence, 32)                                                                                               \
    X(Time, 33)                                                                                                        \
    X(TAnimCurve, 34)                                                                                                  \
    X(RAnimCurve, 35)                                                                                                  \
    X(ExpMapControlPoint, 36)                                                                                          \
    X(ExpMapAnimCurve, 37)                                                                                             \
    X(IntControlPoint, 38)                                                                                             \
    X(IntAnimCurve, 39)                                                                                                \
    X(CopyPasteSettings, 40)                                                                                           \
    X(SceneSettings, 41)                                                                                               \
    X(AnimLayer, 42)                                                                                                   \
    X(Pointer, 43)                                                                                                     \
    X(AnimCurvesViewSettings, 44)                                                                                      \
    X(Trail, 45)                                                                                                       \
    X(Trajectory, 46)                                                                                                  \
    X(TKey, 47)                                                                                                        \
    X(QuatKey, 48)                                                                                                     \
    X(ExpMapKey, 49)                                                                                                   \
    X(WayPoint, 50)                                                                                                    \
    X(IntKey, 51)                                                                                                      \
    X(StaticTrajectory, 52)                                                                                            \
    X(SmartFoot, 53)                                                                                                   \
    X(Pivot, 54)                                                                                                       \
    X(DoubleAnimCurve, 55)                                                                                             \
    X(DoubleControlPoint, 56)                                                                                          \
    X(DoubleKey, 57)                                                                                                   \
    X(StreamingSettings, 58)

// Named constants for the table above, e.g. NodeTypes::Joint == 3.
namespace NodeTypes {
// Expands one pair into one definition: the pair Mesh, 6 becomes constexpr NodeType Mesh = 6; with
// the semicolon supplied here, because the list puts nothing between its entries. The enclosing
// namespace is needed, since several entries share their name with a class in velk::scene, such as
// Node, Mesh or Plane; a constant placed beside the class would hide it. A constexpr variable at
// namespace scope has internal linkage, so this header can be included in several source files
// without clashing at link time.
#define VELK_SCENE_NODE_TYPE_CONSTANT(name, value) constexpr NodeType name = value;
// To add a type, append a pair with an unused number to the list and raise the count asserted
// beside the lookup table. A repeated name fails to compile here, as it defines the same constant
// twice. A repeated number does compile: both names then convert to that number, but the number
// converts back only to the name listed first, because the map keeps its first entry. Avoid 16 and
// 23, which look free in the list but are taken by the constants below. Existing pairs must keep
// both name and number, or stored scenes would be read differently.
VELK_SCENE_NODE_TYPES(VELK_SCENE_NODE_TYPE_CONSTANT)
#undef VELK_SCENE_NODE_TYPE_CONSTANT

// Numbers in use that have no name: a sketch stroke, and the barycenter the factory builds.
constexpr NodeType Stroke = 16;
// Numbers defined here do not survive a trip through text: 23 converts to "NoType", which converts
// back to 0, and the name "Barycenter" also gives 0. Compare the number itself when such a node
// has to be recognised. Giving one of them a name means moving it into the list, not copying it
// there, since the same constant would otherwise be defined twice; the asserted entry count then
// goes up by one as well.
constexpr NodeType Barycenter = 23;
} // namespace NodeTypes

// Names match exactly (case-sensitive); an unknown name gives 0 ("NoType").
int StringToNodeType(const std::string& name);

// A number without a name (16, 23, anything outside 0..58) gives "NoType".
std::string NodeTypeToString(int type);

} // namespace velk::scene
