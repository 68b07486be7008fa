/*
 * Turns the timeline inputs into frame counts and into the frames before and after the current
 * one. UpdateInternals reads the inputs into members and makes sure the snapping can be divided
 * by; Process then works from the members alone, so it relies on that step having run. Stepping
 * past either end of the playback range wraps to the other end.
 */
#include "scenegraph/SGTime.h"

#include "command/logger/Logger.h"
#include "maths/ScalarFunctions.h"
#include "scene/NodeType.h"
#include "scenegraph/SGAttributeAccess.h"

#include <cmath>

namespace velk::scenegraph {

namespace {

// Callers pass the member being refreshed as the fallback, so a failed lookup leaves that member
// at its last value.
double ReadDouble(const SGBaseNode& node, const char* name, double fallback)
{
    auto* attribute = AttributeAs<double>(node, name);
    return attribute != nullptr ? attribute->GetValue() : fallback;
}

// Callers spell out T because it has to match the type the attribute was added with: int for the
// two counts, double for the frames.
template <typename T> void Write(const SGBaseNode& node, const char* name, const T& value)
{
    if (auto* attribute = AttributeAs<T>(node, name)) {
        attribute->SetValue(value);
    }
}

} // namespace

SGTime::SGTime(const std::string& name)
    : SGBaseNode(scene::NodeTypes::Time, name, false)
    , m_Name(name)
{
    AddAttribute<double>("StartFrame", AttributeKind::Input, 0.0);
    AddAttribute<double>("PlaybackStartFrame", AttributeKind::Input, 0.0);
    AddAttribute<double>("EndFrame", AttributeKind::Input, 25.0);
    AddAttribute<double>("PlaybackEndFrame", AttributeKind::Input, 25.0);
    AddAttribute<double>("CurrentFrame", AttributeKind::Input, 0.0);
    AddAttribute<double>("Snapping", AttributeKind::Input, 1.0);
    AddAttribute<double>("FPS", AttributeKind::Input, 24.0);
    AddAttribute<double>("PlaybackSpeedFactor", AttributeKind::Input, 1.0);
    AddAttribute<double>("CurrentFrameOut", AttributeKind::Output, 0.0);
    AddAttribute<double>("PlaybackStartFrameOut", AttributeKind::Output, 0.0);
    AddAttribute<double>("StartFrameOut", AttributeKind::Output, 0.0);
    AddAttribute<double>("EndFrameOut", AttributeKind::Output, 25.0);
    AddAttribute<double>("PlaybackEndFrameOut", AttributeKind::Output, 25.0);
    AddAttribute<double>("SnappingOut", AttributeKind::Output, 1.0);
    // The counts and the two neighbouring frames stay zero until the first Process derives them.
    AddAttribute<int>("NbFrames", AttributeKind::Output, 0);
    AddAttribute<int>("NbPlaybackFrames", AttributeKind::Output, 0);
    AddAttribute<double>("PreviousFrame", AttributeKind::Output, 0.0);
    AddAttribute<double>("NextFrame", AttributeKind::Output, 0.0);
}

SGTime::~SGTime() = default;

double SGTime::ValidSnapping(double snapping)
{
    // Process divides by the snapping, so zero is refused along with negative, infinite and NaN
    // values. m_Snapping starts at 1.0 and only ever takes accepted values, which makes it a
    // usable fallback even at the first evaluation.
    if (std::isfinite(snapping) && snapping > 0.0) {
        return snapping;
    }
    command::gLogger.Report(QString("Snapping %1 of the time node %2 is not a positive number: the snapping %3 "
                                    "is used instead")
                                .arg(snapping)
                                .arg(QString::fromStdString(m_Name))
                                .arg(m_Snapping),
        "Please set a snapping of at least 0.01.", command::Logger::Warning);
    return m_Snapping;
}

bool SGTime::UpdateInternals()
{
    m_StartFrame = ReadDouble(*this, "StartFrame", m_StartFrame);
    m_PlaybackStartFrame = ReadDouble(*this, "PlaybackStartFrame", m_PlaybackStartFrame);
    m_EndFrame = ReadDouble(*this, "EndFrame", m_EndFrame);
    m_PlaybackEndFrame = ReadDouble(*this, "PlaybackEndFrame", m_PlaybackEndFrame);
    m_CurrentFrame = ReadDouble(*this, "CurrentFrame", m_CurrentFrame);
    const double snapping = ReadDouble(*this, "Snapping", m_Snapping);
    m_Snapping = ValidSnapping(snapping);
    // An accepted snapping compares equal and is not rewritten. NaN equals nothing, so a NaN input
    // also gets its replacement written back.
    if (!(m_Snapping == snapping)) {
        Write<double>(*this, "Snapping", m_Snapping);
    }
    m_FPS = ReadDouble(*this, "FPS", m_FPS);
    m_PlaybackSpeedFactor = ReadDouble(*this, "PlaybackSpeedFactor", m_PlaybackSpeedFactor);
    return true;
}

bool SGTime::Process()
{
    const double step = m_Snapping;
    const double playbackStart = m_PlaybackStartFrame;
    const double playbackEnd = m_PlaybackEndFrame;
    const double current = m_CurrentFrame;

    Write<double>(*this, "CurrentFrameOut", current);
    Write<double>(*this, "StartFrameOut", m_StartFrame);
    Write<double>(*this, "PlaybackStartFrameOut", playbackStart);
    Write<double>(*this, "EndFrameOut", m_EndFrame);
    Write<double>(*this, "PlaybackEndFrameOut", playbackEnd);
    Write<double>(*this, "SnappingOut", step);

    // A range holding a whole number of steps counts both of its ends.
    const double steps = (m_EndFrame - m_StartFrame) / step;
    // Adding one half before truncating rounds a non-negative quotient to the nearest integer. For
    // frames 0 to 25 with step 1 the quotient is 25, which is whole, so NbFrames is 26. The
    // tolerance keeps a quotient that misses a whole number by rounding error counted as whole.
    const int rounded = maths::TruncateToInt(steps + 0.5);
    const bool whole = std::fabs(steps - rounded) < kFrameTolerance;
    Write<int>(*this, "NbFrames", whole ? rounded + 1 : rounded);

    // Grid frames are the multiples of the step counted from frame 0.
    const double playbackFrames = static_cast<double>(maths::TruncateToInt(std::floor(playbackEnd / step)))
        - static_cast<double>(maths::TruncateToInt(std::ceil(playbackStart / step))) + 1.0;
    // With playback from 1 to 10 and step 2, floor gives 5 and ceil gives 1, so the count is 5:
    // frames 2, 4, 6, 8 and 10.
    Write<int>(*this, "NbPlaybackFrames", maths::TruncateToInt(playbackFrames));

    // Index of the step nearest to the current frame, counted from the playback start and not from
    // frame 0. With start 1, step 2 and current frame 5.4 the sum is 2.7, so the index is 2 (frame
    // 5), and the neighbours are 3 and 7.
    const int nearest = maths::TruncateToInt((current - playbackStart) / step + 0.5);

    const double previous = (static_cast<double>(nearest) - 1.0) * step + playbackStart;
    double previousFrame = previous;
    // The near-equal case is tested first, so that a frame just below the start through rounding
    // error becomes the start itself instead of wrapping to the end.
    if (std::fabs(previous - playbackStart) < kFrameTolerance) {
        previousFrame = playbackStart;
    } else if (previous < playbackStart) {
        // Wraps to a multiple of the step within the range's end. For playback 0 to 25 with step
        // 2, going back from 0 gives -2, and 25 / 2 truncates to 12, so the previous frame is 24.
        previousFrame = static_cast<double>(maths::TruncateToInt(playbackEnd / step)) * step;
    }
    Write<double>(*this, "PreviousFrame", previousFrame);

    const double next = (static_cast<double>(nearest) + 1.0) * step + playbackStart;
    double nextFrame = next;
    // Mirrors the test at the start: a frame within tolerance of the end is the end, and only one
    // clearly past it wraps. For playback 0 to 25 with step 1, frame 24 leads to 25, and frame 25
    // leads to 26 and so back to 0.
    if (std::fabs(next - playbackEnd) < kFrameTolerance) {
        nextFrame = playbackEnd;
    } else if (next > playbackEnd) {
        nextFrame = playbackStart;
    }
    Write<double>(*this, "NextFrame", nextFrame);
    return true;
}

std::string SGTime::GetName()
{
    return m_Name;
}

} // namespace velk::scenegraph
