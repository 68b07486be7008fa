#pragma once

#include <QString>

#include <atomic>

namespace velk::command {

// Raised on the GUI thread by Scene::OutputPlayblast; the render thread's next drawing pass clears it and runs
// the playblast in place of that frame. A second request before then changes nothing.
extern std::atomic<bool> gPlayblastRequested;

// The folder of the playblast pictures and videos: the screenshots folder, fixed by the first playblast of the
// process. Read and written on the render thread only.
extern QString gPlayblastFolder;

} // namespace velk::command
