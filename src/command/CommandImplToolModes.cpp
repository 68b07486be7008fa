/*
 * Turns a mouse position into the default tool's manipulation mode. The renderer is asked for its
 * handle codes before the scene mutex is taken; brush and mode are then read and written under one
 * SceneChangeLock, so that both belong to the same state of the scene. A refused lock leaves the
 * stored mode as it was.
 */
#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/CommandRunner.h"
#include "command/NodeAttributes.h"
#include "command/RendererFacade.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"

#include <QString>

#include <mutex>

namespace velk::command {

namespace gizmoworkers {

constexpr int kNoHandle = 7;

} // namespace gizmoworkers

void CommandImpl::UpdateManipulationModeFromGizmo(double mouseX, double mouseY)
{
    int translation = gizmoworkers::kNoHandle;
    int rotation = gizmoworkers::kNoHandle;
    // The scale brush has no handle modes: its code is read and left unused.
    int scale = gizmoworkers::kNoHandle;
    GetRenderer()->GetManipulationMode(mouseX, mouseY, translation, rotation, scale);
    bool unsupported = false;
    {
        const SceneChangeLock lock;
        if (lock.Refused()) {
            return;
        }
        const std::string tool = SceneImpl::GetDefaultToolSettings();
        const auto brush = attributes::Read<scene::Brush>(tool, "Brush", scene::Brush::Selection);
        int handle = gizmoworkers::kNoHandle;
        if (brush == scene::Brush::TranslateIK || brush == scene::Brush::TranslateFK) {
            handle = translation;
        } else if (brush == scene::Brush::RotateIK || brush == scene::Brush::RotateFK) {
            handle = rotation;
        } else {
            unsupported = true;
        }
        // Still kNoHandle when the renderer set no code for this brush or the brush is
        // unsupported; the stored mode then stays. With translation 2 and rotation 7, a translate
        // brush writes 2 and a rotate brush writes nothing.
        if (handle != gizmoworkers::kNoHandle) {
            attributes::Write<scene::ManipulationMode>(
                tool, "ManipulationMode", static_cast<scene::ManipulationMode>(handle));
        }
    }
    // Reported after the unlock: the logger's listeners may run commands.
    if (unsupported) {
        gLogger.Report(QStringLiteral("Scale brush not implemented yet."), QStringLiteral("Thanks for your patience."),
            Logger::Warning);
    }
}

} // namespace velk::command
