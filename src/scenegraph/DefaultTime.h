#pragma once

#include <functional>
#include <string>

namespace velk::scenegraph {

// The scene's default time node is found by the command layer, which sits above the scene graph: it installs
// a provider here at start-up. Without one, nodes that need the timeline see no time node.
using DefaultTimeProvider = std::function<std::string()>;

// Replaces the provider; an empty function removes it.
void SetDefaultTimeProvider(DefaultTimeProvider provider);

// The uuid of the default time node, "" when no provider is installed or it knows none.
std::string GetDefaultTimeUuid();

// The timeline values the solver's frame window is built from.
struct DefaultTimeValues {
    double playbackStartFrame = 0.0;
    double playbackEndFrame = 0.0;
    double currentFrame = 0.0;
    double snapping = 1.0;
};

// Reads the values from the default time node; false, leaving `values` as given, when there is no such node.
bool ReadDefaultTime(DefaultTimeValues& values);

} // namespace velk::scenegraph
