#pragma once

#include "scenegraph/SGPolyline.h"

#include <string>

namespace velk::scenegraph {

// The motion trail of a joint (node type 45): a polyline that also names the joint it follows.
class SGTrail : public SGPolyline {
public:
    // Takes ownership of the polyline.
    explicit SGTrail(scene::Polyline* polyline);

    bool UpdateInternals() override;

    // The uuid held by `Joint` at the last evaluation.
    std::string GetJoint() const { return m_Joint; }

private:
    std::string m_Joint;
};

} // namespace velk::scenegraph
