/*
 * Writes a synthetic BVH file: the skeleton table is walked recursively into the HIERARCHY
 * section, then one line of channel values per frame follows under MOTION. The joint and channel
 * counts both derive from the table, so the header and the frame lines stay in step when joints
 * change. The file's content depends on the frame count alone, which also seeds the generator.
 */
#pragma once

// Generated motion-capture takes shaped like the CMU library's: 31 joints, 6 channels at the root and 3 at every
// other joint (96 values per frame), 120 frames per second, values written with four decimals as motion-capture
// software writes them. The same frame count always gives the same file.

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

namespace velk::bench {

// The CMU skeleton: name, parent index (-1 for the root), offset in the file's units.
struct JointSpec {
    const char* name;
    int parent;
    double offset[3];
};

// Parent indices are positions in this table, so inserting or removing a row shifts the indices
// that later rows refer to. Rows stand in depth-first order, the order in which the recursion
// writes them, and the root must stay at index 0.
const JointSpec kCmuJoints[] = {
    { "Hips", -1, { 0, 0, 0 } },
    { "LHipJoint", 0, { 0, 0, 0 } },
    { "LeftUpLeg", 1, { 1.65674, -1.80282, 0.62477 } },
    { "LeftLeg", 2, { 2.59720, -7.13576, 0 } },
    { "LeftFoot", 3, { 2.49236, -6.84770, 0 } },
    { "LeftToeBase", 4, { 0.19704, -0.54136, 2.14581 } },
    { "RHipJoint", 0, { 0, 0, 0 } },
    { "RightUpLeg", 6, { -1.61070, -1.80282, 0.62476 } },
    { "RightLeg", 7, { -2.59502, -7.12977, 0 } },
    { "RightFoot", 8, { -2.46780, -6.78024, 0 } },
    { "RightToeBase", 9, { -0.23024, -0.63258, 2.13368 } },
    { "LowerBack", 0, { 0, 0, 0 } },
    { "Spine", 11, { 0.01961, 2.05450, -0.14112 } },
    { "Spine1", 12, { 0.01021, 2.06436, -0.05921 } },
    { "Neck", 13, { 0, 0, 0 } },
    { "Neck1", 14, { 0.00713, 1.56711, 0.14968 } },
    { "Head", 15, { 0.03429, 1.56041, -0.10006 } },
    { "LeftShoulder", 13, { 0, 0, 0 } },
    { "LeftArm", 17, { 3.54205, 0.90436, -0.17364 } },
    { "LeftForeArm", 18, { 4.86513, 0, 0 } },
    { "LeftHand", 19, { 3.35554, 0, 0 } },
    { "LeftFingerBase", 20, { 0, 0, 0 } },
    { "LeftHandIndex1", 21, { 0.66117, 0, 0 } },
    { "LThumb", 20, { 0, 0, 0 } },
    { "RightShoulder", 13, { 0, 0, 0 } },
    { "RightArm", 24, { -3.49802, 0.75994, -0.32616 } },
    { "RightForeArm", 25, { -5.02649, 0, 0 } },
    { "RightHand", 26, { -3.36431, 0, 0 } },
    { "RightFingerBase", 27, { 0, 0, 0 } },
    { "RightHandIndex1", 28, { 0.73041, 0, 0 } },
    { "RThumb", 27, { 0, 0, 0 } },
};
constexpr int kJointCount = sizeof(kCmuJoints) / sizeof(kCmuJoints[0]);
// With 31 joints: 6 + 3 * 30 = 96.
constexpr int kChannelCount = 6 + 3 * (kJointCount - 1);

// Writes one joint's block and, nested inside its braces, the blocks of its descendants; starting
// at joint 0 with depth 0 gives the whole tree.
inline void WriteCmuJoint(std::ofstream& out, int joint, int depth)
{
    const std::string indent(static_cast<size_t>(depth) * 2, ' ');
    const JointSpec& spec = kCmuJoints[joint];
    char offset[96];
    std::snprintf(offset, sizeof(offset), "OFFSET %.5f %.5f %.5f", spec.offset[0], spec.offset[1], spec.offset[2]);
    out << indent << (joint == 0 ? "ROOT " : "JOINT ") << spec.name << "\n" << indent << "{\n";
    out << indent << "  " << offset << "\n";
    out << indent << "  "
        << (joint == 0 ? "CHANNELS 6 Xposition Yposition Zposition Zrotation Yrotation Xrotation"
                       : "CHANNELS 3 Zrotation Yrotation Xrotation")
        << "\n";
    bool hasChild = false;
    // Siblings come out in table order: under Spine1 (13) that is Neck, LeftShoulder,
    // RightShoulder.
    for (int child = 0; child < kJointCount; ++child) {
        if (kCmuJoints[child].parent == joint) {
            WriteCmuJoint(out, child, depth + 1);
            hasChild = true;
        }
    }
    // A leaf such as Head closes its chain with an End Site, which carries an offset but no
    // channels.
    if (!hasChild)
        out << indent << "  End Site\n"
            << indent << "  {\n"
            << indent << "    OFFSET 0.00000 0.00000 0.00000\n"
            << indent << "  }\n";
    out << indent << "}\n";
}

// Smooth motion with sensor noise: every channel a few slow sines plus a small random term.
inline std::string WriteCmuTake(const std::string& path, int frames)
{
    std::ofstream out(path, std::ios::binary);
    out << "HIERARCHY\n";
    WriteCmuJoint(out, 0, 0);
    out << "MOTION\nFrames: " << frames << "\nFrame Time: 0.00833333\n";
    // Another frame count gives different motion, not a longer or shorter cut of the same take.
    // The order of the draws below is part of the result too.
    std::mt19937 random(static_cast<unsigned>(frames));
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    double amplitude[kChannelCount], phase[kChannelCount], rate[kChannelCount];
    for (int c = 0; c < kChannelCount; ++c) {
        // Channels 0 to 2 are the root's position, the rest rotations in degrees.
        amplitude[c] = c < 3 ? 30.0 * unit(random) : 90.0 * unit(random);
        phase[c] = 6.28318 * unit(random);
        rate[c] = 0.2 + 2.0 * unit(random);
    }
    char value[32];
    std::string line;
    for (int f = 0; f < frames; ++f) {
        line.clear();
        const double t = f / 120.0;
        for (int c = 0; c < kChannelCount; ++c) {
            // Channel 1 is Yposition, so the root moves around a height of 17.
            const double base = c == 1 ? 17.0 : 0.0;
            // The noise term stays within 0.025 either way.
            const double v = base + amplitude[c] * std::sin(rate[c] * t + phase[c]) + 0.05 * (unit(random) - 0.5);
            // The separator precedes every value but the first, so lines have no trailing space.
            std::snprintf(value, sizeof(value), c ? " %.4f" : "%.4f", v);
            line += value;
        }
        line += '\n';
        out << line;
    }
    // A failed open leaves the stream failed through every write, and the caller gets an empty
    // string.
    return out ? path : std::string();
}

} // namespace velk::bench
