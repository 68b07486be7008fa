#pragma once

#include "maths/Quaternion.h"
#include "maths/Real3.h"

#include <map>
#include <string>
#include <utility>

namespace velk::command {

// The records of the posture functions (PostureImpl). Their public command, applying a stored pose, is
// Scene::SetCurrentPoseInDefaultSequence.
class Posture {
public:
    struct JointPose {
        maths::Real3 localTranslation;
        maths::Quaternion rotation;
    };

    // A bone's twist about itself (radians) and where its two ends stood in the world.
    struct BoneSample {
        double twist = 0.0;
        maths::Real3 childWorldPosition;
        maths::Real3 parentWorldPosition;
    };

    // A joint with its world position and its pixel position (x, y, 0) in the default camera.
    struct JointScreenPoint {
        std::string joint;
        maths::Real3 worldPosition;
        maths::Real3 screenPosition;
    };

    // By joint uuid.
    using CapturedPose = std::map<std::string, JointPose>;
    // By (parent uuid, child uuid), in byte order of the uuids.
    using BoneMap = std::map<std::pair<std::string, std::string>, BoneSample>;
};

} // namespace velk::command
