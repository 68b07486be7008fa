#include "motionedit/Animation.h"

#include "motionedit/grammars/MocapParsing.h"

#include "common/PrintMessage.h"
#include "maths/MathsConstants.h"
#include "scene/Transform.h"
#include "skeleton/Joint.h"
#include "skeleton/Skeleton.h"

#include <cmath>
#include <cstdio>

namespace velk::motionedit {

namespace {

constexpr double kCentimetresToMetres = 0.01;

// A frame time whose rounded frame rate GetFPS can give as a 64-bit integer.
bool IsUsableFrameTime(double seconds)
{
    constexpr double kRateLimit = 9223372036854775807.0; // rounds up to 2^63, the first rate that does not fit
    return std::isfinite(seconds) && seconds > 0.0 && 1.0 / seconds + 0.5 < kRateLimit;
}

struct ChannelColumns {
    int rotation[3] = { -1, -1, -1 }; // X, Y, Z
    int position[3] = { -1, -1, -1 };
    int rotationOrder = -1; // -1: the joint keeps its order
    bool hasRotation = false;
    bool hasPosition = false;
};

// The rotation order that the first two rotation channels, in file order, spell.
int RotationOrderOf(int first, int second)
{
    using maths::Real3;
    switch (first) {
    case BVH_XROTATION:
        return second == BVH_YROTATION ? Real3::XYZ : Real3::XZY;
    case BVH_YROTATION:
        return second == BVH_XROTATION ? Real3::YXZ : second == BVH_ZROTATION ? Real3::YZX : -1;
    case BVH_ZROTATION:
        return second == BVH_XROTATION ? Real3::ZXY : second == BVH_YROTATION ? Real3::ZYX : -1;
    default:
        return -1;
    }
}

ChannelColumns ReadChannels(const BVHJoint& joint)
{
    ChannelColumns columns;
    int rotationTypes[2] = { -1, -1 };
    int rotationCount = 0;
    for (int i = 0; i < joint.channelCount; ++i) {
        const BVHChannel& channel = joint.channels[i];
        // Of a repeated axis the first channel counts; a missing axis reads as 0.
        if (channel.type <= BVH_ZROTATION) {
            columns.hasRotation = true;
            if (columns.rotation[channel.type] < 0)
                columns.rotation[channel.type] = channel.index;
            if (rotationCount < 2)
                rotationTypes[rotationCount++] = channel.type;
        } else {
            columns.hasPosition = true;
            if (columns.position[channel.type - BVH_XPOSITION] < 0)
                columns.position[channel.type - BVH_XPOSITION] = channel.index;
        }
    }
    if (rotationCount == 2)
        columns.rotationOrder = RotationOrderOf(rotationTypes[0], rotationTypes[1]);
    return columns;
}

// Whole frames the motion block holds beyond its "Frames:" line, or -1 when the values are not the announced
// frames plus whole frames (too few values, or a partial frame).
long long SurplusFrames(const BVHData& data)
{
    const long long announced = static_cast<long long>(data.frameCount) * data.channelCount;
    if (data.valueCount == announced)
        return 0;
    if (data.channelCount <= 0 || data.valueCount < announced || data.valueCount % data.channelCount != 0)
        return -1;
    return data.valueCount / data.channelCount - data.frameCount;
}

double ValueAt(const double* frame, int column)
{
    return column < 0 ? 0.0 : frame[column];
}

} // namespace

Animation::Animation() = default;

Animation::~Animation() = default;

bool Animation::Load(const std::string& path)
{
    const std::string::size_type dot = path.find_last_of('.');
    std::string suffix = dot == std::string::npos ? path : path.substr(dot + 1);
    for (char& c : suffix)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (suffix == "bvh")
        return LoadBVH(path);
    if (suffix == "htr")
        return LoadHTR(path);
    return false;
}

bool Animation::CheckBVH(const BVHData& data) const
{
    for (const BVHJoint* joint = data.firstJoint; joint; joint = joint->next) {
        if (joint->droppedChildren > 0) {
            common::PrintMessage(3, "BVH joint \"%s\" has more than %d children\n", joint->name, BVH_MAX_CHILDREN);
            return false;
        }
        if (joint->droppedChannels > 0) {
            common::PrintMessage(3, "BVH joint \"%s\" has more than %d channels\n", joint->name, BVH_MAX_CHANNELS);
            return false;
        }
        for (int i = 0; i < joint->channelCount; ++i) {
            if (joint->channels[i].index < 0 || joint->channels[i].index >= data.channelCount) {
                common::PrintMessage(3, "BVH joint \"%s\" has a channel outside the frame\n", joint->name);
                return false;
            }
        }
    }
    if (data.frameCount < 0) {
        common::PrintMessage(3, "BVH frame count %d is negative\n", data.frameCount);
        return false;
    }
    if (!(data.secondsPerFrame > 0.0) || !std::isfinite(data.secondsPerFrame)) {
        common::PrintMessage(3, "BVH frame time %g is not a positive number of seconds\n", data.secondsPerFrame);
        return false;
    }
    if (!IsUsableFrameTime(data.secondsPerFrame)) {
        common::PrintMessage(
            3, "BVH frame time %g is too short: its frame rate does not fit a frame counter\n", data.secondsPerFrame);
        return false;
    }
    if (SurplusFrames(data) < 0) {
        common::PrintMessage(3, "Inconsistency between nb joints, nb channels and nb animation data read\n");
        return false;
    }
    if (data.nonFiniteLine > 0) {
        common::PrintMessage(3, "BVH motion value on line %d is not a finite number\n", data.nonFiniteLine);
        return false;
    }
    if (data.allocationFailed || (static_cast<long long>(data.frameCount) * data.channelCount > 0 && !data.values)) {
        common::PrintMessage(3, "Out of memory reading %d BVH motion values\n", data.valueCount);
        return false;
    }
    if (!data.firstJoint) {
        common::PrintMessage(3, "BVH file has no joint\n");
        return false;
    }
    return true;
}

bool Animation::LoadBVH(const std::string& path)
{
    m_Warnings.clear();
    const BVHDataPtr data = ParseBVHFile(path);
    if (!data || !CheckBVH(*data))
        return false;
    if (const long long surplus = SurplusFrames(*data); surplus > 0) {
        m_Warnings.push_back("BVH motion block holds " + std::to_string(data->frameCount + surplus)
            + " frames where its \"Frames:\" line announces " + std::to_string(data->frameCount)
            + "; surplus frames left out: " + std::to_string(surplus));
        common::PrintMessage(3, "Warning: %s\n", m_Warnings.back().c_str());
    }

    m_Skeleton = std::make_unique<skeleton::Skeleton>("BVHSkeleton");
    m_NbFrames = static_cast<std::uint32_t>(data->frameCount);
    m_NbChannels = static_cast<std::uint32_t>(data->channelCount);
    m_FrameTime = data->secondsPerFrame;
    BuildBVHJoint(*data, *data->firstJoint, nullptr);
    return true;
}

void Animation::BuildBVHJoint(const BVHData& data, const BVHJoint& source, skeleton::Joint* parent)
{
    // The skeleton owns the joint from its construction on.
    auto* joint = new skeleton::Joint(source.name ? source.name : "", m_Skeleton.get());
    if (parent)
        parent->AddChild(joint);
    joint->SetCenter(maths::Real3(source.offset[0], source.offset[1], source.offset[2]) * kCentimetresToMetres);

    const ChannelColumns columns = ReadChannels(source);
    if (columns.rotationOrder >= 0)
        joint->SetRotationOrder(columns.rotationOrder);

    const std::uint32_t frames = m_NbFrames;
    const std::size_t stride = m_NbChannels;
    if (columns.hasPosition) {
        std::vector<maths::Real3>& track = m_Positions[joint];
        track.reserve(frames);
        for (std::uint32_t k = 0; k < frames; ++k) {
            const double* frame = data.values + k * stride;
            track.emplace_back(maths::Real3(ValueAt(frame, columns.position[0]), ValueAt(frame, columns.position[1]),
                                   ValueAt(frame, columns.position[2]))
                * kCentimetresToMetres);
        }
    }
    if (columns.hasRotation) {
        const auto order = static_cast<maths::Real3::RotationOrder>(joint->GetRotationOrder());
        std::vector<maths::Quaternion>& track = m_Rotations[joint];
        track.reserve(frames);
        for (std::uint32_t k = 0; k < frames; ++k) {
            const double* frame = data.values + k * stride;
            const maths::Real3 angles(ValueAt(frame, columns.rotation[0]), ValueAt(frame, columns.rotation[1]),
                ValueAt(frame, columns.rotation[2]));
            track.push_back((angles * maths::DegToRad).EulerToQuaternion(order));
        }
    }
    for (int i = 0; i < source.childCount; ++i)
        BuildBVHJoint(data, *source.children[i], joint);
}

bool Animation::LoadHTR(const std::string& path)
{
    const HTRDataPtr data = ParseHTRFile(path);
    if (!data)
        return false;
    if (data->frameTableRefused) {
        common::PrintMessage(3, "HTR header asks for %d segments of %d frames, which cannot be read\n",
            data->segmentCount, data->frameCount);
        return false;
    }
    if (data->droppedSections > 0) {
        common::PrintMessage(3, "HTR file holds more frame sections than its %d segments\n", data->segmentCount);
        return false;
    }
    if (data->frameRate <= 0) {
        common::PrintMessage(3, "HTR frame rate %d is not a positive number of frames per second\n", data->frameRate);
        return false;
    }

    m_Skeleton = std::make_unique<skeleton::Skeleton>("HTRSkeleton");
    m_NbFrames = static_cast<std::uint32_t>(data->frameCount);
    m_FrameTime = 1.0 / data->frameRate;
    std::fprintf(stderr, "Not ported to scene::Node yet\n");
    static const struct {
        double scale;
        const char* unit;
    } kLengthUnits[]
        = { { 1.0, "m" }, { 0.1, "dm" }, { 0.01, "cm" }, { 0.001, "mm" }, { 0.0254, "in" }, { 0.3048, "ft" } };
    if (data->calibrationUnits >= 0 && data->calibrationUnits < 6) {
        m_LengthScale = kLengthUnits[data->calibrationUnits].scale;
        m_LengthUnit = kLengthUnits[data->calibrationUnits].unit;
    } else {
        m_LengthScale = 0.0;
        m_LengthUnit.clear();
    }
    if (data->rotationUnits == 0) {
        m_AngleScale = maths::DegToRad;
        m_AngleUnit = "Degrees";
    } else if (data->rotationUnits == 1) {
        m_AngleScale = 1.0;
        m_AngleUnit = "Radians";
    } else {
        m_AngleScale = 0.0;
    }
    std::fprintf(stderr, "Not ported to scene::Node yet\n");
    common::PrintMessage(3, "HTR motion has no skeleton to import: %s\n", path.c_str());
    return false;
}

std::unique_ptr<skeleton::Skeleton> Animation::TakeSkeleton()
{
    return std::move(m_Skeleton);
}

std::int64_t Animation::GetFPS() const
{
    if (!IsUsableFrameTime(m_FrameTime))
        return 0;
    return static_cast<std::int64_t>(1.0 / m_FrameTime + 0.5);
}

bool Animation::GetRotations(const scene::Transform* joint, std::vector<maths::Quaternion>& rotations) const
{
    const auto found = m_Rotations.find(joint);
    if (found == m_Rotations.end())
        return false;
    rotations = found->second;
    return true;
}

bool Animation::GetPositions(const scene::Transform* joint, std::vector<maths::Real3>& positions) const
{
    const auto found = m_Positions.find(joint);
    if (found == m_Positions.end())
        return false;
    positions = found->second;
    return true;
}

} // namespace velk::motionedit
