#pragma once

// Every joint's evaluated pose by name, read under the scene mutex, and the check that two such poses are one.

#include "command/CheckedMutex.h"
#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"
#include "scene/NodeType.h"
#include "scenegraph/SceneGraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>

namespace velk::test {

struct JointPose {
    maths::Quaternion rotation;
    maths::Real3 position;
};

using JointPoses = std::map<std::string, JointPose>;

// Each joint's local rotation and world position as its outputs hold them now.
inline JointPoses ReadJointPoses(scenegraph::SceneGraph& graph)
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    JointPoses poses;
    for (const std::string& joint : graph.GetNodesOfType(scene::NodeTypes::Joint)) {
        std::string name;
        maths::QuatExpMap rotation;
        maths::Matrix4x4 world;
        EXPECT_TRUE(graph.GetAttributeValue(joint, "Name", name));
        EXPECT_TRUE(graph.GetAttributeValue(joint, "LocalRotationOut", rotation));
        EXPECT_TRUE(graph.GetAttributeValue(joint, "WorldTransform", world));
        poses[name] = JointPose { rotation.GetQuaternion(), world.GetTranslation() };
    }
    return poses;
}

// The angle between two rotations in degrees; the sign of a quaternion does not matter.
inline double AngleDegrees(const maths::Quaternion& a, const maths::Quaternion& b)
{
    const double dot = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return 2.0 * std::acos(std::min(1.0, dot)) * 180.0 / 3.14159265358979323846;
}

// Every joint's rotation components and world position within 1e-9.
inline void ExpectSameJointPoses(const JointPoses& expected, const JointPoses& actual, const std::string& what)
{
    ASSERT_EQ(expected.size(), actual.size()) << what;
    for (const auto& [name, pose] : expected) {
        const auto found = actual.find(name);
        ASSERT_NE(found, actual.end()) << what << ": " << name;
        const JointPose& other = found->second;
        const double components
            = std::max({ std::fabs(pose.rotation.x - other.rotation.x), std::fabs(pose.rotation.y - other.rotation.y),
                std::fabs(pose.rotation.z - other.rotation.z), std::fabs(pose.rotation.w - other.rotation.w) });
        EXPECT_LE(components, 1e-9) << what << ": " << name << " off by " << AngleDegrees(pose.rotation, other.rotation)
                                    << " deg";
        EXPECT_LE((pose.position - other.position).Length(), 1e-9)
            << what << ": " << name << " off by " << (pose.position - other.position).Length();
    }
}

} // namespace velk::test
