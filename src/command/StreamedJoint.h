#pragma once

#include "maths/Quaternion.h"
#include "maths/Real3.h"

#include <string>

namespace velk::command {

// One joint's values as the streaming server sends and receives them.
struct StreamedJoint {
    std::string name;
    int anatomicalType = 0;
    maths::Quaternion rotation;
    maths::Real3 translation;
    // Kept for the server; the joint commands neither read nor write it.
    maths::Quaternion initialOrientation;
};

} // namespace velk::command
