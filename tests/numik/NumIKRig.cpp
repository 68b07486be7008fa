/*
 * Assembles named joints into test skeletons with known rest positions. A Rig owns its joints and
 * hands out raw pointers, which the builders use as parents for the next joints. Adding a joint
 * computes just its local matrix, so each builder ends with Update to bring the world matrices in
 * line. The full humanoid extends the small one by looking up its wrists and ankles by name.
 */
#include "numik/NumIKRig.h"

#include "maths/Matrix4x4.h"

namespace velk::numik::test {

// The pointer stays valid as the list grows, since the vector moves the owning pointers and not
// the joints. A null parent adds an unattached joint; Root() returns the first one added, so the
// root must come first.
skeleton::Joint* Rig::Add(const std::string& name, skeleton::Joint* parent, const maths::Real3& offset, int type)
{
    m_Joints.push_back(std::make_unique<skeleton::Joint>(name));
    skeleton::Joint* joint = m_Joints.back().get();
    joint->SetAnatomicalType(type);
    joint->SetCenter(offset);
    joint->UpdateLocalMatrix();
    if (parent != nullptr) {
        parent->AddChild(joint);
    }
    return joint;
}

// Returns the first joint added under that name, or null if there is none.
skeleton::Joint* Rig::Find(const std::string& name) const
{
    for (const auto& joint : m_Joints) {
        if (joint->GetName() == name) {
            return joint.get();
        }
    }
    return nullptr;
}

std::vector<skeleton::Joint*> Rig::Joints() const
{
    std::vector<skeleton::Joint*> joints;
    for (const auto& joint : m_Joints) {
        joints.push_back(joint.get());
    }
    return joints;
}

void Rig::Update() const
{
    if (Root() != nullptr) {
        Root()->UpdateWorldMatrix(maths::Matrix4x4::Identity, maths::Real3(0.0, 0.0, 0.0));
    }
}

namespace {

// The sign mirrors x alone. On the small humanoid the left wrist rests at x = 0.2 + 0.3 + 0.25 =
// 0.75 and the right one at -0.75.
void AddArm(Rig& rig, skeleton::Joint* chest, const std::string& side, double sign)
{
    skeleton::Joint* shoulder = rig.Add(side + "Shoulder", chest, maths::Real3(sign * 0.2, 0.1, 0.0), 5);
    skeleton::Joint* elbow = rig.Add(side + "Elbow", shoulder, maths::Real3(sign * 0.3, 0.0, 0.0), 3);
    rig.Add(side + "Wrist", elbow, maths::Real3(sign * 0.25, 0.0, 0.0), 4);
}

// Just the hip offset needs mirroring, as knee and ankle have x = 0. The ankle rests at y = 1.0 -
// 0.05 - 0.45 - 0.45 = 0.05.
void AddLeg(Rig& rig, skeleton::Joint* hips, const std::string& side, double sign)
{
    skeleton::Joint* hip = rig.Add(side + "Hip", hips, maths::Real3(sign * 0.1, -0.05, 0.0), 5);
    skeleton::Joint* knee = rig.Add(side + "Knee", hip, maths::Real3(0.0, -0.45, 0.0), 1);
    rig.Add(side + "Ankle", knee, maths::Real3(0.0, -0.45, 0.02), 4);
}

} // namespace

// Expects an empty rig: with earlier joints in it, Root() would not be these hips and Update would
// start elsewhere.
void BuildSmallHumanoid(Rig& rig)
{
    skeleton::Joint* hips = rig.Add("Hips", nullptr, maths::Real3(0.0, 1.0, 0.0), 7);
    skeleton::Joint* spine = rig.Add("Spine", hips, maths::Real3(0.0, 0.2, 0.0), 5);
    skeleton::Joint* chest = rig.Add("Chest", spine, maths::Real3(0.0, 0.2, 0.01), 5);
    skeleton::Joint* neck = rig.Add("Neck", chest, maths::Real3(0.0, 0.2, 0.0), 5);
    rig.Add("Head", neck, maths::Real3(0.0, 0.1, 0.0), 1);
    // Add order sets the index in Joints(): Hips to Head take 0 to 4, so LeftShoulder is 5, the
    // index the solve tests use.
    AddArm(rig, chest, "Left", 1.0);
    AddArm(rig, chest, "Right", -1.0);
    AddLeg(rig, hips, "Left", 1.0);
    AddLeg(rig, hips, "Right", -1.0);
    rig.Update();
}

void BuildArm(Rig& rig)
{
    skeleton::Joint* shoulder = rig.Add("Shoulder", nullptr, maths::Real3(0.0, 0.0, 0.0), 5);
    skeleton::Joint* elbow = rig.Add("Elbow", shoulder, maths::Real3(0.3, 0.0, 0.0), 1);
    skeleton::Joint* wrist = rig.Add("Wrist", elbow, maths::Real3(0.25, 0.0, 0.0), 5);
    rig.Add("Hand", wrist, maths::Real3(0.1, 0.0, 0.0), 1);
    rig.Update();
}

void BuildHumanoid(Rig& rig)
{
    BuildSmallHumanoid(rig);
    for (const std::string side : { "Left", "Right" }) {
        const double sign = side == "Left" ? 1.0 : -1.0;
        skeleton::Joint* wrist = rig.Find(side + "Wrist");
        for (int finger = 0; finger < 5; ++finger) {
            skeleton::Joint* parent = wrist;
            // Fingers 0 to 4 get z offsets of -0.04, -0.02, 0, 0.02 and 0.04, centred on the
            // wrist.
            const double spread = 0.02 * (finger - 2);
            for (int bone = 0; bone < 3; ++bone) {
                const maths::Real3 offset
                    = bone == 0 ? maths::Real3(sign * 0.08, 0.0, spread) : maths::Real3(sign * 0.03, 0.0, 0.0);
                // Each bone becomes the parent of the next; otherwise all three would hang from
                // the wrist.
                parent
                    = rig.Add(side + "Finger" + std::to_string(finger) + "_" + std::to_string(bone), parent, offset, 1);
            }
        }
        rig.Add(side + "Toe", rig.Find(side + "Ankle"), maths::Real3(0.0, -0.05, 0.12), 1);
    }
    // The small humanoid was updated before fingers and toes existed, so world matrices are
    // computed again.
    rig.Update();
}

} // namespace velk::numik::test
