#pragma once

#include "importexport/streaming/StreamingProtocol.h"
#include "maths/Matrix3x3.h"
#include "maths/QuatExpMap.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"

#include <QString>

#include <string>
#include <vector>

namespace velk::importexport {

// What the streaming server asks of the layers below it. Each call takes the scene mutex for its own duration
// and none is made with a lock held, so the server's thread and the GUI thread may call at once. The server
// runs on CommandStreamingScene; tests may hand it another to hold a gathering at a chosen point.
//
// The reads a gathering makes on the server's thread (the joint states, selections and transforms, the
// orientation mode, the import scaling) stand back while a long operation is open on another thread: they read
// nothing, answer their fallback and are remembered, so that the server drops that gathering whole and makes it
// again later.
class StreamingScene {
public:
    // A joint's name, and its parent-space rotation and translation, what the change test compares.
    struct JointState {
        bool exists = false;
        std::string name;
        bool is6DoFs = false;
        maths::QuatExpMap rotation;
        maths::Real3 translation;
    };

    virtual ~StreamingScene() = default;

    virtual std::vector<std::string> GetJoints() = 0;
    virtual std::string GetName(const std::string& uuid) = 0;
    virtual std::string GetJointByName(const std::string& name) = 0;
    // The joint names and local rotations of the rest pose, the node "defaultPose"; false without it.
    virtual bool GetRestPose(std::vector<std::string>& names, std::vector<maths::Quaternion>& rotations) = 0;
    // The world rotation of the joint's parent joint; the identity for a root.
    virtual maths::Matrix3x3 GetParentWorldRotation(const std::string& uuid) = 0;
    virtual JointState GetJointState(const std::string& uuid) = 0;
    virtual bool IsSelected(const std::string& uuid) = 0;
    virtual streaming::JointEntry GetStreamingTransform(
        const std::string& uuid, const maths::Quaternion& orient, const maths::Matrix3x3& reference)
        = 0;
    // Applies the joints in order as one undo step; stops without a step at an unknown name or an invalid joint.
    virtual void SetJointsValues(const std::vector<streaming::ReceivedJoint>& joints) = 0;
    virtual void SetStreamingJointOrientMode(int mode) = 0;
    // Runs a JSON command text; the reply is not wanted.
    virtual void ExecuteJsonText(const QString& text) = 0;
    virtual void SendUsageEvent(const QString& category, const QString& action) = 0;

    // Settings of the streaming and FBX options nodes.
    virtual int GetStreamingFPS() = 0;
    virtual bool GetStreamInactive() = 0;
    virtual bool GetSendInactive() = 0;
    virtual int GetJointOrientMode() = 0;
    virtual double GetFbxImportScaling() = 0;

    // Whether a read stood back since the last call; forgets it.
    virtual bool TakeStoodBack() { return false; }
};

} // namespace velk::importexport
