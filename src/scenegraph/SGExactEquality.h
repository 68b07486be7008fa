#pragma once

#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"
#include "scene/Mesh.h"
#include "scenegraph/SGValueTypes.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace velk::scenegraph {

// Whether two values are written alike in a document. A write may ignore a change within a value type's
// tolerance (SGValueEquality.h); the undo record must not, or an undo would leave the text changed.
inline bool ExactlyEqual(double a, double b)
{
    return std::memcmp(&a, &b, sizeof(double)) == 0;
}

inline bool ExactlyEqual(const maths::Real3& a, const maths::Real3& b)
{
    return ExactlyEqual(a.x, b.x) && ExactlyEqual(a.y, b.y) && ExactlyEqual(a.z, b.z);
}

inline bool ExactlyEqual(const maths::Quaternion& a, const maths::Quaternion& b)
{
    return ExactlyEqual(a.x, b.x) && ExactlyEqual(a.y, b.y) && ExactlyEqual(a.z, b.z) && ExactlyEqual(a.w, b.w);
}

// The document writes the exponential map alone.
inline bool ExactlyEqual(const maths::QuatExpMap& a, const maths::QuatExpMap& b)
{
    return ExactlyEqual(a.GetExpMap(), b.GetExpMap());
}

inline bool ExactlyEqual(const maths::Matrix4x4& a, const maths::Matrix4x4& b)
{
    return std::memcmp(a.m, b.m, sizeof(a.m)) == 0;
}

// Skin weights compare as their document forms do, without building them: the vertex, as many weights, and for
// each weight the weight and its joint (0 past the end of a shorter joint list). Qt's values hold the numbers as
// doubles, equal when they are (0 and -0 too) or when their bits are (a NaN and the same NaN).
inline bool ExactlyEqual(const scene::Mesh::WeightsInfos& a, const scene::Mesh::WeightsInfos& b)
{
    const auto sameNumber = [](float x, float y) {
        const double first = x;
        const double second = y;
        return first == second || std::memcmp(&first, &second, sizeof(double)) == 0;
    };
    const auto boneAt = [](const scene::Mesh::WeightsInfos& record, std::size_t i) {
        return i < record.boneIndices.size() ? record.boneIndices[i] : 0.0f;
    };
    if (a.vertexID != b.vertexID || a.weights.size() != b.weights.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.weights.size(); ++i) {
        if (!sameNumber(a.weights[i], b.weights[i]) || !sameNumber(boneAt(a, i), boneAt(b, i))) {
            return false;
        }
    }
    return true;
}

template <typename T> bool ExactlyEqual(const T& a, const T& b);

template <typename E> bool ExactlyEqual(const std::vector<E>& a, const std::vector<E>& b)
{
    if constexpr (std::is_same_v<E, bool>) {
        return a == b;
    } else {
        if (a.size() != b.size()) {
            return false;
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!ExactlyEqual(a[i], b[i])) {
                return false;
            }
        }
        return true;
    }
}

// Integers, enumerations and texts compare exactly already; any other type compares by its document form.
template <typename T> bool ExactlyEqual(const T& a, const T& b)
{
    if constexpr (std::is_integral_v<T> || std::is_enum_v<T> || std::is_same_v<T, std::string>) {
        return a == b;
    } else if constexpr (std::is_floating_point_v<T>) {
        return std::memcmp(&a, &b, sizeof(T)) == 0;
    } else {
        return ValueToJson(a) == ValueToJson(b);
    }
}

} // namespace velk::scenegraph
