/*
 * Runs the curve view by reading attributes of scene nodes, computing a value and writing it back.
 * Navigation turns pointer deltas into a frame window, an offset and a scale, with the two window
 * setters doing the range checks for the methods that move the window. Selection keeps an ordered
 * key list and a leader on the group, and on each key a mask of components; a drag reads the list
 * and the masks to decide which values to move. The one variable is the list saved when a
 * rectangle starts, so StartSelectByRect has to run before SelectByRect.
 */
#include "command/AnimCurvesViewImpl.h"

#include "command/CommandImpl.h"
#include "command/CommandState.h"
#include "command/NodeAttributes.h"
#include "command/NodeImpl.h"
#include "command/RendererFacade.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "common/PrintMessage.h"
#include "maths/QuatExpMap.h"
#include "maths/Real3.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SceneGraph.h"

#include <algorithm>
#include <cmath>

namespace velk::command {

namespace curveviewworkers {

namespace T = scene::NodeTypes;

using attributes::Find;
using attributes::Graph;
using attributes::Read;
using attributes::Write;

std::string Settings()
{
    return SceneImpl::GetDefaultAnimCurvesViewSettings();
}

// A missing attribute reads as 0, so without UnprojectTime, for example, a drag leaves the frame
// window where it is.
double Setting(const char* attributeName)
{
    return Read(Settings(), attributeName, 0.0);
}

double TimeSetting(const char* attributeName)
{
    return Read(SceneImpl::GetDefaultTime(), attributeName, 0.0);
}

std::string Group()
{
    return SceneImpl::GetDefaultKeysInACVSelectionGroup();
}

// The caller passes its own __LINE__, because the macro expanded in here would give this line for
// every message. The message goes in as an argument, not as the format, so a percent sign in it is
// printed as it stands.
void Trace(int line, const std::string& message)
{
    common::PrintMessage(3, "%s(%d): %s", __FILE__, line, message.c_str());
}

// Tolerance below which two frames, deltas or scales count as equal. It also loosens the one-step
// minimum of the window, so that rounding does not refuse a window of exactly one step.
constexpr double kSame = 1e-05;
// Tolerance for landing on an edge of the window while stepping; wider than kSame because index *
// step + start gathers rounding error.
constexpr double kWindowEdge = 1e-04;
// Pixels of drag that change the scale factor by 1: a drag of 120 gives a factor of 1.1 before the
// sensitivity is applied.
constexpr double kZoomStepDivisor = 1200.0;
constexpr double kMinPlaybackZoom = 0.01;
constexpr double kMaxPlaybackZoom = 1.0;
// The limits of Scale are also spelled out in the two warnings there, so a change here has to be
// made in those texts too.
constexpr double kMinScale = 0.0001;
constexpr double kMaxScale = 500.0;
constexpr double kPickTolerance = 5.0;

// Shared by the six visibility setters. A missing attribute reads as false, so hiding a component
// that has no attribute ends as Unchanged without a write.
bool SetVisibility(const char* attributeName, bool visible, CommandStatus& status)
{
    const bool current = Read(Settings(), attributeName, false);
    if (current == visible) {
        status = status::Unchanged;
        return current;
    }
    Write(Settings(), attributeName, visible);
    status = status::Changed;
    return visible;
}

// True means refused, with status already set; on false the status is left for the caller to fill.
// It has to run before the first write, since a NaN stored in a setting would make each later
// value computed from it NaN as well.
bool RefuseDelta(double a, double b, CommandStatus& status)
{
    if (std::isfinite(a) && std::isfinite(b)) {
        return false;
    }
    gLogger.Report(QStringLiteral("The curve view cannot move by a delta that is not a number."),
        QStringLiteral("Please try again with a finite delta."), Logger::Warning);
    status = status::Rejected;
    return true;
}

// Writes Nodes, then Leader = the list's last key ("" when empty).
void WriteSelection(const std::vector<std::string>& keys)
{
    Write(Group(), "Nodes", keys);
    Write(Group(), "Leader", keys.empty() ? std::string() : keys.back());
}

// Goes by the type's name: a type whose name contains "Key", in that case, passes. An unknown uuid
// gives false, so callers need no null check of their own.
bool IsKey(const std::string& uuid)
{
    scenegraph::SGBaseNode* node = Graph()->GetNode(uuid);
    return node != nullptr && node->GetTypeName().find("Key") != std::string::npos;
}

// The mode is used as a bit mask over the components: 1, 2 and 4 stand for the indices 0, 1 and 2
// of a Real3, as AddToComponents reads them. It is passed around as an int so that masks can be
// combined with | and ^.
int ManipulationMode(const std::string& keyUuid)
{
    return static_cast<int>(Read(keyUuid, "KeyManipulationMode", scene::KeyManipulationMode::None));
}

void SetManipulationMode(const std::string& keyUuid, int mode)
{
    Write(keyUuid, "KeyManipulationMode", static_cast<scene::KeyManipulationMode>(mode));
}

// Adds delta to the components of v that the mode's bits select; false for a mode outside 0 to 7.
bool AddToComponents(maths::Real3& v, int mode, double delta)
{
    // Checked before the loop so that a refused mode leaves v untouched; TranslateKey and
    // RotateKey then write back the value they read.
    if (mode < 0 || mode > 7) {
        Trace(__LINE__, "Unknown KeyManipulationMode " + std::to_string(mode));
        return false;
    }
    // Mode 5 is binary 101, so delta goes to v[0] and v[2] while v[1] stays. Mode 0 changes
    // nothing and still counts as valid.
    for (unsigned axis = 0; axis < 3; ++axis) {
        if ((mode & (1 << axis)) != 0) {
            v[axis] += delta;
        }
    }
    return true;
}

// Guarded by the scene mutex: the selection a rectangle adds to.
std::vector<std::string> gSavedSelection;

} // namespace curveviewworkers

bool AnimCurvesViewImpl::GetTxVisibility()
{
    return curveviewworkers::Read(curveviewworkers::Settings(), "TxVisibility", false);
}

bool AnimCurvesViewImpl::GetTyVisibility()
{
    return curveviewworkers::Read(curveviewworkers::Settings(), "TyVisibility", false);
}

bool AnimCurvesViewImpl::GetTzVisibility()
{
    return curveviewworkers::Read(curveviewworkers::Settings(), "TzVisibility", false);
}

bool AnimCurvesViewImpl::GetRxVisibility()
{
    return curveviewworkers::Read(curveviewworkers::Settings(), "RxVisibility", false);
}

bool AnimCurvesViewImpl::GetRyVisibility()
{
    return curveviewworkers::Read(curveviewworkers::Settings(), "RyVisibility", false);
}

bool AnimCurvesViewImpl::GetRzVisibility()
{
    return curveviewworkers::Read(curveviewworkers::Settings(), "RzVisibility", false);
}

bool AnimCurvesViewImpl::SetTxVisibility(bool visible, CommandStatus& status)
{
    return curveviewworkers::SetVisibility("TxVisibility", visible, status);
}

bool AnimCurvesViewImpl::SetTyVisibility(bool visible, CommandStatus& status)
{
    return curveviewworkers::SetVisibility("TyVisibility", visible, status);
}

bool AnimCurvesViewImpl::SetTzVisibility(bool visible, CommandStatus& status)
{
    return curveviewworkers::SetVisibility("TzVisibility", visible, status);
}

bool AnimCurvesViewImpl::SetRxVisibility(bool visible, CommandStatus& status)
{
    return curveviewworkers::SetVisibility("RxVisibility", visible, status);
}

bool AnimCurvesViewImpl::SetRyVisibility(bool visible, CommandStatus& status)
{
    return curveviewworkers::SetVisibility("RyVisibility", visible, status);
}

bool AnimCurvesViewImpl::SetRzVisibility(bool visible, CommandStatus& status)
{
    return curveviewworkers::SetVisibility("RzVisibility", visible, status);
}

float AnimCurvesViewImpl::GetACVLayerOpacity()
{
    return static_cast<float>(curveviewworkers::Setting("AcvLayerOpacity"));
}

// The stored double comes back as exactly the float that was written, so a plain == is enough to
// find a repeated value.
float AnimCurvesViewImpl::SetACVLayerOpacity(float opacity, CommandStatus& status)
{
    const float current = GetACVLayerOpacity();
    if (current == opacity) {
        status = status::Unchanged;
        return current;
    }
    curveviewworkers::Write(curveviewworkers::Settings(), "AcvLayerOpacity", static_cast<double>(opacity));
    status = status::Changed;
    return opacity;
}

double AnimCurvesViewImpl::GetPlaybackStart()
{
    return curveviewworkers::Setting("AcvPlaybackStart");
}

double AnimCurvesViewImpl::GetPlaybackEnd()
{
    return curveviewworkers::Setting("AcvPlaybackEnd");
}

double AnimCurvesViewImpl::GetPlaybackZoom()
{
    return curveviewworkers::Setting("AcvPlaybackZoom");
}

// A refused frame leaves the window alone and returns the start still in force, so a caller can
// put the result back into its input field.
double AnimCurvesViewImpl::SetPlaybackStart(double frame, CommandStatus& status)
{
    const double first = curveviewworkers::TimeSetting("StartFrame");
    const double step = curveviewworkers::TimeSetting("Snapping");
    const double start = GetPlaybackStart();
    const double end = GetPlaybackEnd();
    // NaN needs its own test: each comparison with it is false, so it would pass the others and be
    // written. The last test keeps the window one step wide: with step 1 and end 10, frame 9
    // passes and 9.5 is refused.
    if (std::isnan(frame) || frame < first || frame >= end || step - curveviewworkers::kSame > std::fabs(end - frame)) {
        gLogger.Report(QStringLiteral("Playback start frame is invalid"),
            QStringLiteral("Please try again with a valid playback start frame"), Logger::Warning);
        status = status::Rejected;
        return start;
    }
    // Comes after the range checks, so a stored start that has fallen outside the interval is
    // reported as Rejected and not as Unchanged.
    if (std::fabs(frame - start) < curveviewworkers::kSame) {
        status = status::Unchanged;
        return start;
    }
    curveviewworkers::Write(curveviewworkers::Settings(), "AcvPlaybackStart", frame);
    status = status::Changed;
    return frame;
}

// Mirrors SetPlaybackStart with the checks turned round: the frame may not pass the animation's
// EndFrame and has to lie at least one step after the stored start. Because each setter tests
// against the other stored edge, the order of two calls matters when both edges move.
double AnimCurvesViewImpl::SetPlaybackEnd(double frame, CommandStatus& status)
{
    const double last = curveviewworkers::TimeSetting("EndFrame");
    const double step = curveviewworkers::TimeSetting("Snapping");
    const double start = GetPlaybackStart();
    const double end = GetPlaybackEnd();
    if (std::isnan(frame) || frame > last || frame <= start
        || step - curveviewworkers::kSame > std::fabs(frame - start)) {
        gLogger.Report(QStringLiteral("Playback end frame is invalid"),
            QStringLiteral("Please try again with a valid playback end frame"), Logger::Warning);
        status = status::Rejected;
        return end;
    }
    if (std::fabs(frame - end) < curveviewworkers::kSame) {
        status = status::Unchanged;
        return end;
    }
    curveviewworkers::Write(curveviewworkers::Settings(), "AcvPlaybackEnd", frame);
    status = status::Changed;
    return frame;
}

double AnimCurvesViewImpl::ScalePlayback(double delta, CommandStatus& status)
{
    if (curveviewworkers::RefuseDelta(delta, 0.0, status)) {
        return GetPlaybackZoom();
    }
    const double zoom = GetPlaybackZoom();
    // A positive delta lowers the zoom: from 0.5 a delta of 0.2 gives 0.3, and a delta of 0.8
    // stops at 0.01.
    const double newZoom
        = std::min(std::max(zoom - delta, curveviewworkers::kMinPlaybackZoom), curveviewworkers::kMaxPlaybackZoom);
    curveviewworkers::Write(curveviewworkers::Settings(), "AcvPlaybackZoom", newZoom);

    // Both edges move by the same amount in opposite directions, so the middle of the window stays
    // put until an edge is clamped. With UnprojectTime 10, a delta of 0.2 turns the window 10 to
    // 20 into 8 to 22.
    const double shift = delta * curveviewworkers::Setting("UnprojectTime");
    const double oldStart = GetPlaybackStart();
    const double oldEnd = GetPlaybackEnd();
    double start = oldStart - shift;
    double end = oldEnd + shift;
    // A strong negative delta can bring the edges within a step of each other or make them cross;
    // the window then stays as it was.
    if (curveviewworkers::TimeSetting("Snapping") >= end - start) {
        status = status::Unchanged;
        return zoom;
    }
    // Clamping first lets a window that widens past the animation stop at its limits; unclamped,
    // the setters would refuse the frame and log a warning.
    start = std::max(start, curveviewworkers::TimeSetting("StartFrame"));
    end = std::min(end, curveviewworkers::TimeSetting("EndFrame"));
    status = status::Unchanged;
    // An edge held at its limit has not moved, so its setter is skipped. The start goes first and
    // is tested against the old end, then the end against the new start. Each setter overwrites
    // status, so the last one called decides what the caller sees.
    if (std::fabs(start - oldStart) > curveviewworkers::kSame) {
        status = status::Changed;
        SetPlaybackStart(start, status);
    }
    if (std::fabs(end - oldEnd) > curveviewworkers::kSame) {
        status = status::Changed;
        SetPlaybackEnd(end, status);
    }
    return newZoom;
}

double AnimCurvesViewImpl::Offset(double deltaX, double deltaY, CommandStatus& status)
{
    if (curveviewworkers::RefuseDelta(deltaX, deltaY, status)) {
        return curveviewworkers::Setting("Offset");
    }
    // The vertical part is independent of the window and is stored first, so it takes effect even
    // when the horizontal part is turned down below.
    const double offset = curveviewworkers::Setting("Offset") - deltaY * curveviewworkers::Setting("OffsetSensitivity");
    curveviewworkers::Write(curveviewworkers::Settings(), "Offset", offset);

    // Dragging to the right shows earlier frames.
    const double shift = -deltaX * curveviewworkers::Setting("UnprojectTime");
    const double start = GetPlaybackStart() + shift;
    const double end = GetPlaybackEnd() + shift;
    // The window keeps its width, so it is not moved at all if either edge would leave the
    // animation. In an animation of 0 to 100, the window 80 to 100 shifted by 5 would end at 105
    // and stays. Only the vertical pan can then count as a change.
    if (start < curveviewworkers::TimeSetting("StartFrame") || end > curveviewworkers::TimeSetting("EndFrame")) {
        status = std::fabs(deltaY) < curveviewworkers::kSame ? status::Unchanged : status::Changed;
        return offset;
    }
    // The answers of the setters are dropped: Offset has already been written, so the command
    // reports a change whatever they say.
    CommandStatus edgeStatus = status::NothingDone;
    SetPlaybackStart(start, edgeStatus);
    SetPlaybackEnd(end, edgeStatus);
    status = status::Changed;
    return offset;
}

double AnimCurvesViewImpl::Scale(double deltaX, double deltaY, CommandStatus& status)
{
    if (curveviewworkers::RefuseDelta(deltaX, deltaY, status)) {
        return curveviewworkers::Setting("Scale");
    }
    const double scale = curveviewworkers::Setting("Scale");
    // The zoom multiplies the present scale, so equal drags give equal ratios. With a sensitivity
    // of 1 and a scale of 2, a deltaY of 120 gives 2.2, and a deltaX of 120 gives 1.8 because it
    // counts the other way.
    double newScale = ((deltaY - deltaX) / curveviewworkers::kZoomStepDivisor + 1.0)
        * curveviewworkers::Setting("ScaleSensitivity") * scale;
    bool limited = false;
    if (newScale < curveviewworkers::kMinScale) {
        newScale = curveviewworkers::kMinScale;
        limited = true;
        gLogger.Report(QStringLiteral("Scale factor out of [0.0001 - 500]."),
            QStringLiteral("Scale factor has been clamped."), Logger::Warning);
    } else if (newScale > curveviewworkers::kMaxScale) {
        newScale = curveviewworkers::kMaxScale;
        limited = true;
        gLogger.Report(QStringLiteral("Scale factor exceeded out of [0.0001 - 500]."),
            QStringLiteral("Scale factor has been clamped."), Logger::Warning);
    }
    // A clamped value skips this test, so a zoom against a limit is written and reported as
    // Changed even if the scale already stood there.
    if (!limited && std::fabs(newScale - scale) < curveviewworkers::kSame) {
        status = status::Unchanged;
        return scale;
    }
    curveviewworkers::Write(curveviewworkers::Settings(), "Scale", newScale);
    status = status::Changed;
    return newScale;
}

namespace curveviewworkers {

// The step's index of the current frame in the window, rounded to the nearest step toward zero.
int StepIndex(double start, double frame, double step)
{
    return static_cast<int>((frame - start) / step + 0.5);
}

} // namespace curveviewworkers

double AnimCurvesViewImpl::GoToNextFrame(CommandStatus& status)
{
    const double start = GetPlaybackStart();
    const double end = GetPlaybackEnd();
    const double step = SceneImpl::GetSnapping();
    // Stepping from the rounded index puts a current frame that lies between steps back on the
    // grid, which is counted from the window's start: with start 10 and step 1, frame 12.4 leads
    // to 13.
    double frame = (curveviewworkers::StepIndex(start, SceneImpl::GetCurrentFrame(), step) + 1) * step + start;
    // Snapping to the edge comes before the wrap, since rounding could place the last step a hair
    // past the end and send it to the start. In a window of 1 to 24 with step 1, frame 23 leads to
    // 24, and 24 leads round to 1.
    if (std::fabs(frame - end) < curveviewworkers::kWindowEdge) {
        frame = end;
    } else if (frame > end) {
        frame = start;
    }
    SceneImpl::SetCurrentFrame(frame, status);
    return frame;
}

double AnimCurvesViewImpl::GoToPreviousFrame(CommandStatus& status)
{
    const double start = GetPlaybackStart();
    const double step = SceneImpl::GetSnapping();
    double frame = (curveviewworkers::StepIndex(start, SceneImpl::GetCurrentFrame(), step) - 1) * step + start;
    // As in GoToNextFrame, a result within the tolerance is taken as the start itself; only one
    // clearly before it wraps to the far side of the window.
    if (std::fabs(frame - start) < curveviewworkers::kWindowEdge) {
        frame = start;
    } else if (frame < start) {
        frame = static_cast<int>(GetPlaybackEnd() / step) * step;
    }
    SceneImpl::SetCurrentFrame(frame, status);
    return frame;
}

double AnimCurvesViewImpl::GoToPlaybackStartFrame(CommandStatus& status)
{
    const double frame = GetPlaybackStart();
    SceneImpl::SetCurrentFrame(frame, status);
    return frame;
}

double AnimCurvesViewImpl::GoToPlaybackEndFrame(CommandStatus& status)
{
    const double frame = GetPlaybackEnd();
    SceneImpl::SetCurrentFrame(frame, status);
    return frame;
}

std::vector<std::string> AnimCurvesViewImpl::GetSelectedKeys()
{
    return curveviewworkers::Read(curveviewworkers::Group(), "SelectedNodes", std::vector<std::string>());
}

std::string AnimCurvesViewImpl::GetSelectedKeysLeader()
{
    return curveviewworkers::Read(curveviewworkers::Group(), "Leader", std::string());
}

// Each call adds to the values as they stand, so deltaY has to be the movement since the last call
// and not the distance from the press.
void AnimCurvesViewImpl::ManipulateSelectedKeysAndTangents(double /*deltaX*/, double deltaY, CommandStatus& status)
{
    status = status::Unchanged;
    const std::vector<std::string> keys = GetSelectedKeys();
    if (keys.empty()) {
        return;
    }
    // The pixel axis points down, so dragging up raises the values.
    const double translation = -(curveviewworkers::Setting("UnprojectTranslation") * deltaY);
    const double rotation = -(curveviewworkers::Setting("UnprojectRotation") * deltaY);
    for (const std::string& key : keys) {
        scenegraph::SGBaseNode* node = curveviewworkers::Graph()->GetNode(key);
        const int type = node != nullptr ? node->GetType() : curveviewworkers::T::NoType;
        if (type == curveviewworkers::T::TKey) {
            TranslateKey(key, translation);
        } else if (type == curveviewworkers::T::QuatKey || type == curveviewworkers::T::ExpMapKey) {
            RotateKey(key, rotation);
        } else {
            curveviewworkers::Trace(__LINE__, "Case not handled yet!");
        }
        status = status::Changed;
    }
}

// The value is not on the key but on the transform upstream of it, while the mask of components is
// read from the key itself.
void AnimCurvesViewImpl::TranslateKey(const std::string& keyUuid, double delta)
{
    scenegraph::SGBaseNode* node = curveviewworkers::Graph()->GetNode(keyUuid);
    if (node == nullptr || node->GetType() != curveviewworkers::T::TKey) {
        curveviewworkers::Trace(__LINE__, "TranslateKey must be called with a TKey");
    }
    const int mode = curveviewworkers::ManipulationMode(keyUuid);
    const std::string transform = NodeImpl::GetUpstreamTransformNode(keyUuid);
    maths::Real3 value = curveviewworkers::Read(transform, "LocalTranslation", maths::Real3(0.0, 0.0, 0.0));
    curveviewworkers::AddToComponents(value, mode, delta);
    curveviewworkers::Write(transform, "LocalTranslation", value);
    // Has to follow the write: cached poses were computed from the old translation.
    SceneImpl::MarkPosesCacheStale();
}

// Works like TranslateKey, but adds to the components of the rotation vector and does not compose
// two rotations. With the vector (0, 3, 0), mode 2 and a delta of 0.5 the result is (0, 3.5, 0).
void AnimCurvesViewImpl::RotateKey(const std::string& keyUuid, double delta)
{
    scenegraph::SGBaseNode* node = curveviewworkers::Graph()->GetNode(keyUuid);
    if (node == nullptr
        || (node->GetType() != curveviewworkers::T::QuatKey && node->GetType() != curveviewworkers::T::ExpMapKey)) {
        curveviewworkers::Trace(__LINE__, "RotateKey must be called with a QuatKey or an ExpMapKey");
    }
    const int mode = curveviewworkers::ManipulationMode(keyUuid);
    const std::string transform = NodeImpl::GetUpstreamTransformNode(keyUuid);
    maths::QuatExpMap rotation = curveviewworkers::Read(transform, "LocalRotation", maths::QuatExpMap());
    maths::Real3 vector = rotation.GetExpMap();
    curveviewworkers::AddToComponents(vector, mode, delta);
    // Stored as the rotation vector itself, so a component may pass a half turn without wrapping.
    rotation.SetExpMap(vector);
    curveviewworkers::Write(transform, "LocalRotation", rotation);
    SceneImpl::MarkPosesCacheStale();
}

// The uuid returned tells what was hit, not what is now selected: a click that toggles a key off
// returns it too. The status of the inner calls stays local.
std::string AnimCurvesViewImpl::SelectByClick(
    double x, double y, bool eraseGroup, bool /*selectChildren*/, bool toggleIfSelected)
{
    if (SceneImpl::GetSceneMode() != 1) {
        return std::string();
    }
    const RendererFacade::PickedKey picked
        = CommandImpl::GetRenderer()->Pick(x, y, curveviewworkers::T::NoType, curveviewworkers::kPickTolerance);
    CommandStatus status = status::NothingDone;
    if (picked.uuid.empty()) {
        // A miss empties the selection only when the click was meant to replace it; an adding
        // click that misses leaves it alone.
        if (eraseGroup) {
            ClearSelectedKeys(status);
        }
        return std::string();
    }
    SelectKey(picked.uuid, eraseGroup, toggleIfSelected, picked.components, status);
    return picked.uuid;
}

// With eraseGroup the list becomes this one key with just the given components, and
// toggleIfSelected has no effect. A uuid that is not a key leaves both the selection and status
// untouched.
void AnimCurvesViewImpl::SelectKey(
    const std::string& keyUuid, bool eraseGroup, bool toggleIfSelected, int components, CommandStatus& status)
{
    if (!curveviewworkers::IsKey(keyUuid)) {
        return;
    }
    std::vector<std::string> keys;
    int mode = components;
    if (eraseGroup) {
        keys.push_back(keyUuid);
    } else {
        keys = curveviewworkers::Read(curveviewworkers::Group(), "Nodes", std::vector<std::string>());
        const auto found = std::find(keys.begin(), keys.end(), keyUuid);
        if (found != keys.end()) {
            const int current = curveviewworkers::ManipulationMode(keyUuid);
            // With components 0 and 1 selected (mode 3), a hit on component 0 (mask 1) leaves 2
            // when toggling and 3 when adding. Toggling the last selected component gives 0, and
            // the key then leaves the list.
            mode = toggleIfSelected ? (components ^ current) : (components | current);
            if (mode == 0) {
                keys.erase(found);
            }
        } else {
            // A key that was not listed takes the hit components as they are; bits left on it by
            // an earlier selection are not merged in.
            keys.push_back(keyUuid);
        }
    }
    curveviewworkers::WriteSelection(keys);
    // Written for a removed key too, so its mask is 0 and agrees with its absence from the list.
    curveviewworkers::SetManipulationMode(keyUuid, mode);
    status = status::Changed;
}

void AnimCurvesViewImpl::StartSelectByRect(bool eraseGroup, CommandStatus& status)
{
    if (eraseGroup) {
        ClearSelectedKeys(status);
        // Emptied as well, or the keys just cleared would come back with the next SelectByRect.
        curveviewworkers::gSavedSelection.clear();
        return;
    }
    curveviewworkers::gSavedSelection
        = curveviewworkers::Read(curveviewworkers::Group(), "Nodes", std::vector<std::string>());
    status = status::Unchanged;
}

// Builds the list from the saved selection and not from the current one, so a second call replaces
// the result of the first and does not pile onto it.
void AnimCurvesViewImpl::SelectByRect(
    double x1, double y1, double x2, double y2, bool /*eraseGroup*/, bool drawRect, CommandStatus& status)
{
    // A rectangle may be dragged in any direction, so the corners are sorted into minimum and
    // maximum first.
    const std::vector<RendererFacade::PickedKey> inside = CommandImpl::GetRenderer()->SelectKeysInRect(
        std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), drawRect);
    status = status::Changed;
    // A call that only draws the rectangle ends here, with selection and masks untouched.
    if (drawRect) {
        return;
    }
    // A key both kept and inside the rectangle is listed once: every drag step moves each listed key.
    std::vector<std::string> keys = curveviewworkers::gSavedSelection;
    std::string leader;
    for (const RendererFacade::PickedKey& picked : inside) {
        // The mask is replaced, not merged, also for a key that was already in the saved
        // selection.
        curveviewworkers::SetManipulationMode(picked.uuid, picked.components);
        // The leader is the last key found inside, which may sit earlier in the list;
        // WriteSelection would take the list's last key. With A and B saved and C then B inside,
        // the list is A, B, C and the leader B.
        leader = picked.uuid;
        if (std::find(keys.begin(), keys.end(), picked.uuid) == keys.end()) {
            keys.push_back(picked.uuid);
        }
    }
    curveviewworkers::Write(curveviewworkers::Group(), "Nodes", keys);
    curveviewworkers::Write(curveviewworkers::Group(), "Leader", leader);
}

// Only the group is emptied. The keys keep their masks, which SelectKey and SelectByRect overwrite
// when they select a key afresh.
void AnimCurvesViewImpl::ClearSelectedKeys(CommandStatus& status)
{
    if (GetSelectedKeys().empty()) {
        status = status::Unchanged;
        return;
    }
    curveviewworkers::WriteSelection(std::vector<std::string>());
    status = status::Changed;
}

void AnimCurvesViewImpl::DeselectKey(const std::string& keyUuid, CommandStatus& status)
{
    if (!curveviewworkers::IsKey(keyUuid)) {
        curveviewworkers::Trace(__LINE__, "We should have a key here.");
        return;
    }
    std::vector<std::string> keys
        = curveviewworkers::Read(curveviewworkers::Group(), "Nodes", std::vector<std::string>());
    const auto found = std::find(keys.begin(), keys.end(), keyUuid);
    if (found != keys.end()) {
        keys.erase(found);
    }
    // Rewriting the whole selection also renews the leader: taking C out of A, B, C makes B the
    // leader, and taking out the only key leaves it empty.
    curveviewworkers::WriteSelection(keys);
    status = status::Changed;
}

// Defined here because the saved list lives in this unit. The caller has to hold the scene mutex;
// afterwards a rectangle selects just the keys inside it, until StartSelectByRect saves a list
// again.
void CommandState::ResetCurveRectangleSelection()
{
    curveviewworkers::gSavedSelection.clear();
}

} // namespace velk::command
