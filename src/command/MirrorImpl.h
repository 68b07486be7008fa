#pragma once

#include "command/Posture.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"

#include <map>
#include <string>
#include <vector>

namespace velk::command {

// The workers of mirroring. One process-wide state, read and written only under the scene mutex, which the
// caller holds. The mapping pairs each joint of the first skeleton with its mirror image in the default
// pose; the mirror turns joints, parents first, so that each bone takes the reflected direction and twist of
// its counterpart's bone as they were when the command started.
class MirrorImpl {
public:
    // Builds the mapping, the detected plane and the reference data; run after every open, merge and import.
    static int ComputeMirrorMapping();
    // 0, or -1 when the scene has no skeleton.
    static int MirrorPose();
    // Each applies the mode to the active state (a mode outside the table prints "Unsupported mode" and keeps
    // the state) and stores it in the default mirror settings node anyway; 0.
    static int SetMirrorDirection(unsigned mode);
    static int SetMirrorOperation(unsigned mode);
    static int SetMirrorReferencePlane(unsigned mode);

    // Inspection, for the interface and the tests.
    static std::map<std::string, std::string> GetMirrorMapping();
    static maths::Real3 GetDetectedPlaneNormal();
    static maths::Real3 GetReferencePlaneNormal();

    struct ReferenceData {
        maths::Quaternion localRotation;
        maths::Quaternion worldRotation;
        maths::Real3 worldPosition;
    };

    // The steps of the mirror; the sum of distances comes back through `sum`.
    static std::map<std::string, std::string> MatchAcrossPlane(
        const maths::Real3& normal, const std::vector<std::string>& joints, double& sum);
    // The same over given world positions, one per joint.
    static std::map<std::string, std::string> MatchAcrossPlane(const maths::Real3& normal,
        const std::vector<std::string>& joints, const std::vector<maths::Real3>& positions, double& sum);
    static int MirrorSubtree(const std::string& joint);
    static int MirrorJoint(const std::string& joint);
    static int MirrorSingleChildJoint(const std::string& joint, const std::string& child);
    static int MirrorSideJoint(const std::string& joint);
    static int MirrorCentralJoint(const std::string& joint);
    static maths::Quaternion GetTwistToTarget(
        const maths::Real3& centre, const maths::Real3& axis, const maths::Real3& p1, const maths::Real3& p2);
    static maths::Real3 GetMirroredBoneVector(const Posture::BoneSample& sample);
    static bool IsToBeMirrored(const std::string& joint);
};

} // namespace velk::command
