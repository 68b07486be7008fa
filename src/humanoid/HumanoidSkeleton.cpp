/*
 * Turns two tables of fractions into a list of joints scaled to a body's measures. The centre rows
 * go in first, then the side rows twice, the second time with x negated. Each joint looks up its
 * parent by name among those already added and builds its world position on it, so the order of
 * the rows matters. The skin builder then reads the offsets, world positions, bone shapes and
 * child flags set here.
 */
#include "humanoid/HumanoidSkeleton.h"

namespace velk::humanoid {

namespace {

// Which width factor scales a row's sideways offset.
enum class Width { None, Shoulders, Hips };

// Offsets and radii as fractions of the height; the right side mirrors the left.
struct JointRow {
    const char* name;
    const char* parent;
    double x, y, z;
    Width width;
    BoneShape bone;
};

// The first radius of each pair lies across the bone on its first axis, the second on the other.
// For an arm pointing along x the first is vertical, for a leg it is sideways.
BoneShape Tube(double r0x, double r0z, double r1x, double r1z, double extendStart = 0.1, double extendEnd = 0.1)
{
    BoneShape shape;
    shape.startRadii[0] = r0x;
    shape.startRadii[1] = r0z;
    shape.endRadii[0] = r1x;
    shape.endRadii[1] = r1z;
    shape.extendStart = extendStart;
    shape.extendEnd = extendEnd;
    return shape;
}

// The end radii repeat the start radii because the sharing out of bands sums all four, even though
// a closed outline is drawn from the start radii.
BoneShape Ellipsoid(double rx, double rz, double extendStart, double extendEnd)
{
    BoneShape shape = Tube(rx, rz, rx, rz, extendStart, extendEnd);
    shape.closed = true;
    return shape;
}

// The y values sum to 1.0 (0.53 + 0.06 + 0.08 + 0.09 + 0.1 + 0.04 + 0.1), which puts HeadEnd at
// the full height. Changing one row moves every centre joint after it.
const std::vector<JointRow>& CentreRows()
{
    static const std::vector<JointRow> gRows = {
        { "Hips", "", 0.0, 0.53, 0.0, Width::None, BoneShape() },
        { "Spine", "Hips", 0.0, 0.06, 0.0, Width::None, Tube(0.095, 0.066, 0.09, 0.06, 0.6, 0.1) },
        { "Spine1", "Spine", 0.0, 0.08, 0.0, Width::None, Tube(0.09, 0.06, 0.094, 0.062) },
        { "Chest", "Spine1", 0.0, 0.09, 0.0, Width::None, Tube(0.094, 0.062, 0.104, 0.068) },
        { "Neck", "Chest", 0.0, 0.1, 0.0, Width::None, Tube(0.104, 0.068, 0.038, 0.036, 0.1, 0.0) },
        { "Head", "Neck", 0.0, 0.04, 0.005, Width::None, Tube(0.036, 0.034, 0.034, 0.034, 0.6, 0.3) },
        { "HeadEnd", "Head", 0.0, 0.1, 0.0, Width::None, Ellipsoid(0.055, 0.064, 0.15, 0.05) },
    };
    return gRows;
}

// Down the leg the heights run 0.53 - 0.03 - 0.235 - 0.22 - 0.035 = 0.01, so the toes end just
// above y = 0.
const std::vector<JointRow>& SideRows()
{
    static const std::vector<JointRow> gRows = {
        { "Shoulder", "Chest", 0.02, 0.075, 0.0, Width::Shoulders, Ellipsoid(0.055, 0.05, 0.6, 0.6) },
        { "Arm", "Shoulder", 0.11, 0.0, 0.0, Width::Shoulders, Ellipsoid(0.052, 0.05, 0.3, 0.3) },
        { "ForeArm", "Arm", 0.16, 0.0, 0.0, Width::None, Tube(0.04, 0.042, 0.032, 0.034) },
        { "Hand", "ForeArm", 0.15, 0.0, 0.0, Width::None, Tube(0.031, 0.033, 0.022, 0.026) },
        { "HandEnd", "Hand", 0.09, 0.0, 0.0, Width::None, Ellipsoid(0.014, 0.04, 0.1, 0.02) },
        { "UpLeg", "Hips", 0.05, -0.03, 0.0, Width::Hips, Ellipsoid(0.075, 0.07, 0.9, 0.9) },
        { "Leg", "UpLeg", 0.0, -0.235, 0.005, Width::None, Tube(0.065, 0.068, 0.042, 0.045) },
        { "Foot", "Leg", 0.0, -0.22, -0.01, Width::None, Tube(0.042, 0.045, 0.025, 0.028) },
        { "ToeBase", "Foot", 0.0, -0.035, 0.085, Width::None, Tube(0.028, 0.03, 0.033, 0.012, 0.35, 0.0) },
        { "ToeEnd", "ToeBase", 0.0, 0.0, 0.05, Width::None, Ellipsoid(0.033, 0.012, 0.1, 0.05) },
    };
    return gRows;
}

} // namespace

std::vector<HumanoidJoint> MakeHumanoidSkeleton(const Proportions& proportions, const std::string& prefix)
{
    std::vector<HumanoidJoint> joints;
    const double h = proportions.height;
    const auto add = [&](const JointRow& row, const std::string& name, const std::string& parent, double side) {
        HumanoidJoint joint;
        joint.name = prefix + name;
        // A parent missing from the list also gives -1, which would turn the joint into another
        // root.
        joint.parent = parent.empty() ? -1 : FindHumanoidJoint(joints, prefix, parent);
        const double width = row.width == Width::Shoulders ? proportions.shoulderWidth
            : row.width == Width::Hips                     ? proportions.hipWidth
                                                           : 1.0;
        // The width factor touches x alone. With height 1.82 and shoulder width 1.1, the left arm
        // joint lies (0.02 + 0.11) * 1.1 * 1.82, about 0.26 m, from the middle.
        joint.offset = maths::Real3(side * row.x * width * h, row.y * h, row.z * h);
        // The bind pose has no rotations, so world positions are plain sums of offsets.
        joint.world = joint.parent < 0 ? joint.offset : joints[joint.parent].world + joint.offset;
        joint.bone = row.bone;
        // Thickness changes the radii but no bone length. The extensions are fractions of the
        // length and stay unscaled.
        const double scale = h * proportions.thickness;
        for (int axis = 0; axis < 2; ++axis) {
            joint.bone.startRadii[axis] *= scale;
            joint.bone.endRadii[axis] *= scale;
        }
        if (joint.parent >= 0) {
            joints[joint.parent].hasChildren = true;
        }
        joints.push_back(joint);
    };
    for (const JointRow& row : CentreRows()) {
        add(row, row.name, row.parent, 1.0);
    }
    const struct {
        const char* prefix;
        double sign;
    } sides[] = { { "Left", 1.0 }, { "Right", -1.0 } };
    for (const auto& side : sides) {
        for (const JointRow& row : SideRows()) {
            // A side's chain hangs from the chest or the hips; within it, each joint from its own side's parent.
            const std::string parent = row.parent;
            const bool fromCentre = parent == "Chest" || parent == "Hips";
            add(row, side.prefix + std::string(row.name), fromCentre ? parent : side.prefix + parent, side.sign);
        }
    }
    return joints;
}

int FindHumanoidJoint(const std::vector<HumanoidJoint>& joints, const std::string& prefix, const std::string& name)
{
    for (std::size_t i = 0; i < joints.size(); ++i) {
        if (joints[i].name == prefix + name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace velk::humanoid
