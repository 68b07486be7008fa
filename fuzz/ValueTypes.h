#pragma once

// Every value type an attribute of the scene graph holds, for the targets that feed one input to each.

#include "scenegraph/SGAttribute.h"

#include <string>
#include <vector>

namespace velk::fuzz {

template <typename T> struct TypeTag {
    using Type = T;
};

template <typename... Types, typename Visit> void VisitTypes(Visit&& visit)
{
    (visit(TypeTag<Types> {}), ...);
}

// Calls visit(TypeTag<T>{}) once per value type.
template <typename Visit> void ForEachValueType(Visit&& visit)
{
    using namespace velk::maths;
    using namespace velk::scene;
    using velk::scenegraph::SGDiffOperation;
    using velk::scenegraph::StringStrokePair;
    VisitTypes<bool, int, unsigned int, double, std::string, Real3, Vec2, Quaternion, QuatExpMap, Matrix4x4,
        Matrix4x4Gen, Color, Polyline, Real3::RotationOrder, LightType, Space,
        velk::motionedit::AnimLayer::BlendingType, std::vector<int>, std::vector<unsigned int>, std::vector<float>,
        std::vector<std::string>, std::vector<Real3>, std::vector<Quaternion>, std::vector<Matrix4x4>,
        std::vector<Color>, std::vector<Stroke>, std::vector<StringStrokePair>, std::vector<Mesh::WeightsInfos>,
        std::vector<SGDiffOperation>>(visit);
}

} // namespace velk::fuzz
