/*
 * Gives the quaternion spline node a class of its own without changing its behaviour: connection
 * events, updates and processing go straight to the base, so a change in SGQuatSpline reaches this
 * node too.
 */
#pragma once

#include "scenegraph/SGQuatSpline.h"

namespace velk::scenegraph {

// The quaternion rotation curve the scene graph creates (node type 35).
class SGQuatAnimCurve : public SGQuatSpline {
public:
    explicit SGQuatAnimCurve(spline::QuatSpline* spline)
        : SGQuatSpline(spline)
    {
    }

    void OnInputConnected(SGBaseAttribute* attribute) override { SGQuatSpline::OnInputConnected(attribute); }
    void OnInputDisconnected(SGBaseAttribute* attribute) override { SGQuatSpline::OnInputDisconnected(attribute); }
    bool UpdateInternals() override { return SGQuatSpline::UpdateInternals(); }
    bool Process() override { return SGQuatSpline::Process(); }
};

} // namespace velk::scenegraph
