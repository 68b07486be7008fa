#pragma once

#include <string>
#include <vector>

namespace velk::command {

// Application-level commands that take a lock.
class Command {
public:
    // The one-time start, from the first JSON command or the first GL frame, whichever comes first, under
    // the initialisation mutex: installs the command layer's services, builds the default scene again and
    // queues its nodes for the renderer, resets the default camera and opens the log. Later calls do nothing.
    static void InitializeOnce();
    static bool IsInitialized();
    // The default scene's nodes for the renderer's first update; emptied by the read.
    static std::vector<std::string> TakePendingRendererNodes();
};

} // namespace velk::command
