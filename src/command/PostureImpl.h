#pragma once

#include "command/Posture.h"
#include "maths/Matrix3x3.h"
#include "maths/Quaternion.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace velk::command {

// The posture functions: bone frames and twists measured against "defaultPose", turning joints in world
// axes, joints on screen, chain queries, and the pose clipboard behind copy and paste. The caller holds the
// scene mutex; joints are uuids. They write joint attributes with recording and emit nothing.
class PostureImpl {
public:
    // The rotation taking the joint's bone towards `child`, as it lies under the joint's default rotation,
    // onto +Z. A bone of zero length has no direction: the identity.
    static maths::Matrix3x3 GetBoneFrame(const std::string& joint, const std::string& child);
    // The twist about the bone relative to the default rotation, in [-pi, pi].
    static double GetTwist(const std::string& joint, const std::string& child);
    static double GetTwistInFrame(const maths::Quaternion& q, const maths::Matrix3x3& frame);
    // A local rotation with q's swing of the bone and the twist `twist`; writes nothing, not normalised.
    static maths::Quaternion SetTwist(
        const std::string& joint, const std::string& child, const maths::Quaternion& q, double twist);
    // Turns the joint by `rotation` given in world axes; 0.
    static int RotateInWorld(const std::string& joint, const maths::Quaternion& rotation);

    static Posture::JointScreenPoint GetScreenPoint(const std::string& joint);
    static std::vector<Posture::JointScreenPoint> GetScreenPoints(const std::vector<std::string>& joints);
    // The summed pixel distance between consecutive points; 0 for fewer than two.
    static double GetScreenLength(const std::vector<Posture::JointScreenPoint>& points);

    static bool IsOnPathToRoot(const std::string& joint, const std::string& node);
    static bool AreOnSeparateBranches(const std::string& a, const std::string& b);
    // "" for joints of different skeletons or an empty uuid.
    static std::string GetCommonAncestor(const std::string& a, const std::string& b);
    // The first entry whose parent is not in the list; "" when there is none.
    static std::string GetChainTop(const std::vector<std::string>& joints);
    static std::map<std::string, std::set<std::string>> GetNeighbourMap(const std::set<std::string>& joints);
    // Skeleton n's joints (descendants, then the root); empty for n out of range.
    static std::vector<std::string> GetSkeletonJoints(int n);

    // The first skeleton's local translations and rotations.
    static Posture::CapturedPose CapturePose();
    static void ApplyPose(const Posture::CapturedPose& pose);
    static Posture::BoneMap CaptureBones();

    // The pose clipboard: the whole first skeleton with nothing selected, the selected joint's chain with one
    // joint selected; -1 with two or more selected, the clipboard and the joints untouched.
    static int CopyPose();
    static int PastePose();
    // Gives each bone of `target` the world direction and twist of the matching copied bone, the chains
    // aligned at their selected joints; -2 at the first bone without a copied sample.
    static int PasteChain(const std::vector<std::string>& copied, const std::vector<std::string>& target);

    // False, with a Warning, when the scene has joints but no "defaultPose" (a file written without one):
    // every default rotation is then the identity. The copy and paste of a chain check it once each.
    static bool CheckDefaultPose();
};

} // namespace velk::command
