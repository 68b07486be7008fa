#pragma once

#include "scene/Mesh.h"

#include <cstddef>
#include <vector>

namespace velk::scenegraph {

// The equality under which a write or a pull counts as a change. Values that compare equal are not stored
// again and mark nothing dirty, so each value type's own operator== (several compare within a tolerance)
// decides how small a change is ignored.
template <typename T> bool ValuesEqual(const T& a, const T& b)
{
    return a == b;
}

// A skin-weight edit keeps the vertex but changes weights or bone indices: it must count as a change.
inline bool ValuesEqual(const scene::Mesh::WeightsInfos& a, const scene::Mesh::WeightsInfos& b)
{
    return a.vertexID == b.vertexID && a.weights == b.weights && a.boneIndices == b.boneIndices;
}

template <typename T> bool ValuesEqual(const std::vector<T>& a, const std::vector<T>& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!ValuesEqual(a[i], b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace velk::scenegraph
