#pragma once

namespace velk::platform {

// Finger navigation in the 3D view. No multi-touch library exists on this platform: nothing is loaded and no
// finger callback is ever registered.
class MultiTouch {
public:
    // Loads the library and registers the finger callback for the view rectangle; false when multi-touch is
    // not available.
    static bool Initialize(int x, int y, int width, int height);
    // Moves the registrations to the new view rectangle.
    static void UpdateViewRect(int x, int y, int width, int height);
};

} // namespace velk::platform
