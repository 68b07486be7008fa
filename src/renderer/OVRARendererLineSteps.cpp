#include "renderer/OVRARenderer.h"

// Update steps of the lines, lights, effectors, selection groups, planes, annotations, polylines, strokes and the
// curve view. Until their drawing lands they leave the render objects as the registry made them.

namespace velk::renderer {

void OVRARenderer::UpdateLine(const std::string&, int) { }
void OVRARenderer::UpdateLines() { }
void OVRARenderer::UpdateLights() { }
void OVRARenderer::UpdateEffectorRenderList() { }
void OVRARenderer::UpdateSelectionGroups() { }
void OVRARenderer::UpdatePlanes() { }
void OVRARenderer::UpdateAnnotations() { }
void OVRARenderer::UpdatePolylines() { }
void OVRARenderer::UpdateSketchPolyline() { }
void OVRARenderer::UpdateCurveEditPolyline() { }
void OVRARenderer::UpdateAncurves() { }

} // namespace velk::renderer
