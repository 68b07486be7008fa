/*
 * Carries out the requests that move through time, edit keys and navigate the curve view. The
 * helpers in timeline_commands each cover one shape of request: a step without keys, an action
 * without a result, one decimal, a pair of deltas or a pair of integer coordinates. An Execute
 * picks the helper and passes it the function of the command layer to run; the few that fit no
 * helper call the layer themselves. The reading types decide whether a value is accepted before
 * the lambda sees it. AddSceneTimelineCurveViewCommands puts one object of each class on the list.
 */
#include "jsonengine/SceneTimelineCurveViewCommands.h"

#include "jsonengine/CommandFamilies.h"

#include "command/AnimCurvesView.h"
#include "command/AnimLayer.h"
#include "command/CurveEdit.h"
#include "command/Scene.h"
#include "jsonengine/ExecutePattern.h"
#include "jsonengine/KeyPairPattern.h"
#include "jsonengine/Readings.h"
#include "jsonengine/ReplyForms.h"

#include <cmath>
#include <limits>
#include <memory>

namespace velk::jsonengine::scene {

namespace timeline_commands {

// A step of the timeline or of the curve view: the frame the step chose, with two decimals.
std::string Step(const Callback& command, double (*step)())
{
    // The step runs first and its return value is the answer, so the caller learns where the
    // timeline ended up. The commands that use this are declared with the result "void" all the
    // same; the frame travels in the reply text.
    return command.Reply(true, TwoDecimals(step()));
}

// A command without keys that reports nothing: any parameters are ignored and it cannot fail.
std::string Act(const Callback& command, void (*action)())
{
    // The action has returned before the reply is built. "Done" is a fixed text, so it does not
    // tell how many keys were touched, or whether there were any.
    action();
    return command.Reply(true, "Done");
}

// A timeline value: a decimal sent, the value in force answered with two decimals.
std::string SetTimelineValue(const Callback& command, const Parameters& parameters, const char* key,
    const char* missingText, double (*setter)(double))
{
    // The setter's result is formatted, not the number sent: if 30 is sent and the setter returns
    // 24, the reply is 24 with two decimals.
    return ExecuteOneKey<Decimal>(
        command, parameters, key, missingText, [setter](double value) { return TwoDecimals(setter(value)); });
}

// A curve-view navigation by a pointer delta, answered with the view value it returns, six digits.
std::string Navigate(const Callback& command, const Parameters& parameters, double (*navigation)(double, double))
{
    // Both deltas are read as decimals and arrive at the navigation function as X, then Y. Offset
    // and Scale share this path because they have the same signature, and the meaning of the
    // returned number belongs to the function passed in.
    return ExecuteKeyPair<Decimal, Decimal>(command, parameters, "deltaX", "need a deltaX value", "deltaY",
        "need a deltaY value",
        [navigation](double deltaX, double deltaY) { return SixSignificant(navigation(deltaX, deltaY)); });
}

// A point of the curve-edit stroke: "true" only for the status 0.
std::string CurveEditPoint(const Callback& command, const Parameters& parameters, int (*operation)(int, int))
{
    // A point that the operation turns down is reported in the text of the result: status 0
    // becomes true, while a status of 1 or -1 becomes false. A caller has to read that text and
    // not just look for an error about a missing key.
    return ExecuteKeyPair<Integer, Integer>(command, parameters, "x", "could not find x", "y", "could not find y",
        [operation](int x, int y) { return BoolText(operation(x, y) == 0); });
}

// A decimal narrowed to single precision, saturating to an infinity beyond its range; NaN does not read.
struct SingleNumber {
    using Value = float;
    // One of the reading types that ExecuteOneKey takes as its template argument: Value names the
    // type given to the lambda, Read converts the text and Invalid words the refusal. When Read
    // returns false, value has not been written.
    static bool Read(const std::string& text, Value& value)
    {
        // NaN has to be caught before the range tests. Comparisons with NaN are false, so it would
        // fall through both of them to the plain cast and come out as a float NaN.
        const double number = ReadDecimal(text);
        if (std::isnan(number)) {
            return false;
        }
        // The tests are made in double precision, before narrowing, because casting a double
        // outside the range of float is undefined in C++. With a largest float of about 3.4e38,
        // 1e39 becomes positive infinity, -1e39 negative infinity, and 50 is simply cast.
        const float largest = std::numeric_limits<float>::max();
        value = number > largest ? std::numeric_limits<float>::infinity()
            : number < -largest  ? -std::numeric_limits<float>::infinity()
                                 : static_cast<float>(number);
        return true;
    }
    // For the key layerOpacity this gives "layerOpacity is not a number".
    static std::string Invalid(const std::string& key) { return key + " is not a number"; }
};

// Limits the opacity to 0 to 100, both ends included. Infinities from SingleNumber are handled
// too: 1e39 has been read as infinity and ends as 100, and -1e39 ends as 0. NaN would pass both
// tests and be returned unchanged, so the caller must have refused it already, as
// SingleNumber::Read does.
float ClampOpacity(float opacity)
{
    if (opacity < 0.0f) {
        return 0.0f;
    }
    if (opacity > 100.0f) {
        return 100.0f;
    }
    return opacity;
}

} // namespace timeline_commands

GoToNextFrame::GoToNextFrame()
    : Callback("scene", "goToNextFrame", {}, "void")
{
}

std::string GoToNextFrame::Execute(const Parameters& /*parameters*/)
{
    // Timeline and curve view share the helper, since it asks for nothing but a function that
    // takes no argument and returns a double.
    return timeline_commands::Step(*this, &command::Scene::GoToNextFrame);
}

GoToPreviousFrame::GoToPreviousFrame()
    : Callback("scene", "goToPreviousFrame", {}, "void")
{
}

std::string GoToPreviousFrame::Execute(const Parameters& /*parameters*/)
{
    return timeline_commands::Step(*this, &command::Scene::GoToPreviousFrame);
}

GoToPlaybackStartFrame::GoToPlaybackStartFrame()
    : Callback("scene", "goToPlaybackStartFrame", {}, "void")
{
}

std::string GoToPlaybackStartFrame::Execute(const Parameters& /*parameters*/)
{
    return timeline_commands::Step(*this, &command::Scene::GoToPlaybackStartFrame);
}

GoToPlaybackEndFrame::GoToPlaybackEndFrame()
    : Callback("scene", "goToPlaybackEndFrame", {}, "void")
{
}

std::string GoToPlaybackEndFrame::Execute(const Parameters& /*parameters*/)
{
    return timeline_commands::Step(*this, &command::Scene::GoToPlaybackEndFrame);
}

GoToNextFrameInACV::GoToNextFrameInACV()
    : Callback("scene", "goToNextFrameInACV", {}, "void")
{
}

std::string GoToNextFrameInACV::Execute(const Parameters& /*parameters*/)
{
    // The commands ending in InACV go to command::AnimCurvesView where those of the timeline go to
    // command::Scene. The function names are the same in both, so the class in front is all that
    // tells them apart.
    return timeline_commands::Step(*this, &command::AnimCurvesView::GoToNextFrame);
}

GoToPreviousFrameInACV::GoToPreviousFrameInACV()
    : Callback("scene", "goToPreviousFrameInACV", {}, "void")
{
}

std::string GoToPreviousFrameInACV::Execute(const Parameters& /*parameters*/)
{
    return timeline_commands::Step(*this, &command::AnimCurvesView::GoToPreviousFrame);
}

GoToPlaybackStartFrameInACV::GoToPlaybackStartFrameInACV()
    : Callback("scene", "goToPlaybackStartFrameInACV", {}, "void")
{
}

std::string GoToPlaybackStartFrameInACV::Execute(const Parameters& /*parameters*/)
{
    return timeline_commands::Step(*this, &command::AnimCurvesView::GoToPlaybackStartFrame);
}

GoToPlaybackEndFrameInACV::GoToPlaybackEndFrameInACV()
    : Callback("scene", "goToPlaybackEndFrameInACV", {}, "void")
{
}

std::string GoToPlaybackEndFrameInACV::Execute(const Parameters& /*parameters*/)
{
    return timeline_commands::Step(*this, &command::AnimCurvesView::GoToPlaybackEndFrame);
}

SetCurrentFrame::SetCurrentFrame()
    : Callback("scene", "setCurrentFrame", { { "currentFrame", "float" } }, "void")
{
}

std::string SetCurrentFrame::Execute(const Parameters& parameters)
{
    // The frame is read as a decimal, so a fraction such as 12.5 is handed on without rounding
    // here.
    return timeline_commands::SetTimelineValue(
        *this, parameters, "currentFrame", "need a currentFrame value", &command::Scene::SetCurrentFrame);
}

SetEndFrame::SetEndFrame()
    : Callback("scene", "setEndFrame", { { "endFrame", "float" } }, "void")
{
}

std::string SetEndFrame::Execute(const Parameters& parameters)
{
    return timeline_commands::SetTimelineValue(
        *this, parameters, "endFrame", "need a endFrame value", &command::Scene::SetEndFrame);
}

SetFPS::SetFPS()
    : Callback("scene", "setFPS", { { "fps", "float" } }, "void")
{
}

// The command layer has signalled the bus and released the scene mutex before the object's own signal goes out,
// with the rate in force whether the value was applied, equal or refused.
std::string SetFPS::Execute(const Parameters& parameters)
{
    // Written out instead of using SetTimelineValue because the signal has to go out between the
    // setter and the reply; this is captured in order to emit it. A request from which no rate can
    // be read never gets into the lambda and so emits nothing.
    return ExecuteOneKey<Decimal>(*this, parameters, "fps", "need a FPS value", [this](double fps) {
        const double inForce = command::Scene::SetFPS(fps);
        // Slots connected directly run inside this line, before the reply text exists, so a slow
        // one delays the answer. Signal and reply use the same inForce value and cannot disagree.
        emit FPSChanged(QVariant(inForce));
        return TwoDecimals(inForce);
    });
}

KeySelected::KeySelected()
    : Callback("scene", "keySelected", {}, "void")
{
}

std::string KeySelected::Execute(const Parameters& /*parameters*/)
{
    // Does not go through Act, because the integer returned by the command layer is the answer.
    return Reply(true, IntegerText(command::AnimLayer::KeySelected()));
}

DeleteSelectedKeys::DeleteSelectedKeys()
    : Callback("scene", "deleteSelectedKeys", {}, "void")
{
}

std::string DeleteSelectedKeys::Execute(const Parameters& /*parameters*/)
{
    return timeline_commands::Act(*this, &command::AnimLayer::DeleteSelectedKeys);
}

DeselectAllKeys::DeselectAllKeys()
    : Callback("scene", "deselectAllKeys", {}, "void")
{
}

std::string DeselectAllKeys::Execute(const Parameters& /*parameters*/)
{
    return timeline_commands::Act(*this, &command::AnimLayer::DeselectAllKeys);
}

ClearDefaultKeysInACVSelectionGroup::ClearDefaultKeysInACVSelectionGroup()
    : Callback("scene", "clearDefaultKeysInACVSelectionGroup", {}, "void")
{
}

std::string ClearDefaultKeysInACVSelectionGroup::Execute(const Parameters& /*parameters*/)
{
    // This one is served by command::Scene, while the two key commands above it use
    // command::AnimLayer.
    return timeline_commands::Act(*this, &command::Scene::ClearDefaultKeysInACVSelectionGroup);
}

ManipulateSelectedKeysAndTangents::ManipulateSelectedKeysAndTangents()
    : Callback("scene", "manipulateSelectedKeysAndTangents", { { "deltaX", "float" }, { "deltaY", "float" } }, "void")
{
}

// The drag adds the delta to the keys' values as it comes: a delta that is not a finite number would leave
// every selected key without a value, so it is answered as a failure and nothing moves.
std::string ManipulateSelectedKeysAndTangents::Execute(const Parameters& parameters)
{
    // Both deltas must read before the lambda runs, so a good deltaX with a bad deltaY does not
    // move the keys halfway. Navigate does not fit here: it accepts any Decimal and expects a
    // number back, whereas this call has none to report.
    return ExecuteKeyPair<FiniteDecimal, FiniteDecimal>(*this, parameters, "deltaX", "need a deltaX value", "deltaY",
        "need a deltaY value", [](double deltaX, double deltaY) {
            command::AnimCurvesView::ManipulateSelectedKeysAndTangents(deltaX, deltaY);
            return std::string("Done");
        });
}

OffsetAnimCurvesView::OffsetAnimCurvesView()
    : Callback("scene", "offsetAnimCurvesView", { { "deltaX", "float" }, { "deltaY", "float" } }, "void")
{
}

std::string OffsetAnimCurvesView::Execute(const Parameters& parameters)
{
    return timeline_commands::Navigate(*this, parameters, &command::AnimCurvesView::Offset);
}

ScaleAnimCurvesView::ScaleAnimCurvesView()
    : Callback("scene", "scaleAnimCurvesView", { { "deltaX", "float" }, { "deltaY", "float" } }, "void")
{
}

std::string ScaleAnimCurvesView::Execute(const Parameters& parameters)
{
    return timeline_commands::Navigate(*this, parameters, &command::AnimCurvesView::Scale);
}

ScalePlaybackInACV::ScalePlaybackInACV()
    : Callback("scene", "scalePlaybackInACV", { { "playbackZoom", "double" } }, "void")
{
}

std::string ScalePlaybackInACV::Execute(const Parameters& parameters)
{
    // The value sent under playbackZoom is handed on as a delta, and the reply is the number that
    // ScalePlayback returns, so the two need not be equal.
    return ExecuteOneKey<Decimal>(*this, parameters, "playbackZoom", "need a playbackZoom parameter",
        [](double delta) { return SixSignificant(command::AnimCurvesView::ScalePlayback(delta)); });
}

// The command is registered as setAcvLayerOpacity, with a spelling that differs from the class
// name; callers have to use the registered one.
SetACVLayerOpacity::SetACVLayerOpacity()
    : Callback("scene", "setAcvLayerOpacity", { { "layerOpacity", "float" } }, "void")
{
}

// The opacity is kept in single precision and within 0 to 100 percent. A value that is not a number would be
// stored as such and saved with the scene: it is answered as a failure and the opacity stays.
std::string SetACVLayerOpacity::Execute(const Parameters& parameters)
{
    // Reading and limiting are separate steps: SingleNumber refuses what is no number, then
    // ClampOpacity brings the rest into range. Sending 150 stores 100 and sending -5 stores 0,
    // both as successes, while text that reads as NaN is refused.
    return ExecuteOneKey<timeline_commands::SingleNumber>(
        *this, parameters, "layerOpacity", "need a layerOpacity parameter", [](float opacity) {
            const float inForce = command::AnimCurvesView::SetACVLayerOpacity(timeline_commands::ClampOpacity(opacity));
            // Widening to double is exact and shows the float's own error: 33.3 is held as about
            // 33.2999992. Six significant digits round that back to 33.3.
            return SixSignificant(static_cast<double>(inForce));
        });
}

AddLineCurveEdit::AddLineCurveEdit()
    : Callback("scene", "addLineCurveEdit", { { "x", "integer" }, { "y", "integer" } }, "boolean")
{
}

std::string AddLineCurveEdit::Execute(const Parameters& parameters)
{
    // The coordinates are read as integers, matching the int pair that the curve-edit functions
    // take.
    return timeline_commands::CurveEditPoint(*this, parameters, &command::CurveEdit::AddLineCurveEdit);
}

EndCurveEdit::EndCurveEdit()
    : Callback("scene", "endCurveEdit", { { "x", "integer" }, { "y", "integer" } }, "boolean")
{
}

std::string EndCurveEdit::Execute(const Parameters& parameters)
{
    // Ending the stroke takes a point as well, so a caller sends x and y here just as for an added
    // line.
    return timeline_commands::CurveEditPoint(*this, parameters, &command::CurveEdit::EndCurveEdit);
}

} // namespace velk::jsonengine::scene

namespace velk::jsonengine {

void AddSceneTimelineCurveViewCommands(CallbackList& list)
{
    using namespace scene;
    // The list owns the objects from here on. They are appended in this order after any entries
    // already present, and calling the function twice on one list would add a second set.
    list.push_back(std::make_unique<GoToNextFrame>());
    list.push_back(std::make_unique<GoToPreviousFrame>());
    list.push_back(std::make_unique<GoToPlaybackStartFrame>());
    list.push_back(std::make_unique<GoToPlaybackEndFrame>());
    list.push_back(std::make_unique<GoToNextFrameInACV>());
    list.push_back(std::make_unique<GoToPreviousFrameInACV>());
    list.push_back(std::make_unique<GoToPlaybackStartFrameInACV>());
    list.push_back(std::make_unique<GoToPlaybackEndFrameInACV>());
    list.push_back(std::make_unique<SetCurrentFrame>());
    list.push_back(std::make_unique<SetEndFrame>());
    list.push_back(std::make_unique<SetFPS>());
    list.push_back(std::make_unique<KeySelected>());
    list.push_back(std::make_unique<DeleteSelectedKeys>());
    list.push_back(std::make_unique<DeselectAllKeys>());
    list.push_back(std::make_unique<ClearDefaultKeysInACVSelectionGroup>());
    list.push_back(std::make_unique<ManipulateSelectedKeysAndTangents>());
    list.push_back(std::make_unique<OffsetAnimCurvesView>());
    list.push_back(std::make_unique<ScaleAnimCurvesView>());
    list.push_back(std::make_unique<ScalePlaybackInACV>());
    list.push_back(std::make_unique<SetACVLayerOpacity>());
    list.push_back(std::make_unique<AddLineCurveEdit>());
    list.push_back(std::make_unique<EndCurveEdit>());
}

} // namespace velk::jsonengine
