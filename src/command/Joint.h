#pragma once

#include "command/StreamedJoint.h"
#include "maths/Matrix3x3.h"
#include "maths/Quaternion.h"

#include <set>
#include <string>
#include <vector>

namespace velk::command {

// The public joint commands: each locks the scene mutex around its worker of JointImpl, then takes its
// follow-up steps outside the mutex. The queries take the mutex for their own call only, so the streaming
// thread may call them one by one.
class Joint {
public:
    static std::vector<std::string> GetChildJoints(const std::string& uuid);
    static std::set<std::string> GetChildren(const std::string& uuid);
    static std::string GetParent(const std::string& uuid);
    static std::vector<std::string> GetAll();
    // True when the joint has a parent: false for a root joint.
    static bool HasParent(const std::string& uuid);
    // False, with a Warning, for a uuid that names no joint.
    static bool Is6DoFs(const std::string& uuid);

    static int SetAnatomicalType(const std::string& uuid, int type);
    static int SetDownPinningMode(const std::string& uuid, int mode);
    static double SetRotWeight(const std::string& uuid, double weight);
    static double SetTransWeight(const std::string& uuid, double weight);
    static bool SetSketchable(const std::string& uuid, bool sketchable);
    static std::vector<std::string> GetKeys(const std::string& uuid);

    // The joint's values for the stream, in the streaming settings' space and orientation mode.
    static StreamedJoint GetStreamingTransform(
        const std::string& uuid, maths::Quaternion orient, maths::Matrix3x3 reference);
    // Applies a received batch in order and stops at the first record that names no joint or holds a value
    // that is not finite; one undo version when every record was applied. Empties the batch.
    static void SetJointsValues(std::vector<StreamedJoint>& joints);

    // Rig editing.
    // One version and jointEffectorsAttached when effectors were made; no redraw.
    static std::vector<std::string> AttachNumIKEffector();
    // The smart foot's uuid, "" when refused; one version and jointSmartFootAttached.
    static std::string AttachSmartFoot();
    // The set functions return the value asked for, the steps the value in effect.
    static int SetUpInfluence(const std::string& uuid, int upInfluence);
    static int IncreaseUpInfluence(const std::string& uuid);
    static int DecreaseUpInfluence(const std::string& uuid);
    static int SetDownInfluence(const std::string& uuid, int downInfluence);
    static int IncreaseDownInfluence(const std::string& uuid);
    static int DecreaseDownInfluence(const std::string& uuid);
};

} // namespace velk::command
