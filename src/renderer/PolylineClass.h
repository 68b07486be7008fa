#pragma once

#include "renderer/RdNodeClass.h"

#include <string>

namespace velk::renderer {

// An ovra wide line with the number of points put into it: a Polyline or Trail node's line, or one of the
// renderer's own lines (the two strokes drawn over the view, the curve view's channel curves).
class PolylineClass : public RdNodeClass {
public:
    explicit PolylineClass(const std::string& uuid);

    int m_WideLineId = 0;
    unsigned int m_PointCount = 0;
    bool m_Visible = true;
};

} // namespace velk::renderer
