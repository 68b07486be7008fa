#pragma once

#include "maths/Matrix4x4.h"
#include "maths/Real3.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace velk::scenegraph {

// What the multi-frame solve reads from the curve editor of the command layer, which sits above the graph and
// installs these at start-up. Every call is made with the scene mutex held, so none may lock it.
struct CurveEditProvider {
    // One map effector uuid -> target position per frame of the window.
    std::function<std::vector<std::map<std::string, maths::Real3>>()> effectorTargets;
    // One map joint uuid -> local matrix per frame of the window, the solve's starting poses.
    std::function<std::vector<std::map<std::string, maths::Matrix4x4>>()> referencePoses;
    std::function<bool()> isPartialEdit;
    std::function<void(bool)> setPartialEdit;
};

// Replaces the provider; a default-constructed one removes it.
void SetCurveEditProvider(CurveEditProvider provider);
const CurveEditProvider& GetCurveEditProvider();

} // namespace velk::scenegraph
