#pragma once

#include "renderer/RdNodeClass.h"

#include <string>

namespace velk::renderer {

// The renderer's copy of a Polyline or Trail node: an ovra wide line and how many points it holds. A freed one
// keeps its line, with an empty uuid, for the next node.
class PolylineClass : public RdNodeClass {
public:
    explicit PolylineClass(const std::string& uuid);

    int m_WideLineId = 0;
    unsigned m_PointCount = 0;
    bool m_Visible = true;
};

} // namespace velk::renderer
