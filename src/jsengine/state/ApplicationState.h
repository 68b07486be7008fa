#pragma once

namespace velk::jsengine {

// The application object's values that layers below the bridge read (the streaming server asks whether the
// application is active). The bridge writes them on the GUI thread; any thread may read them.
class ApplicationState {
public:
    // True while one of the application's windows is active; true until the application says otherwise.
    static bool IsActive();
    static void SetActive(bool active);
};

} // namespace velk::jsengine
