/*
 * Brings the scene's current animation layer into being when needed and routes picking to
 * whichever view the scene mode names. The three selection methods each ask GetSceneMode and hand
 * their arguments to AnimCurvesViewImpl or NodeImpl, holding no selection state here.
 */
#include "command/AnimCurvesViewImpl.h"
#include "command/AnimLayerImpl.h"
#include "command/NodeImpl.h"
#include "command/SceneImpl.h"
#include "scenegraph/SceneGraph.h"

namespace velk::command {

namespace sceneanimationworkers {

// The values are compared directly with what GetSceneMode returns, so renumbering them would send
// clicks to the wrong view.
enum SceneMode { CameraView = 0, CurveView = 1 };

} // namespace sceneanimationworkers

void SceneImpl::EnsureCurrentAnimLayer()
{
    // The pointer itself is tested: asking for the current layer would make a base layer in a scene that has
    // layers of its own.
    const std::vector<std::string> layers = AnimLayerImpl::GetAllSorted();
    if (layers.empty() || !scenegraph::SceneGraph::GetInstance()->GetCurrentAnimLayer().empty()) {
        return;
    }
    // Select needs a status to report into; this one is local, so the caller never learns the
    // outcome.
    CommandStatus status = status::NothingDone;
    AnimLayerImpl::Select(layers.back(), status);
}

std::string SceneImpl::SelectByClick(double x, double y, bool eraseGroup, bool selectChildren, bool toggleIfSelected)
{
    if (GetSceneMode() == sceneanimationworkers::CurveView) {
        return AnimCurvesViewImpl::SelectByClick(x, y, eraseGroup, selectChildren, toggleIfSelected);
    }
    if (GetSceneMode() == sceneanimationworkers::CameraView) {
        return NodeImpl::SelectByClick(x, y, eraseGroup, selectChildren, toggleIfSelected);
    }
    // In a mode that is neither of the two, nothing is picked and the result is empty.
    return std::string();
}

// In any other mode this does nothing and status keeps the value the caller gave it.
void SceneImpl::StartSelectByRect(bool eraseGroup, CommandStatus& status)
{
    if (GetSceneMode() == sceneanimationworkers::CurveView) {
        AnimCurvesViewImpl::StartSelectByRect(eraseGroup, status);
    } else if (GetSceneMode() == sceneanimationworkers::CameraView) {
        NodeImpl::StartSelectByRect(eraseGroup, status);
    }
}

void SceneImpl::SelectByRect(
    double x1, double y1, double x2, double y2, bool eraseGroup, bool drawRect, CommandStatus& status)
{
    if (GetSceneMode() == sceneanimationworkers::CurveView) {
        AnimCurvesViewImpl::SelectByRect(x1, y1, x2, y2, eraseGroup, drawRect, status);
    } else if (GetSceneMode() == sceneanimationworkers::CameraView) {
        NodeImpl::SelectByRect(x1, y1, x2, y2, drawRect, status);
    }
}

} // namespace velk::command
