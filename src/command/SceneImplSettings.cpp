/*
 * Changes scene settings: timeline, IK solver, display, ghosts, FBX, streaming and sketch values.
 * A SettingRecord names an attribute and, where needed, carries a refusal rule with its messages,
 * a way to compare, an adjustment and follow-up writes. The SceneImpl methods at the end pair a
 * record with the node that holds the attribute and pass both to SettingSetter::Set with the
 * wanted value and the caller's status. Rules read neighbouring attributes from the nodes when
 * they run, so the records hold no scene state and can be shared constants. The five setters that
 * can move the sampled playback frames also go through ResampleAfter, which refreshes the trails.
 */
#include "command/SceneImpl.h"
#include "command/SettingSetter.h"
#include "command/logger/Logger.h"
#include "maths/ScalarFunctions.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace velk::command {

namespace {

using DoubleSetting = SettingRecord<double>;
using BoolSetting = SettingRecord<bool>;
using IntSetting = SettingRecord<int>;
using ColorSetting = SettingRecord<scene::Color>;

// Looks the time node up on each call, so a rule built on this sees the timeline as it stands when
// a value is tried, not as it was when the record was constructed.
double DefaultTimeValue(const char* attribute, double fallback)
{
    return SettingSetter::Read(SceneImpl::GetDefaultTime(), attribute, fallback);
}

double NodeSetting(const std::string& node, const char* attribute, double fallback)
{
    return SettingSetter::Read(node, attribute, fallback);
}

// The timeline's frame step; a scene file may carry one the time node refuses, whose output holds the
// step it repaired.
double TimelineFrameStep()
{
    // NaN, infinite, zero and negative steps fall through to the node's output, and 1.0 is the
    // last resort, so the result is finite and positive. With Snapping at -5 and SnappingOut at
    // 0.5 the step is 0.5; with both at 0 it is 1.0.
    const double snapping = DefaultTimeValue("Snapping", 1.0);
    if (std::isfinite(snapping) && snapping > 0.0) {
        return snapping;
    }
    const double repaired = DefaultTimeValue("SnappingOut", 1.0);
    return std::isfinite(repaired) && repaired > 0.0 ? repaired : 1.0;
}

// Timeline. Infinite frames are refused too: the current frame would snap to a NaN from them.

DoubleSetting TimelineSetting(const char* attribute, bool (*refuses)(const std::string&, const double&),
    const char* error, const char* solution, void (*sideWrites)(const std::string&, const double&) = nullptr)
{
    // The rules are plain function pointers, so the lambdas passed in cannot capture anything and
    // must fetch what they compare with from the node name they are given. A record without side
    // writes hands the null default on to Then.
    return DoubleSetting(attribute)
        .Refuses(refuses, error, solution)
        .Compare(SettingEquality::Tolerance)
        .Then(sideWrites);
}

// The timeline may start on the current frame but not after it: with the current frame at 10, a
// start of 10 passes and 10.5 is refused.
const DoubleSetting kRecordStartFrame = TimelineSetting(
    "StartFrame",
    [](const std::string& time, const double& x) {
        // The finite test has to be spelled out, because a NaN makes the comparison false and
        // would otherwise be accepted.
        return !std::isfinite(x) || x > NodeSetting(time, "CurrentFrame", 0.0);
    },
    "Start frame is invalid", "Please try again with a valid start frame",
    [](const std::string& time, const double& x) {
        // Keeps the playback range from starting before the timeline does. Moving the start from 0
        // to 8 with playback starting at 5 lifts the playback start to 8; with playback starting
        // at 12 nothing more is written.
        if (x > NodeSetting(time, "PlaybackStartFrame", 0.0)) {
            SettingSetter::Write(time, "PlaybackStartFrame", x);
        }
    });

// Mirror image of the start frame: the end may fall on the current frame but not before it.
const DoubleSetting kRecordEndFrame = TimelineSetting(
    "EndFrame",
    [](const std::string& time, const double& x) {
        return !std::isfinite(x) || x < NodeSetting(time, "CurrentFrame", 0.0);
    },
    "End frame is invalid", "Please choose a valid end frame",
    [](const std::string& time, const double& x) {
        // Pulls the playback end back inside a shortened timeline. An end of 80 with playback
        // ending at 100 brings the playback end to 80 as well.
        if (x < NodeSetting(time, "PlaybackEndFrame", 0.0)) {
            SettingSetter::Write(time, "PlaybackEndFrame", x);
        }
    });

// Unlike the timeline's own ends, this one moves no other attribute, so a value that does not fit
// is refused instead of widening the timeline.
const DoubleSetting kRecordPlaybackStartFrame = TimelineSetting(
    "PlaybackStartFrame",
    [](const std::string& time, const double& x) {
        // The lower bound is included and the upper one is not, which keeps at least some length
        // in the playback range. With a timeline starting at 0 and playback ending at 100, 0 and
        // 99 pass while -1 and 100 are refused.
        return !std::isfinite(x) || x < NodeSetting(time, "StartFrame", 0.0)
            || x >= NodeSetting(time, "PlaybackEndFrame", 0.0);
    },
    "Playback start frame is invalid", "Please try again with a valid playback start frame");

// Only the playback start limits this value. A frame past the end of the timeline is accepted, and
// the timeline is stretched to hold it.
const DoubleSetting kRecordPlaybackEndFrame = TimelineSetting(
    "PlaybackEndFrame",
    [](const std::string& time, const double& x) {
        return !std::isfinite(x) || x <= NodeSetting(time, "PlaybackStartFrame", 0.0);
    },
    "Playback end frame is invalid", "Please try again with a valid playback end frame",
    [](const std::string& time, const double& x) {
        // With the timeline ending at 100, a playback end of 120 raises EndFrame to 120, while 90
        // leaves it alone. Without this the playback range would run past the timeline.
        if (x > NodeSetting(time, "EndFrame", 0.0)) {
            SettingSetter::Write(time, "EndFrame", x);
        }
    });

// The current frame goes to the nearer multiple of the new step counted from frame 0 (a tie goes up), and is
// written even when it stays: the interface is not told, it reads the frame with the snapping.
void ResnapCurrentFrame(const std::string& time, const double& step)
{
    // The divisions below rely on the refusal rule of the snapping record, which keeps the step at
    // 0.01 or more.
    const double current = NodeSetting(time, "CurrentFrame", 0.0);
    // Frame 7 with a step of 5 gives 5 and 10, and 5 is nearer. With a step of 2 it gives 6 and 8,
    // equally far, and the strict comparison below picks 8. A frame already on the grid gives the
    // same number twice.
    const double low = std::floor(current / step) * step;
    const double high = std::ceil(current / step) * step;
    SettingSetter::Write(time, "CurrentFrame", std::fabs(low - current) < std::fabs(high - current) ? low : high);
}

// A step of exactly 0.01 is the smallest allowed. The follow-up puts the current frame back on the
// grid, which a new step may have moved away from under it.
const DoubleSetting kRecordSnapping = TimelineSetting(
    "Snapping", [](const std::string&, const double& x) { return !std::isfinite(x) || x < 0.01; },
    "Snapping is not valid", "Please try again with a positive snapping value", &ResnapCurrentFrame);

// Zero is refused like a negative: the playback interval divides by FPS x speed.
const DoubleSetting kRecordFPS = TimelineSetting(
    "FPS", [](const std::string&, const double& x) { return !std::isfinite(x) || x <= 0.0; }, "FPS cannot be negative",
    "Please choose a positive FPS");

// Bounded like the FPS because the two are multiplied in the divisor of the playback interval, so
// a zero in either would make the whole divisor zero.
const DoubleSetting kRecordPlaybackSpeedFactor = TimelineSetting(
    "PlaybackSpeedFactor", [](const std::string&, const double& x) { return !std::isfinite(x) || x <= 0.0; },
    "Playback speed cannot be negative", "Please choose a positive playback speed");

// Solver settings: the range rule reports, a NaN (which passes it) is refused without a word.
bool OutsideIterations(const std::string&, const int& v)
{
    // Both ends are allowed: 1 and 999 pass, 0 and 1000 are refused. The limits are written out
    // again in the messages of the two records that use this rule, so change them together.
    return v < 1 || v > 999;
}

// Closed range: 0 and 100 both pass. A NaN makes both comparisons false, which is why the damping
// records add a NaN policy to this rule.
bool OutsideDamping(const std::string&, const double& v)
{
    return v < 0.0 || v > 100.0;
}

// Zero is an allowed tolerance and there is no upper limit. A NaN is not below zero, so here too
// the records need their own NaN policy.
bool NegativeTolerance(const std::string&, const double& v)
{
    return v < 0.0;
}

// Integers have no NaN, so the range rule is enough for this record.
const IntSetting kRecordNumIKMaxIters
    = IntSetting("NumIKMaxIters")
          .Refuses(&OutsideIterations, "Max Iterations are not valid", "Please use a valid max iteration (1 - 999)");
const DoubleSetting kRecordNumIKMaxDamping
    = DoubleSetting("NumIKMaxDamping")
          .Refuses(&OutsideDamping, "Damping factor is not valid", "Please use a valid damping factor (0-100)")
          .NaN(SettingNaN::RefuseSilently);
const DoubleSetting kRecordNumIKRelTransTolerance
    = DoubleSetting("NumIKRelTransTolerance")
          .Refuses(&NegativeTolerance, "Rel. translation tolerance is not valid",
              "Please use a valid rel. translation tolerance")
          .NaN(SettingNaN::RefuseSilently);
// The playblast settings are separate attributes on the same manager, but they share the three
// rule functions above, so a bound changed there applies to both sets.
const IntSetting kRecordPlayblastNumIKMaxIters
    = IntSetting("PlayblastNumIKMaxIters")
          .Refuses(&OutsideIterations, "Max Iterations are not valid", "Please use a valid max iteration (1-999)");
const DoubleSetting kRecordPlayblastNumIKMaxDamping
    = DoubleSetting("PlayblastNumIKMaxDamping")
          .Refuses(&OutsideDamping, "Damping factor is not valid", "Please use a valid damping factor (0-100)")
          .NaN(SettingNaN::RefuseSilently);
const DoubleSetting kRecordPlayblastNumIKRelTransTolerance
    = DoubleSetting("PlayblastNumIKRelTransTolerance")
          .Refuses(&NegativeTolerance, "Rel. translation tolerance is not valid",
              "Please use a valid rel. translation tolerance")
          .NaN(SettingNaN::RefuseSilently);

// Without the single manager the lookup has told the user; nothing is written and 0 comes back.
template <typename V> V SetOnNumIKManager(const SettingRecord<V>& record, const V& value, CommandStatus& status)
{
    // The manager is looked up on each call and its name tested before anything is read or written
    // through it. The 0 returned without one is not a stored setting; for the iterations it even
    // lies outside the allowed 1 to 999.
    const std::string manager = SceneImpl::GetNumIKManager(SceneImpl::ManagerLookup::Report);
    if (manager.empty()) {
        status = status::Unchanged;
        return V {};
    }
    return SettingSetter::Set(record, manager, value, status);
}

// Display settings.
bool NotFiniteColour(const std::string&, const scene::Color& c)
{
    // One NaN or infinite channel out of the four is enough to refuse the colour. The size of a
    // finite channel is not checked, so a value above 1 gets through this rule.
    return !(std::isfinite(c.GetR()) && std::isfinite(c.GetG()) && std::isfinite(c.GetB()) && std::isfinite(c.GetA()));
}

const ColorSetting kRecordBackgroundColor
    = ColorSetting("BckgUpColor")
          .Refuses(&NotFiniteColour, "Background color is not valid", "Please use a valid background color")
          .Compare(SettingEquality::Tolerance);

// Works on a copy, so the shared record keeps its own attribute. The upper and lower background
// colours thus differ only in the attribute name and keep the same rule, messages and comparison.
ColorSetting BackgroundColorSetting(const char* attribute)
{
    ColorSetting record = kRecordBackgroundColor;
    record.attribute = attribute;
    return record;
}

// Written as a negated comparison so that a NaN is refused together with zero and negatives; the
// form v <= 0.0 would let it through.
bool RefusesNotPositive(const std::string&, const double& v)
{
    return !(v > 0.0);
}

// Sizes: an equal size leaves the status at NothingDone, which their facades answer with nothing.
DoubleSetting SizeSetting(const char* attribute, const char* error, const char* solution)
{
    // Equality is exact here, not within a tolerance as for the colours and timeline values, so
    // even a tiny change of size counts as a new value.
    return DoubleSetting(attribute)
        .Refuses(&RefusesNotPositive, error, solution)
        .Compare(SettingEquality::Exact, status::NothingDone);
}

const DoubleSetting kRecordGizmosSensitivity = SizeSetting(
    "GizmosSensitivity", "Given gizmos sensitivity is invalid.", "Please choose a valid gizmos sensitivity.");
const DoubleSetting kRecordGizmosSize
    = SizeSetting("GizmosSize", "Given gizmos size is invalid.", "Please choose a valid gizmos size.");
const DoubleSetting kRecordJointsSize
    = SizeSetting("JointsSize", "Given joints size is invalid.", "Please choose a valid joints size.");
const DoubleSetting kRecordSelectionFontSize
    = SizeSetting("SelectionFontSize", "Given font size is invalid.", "Please choose a valid font size.");

// Validity is left to the colour's own IsValid, not to the finite test used for the background
// colours, so the two kinds may refuse different values.
const ColorSetting kRecordAmbientColor
    = ColorSetting("GlobalAmbient")
          .Refuses([](const std::string&, const scene::Color& c) { return !c.IsValid(); }, "Ambient color is not valid",
              "Please use a valid ambient color")
          .Compare(SettingEquality::Tolerance);

// Only zero is refused; a negative scale passes. Infinite and NaN values are not equal to zero and
// would pass too, so SetUnitSystemScale turns them away before this record is used.
const DoubleSetting kRecordUnitSystemScale = DoubleSetting("UnitSystemScale")
                                                 .Refuses([](const std::string&, const double& v) { return v == 0.0; },
                                                     "Scaling cannot be 0.0", "Please choose a valid scaling unit")
                                                 .Compare(SettingEquality::Tolerance)
                                                 .CompareFirst();

// A flag needs no refusal rule, since both of its values are valid, so a bare record is built from
// the attribute name at each call.
bool SetDisplayVisibility(const char* attribute, bool visible, CommandStatus& status)
{
    return SettingSetter::Set(BoolSetting(attribute), SceneImpl::GetDefaultDisplaySettings(), visible, status);
}

// Ghosts. Their frames snap to the timeline's grid and stay inside the timeline's range and their own.
double SnapGhostFrameToTimeline(const std::string&, const double& x)
{
    // The grid belongs to the timeline, not to the ghosts: it uses the timeline's start and step
    // and ignores the ghosts' own Snapping. Taking the step from TimelineFrameStep keeps a broken
    // stored value, such as 0, out of the calculation.
    return maths::Snap(x, DefaultTimeValue("StartFrame", 0.0), TimelineFrameStep());
}

// The ghosts node uses the same attribute names as the time node, StartFrame, EndFrame and
// Snapping, so only the node that is read tells them apart. DefaultTimeValue means the timeline
// and NodeSetting means the ghosts.
const DoubleSetting kRecordGhostsStartFrame
    = DoubleSetting("StartFrame")
          .Refuses(
              [](const std::string& ghosts, const double& g) {
                  // The first frame of the timeline is allowed, its last one is not. With a
                  // timeline of 0 to 100 and ghosts ending at 40, 0 and 39 pass, while -1 and 40
                  // are refused.
                  return g < DefaultTimeValue("StartFrame", 0.0) || g >= DefaultTimeValue("EndFrame", 0.0)
                      || g >= NodeSetting(ghosts, "EndFrame", 0.0);
              },
              "GhostsStartFrame is not valid", "Please use a valid GhostsStartFrame")
          .Adjust(&SnapGhostFrameToTimeline)
          .Compare(SettingEquality::Tolerance)
          .CompareFirst();

const DoubleSetting kRecordGhostsEndFrame = DoubleSetting("EndFrame")
                                                .Refuses(
                                                    [](const std::string& ghosts, const double& g) {
                                                        // The bounds are the reverse of the start's: the
                                                        // timeline's last frame is allowed and its first is
                                                        // not. With a timeline of 0 to 100 and ghosts
                                                        // starting at 10, 100 passes, while 10 and 101 are
                                                        // refused.
                                                        return g <= DefaultTimeValue("StartFrame", 0.0)
                                                            || g > DefaultTimeValue("EndFrame", 0.0)
                                                            || g <= NodeSetting(ghosts, "StartFrame", 0.0);
                                                    },
                                                    "GhostsEndFrame is not valid", "Please use a valid GhostsEndFrame")
                                                .Adjust(&SnapGhostFrameToTimeline)
                                                .Compare(SettingEquality::Tolerance)
                                                .CompareFirst();

const DoubleSetting kRecordGhostsSnapping
    = DoubleSetting("Snapping")
          .Refuses(
              [](const std::string& ghosts, const double& x) {
                  // The step may be as long as the ghosts' range but no longer. For ghosts from 10
                  // to 30, 20 passes and 20.5 is refused. The limit is read when the step is set,
                  // so it follows the current ghost frames.
                  return x < 0.01 || x > NodeSetting(ghosts, "EndFrame", 0.0) - NodeSetting(ghosts, "StartFrame", 0.0);
              },
              "Snapping is not valid", "Please use a valid snapping")
          .Compare(SettingEquality::Never);

// Both 0 and 1 are allowed. The rule comes without messages, unlike the frame rules above, and a
// NaN, which passes both comparisons, is covered by the silent policy.
const DoubleSetting kRecordGhostsIntensity
    = DoubleSetting("Intensity")
          .Refuses([](const std::string&, const double& x) { return x < 0.0 || x > 1.0; })
          .NaN(SettingNaN::RefuseSilently);

scene::Color SetGhostsColorSetting(const char* attribute, const scene::Color& color, CommandStatus& status)
{
    // Shared by the four ghost colours, which differ only in their attribute. No refusal rule is
    // attached, so the comparison within a tolerance is the only thing added to the plain record.
    return SettingSetter::Set(ColorSetting(attribute).Compare(SettingEquality::Tolerance),
        SceneImpl::GetDefaultGhostsSettings(), color, status);
}

// FBX options: the export options compare unsigned, so a negative one is out of range too; silently.
IntSetting FbxExportOption(const char* attribute, bool (*refuses)(const std::string&, const int&))
{
    // Leaving out the messages is what makes these refusals silent.
    return IntSetting(attribute).Refuses(refuses);
}

bool FbxAboveTwo(const std::string&, const int& v)
{
    // One comparison covers both ends of the range: -1 converts to the largest unsigned value and
    // is refused like 3, while 0, 1 and 2 pass.
    return static_cast<unsigned>(v) > 2U;
}

bool FbxAboveOne(const std::string&, const int& v)
{
    return static_cast<unsigned>(v) > 1U;
}

// The import scale, unlike the export options, is refused with a message.
const DoubleSetting kRecordFbxImportScaling
    = DoubleSetting("FbxImportScaling")
          .Refuses(&RefusesNotPositive, "Given scale is invalid.", "Please choose a valid scale.");

int SetFbxOptionSetting(const IntSetting& record, int value, CommandStatus& status)
{
    return SettingSetter::Set(record, SceneImpl::GetDefaultFbxOptionsSettings(), value, status);
}

// Streaming.
constexpr unsigned kMaxStreamingFPS = 60;

// Both 1 and 60 pass. The limit is cast to int so that the comparison stays signed, like the
// value.
const IntSetting kRecordStreamingFPS
    = IntSetting("StreamingFPS")
          .Refuses([](const std::string&, const int& v) { return v < 1 || v > static_cast<int>(kMaxStreamingFPS); },
              "Streaming FPS value is not valid", "Please use a valid streaming FPS (1 - 60)");

template <typename E> unsigned SetStreamingEnum(const char* attribute, unsigned value, CommandStatus& status)
{
    // The callers deal in unsigned numbers while the record works on the enumeration, so the value
    // is converted on the way in and the result of Set on the way out.
    const E stored = SettingSetter::Set(SettingRecord<E>(attribute), SceneImpl::GetDefaultStreamingSettings(),
        static_cast<E>(static_cast<int>(value)), status);
    return static_cast<unsigned>(stored);
}

bool SetStreamingFlag(const char* attribute, bool value, CommandStatus& status)
{
    return SettingSetter::Set(BoolSetting(attribute), SceneImpl::GetDefaultStreamingSettings(), value, status);
}

// Sketch settings.
bool SetSketchFlag(const char* attribute, bool value, CommandStatus& status)
{
    return SettingSetter::Set(BoolSetting(attribute), SceneImpl::GetDefaultSketchSettings(), value, status);
}

// The smallest threshold accepted is 1.
const IntSetting kRecordBrushThreshold = IntSetting("BrushThreshold")
                                             .Refuses([](const std::string&, const int& v) { return v <= 0; },
                                                 "Given threshold is invalid.", "Please choose a valid threshold.");
const DoubleSetting kRecordSketchWidth
    = DoubleSetting("SketchWidth")
          .Refuses(&RefusesNotPositive, "Given width is invalid.", "Please choose a valid width.");

// The poses cache and the trails sample the playback range at the snapping step: a setter that moves the frames
// they sample (the first grid frame, the count within the cache's limit, the step) leaves the trails out of date,
// and the cache samples only the frames it does not hold yet. One that leaves those frames as they were, such as
// an end moved about past the limit, costs no resampling.
template <typename Setter> double ResampleAfter(Setter setter)
{
    // Reads the step from SnappingOut, the value the node repaired, so it is the one really used
    // for sampling. Dividing the playback start by it and rounding up numbers the first grid
    // frame: a start of 5 with a step of 2 gives 3, which is frame 6. Moving the start to 5.5
    // still gives 3, so that part of the key does not change.
    const auto sampling = [] {
        const double snapping = DefaultTimeValue("SnappingOut", 1.0);
        const int frames = SettingSetter::Read(SceneImpl::GetDefaultTime(), "NbPlaybackFrames", 0);
        return std::make_tuple(std::ceil(DefaultTimeValue("PlaybackStartFrame", 0.0) / snapping),
            std::min(frames, SceneImpl::kMaxPosesCacheFrames), snapping);
    };
    // Has to be taken before the setter runs, since the setter overwrites the attributes being
    // compared.
    const auto before = sampling();
    const double result = setter();
    // Compares what the nodes hold, not the status, so it also notices frames moved by a follow-up
    // write. A refused value that leaves the three numbers alone triggers no update.
    if (sampling() != before) {
        SceneImpl::UpdateTrails();
    }
    return result;
}

} // namespace

// Needs the wrapper although it sets the timeline's start, because raising that can push the
// playback start along with it.
double SceneImpl::SetStartFrame(double frame, CommandStatus& status)
{
    return ResampleAfter([&] { return SettingSetter::Set(kRecordStartFrame, GetDefaultTime(), frame, status); });
}

// Wrapped for the same reason as the start: shortening the timeline can pull the playback end back
// and change the number of frames.
double SceneImpl::SetEndFrame(double frame, CommandStatus& status)
{
    return ResampleAfter([&] { return SettingSetter::Set(kRecordEndFrame, GetDefaultTime(), frame, status); });
}

double SceneImpl::SetPlaybackStartFrame(double frame, CommandStatus& status)
{
    return ResampleAfter(
        [&] { return SettingSetter::Set(kRecordPlaybackStartFrame, GetDefaultTime(), frame, status); });
}

double SceneImpl::SetPlaybackEndFrame(double frame, CommandStatus& status)
{
    return ResampleAfter([&] { return SettingSetter::Set(kRecordPlaybackEndFrame, GetDefaultTime(), frame, status); });
}

// The step is part of the sampling key, so an accepted new step refreshes the trails even when the
// playback range stays where it was.
double SceneImpl::SetSnapping(double snapping, CommandStatus& status)
{
    return ResampleAfter([&] { return SettingSetter::Set(kRecordSnapping, GetDefaultTime(), snapping, status); });
}

// Not wrapped in ResampleAfter: the FPS is not one of the attributes the sampling key is made
// from. The same goes for the speed factor.
double SceneImpl::SetFPS(double fps, CommandStatus& status)
{
    return SettingSetter::Set(kRecordFPS, GetDefaultTime(), fps, status);
}

double SceneImpl::SetPlaybackSpeedFactor(double factor, CommandStatus& status)
{
    return SettingSetter::Set(kRecordPlaybackSpeedFactor, GetDefaultTime(), factor, status);
}

int SceneImpl::SetNumIKMaxIters(int iterations, CommandStatus& status)
{
    return SetOnNumIKManager(kRecordNumIKMaxIters, iterations, status);
}

double SceneImpl::SetNumIKMaxDamping(double damping, CommandStatus& status)
{
    return SetOnNumIKManager(kRecordNumIKMaxDamping, damping, status);
}

double SceneImpl::SetNumIKRelTransTolerance(double tolerance, CommandStatus& status)
{
    return SetOnNumIKManager(kRecordNumIKRelTransTolerance, tolerance, status);
}

int SceneImpl::SetPlayblastNumIKMaxIters(int iterations, CommandStatus& status)
{
    return SetOnNumIKManager(kRecordPlayblastNumIKMaxIters, iterations, status);
}

double SceneImpl::SetPlayblastNumIKMaxDamping(double damping, CommandStatus& status)
{
    return SetOnNumIKManager(kRecordPlayblastNumIKMaxDamping, damping, status);
}

double SceneImpl::SetPlayblastNumIKRelTransTolerance(double tolerance, CommandStatus& status)
{
    return SetOnNumIKManager(kRecordPlayblastNumIKRelTransTolerance, tolerance, status);
}

// Returns nothing, so the status is the only way for a caller to learn whether the colour was
// taken.
void SceneImpl::SetBackgroundUpColor(const scene::Color& color, CommandStatus& status)
{
    SettingSetter::Set(BackgroundColorSetting("BckgUpColor"), GetDefaultDisplaySettings(), color, status);
}

void SceneImpl::SetBackgroundDownColor(const scene::Color& color, CommandStatus& status)
{
    SettingSetter::Set(BackgroundColorSetting("BckgDownColor"), GetDefaultDisplaySettings(), color, status);
}

bool SceneImpl::SetGridVisibility(bool visible, CommandStatus& status)
{
    return SetDisplayVisibility("GridVisibility", visible, status);
}

bool SceneImpl::SetGroundVisibility(bool visible, CommandStatus& status)
{
    return SetDisplayVisibility("GroundVisibility", visible, status);
}

bool SceneImpl::SetJointsVisibility(bool visible, CommandStatus& status)
{
    return SetDisplayVisibility("JointsVisibility", visible, status);
}

bool SceneImpl::SetMeshesVisibility(bool visible, CommandStatus& status)
{
    return SetDisplayVisibility("MeshesVisibility", visible, status);
}

bool SceneImpl::SetWireframeVisibility(bool visible, CommandStatus& status)
{
    return SetDisplayVisibility("WireframeVisibility", visible, status);
}

bool SceneImpl::SetShadowsVisibility(bool visible, CommandStatus& status)
{
    return SetDisplayVisibility("ShadowsVisibility", visible, status);
}

bool SceneImpl::SetSkinWeightsVisibility(bool visible, CommandStatus& status)
{
    return SetDisplayVisibility("SkinWeightsVisibility", visible, status);
}

bool SceneImpl::SetEffectorsVisibility(bool visible, CommandStatus& status)
{
    return SetDisplayVisibility("EffectorsVisibility", visible, status);
}

bool SceneImpl::SetEffTripodsVisibility(bool visible, CommandStatus& status)
{
    return SetDisplayVisibility("EffTripodsVisibility", visible, status);
}

bool SceneImpl::SetLightsVisibility(bool visible, CommandStatus& status)
{
    return SetDisplayVisibility("LightsVisibility", visible, status);
}

bool SceneImpl::SetFlashlightVisibility(bool visible, CommandStatus& status)
{
    return SetDisplayVisibility("FlashlightVisibility", visible, status);
}

bool SceneImpl::SetTexturesVisibility(bool visible, CommandStatus& status)
{
    return SetDisplayVisibility("TexturesVisibility", visible, status);
}

bool SceneImpl::SetTrajectoryVisibility(bool visible, CommandStatus& status)
{
    return SetDisplayVisibility("TrajectoryVisibility", visible, status);
}

double SceneImpl::SetGizmosSensitivity(double sensitivity, CommandStatus& status)
{
    return SettingSetter::Set(kRecordGizmosSensitivity, GetDefaultDisplaySettings(), sensitivity, status);
}

double SceneImpl::SetGizmosSize(double size, CommandStatus& status)
{
    return SettingSetter::Set(kRecordGizmosSize, GetDefaultDisplaySettings(), size, status);
}

double SceneImpl::SetJointsSize(double size, CommandStatus& status)
{
    return SettingSetter::Set(kRecordJointsSize, GetDefaultDisplaySettings(), size, status);
}

double SceneImpl::SetSelectionFontSize(double size, CommandStatus& status)
{
    return SettingSetter::Set(kRecordSelectionFontSize, GetDefaultDisplaySettings(), size, status);
}

scene::Color SceneImpl::SetAmbientColor(const scene::Color& color, CommandStatus& status)
{
    return SettingSetter::Set(kRecordAmbientColor, GetDefaultSceneSettings(), color, status);
}

double SceneImpl::SetUnitSystemScale(double scale)
{
    const std::string settings = GetDefaultSceneSettings();
    // Catches infinity and NaN ahead of the record, whose rule only looks for zero. The user is
    // warned and the present scale comes back, with nothing written.
    if (!std::isfinite(scale)) {
        gLogger.Report(QStringLiteral("Scaling is not valid"), QStringLiteral("Please choose a valid scaling unit"),
            Logger::Warning);
        return GetUnitSystemScale();
    }
    // This method has no status to fill in, so the outcome goes to a local that is dropped;
    // callers only get the resulting scale.
    CommandStatus ignored = status::NothingDone;
    return SettingSetter::Set(kRecordUnitSystemScale, settings, scale, ignored);
}

double SceneImpl::SetGhostsStartFrame(double frame, CommandStatus& status)
{
    return SettingSetter::Set(kRecordGhostsStartFrame, GetDefaultGhostsSettings(), frame, status);
}

double SceneImpl::SetGhostsEndFrame(double frame, CommandStatus& status)
{
    return SettingSetter::Set(kRecordGhostsEndFrame, GetDefaultGhostsSettings(), frame, status);
}

double SceneImpl::SetGhostsSnapping(double snapping, CommandStatus& status)
{
    return SettingSetter::Set(kRecordGhostsSnapping, GetDefaultGhostsSettings(), snapping, status);
}

double SceneImpl::SetGhostsIntensity(double intensity, CommandStatus& status)
{
    return SettingSetter::Set(kRecordGhostsIntensity, GetDefaultGhostsSettings(), intensity, status);
}

scene::GhostsViewMode SceneImpl::SetGhostsViewMode(scene::GhostsViewMode mode, CommandStatus& status)
{
    return SettingSetter::Set(
        SettingRecord<scene::GhostsViewMode>("ViewMode"), GetDefaultGhostsSettings(), mode, status);
}

bool SceneImpl::SetGhostsVisibility(bool visible, CommandStatus& status)
{
    return SettingSetter::Set(BoolSetting("Visibility"), GetDefaultGhostsSettings(), visible, status);
}

scene::Color SceneImpl::SetGhostsPrecedingStartColor(const scene::Color& color, CommandStatus& status)
{
    return SetGhostsColorSetting("PrecedingStartColor", color, status);
}

scene::Color SceneImpl::SetGhostsPrecedingEndColor(const scene::Color& color, CommandStatus& status)
{
    return SetGhostsColorSetting("PrecedingEndColor", color, status);
}

scene::Color SceneImpl::SetGhostsFollowingStartColor(const scene::Color& color, CommandStatus& status)
{
    return SetGhostsColorSetting("FollowingStartColor", color, status);
}

scene::Color SceneImpl::SetGhostsFollowingEndColor(const scene::Color& color, CommandStatus& status)
{
    return SetGhostsColorSetting("FollowingEndColor", color, status);
}

int SceneImpl::SetFbxExportBakeMode(int mode, CommandStatus& status)
{
    return SetFbxOptionSetting(FbxExportOption("BakeMode", &FbxAboveTwo), mode, status);
}

int SceneImpl::SetFbxExportFileFormat(int format, CommandStatus& status)
{
    return SetFbxOptionSetting(FbxExportOption("FileFormat", &FbxAboveTwo), format, status);
}

int SceneImpl::SetFbxExportFramesRangeMode(int mode, CommandStatus& status)
{
    return SetFbxOptionSetting(FbxExportOption("FramesRangeMode", &FbxAboveTwo), mode, status);
}

// Only 0 and 1 pass, one value fewer than for the other three export options, so this takes a
// choice between two versions and not a version number.
int SceneImpl::SetFbxFileVersion(int version, CommandStatus& status)
{
    return SetFbxOptionSetting(FbxExportOption("FbxFileVersion", &FbxAboveOne), version, status);
}

bool SceneImpl::SetFbxImportCameras(bool import, CommandStatus& status)
{
    // The value from Set is dropped and the argument is returned, unlike in the other flag
    // setters; the status still tells what happened. The lights below do the same.
    SettingSetter::Set(BoolSetting("FbxImportCameras"), GetDefaultFbxOptionsSettings(), import, status);
    return import;
}

bool SceneImpl::SetFbxImportLights(bool import, CommandStatus& status)
{
    SettingSetter::Set(BoolSetting("FbxImportLights"), GetDefaultFbxOptionsSettings(), import, status);
    return import;
}

double SceneImpl::SetFbxImportScaling(double scaling, CommandStatus& status)
{
    return SettingSetter::Set(kRecordFbxImportScaling, GetDefaultFbxOptionsSettings(), scaling, status);
}

unsigned SceneImpl::SetStreamingMode(unsigned mode, CommandStatus& status)
{
    return SetStreamingEnum<scene::StreamingMode>("StreamingMode", mode, status);
}

// A request of 4000000000 would not fit in an int, so it is first cut to 61, which the record then
// refuses. 60 passes unchanged, and 0 is left to the lower bound of the record.
unsigned SceneImpl::SetStreamingFPS(unsigned fps, CommandStatus& status)
{
    // Anything above the bound is refused, so it need not survive the conversion.
    const int requested = static_cast<int>(std::min(fps, kMaxStreamingFPS + 1));
    return static_cast<unsigned>(
        SettingSetter::Set(kRecordStreamingFPS, GetDefaultStreamingSettings(), requested, status));
}

unsigned SceneImpl::SetStreamingJointOrientMode(unsigned mode, CommandStatus& status)
{
    // This attribute has no Streaming prefix, while the mode, the FPS and the joint space do. The
    // strings are the keys on the node, so do not rename one to match the others.
    return SetStreamingEnum<scene::StreamingJointOrientMode>("JointOrientMode", mode, status);
}

unsigned SceneImpl::SetStreamingJointSpace(unsigned space, CommandStatus& status)
{
    return SetStreamingEnum<scene::Space>("StreamingJointSpace", space, status);
}

bool SceneImpl::SetStreamInactive(bool inactive, CommandStatus& status)
{
    return SetStreamingFlag("StreamInactive", inactive, status);
}

bool SceneImpl::SetSendInactive(bool inactive, CommandStatus& status)
{
    return SetStreamingFlag("SendInactive", inactive, status);
}

// Despite the name, this stores the state it is given and does not flip the old one, so repeating
// a call with the same argument gives the same setting. The other Toggle methods work alike.
bool SceneImpl::ToggleAutoBranch(bool checked, CommandStatus& status)
{
    return SetSketchFlag("AutoBranch", checked, status);
}

bool SceneImpl::ToggleCameraNormal(bool checked, CommandStatus& status)
{
    return SetSketchFlag("CameraNormal", checked, status);
}

bool SceneImpl::ToggleRenormalization(bool checked, CommandStatus& status)
{
    return SetSketchFlag("Renormalize", checked, status);
}

bool SceneImpl::ToggleTwist(bool checked, CommandStatus& status)
{
    return SetSketchFlag("Twist", checked, status);
}

bool SceneImpl::ToggleWindow(bool checked, CommandStatus& status)
{
    return SetSketchFlag("Window", checked, status);
}

bool SceneImpl::VerboseSketch(bool enable, CommandStatus& status)
{
    return SetSketchFlag("Verbose", enable, status);
}

bool SceneImpl::VisualizeSketch(bool enable, CommandStatus& status)
{
    return SetSketchFlag("Visual", enable, status);
}

scene::Color SceneImpl::SetSketchColor(const scene::Color& color, CommandStatus& status)
{
    return SettingSetter::Set(
        ColorSetting("SketchColor").Compare(SettingEquality::Tolerance), GetDefaultSketchSettings(), color, status);
}

scene::SketchingMode SceneImpl::SetSketchSketchingMode(scene::SketchingMode mode, CommandStatus& status)
{
    return SettingSetter::Set(
        SettingRecord<scene::SketchingMode>("SketchingMode"), GetDefaultSketchSettings(), mode, status);
}

bool SceneImpl::SetSketchPrevAutoBranch(bool autoBranch, CommandStatus& status)
{
    return SetSketchFlag("PrevAutoBranch", autoBranch, status);
}

int SceneImpl::SetBrushThreshold(int threshold, CommandStatus& status)
{
    return SettingSetter::Set(kRecordBrushThreshold, GetDefaultSketchSettings(), threshold, status);
}

double SceneImpl::SetSketchWidth(double width, CommandStatus& status)
{
    return SettingSetter::Set(kRecordSketchWidth, GetDefaultSketchSettings(), width, status);
}

} // namespace velk::command
