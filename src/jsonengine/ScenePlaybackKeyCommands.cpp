/*
 * Turns scene commands sent with named parameters into calls on the command layer and makes the
 * reply out of what comes back. Each constructor declares a command to the Callback base, and each
 * Execute hands ExecuteOneKey or ExecuteKeyPair the key to read, the text for a missing key and a
 * function to run on the value; the ghosts' refresh reads no key and replies directly. Three
 * helpers hold the shapes shared by timeline values, channel visibility and tangent modes, so
 * those commands differ in little more than key and setter. AddScenePlaybackKeyCommands then puts
 * one object of each class into the caller's list.
 */
#include "jsonengine/ScenePlaybackKeyCommands.h"

#include "jsonengine/CommandFamilies.h"

#include "command/AnimCurvesView.h"
#include "command/CurveEdit.h"
#include "command/Key.h"
#include "command/Scene.h"
#include "jsonengine/ExecutePattern.h"
#include "jsonengine/KeyPairPattern.h"
#include "jsonengine/Readings.h"
#include "jsonengine/ReplyForms.h"

#include <memory>
#include <string>
#include <vector>

namespace velk::jsonengine::scene {

namespace playback_commands {

// A timeline value: a decimal sent, the value in force answered with two decimals.
std::string SetTimelineValue(const Callback& command, const Parameters& parameters, const char* key,
    const char* missingText, double (*setter)(double))
{
    // The number formatted is the setter's result, not the one sent: if 24 is sent and the setter
    // returns 30, the answer is built from 30. A client can tell from this that its value was not
    // taken as sent.
    return ExecuteOneKey<Decimal>(
        command, parameters, key, missingText, [setter](double value) { return TwoDecimals(setter(value)); });
}

// A channel of the curve view shown or hidden; the answer is the value sent, whatever the view held.
std::string SetChannelVisibility(const Callback& command, const Parameters& parameters, bool (*setter)(bool))
{
    // All six channel commands read their value through this one call, so a change of the reading
    // type changes the accepted spellings for all of them together.
    return ExecuteOneKey<LenientSwitch>(
        command, parameters, "visibility", "need a visibility parameter", [setter](bool visible) {
            // The bool the setter returns is dropped, so sending false answers the text for false
            // even when the setter returns true.
            setter(visible);
            return BoolText(visible);
        });
}

// A tangent mode for every key selected in the curve view; the command layer takes any integer.
std::string SetTangentMode(
    const Callback& command, const Parameters& parameters, int (*setter)(const std::vector<std::string>&, int))
{
    return ExecuteOneKey<Integer>(
        command, parameters, "tangentMode", "need a tangentMode parameter", [setter](int mode) {
            // The selection is fetched when the command runs, not sent by the client. The
            // parameter called command does not hide the namespace of that name, because a name
            // before :: is looked up only among namespaces, types and templates.
            setter(command::AnimCurvesView::GetSelectedKeys(), mode);
            // The setter's int is not looked at, so "Done" tells that the call was made and not
            // what it returned.
            return std::string("Done");
        });
}

} // namespace playback_commands

// The base receives the group, the command name, the parameters with their types and the return
// type, in that order, as in every constructor of this file. The declared "void" does not mean
// silence: Execute still answers a text.
SetStartFrame::SetStartFrame()
    : Callback("scene", "setStartFrame", { { "startFrameFrame", "float" } }, "void")
{
}

// The declaration has always read "startFrameFrame"; the key read is "startFrame".
std::string SetStartFrame::Execute(const Parameters& parameters)
{
    // The setter travels as a plain function pointer, so it has to be a static or free function of
    // the form double(double). One that returns nothing would not fit, since its result becomes
    // the answer.
    return playback_commands::SetTimelineValue(
        *this, parameters, "startFrame", "need a startFrame value", &command::Scene::SetStartFrame);
}

// The parameter name is written twice, once in this declaration and once as the key in Execute.
// Nothing ties the two texts together, so a rename has to touch both.
SetPlaybackStartFrame::SetPlaybackStartFrame()
    : Callback("scene", "setPlaybackStartFrame", { { "playbackStartFrame", "float" } }, "void")
{
}

std::string SetPlaybackStartFrame::Execute(const Parameters& parameters)
{
    return playback_commands::SetTimelineValue(*this, parameters, "playbackStartFrame",
        "need a playbackStartFrame value", &command::Scene::SetPlaybackStartFrame);
}

SetPlaybackEndFrame::SetPlaybackEndFrame()
    : Callback("scene", "setPlaybackEndFrame", { { "playbackEndFrame", "float" } }, "void")
{
}

// Start and end arrive as separate commands and are not compared with each other at this level;
// the answer is whatever end the setter reports.
std::string SetPlaybackEndFrame::Execute(const Parameters& parameters)
{
    return playback_commands::SetTimelineValue(
        *this, parameters, "playbackEndFrame", "need a playbackEndFrame value", &command::Scene::SetPlaybackEndFrame);
}

SetPlaybackSpeedFactor::SetPlaybackSpeedFactor()
    : Callback("scene", "setPlaybackSpeedFactor", { { "playbackSpeedFactor", "float" } }, "void")
{
}

// The object's own signal follows the command layer's, with the factor in force, applied, equal or refused.
std::string SetPlaybackSpeedFactor::Execute(const Parameters& parameters)
{
    // SetTimelineValue takes only a plain function pointer, which cannot carry the object that has
    // to emit the signal. Hence the separate lambda with this captured, while the answer keeps the
    // same two decimals.
    return ExecuteOneKey<Decimal>(
        *this, parameters, "playbackSpeedFactor", "need a playbackSpeedFactor value", [this](double factor) {
            const double inForce = command::Scene::SetPlaybackSpeedFactor(factor);
            // The signal carries the setter's result, so it can only follow the call. Slots
            // connected directly run inside this line, before the reply text is built. If 2 is
            // sent and the setter returns 1, signal and reply both carry 1.
            emit PlaybackSpeedFactorChanged(QVariant(inForce));
            return TwoDecimals(inForce);
        });
}

SetSnapping::SetSnapping()
    : Callback("scene", "setSnapping", { { "setSnapping", "float" } }, "void")
{
}

// The declaration has always read "setSnapping"; the key read is "snapping".
std::string SetSnapping::Execute(const Parameters& parameters)
{
    // Snapping is read as a decimal like the frames, not as a switch, so a result of 1 is answered
    // as 1.00.
    return playback_commands::SetTimelineValue(
        *this, parameters, "snapping", "need a snapping value", &command::Scene::SetSnapping);
}

SetPlaybackStartInACV::SetPlaybackStartInACV()
    : Callback("scene", "setPlaybackStartInACV", { { "playbackStart", "float" } }, "void")
{
}

std::string SetPlaybackStartInACV::Execute(const Parameters& parameters)
{
    // The curve view's range answers with six significant digits where the scene's range has two
    // decimals, so the decimals kept depend on the size of the number: 1234.5678 rounds to
    // 1234.57, and 12.345678 to 12.3457.
    return ExecuteOneKey<Decimal>(*this, parameters, "playbackStart", "need a playbackStart parameter",
        [](double frame) { return SixSignificant(command::AnimCurvesView::SetPlaybackStart(frame)); });
}

SetPlaybackEndInACV::SetPlaybackEndInACV()
    : Callback("scene", "setPlaybackEndInACV", { { "playbackEnd", "float" } }, "void")
{
}

std::string SetPlaybackEndInACV::Execute(const Parameters& parameters)
{
    // The end has to keep the same form as the start, or a client comparing the two bounds would
    // see them rounded differently.
    return ExecuteOneKey<Decimal>(*this, parameters, "playbackEnd", "need a playbackEnd parameter",
        [](double frame) { return SixSignificant(command::AnimCurvesView::SetPlaybackEnd(frame)); });
}

SetRxVisibilityInACV::SetRxVisibilityInACV()
    : Callback("scene", "setRxVisibilityInACV", { { "visibility", "boolean" } }, "void")
{
}

std::string SetRxVisibilityInACV::Execute(const Parameters& parameters)
{
    // The setter is all that tells the six channel commands apart. They share one signature, so
    // passing a neighbour's setter by mistake would still compile and would switch the wrong
    // channel.
    return playback_commands::SetChannelVisibility(*this, parameters, &command::AnimCurvesView::SetRxVisibility);
}

SetRyVisibilityInACV::SetRyVisibilityInACV()
    : Callback("scene", "setRyVisibilityInACV", { { "visibility", "boolean" } }, "void")
{
}

std::string SetRyVisibilityInACV::Execute(const Parameters& parameters)
{
    return playback_commands::SetChannelVisibility(*this, parameters, &command::AnimCurvesView::SetRyVisibility);
}

SetRzVisibilityInACV::SetRzVisibilityInACV()
    : Callback("scene", "setRzVisibilityInACV", { { "visibility", "boolean" } }, "void")
{
}

std::string SetRzVisibilityInACV::Execute(const Parameters& parameters)
{
    return playback_commands::SetChannelVisibility(*this, parameters, &command::AnimCurvesView::SetRzVisibility);
}

SetTxVisibilityInACV::SetTxVisibilityInACV()
    : Callback("scene", "setTxVisibilityInACV", { { "visibility", "boolean" } }, "void")
{
}

std::string SetTxVisibilityInACV::Execute(const Parameters& parameters)
{
    return playback_commands::SetChannelVisibility(*this, parameters, &command::AnimCurvesView::SetTxVisibility);
}

SetTyVisibilityInACV::SetTyVisibilityInACV()
    : Callback("scene", "setTyVisibilityInACV", { { "visibility", "boolean" } }, "void")
{
}

std::string SetTyVisibilityInACV::Execute(const Parameters& parameters)
{
    return playback_commands::SetChannelVisibility(*this, parameters, &command::AnimCurvesView::SetTyVisibility);
}

SetTzVisibilityInACV::SetTzVisibilityInACV()
    : Callback("scene", "setTzVisibilityInACV", { { "visibility", "boolean" } }, "void")
{
}

std::string SetTzVisibilityInACV::Execute(const Parameters& parameters)
{
    return playback_commands::SetChannelVisibility(*this, parameters, &command::AnimCurvesView::SetTzVisibility);
}

SetSelectedKeysXTangentMode::SetSelectedKeysXTangentMode()
    : Callback("scene", "setSelectedKeysXTangentMode", { { "tangentMode", "integer" } }, "void")
{
}

std::string SetSelectedKeysXTangentMode::Execute(const Parameters& parameters)
{
    // Only the mode comes from the client. With three keys selected and mode 2 sent, the setter
    // gets a list of three texts and the number 2.
    return playback_commands::SetTangentMode(*this, parameters, &command::Key::SetSelectedKeysXTangentMode);
}

SetSelectedKeysYTangentMode::SetSelectedKeysYTangentMode()
    : Callback("scene", "setSelectedKeysYTangentMode", { { "tangentMode", "integer" } }, "void")
{
}

std::string SetSelectedKeysYTangentMode::Execute(const Parameters& parameters)
{
    return playback_commands::SetTangentMode(*this, parameters, &command::Key::SetSelectedKeysYTangentMode);
}

SetSelectedKeysZTangentMode::SetSelectedKeysZTangentMode()
    : Callback("scene", "setSelectedKeysZTangentMode", { { "tangentMode", "integer" } }, "void")
{
}

std::string SetSelectedKeysZTangentMode::Execute(const Parameters& parameters)
{
    return playback_commands::SetTangentMode(*this, parameters, &command::Key::SetSelectedKeysZTangentMode);
}

SetPartialCurveEdit::SetPartialCurveEdit()
    : Callback("scene", "setPartialCurveEdit", { { "mode", "integer" } }, "void")
{
}

// The mode is the index of the interface's choice, whose first entry turns partial editing on.
std::string SetPartialCurveEdit::Execute(const Parameters& parameters)
{
    // The value reaches the lambda as an unsigned number, so the comparison below never meets a
    // negative one.
    return ExecuteOneKey<Unsigned>(*this, parameters, "mode", "could not find mode", [](unsigned mode) {
        // Mode 0 passes true, while 1, 2 and every higher value pass false.
        command::CurveEdit::SetPartialCurveEdit(mode == 0);
        // This text is fixed and does not echo the switch: mode 1 turns partial editing off and
        // still answers "true".
        return std::string("true");
    });
}

StartCurveEdit::StartCurveEdit()
    : Callback("scene", "startCurveEdit", { { "x", "integer" }, { "y", "integer" } }, "boolean")
{
}

std::string StartCurveEdit::Execute(const Parameters& parameters)
{
    // StartCurveEdit returns a status in which 0 means success, so the comparison turns it round:
    // 0 answers the text for true, any other number the text for false.
    return ExecuteKeyPair<Integer, Integer>(*this, parameters, "x", "could not find x", "y", "could not find y",
        [](int x, int y) { return BoolText(command::CurveEdit::StartCurveEdit(x, y) == 0); });
}

UpdateSceneGhosts::UpdateSceneGhosts()
    : Callback("scene", "updateSceneGhosts", {}, "boolean")
{
}

std::string UpdateSceneGhosts::Execute(const Parameters& /*parameters*/)
{
    // The argument is fixed to true and no result is taken, so the reply is the same on each run.
    command::Scene::UpdateSceneGhosts(true);
    return Reply(true, "true");
}

} // namespace velk::jsonengine::scene

namespace velk::jsonengine {

// Appends nineteen new objects behind whatever the list already holds, and each unique_ptr passes
// its ownership to the list. A new command class of this file needs its own line here, as nothing
// registers itself.
void AddScenePlaybackKeyCommands(CallbackList& list)
{
    using namespace scene;
    list.push_back(std::make_unique<SetStartFrame>());
    list.push_back(std::make_unique<SetPlaybackStartFrame>());
    list.push_back(std::make_unique<SetPlaybackEndFrame>());
    list.push_back(std::make_unique<SetPlaybackSpeedFactor>());
    list.push_back(std::make_unique<SetSnapping>());
    list.push_back(std::make_unique<SetPlaybackStartInACV>());
    list.push_back(std::make_unique<SetPlaybackEndInACV>());
    list.push_back(std::make_unique<SetRxVisibilityInACV>());
    list.push_back(std::make_unique<SetRyVisibilityInACV>());
    list.push_back(std::make_unique<SetRzVisibilityInACV>());
    list.push_back(std::make_unique<SetTxVisibilityInACV>());
    list.push_back(std::make_unique<SetTyVisibilityInACV>());
    list.push_back(std::make_unique<SetTzVisibilityInACV>());
    list.push_back(std::make_unique<SetSelectedKeysXTangentMode>());
    list.push_back(std::make_unique<SetSelectedKeysYTangentMode>());
    list.push_back(std::make_unique<SetSelectedKeysZTangentMode>());
    list.push_back(std::make_unique<SetPartialCurveEdit>());
    list.push_back(std::make_unique<StartCurveEdit>());
    list.push_back(std::make_unique<UpdateSceneGhosts>());
}

} // namespace velk::jsonengine
