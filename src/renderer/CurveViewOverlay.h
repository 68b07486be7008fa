#pragma once

#include "renderer/AncurveClass.h"

#include <string>
#include <vector>

namespace velk::renderer {

// The curve view's values in the renderer's state: the settings the update step read, the keys selected in the view,
// the selection rectangle the key rectangle leaves for drawing, the current frame, and the 6-point line every grid and
// frame line goes through (made by the first curve update).
struct CurveViewOverlay {
    CurveViewSettings settings;
    std::vector<std::string> selectedKeys;
    CurveViewRectangle rectangle;
    double currentFrame = 0.0;
    int line = 0;
};

} // namespace velk::renderer
