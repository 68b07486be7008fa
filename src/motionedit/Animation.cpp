/*
 * Turns a motion capture file into a skeleton and, for its joints, tracks of positions in metres
 * and rotations as quaternions. Load picks the reader by file suffix. While a BVH file is parsed,
 * BVHTrackFiller can build the skeleton from the header and write the rows straight into the
 * tracks; otherwise LoadBVH builds and fills them from the parsed values afterwards. The tracks of
 * a kind share one array, and a map from joint to start index finds each one, so skeleton, maps
 * and arrays must be built and dropped together.
 */
#include "motionedit/Animation.h"

#include "motionedit/grammars/HugePages.h"
#include "motionedit/grammars/MocapParsing.h"

#include "common/PrintMessage.h"
#include "common/RegularFile.h"
#include "maths/MathsConstants.h"
#include "scene/Transform.h"
#include "skeleton/Joint.h"
#include "skeleton/Skeleton.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <locale>
#include <sstream>
#include <utility>

namespace velk::motionedit {

namespace {

// BVH offsets and position channels are taken as centimetres: an offset of 10 becomes 0.1.
constexpr double kCentimetresToMetres = 0.01;

// A frame time whose rounded frame rate GetFPS can give as a 64-bit integer.
bool IsUsableFrameTime(double seconds)
{
    constexpr double kRateLimit = 9223372036854775807.0; // rounds up to 2^63, the first rate that does not fit
    // The added 0.5 is the rounding of GetFPS, so a time that passes here cannot overflow its
    // cast. A time so small that its inverse is infinite fails the comparison too.
    return std::isfinite(seconds) && seconds > 0.0 && 1.0 / seconds + 0.5 < kRateLimit;
}

// A number as %g writes it, whatever the locale.
std::string FormatNumber(double value)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << value;
    return text.str();
}

// Why the parser gave no record: its own trace tells where the text went wrong.
std::string UnparsedProblem(const std::string& path, const char* format)
{
    // Opening the file once more tells an unreadable file from one whose text the parser gave up
    // on.
    if (!std::ifstream(path, std::ios::binary))
        return "the file cannot be opened";
    return std::string("the file is no ") + format + " text that can be read";
}

// Where a joint's values stand in a frame's row of numbers: each entry is a column, or -1 for an
// axis without a channel.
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
    // Two axes settle the third: Z followed by X leaves Y, hence ZXY. A result of -1 leaves the
    // joint's own order in place.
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

// Sorts a joint's channels by axis. The channel type serves as array index, so the rotation types
// must run from 0 to 2 in X, Y, Z order and the position types must follow one another from
// BVH_XPOSITION.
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
    // With fewer than two rotation channels no order can be told, and rotationOrder stays -1.
    if (rotationCount == 2)
        columns.rotationOrder = RotationOrderOf(rotationTypes[0], rotationTypes[1]);
    return columns;
}

// Whole frames the motion block holds beyond its "Frames:" line, or -1 when the values are not the announced
// frames plus whole frames (too few values, or a partial frame).
long long SurplusFrames(const BVHData& data)
{
    // Multiplied in 64 bits, since the product of two counts from a file may not fit an int.
    const long long announced = static_cast<long long>(data.frameCount) * data.channelCount;
    if (data.valueCount == announced)
        return 0;
    // The test for no channels must come first, as it keeps the remainder from dividing by zero.
    if (data.channelCount <= 0 || data.valueCount < announced || data.valueCount % data.channelCount != 0)
        return -1;
    // With 6 channels and 10 announced frames, 72 values make 72 / 6 - 10 = 2 surplus frames.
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
    // Without a dot the whole path stands in for the suffix.
    const std::string::size_type dot = path.find_last_of('.');
    std::string suffix = dot == std::string::npos ? path : path.substr(dot + 1);
    // Lowers ASCII letters only, independent of the locale, so "walk.BVH" is read as "bvh".
    for (char& c : suffix)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    m_LoadProblem.clear();
    // Checked before the suffix, so a path that names no file is refused with that reason and not
    // for its ending.
    const common::FileCheck file = common::CheckRegularFile(path);
    if (file.NamesNoFile())
        return Refuse(file.reason);
    if (suffix == "bvh")
        return LoadBVH(path);
    if (suffix == "htr")
        return LoadHTR(path);
    return Refuse("its name does not end in .bvh or .htr");
}

namespace {

// The checks that the hierarchy and the motion header pass or fail alone, before any motion value is read.
// Says why in `problem`, when given, at the first failure.
bool CheckBVHHead(const BVHData& data, std::string* problem)
{
    // Returns false so that each check can return it directly; without a place for the text the
    // check stays silent.
    const auto fail = [problem](std::string why) {
        if (problem)
            *problem = std::move(why);
        return false;
    };
    // Follows the flat list through next, not the tree, so each listed joint is checked, whatever
    // its depth.
    for (const BVHJoint* joint = data.firstJoint; joint; joint = joint->next) {
        const std::string name = joint->name ? joint->name : "End Site";
        // A joint with dropped children or channels no longer describes the file, so the load
        // fails rather than go on with a part of it.
        if (joint->droppedChildren > 0)
            return fail("BVH joint \"" + name + "\" has more than " + std::to_string(BVH_MAX_CHILDREN) + " children");
        if (joint->droppedChannels > 0)
            return fail("BVH joint \"" + name + "\" has more than " + std::to_string(BVH_MAX_CHANNELS) + " channels");
        if (!std::isfinite(joint->offset[0]) || !std::isfinite(joint->offset[1]) || !std::isfinite(joint->offset[2]))
            return fail("BVH joint \"" + name + "\" has an offset that is not a finite number");
        for (int i = 0; i < joint->channelCount; ++i) {
            // FillBVHFrames reads rows at these columns without a check of its own; an index
            // outside the row would read past it.
            if (joint->channels[i].index < 0 || joint->channels[i].index >= data.channelCount)
                return fail("BVH joint \"" + name + "\" has a channel outside the frame");
        }
    }
    // The count is later cast to an unsigned 32-bit number, where a negative one would turn into a
    // huge number of frames.
    if (data.frameCount < 0)
        return fail("BVH frame count " + std::to_string(data.frameCount) + " is negative");
    // Written as a negated comparison so that NaN fails as well.
    if (!(data.secondsPerFrame > 0.0) || !std::isfinite(data.secondsPerFrame))
        return fail("BVH frame time " + FormatNumber(data.secondsPerFrame) + " is not a positive number of seconds");
    if (!IsUsableFrameTime(data.secondsPerFrame)) {
        return fail("BVH frame time " + FormatNumber(data.secondsPerFrame)
            + " is too short: its frame rate does not fit a frame counter");
    }
    return true;
}

} // namespace

// Builds the skeleton once the motion header is read and turns each scanned row into its frame of the tracks,
// so that the motion is never held twice.
class Animation::BVHTrackFiller : public BVHRowSink {
public:
    explicit BVHTrackFiller(Animation& animation)
        : m_Animation(animation)
    {
    }

    bool Begin(const BVHData& head, long long rowBound) override
    {
        // A header that announces more frames than the file can hold fails the load; the usual path says so.
        if (!head.firstJoint || head.frameCount > rowBound || !CheckBVHHead(head, nullptr))
            return false;
        // Comes after the checks because it drops the take held so far; a header refused above
        // leaves that take as it was.
        m_Animation.BuildBVHSkeleton(head, static_cast<std::uint32_t>(head.frameCount));
        return true;
    }
    void Rows(long long first, long long count, const double* values) override
    {
        m_Animation.FillBVHFrames(static_cast<std::size_t>(first), static_cast<std::size_t>(count), values);
    }
    void Abandon() override { m_Animation.DropTake(); }

private:
    Animation& m_Animation;
};

// Judges the whole parse once it has ended. The order decides which reason the user reads when
// several apply, and the header checks come first, with the same tests that Begin ran silently.
bool Animation::CheckBVH(const BVHData& data)
{
    std::string problem;
    if (!CheckBVHHead(data, &problem))
        return Refuse(problem);
    if (SurplusFrames(data) < 0)
        return Refuse("Inconsistency between nb joints, nb channels and nb animation data read");
    if (data.nonFiniteLine > 0)
        return Refuse("BVH motion value on line " + std::to_string(data.nonFiniteLine) + " is not a finite number");
    // Missing values mean a failed allocation only when some were due and they were not streamed;
    // a file with no frames rightly has none.
    if (data.allocationFailed
        || (static_cast<long long>(data.frameCount) * data.channelCount > 0 && !data.values && !data.valuesStreamed))
        return Refuse("Out of memory reading " + std::to_string(data.valueCount) + " BVH motion values");
    // The header checks pass on an empty joint list, so it is caught here, before LoadBVH uses the
    // first joint.
    if (!data.firstJoint)
        return Refuse("BVH file has no joint");
    return true;
}

// Keeps the reason, prints it and returns false, so callers can refuse in a single return
// statement.
bool Animation::Refuse(std::string problem)
{
    m_LoadProblem = std::move(problem);
    common::PrintMessage(3, "%s\n", m_LoadProblem.c_str());
    return false;
}

bool Animation::LoadBVH(const std::string& path)
{
    m_Warnings.clear();
    m_LoadProblem.clear();
    BVHTrackFiller filler(*this);
    const BVHDataPtr data = ParseBVHFile(path, BVHMotionReading::Scanner, &filler);
    if (!data)
        return Refuse(UnparsedProblem(path, "BVH"));
    if (!CheckBVH(*data)) {
        // Streamed rows are in the tracks before the parse can be judged as a whole, so a failure
        // must clear them. Without streaming nothing of this file was built yet, and an earlier
        // take stays.
        if (data->valuesStreamed)
            DropTake();
        return false;
    }
    // Surplus frames are no reason to refuse: 12 frames where 10 are announced load as 10, with a
    // warning.
    if (const long long surplus = SurplusFrames(*data); surplus > 0) {
        m_Warnings.push_back("BVH motion block holds " + std::to_string(data->frameCount + surplus)
            + " frames where its \"Frames:\" line announces " + std::to_string(data->frameCount)
            + "; surplus frames left out: " + std::to_string(surplus));
        common::PrintMessage(3, "Warning: %s\n", m_Warnings.back().c_str());
    }

    m_FrameTime = data->secondsPerFrame;
    // Streamed motion already has its skeleton and tracks here; building again would drop them.
    if (!data->valuesStreamed) {
        BuildBVHSkeleton(*data, static_cast<std::uint32_t>(data->frameCount));
        FillBVHFrames(0, m_NbFrames, data->values);
    }
    return true;
}

void Animation::BuildBVHSkeleton(const BVHData& data, std::uint32_t frames)
{
    // Must come first: BuildBVHJoint takes the size of the track maps as the number of tracks laid
    // out so far, so they have to start empty.
    DropTake();
    m_Skeleton = std::make_unique<skeleton::Skeleton>("BVHSkeleton");
    // Set before the joints are built, since each track's start is a multiple of it.
    m_NbFrames = frames;
    m_NbChannels = static_cast<std::uint32_t>(data.channelCount);
    // The joints come before the arrays because only they tell how many tracks there are.
    BuildBVHJoint(*data.firstJoint, nullptr);
    // Left unset: every entry is written once, by FillBVHFrame, before it is read.
    const std::size_t positions = m_PositionTracks.size() * frames;
    const std::size_t rotations = m_RotationTracks.size() * frames;
    m_PositionStore.reset(new StoredPosition[positions]);
    m_RotationStore.reset(new StoredRotation[rotations]);
    PreferHugePages(m_PositionStore.get(), positions * sizeof(StoredPosition));
    PreferHugePages(m_RotationStore.get(), rotations * sizeof(StoredRotation));
}

void Animation::BuildBVHJoint(const BVHJoint& source, skeleton::Joint* parent)
{
    // The skeleton owns the joint from its construction on.
    auto* joint = new skeleton::Joint(source.name ? source.name : "", m_Skeleton.get());
    if (parent)
        parent->AddChild(joint);
    joint->SetCenter(maths::Real3(source.offset[0], source.offset[1], source.offset[2]) * kCentimetresToMetres);

    const ChannelColumns columns = ReadChannels(source);
    if (columns.rotationOrder >= 0)
        joint->SetRotationOrder(columns.rotationOrder);

    TrackColumns track;
    for (int axis = 0; axis < 3; ++axis) {
        track.rotation[axis] = columns.rotation[axis];
        track.position[axis] = columns.position[axis];
    }
    // Read back from the joint, so a joint whose channels give no order is converted with the one
    // it already has.
    track.order = static_cast<maths::Real3::RotationOrder>(joint->GetRotationOrder());
    track.hasPosition = columns.hasPosition;
    track.hasRotation = columns.hasRotation;
    if (track.hasPosition) {
        // Taken before the next line adds the joint to the map and so changes its size.
        track.positionStart = m_PositionTracks.size() * m_NbFrames;
        m_PositionTracks[joint] = track.positionStart;
    }
    if (track.hasRotation) {
        // With 100 frames, the first three joints that rotate start at 0, 100 and 200.
        track.rotationStart = m_RotationTracks.size() * m_NbFrames;
        m_RotationTracks[joint] = track.rotationStart;
    }
    // A joint without channels, such as an end site, gets no track, and the getters return false
    // for it.
    if (track.hasPosition || track.hasRotation)
        m_Columns.push_back(track);
    for (int i = 0; i < source.childCount; ++i)
        BuildBVHJoint(*source.children[i], joint);
}

// Writes count frames, beginning with frame first, from values, which holds the same number of
// rows of m_NbChannels numbers each. The caller must keep first + count within m_NbFrames, as
// nothing here checks it.
void Animation::FillBVHFrames(std::size_t first, std::size_t count, const double* values)
{
    // Track by track, so that each one is written in order.
    const std::size_t stride = m_NbChannels;
    for (const TrackColumns& track : m_Columns) {
        if (track.hasPosition) {
            StoredPosition* out = m_PositionStore.get() + track.positionStart + first;
            for (std::size_t k = 0; k < count; ++k) {
                // Row k starts k * stride numbers in: with 6 channels, row 2 starts at number 12.
                const double* frame = values + k * stride;
                const maths::Real3 position = maths::Real3(ValueAt(frame, track.position[0]),
                                                  ValueAt(frame, track.position[1]), ValueAt(frame, track.position[2]))
                    * kCentimetresToMetres;
                out[k] = { position.x, position.y, position.z };
            }
        }
        if (track.hasRotation) {
            StoredRotation* out = m_RotationStore.get() + track.rotationStart + first;
            for (std::size_t k = 0; k < count; ++k) {
                const double* frame = values + k * stride;
                const maths::Real3 angles(ValueAt(frame, track.rotation[0]), ValueAt(frame, track.rotation[1]),
                    ValueAt(frame, track.rotation[2]));
                // The channels are in degrees, and the conversion gets radians. The order must be
                // the joint's own, since the same three angles in another order give another
                // rotation.
                const maths::Quaternion rotation = (angles * maths::DegToRad).EulerToQuaternion(track.order);
                out[k] = { rotation.x, rotation.y, rotation.z, rotation.w };
            }
        }
    }
}

// Forgets skeleton, tracks and counts together, because the maps are keyed by the addresses of the
// skeleton's joints and would outlive them. A skeleton already handed out by TakeSkeleton is not
// touched.
void Animation::DropTake()
{
    m_Skeleton.reset();
    m_Columns.clear();
    m_PositionTracks.clear();
    m_RotationTracks.clear();
    m_PositionStore.reset();
    m_RotationStore.reset();
    m_NbFrames = 0;
    m_NbChannels = 0;
}

bool Animation::LoadHTR(const std::string& path)
{
    m_Warnings.clear();
    m_LoadProblem.clear();
    const HTRDataPtr data = ParseHTRFile(path);
    if (!data)
        return Refuse(UnparsedProblem(path, "HTR"));
    if (data->frameTableRefused) {
        return Refuse("HTR header asks for " + std::to_string(data->segmentCount) + " segments of "
            + std::to_string(data->frameCount) + " frames, which cannot be read");
    }
    if (data->droppedSections > 0) {
        return Refuse(
            "HTR file holds more frame sections than its " + std::to_string(data->segmentCount) + " segments");
    }
    // Keeps the division that gives the frame time from meeting zero, and the frame time from
    // being negative.
    if (data->frameRate <= 0) {
        return Refuse(
            "HTR frame rate " + std::to_string(data->frameRate) + " is not a positive number of frames per second");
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
    // The unit number from the file indexes the table, so it is held to the table's six entries;
    // the scale turns a length into metres.
    if (data->calibrationUnits >= 0 && data->calibrationUnits < 6) {
        m_LengthScale = kLengthUnits[data->calibrationUnits].scale;
        m_LengthUnit = kLengthUnits[data->calibrationUnits].unit;
    } else {
        m_LengthScale = 0.0;
        m_LengthUnit.clear();
    }
    if (data->rotationUnits == 0) {
        // The scale turns an angle into radians, so radians themselves get 1.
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
    m_LoadProblem = "HTR motion has no skeleton to import";
    return false;
}

// Passes ownership to the caller; a second call gives null. The tracks stay here and are still
// found by the joints' addresses.
std::unique_ptr<skeleton::Skeleton> Animation::TakeSkeleton()
{
    return std::move(m_Skeleton);
}

std::int64_t Animation::GetFPS() const
{
    if (!IsUsableFrameTime(m_FrameTime))
        return 0;
    // Adding 0.5 before the cut rounds to the nearest rate: a frame time of 0.0333333 gives about
    // 30.00003, then 30.5, then 30.
    return static_cast<std::int64_t>(1.0 / m_FrameTime + 0.5);
}

bool Animation::GetRotations(const scene::Transform* joint, std::vector<maths::Quaternion>& rotations) const
{
    const auto found = m_RotationTracks.find(joint);
    // A joint without a rotation track leaves the caller's vector as it was; otherwise its former
    // content is replaced.
    if (found == m_RotationTracks.end())
        return false;
    rotations.clear();
    rotations.reserve(m_NbFrames);
    for (std::size_t k = 0; k < m_NbFrames; ++k) {
        // The map holds the track's start, and its frames follow one another, so frame k is k
        // entries further on.
        const StoredRotation& r = m_RotationStore[found->second + k];
        rotations.emplace_back(r.x, r.y, r.z, r.w);
    }
    return true;
}

// Works as GetRotations does, on the position tracks; the values are in metres, scaled when they
// were stored.
bool Animation::GetPositions(const scene::Transform* joint, std::vector<maths::Real3>& positions) const
{
    const auto found = m_PositionTracks.find(joint);
    if (found == m_PositionTracks.end())
        return false;
    positions.clear();
    positions.reserve(m_NbFrames);
    for (std::size_t k = 0; k < m_NbFrames; ++k) {
        const StoredPosition& p = m_PositionStore[found->second + k];
        positions.emplace_back(p.x, p.y, p.z);
    }
    return true;
}

} // namespace velk::motionedit
