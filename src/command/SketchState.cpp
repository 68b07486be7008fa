#include "command/CommandRunner.h"
#include "command/Sketch.h"
#include "command/SketchImpl.h"
#include "jsengine/bus/GlobalSignals.h"

namespace velk::command {

namespace sketchstatecommands {

jsengine::GlobalSignals* Bus()
{
    return jsengine::GlobalSignals::GetInstance();
}

} // namespace sketchstatecommands

// The undo and the selection run under the one hold; their listeners call locked getters, so the signals and the
// redraw wait for the unlock.
int Sketch::SaveState()
{
    return CommandRunner::Change(
        pattern::UndoStep, [](CommandStatus& status) { return SketchImpl::SaveState(status); }, [] { return -1; },
        [] { emit sketchstatecommands::Bus()->sceneUndone(); });
}

int Sketch::LoadState()
{
    return CommandRunner::Change(
        pattern::OnChange, [](CommandStatus& status) { return SketchImpl::LoadState(status); }, [] { return -1; },
        [] { emit sketchstatecommands::Bus()->sceneSelectionChanged(); });
}

} // namespace velk::command
