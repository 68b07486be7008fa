/*
 * Finds or makes the wide line that a polyline node is drawn with and leaves it empty, ready for
 * new points.
 */
#include "renderer/OVRARenderer.h"

#include "common/PrintMessage.h"
#include "ovra/ovra.h"
#include "renderer/PolylineClass.h"
#include "scenegraph/SceneGraph.h"

#include <algorithm>

// What the update asks of the drawing: the wide lines of polylines.

namespace velk::renderer {

void OVRARenderer::PrepareWideLine(const std::string& uuid)
{
    double width = 1.0;
    scenegraph::SceneGraph::GetInstance()->GetAttributeValue(uuid, "Width", width);
    // An empty uuid marks a freed entry. Its engine line is kept and taken over, so a new one is
    // created only when no entry is free.
    const auto freed
        = std::find_if(m_Polylines.begin(), m_Polylines.end(), [](const PolylineClass& p) { return p.m_Uuid.empty(); });
    PolylineClass* polyline = nullptr;
    if (freed != m_Polylines.end()) {
        polyline = &*freed;
        polyline->m_Uuid = uuid;
        if (polyline->m_PointCount != 0) {
            common::PrintMessage(
                2, "Polyline should have zero vertex number: %d", static_cast<int>(polyline->m_PointCount));
            polyline->m_PointCount = 0;
        }
        // A reused line still has its former owner's width.
        ovra::polyline_wideline_set_line_width(polyline->m_WideLineId, static_cast<float>(width));
    } else {
        m_Polylines.emplace_back(uuid);
        polyline = &m_Polylines.back();
        polyline->m_WideLineId = ovra::polyline_wideline_create(10000, static_cast<float>(width));
    }
    // Both branches end here, so points must be added after this call; earlier ones are lost.
    ovra::polyline_wideline_reset_points(polyline->m_WideLineId);
}

} // namespace velk::renderer
