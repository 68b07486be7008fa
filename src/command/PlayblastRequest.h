#pragma once

#include <atomic>

namespace velk::command {

// Raised on the GUI thread by Scene::OutputPlayblast; the render thread's next drawing pass clears it and runs
// the playblast in place of that frame. A second request before then changes nothing.
extern std::atomic<bool> gPlayblastRequested;

} // namespace velk::command
