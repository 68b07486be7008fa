/*
 * Turns requests about sketching, manipulation, brushes and the selection into calls of
 * command::Scene and, for the start of a stroke, command::Sketch. Commands with one or two keys
 * leave the reading and the reply to ExecuteOneKey or ExecuteKeyPair and supply a small function
 * that makes the call and returns the reply text. The colour has a reader of its own, and commands
 * without keys call the layer and use Reply directly. The command objects keep no values; the
 * settings go to the command layer. AddSceneInteractionCommands adds the whole family to a list.
 */
#include "jsonengine/SceneInteractionCommands.h"

#include "jsonengine/CommandFamilies.h"

#include "command/Scene.h"
#include "command/Sketch.h"
#include "jsonengine/ExecutePattern.h"
#include "jsonengine/KeyPairPattern.h"
#include "jsonengine/Readings.h"
#include "jsonengine/ReplyForms.h"
#include "scene/Color.h"

#include <memory>

namespace velk::jsonengine::scene {

namespace interaction_commands {

// An option of the sketch solver: a strict switch, answered "true" whatever the command layer did.
std::string SetSketchOption(
    const Callback& command, const Parameters& parameters, const char* key, void (*setter)(bool))
{
    // The message is built from the key, so "checked" gives "could not find checked". The
    // temporary string behind c_str() lives until the end of this full expression, which covers
    // the call; a pointer kept beyond it would dangle.
    return ExecuteOneKey<StrictSwitch>(
        command, parameters, key, (std::string("could not find ") + key).c_str(), [setter](bool on) {
            // The setter returns void, so there is no result to report and the text is fixed.
            setter(on);
            return std::string("true");
        });
}

} // namespace interaction_commands

// Four keys are declared, more than the one-key and two-key helpers cover, which is why Execute
// below goes through ReadColorParameters.
SetSketchColor::SetSketchColor()
    : Callback("scene", "setSketchColor", { { "r", "float" }, { "g", "float" }, { "b", "float" }, { "a", "float" } },
        "boolean")
{
}

// The stroke is always drawn at alpha 0.8, whatever "a" holds.
std::string SetSketchColor::Execute(const Parameters& parameters)
{
    velk::scene::Color color;
    const std::string outcome = ReadColorParameters(parameters, GetObjectWord(), GetCommandName(), color);
    // The reader reports success with the text "0". Anything else is already the finished reply
    // and is returned as it stands, before the sketch colour is touched.
    if (outcome != "0") {
        return outcome;
    }
    // This has to come after the reading, or the alpha from the request could replace it. A
    // request with a = 0.25 still ends up at 0.8, while r, g and b stay as read.
    color.SetA(0.8);
    command::Scene::SetSketchColor(color);
    return Reply(true, "true");
}

SetSketchWidth::SetSketchWidth()
    : Callback("scene", "setSketchWidth", { { "width", "float" } }, "boolean")
{
}

// The function given to the helper runs with the width already converted to double. Its text
// becomes the reply, so "true" means that the call was made, not that the width was checked.
std::string SetSketchWidth::Execute(const Parameters& parameters)
{
    return ExecuteOneKey<Decimal>(*this, parameters, "width", "need a width for stroke", [](double width) {
        command::Scene::SetSketchWidth(width);
        return std::string("true");
    });
}

SetSketchSketchingMode::SetSketchSketchingMode()
    : Callback("scene", "setSketchSketchingMode", { { "mode", "integer" } }, "boolean")
{
}

std::string SetSketchSketchingMode::Execute(const Parameters& parameters)
{
    // Read as Unsigned, unlike the manipulation mode further down, which is read as Integer. No
    // upper limit is applied to the number here.
    return ExecuteOneKey<Unsigned>(*this, parameters, "mode", "could not find mode", [](unsigned mode) {
        CallWith(&command::Scene::SetSketchSketchingMode, mode);
        return std::string("true");
    });
}

SetSketchTrackingMode::SetSketchTrackingMode()
    : Callback("scene", "setSketchTrackingMode", { { "mode", "integer" } }, "boolean")
{
}

std::string SetSketchTrackingMode::Execute(const Parameters& parameters)
{
    // Same key and same message as the sketching mode; the command name alone tells the two
    // requests apart.
    return ExecuteOneKey<Unsigned>(*this, parameters, "mode", "could not find mode", [](unsigned mode) {
        CallWith(&command::Scene::SetSketchTrackingMode, mode);
        return std::string("true");
    });
}

ToggleAutoBranch::ToggleAutoBranch()
    : Callback("scene", "toggleAutoBranch", { { "checked", "boolean" } }, "boolean")
{
}

std::string ToggleAutoBranch::Execute(const Parameters& parameters)
{
    // The bool setter is passed as a plain function pointer, which is what lets the seven switches
    // share one helper. A setter with another signature wouldn't fit without a wrapper.
    return interaction_commands::SetSketchOption(*this, parameters, "checked", &command::Scene::ToggleAutoBranch);
}

ToggleCameraNormal::ToggleCameraNormal()
    : Callback("scene", "toggleCameraNormal", { { "checked", "boolean" } }, "boolean")
{
}

std::string ToggleCameraNormal::Execute(const Parameters& parameters)
{
    return interaction_commands::SetSketchOption(*this, parameters, "checked", &command::Scene::ToggleCameraNormal);
}

ToggleRenormalization::ToggleRenormalization()
    : Callback("scene", "toggleRenormalization", { { "checked", "boolean" } }, "boolean")
{
}

std::string ToggleRenormalization::Execute(const Parameters& parameters)
{
    return interaction_commands::SetSketchOption(*this, parameters, "checked", &command::Scene::ToggleRenormalization);
}

ToggleTwist::ToggleTwist()
    : Callback("scene", "toggleTwist", { { "checked", "boolean" } }, "boolean")
{
}

std::string ToggleTwist::Execute(const Parameters& parameters)
{
    return interaction_commands::SetSketchOption(*this, parameters, "checked", &command::Scene::ToggleTwist);
}

ToggleWindow::ToggleWindow()
    : Callback("scene", "toggleWindow", { { "checked", "boolean" } }, "boolean")
{
}

std::string ToggleWindow::Execute(const Parameters& parameters)
{
    return interaction_commands::SetSketchOption(*this, parameters, "checked", &command::Scene::ToggleWindow);
}

VerboseSketch::VerboseSketch()
    : Callback("scene", "verboseSketch", { { "enable", "boolean" } }, "boolean")
{
}

std::string VerboseSketch::Execute(const Parameters& parameters)
{
    // The two commands for sketch output read "enable", where the five Toggle switches read
    // "checked". The key also ends up in the failure message.
    return interaction_commands::SetSketchOption(*this, parameters, "enable", &command::Scene::VerboseSketch);
}

VisualizeSketch::VisualizeSketch()
    : Callback("scene", "visualizeSketch", { { "enable", "boolean" } }, "boolean")
{
}

std::string VisualizeSketch::Execute(const Parameters& parameters)
{
    return interaction_commands::SetSketchOption(*this, parameters, "enable", &command::Scene::VisualizeSketch);
}

StartSketch::StartSketch()
    : Callback("scene", "startSketch", { { "x", "integer" }, { "y", "integer" } }, "boolean")
{
}

std::string StartSketch::Execute(const Parameters& parameters)
{
    // The sketch layer returns 0 for success, so the comparison turns the code round: 0 gives
    // BoolText(true), and 1 or -1 gives BoolText(false). A stroke that didn't start is thus told
    // by the reply text and not by a failed reply.
    return ExecuteKeyPair<Integer, Integer>(*this, parameters, "x", "could not find x", "y", "could not find y",
        [](int x, int y) { return BoolText(command::Sketch::StartSketch(x, y) == 0); });
}

StartSelectByRect::StartSelectByRect()
    : Callback("scene", "startSelectByRect", { { "eraseGroup", "integer" } }, "void")
{
}

std::string StartSelectByRect::Execute(const Parameters& parameters)
{
    // Applies the same rule as Flag in the graph family: 0 keeps eraseGroup false, any other
    // number makes it true. The empty text matches the reply of SelectByRect.
    return ExecuteOneKey<Integer>(*this, parameters, "eraseGroup", "need a eraseGroup value", [](int eraseGroup) {
        command::Scene::StartSelectByRect(eraseGroup != 0);
        return std::string();
    });
}

ToggleRootSelectionGroup::ToggleRootSelectionGroup()
    : Callback("scene", "toggleRootSelectionGroup", {}, "void")
{
}

// Flips a state held by the command layer. The reply doesn't say which state is now in force.
std::string ToggleRootSelectionGroup::Execute(const Parameters& /*parameters*/)
{
    command::Scene::ToggleRootSelectionGroup();
    return Reply(true, "Done");
}

ToggleSelectionGroup::ToggleSelectionGroup()
    : Callback("scene", "toggleSelectionGroup", {}, "void")
{
}

std::string ToggleSelectionGroup::Execute(const Parameters& /*parameters*/)
{
    command::Scene::ToggleSelectionGroup();
    return Reply(true, "Done");
}

SetManipulationMode::SetManipulationMode()
    : Callback("scene", "setManipulationMode", { { "mode", "integer" } }, "void")
{
}

std::string SetManipulationMode::Execute(const Parameters& parameters)
{
    // The result of the setter isn't dropped: it is formatted by TwoDecimals and sent as the reply
    // text, in the same form as the replies of the switch commands below.
    return ExecuteOneKey<Integer>(*this, parameters, "mode", "need a mode value",
        [](int mode) { return TwoDecimals(CallWith(&command::Scene::SetManipulationMode, mode)); });
}

SetManipulationSpace::SetManipulationSpace()
    : Callback("scene", "setManipulationSpace", {}, "void")
{
}

// Declared without parameters, as the panels have always declared it; the key read is "space".
std::string SetManipulationSpace::Execute(const Parameters& parameters)
{
    // The failure message names "space" as well, so a caller can learn the key from the reply.
    return ExecuteOneKey<Integer>(*this, parameters, "space", "need a space value",
        [](int space) { return TwoDecimals(CallWith(&command::Scene::SetManipulationSpace, space)); });
}

SwitchToNextManipulationMode::SwitchToNextManipulationMode()
    : Callback("scene", "switchToNextManipulationMode", {}, "double")
{
}

// Stepping needs no input, since the command layer knows the current mode and returns a number for
// the reply. The three other mode and space steps work the same way.
std::string SwitchToNextManipulationMode::Execute(const Parameters& /*parameters*/)
{
    return Reply(true, TwoDecimals(command::Scene::SwitchToNextManipulationMode()));
}

SwitchToPreviousManipulationMode::SwitchToPreviousManipulationMode()
    : Callback("scene", "switchToPreviousManipulationMode", {}, "double")
{
}

std::string SwitchToPreviousManipulationMode::Execute(const Parameters& /*parameters*/)
{
    return Reply(true, TwoDecimals(command::Scene::SwitchToPreviousManipulationMode()));
}

SwitchToNextManipulationSpace::SwitchToNextManipulationSpace()
    : Callback("scene", "switchToNextManipulationSpace", {}, "double")
{
}

std::string SwitchToNextManipulationSpace::Execute(const Parameters& /*parameters*/)
{
    return Reply(true, TwoDecimals(command::Scene::SwitchToNextManipulationSpace()));
}

SwitchToPreviousManipulationSpace::SwitchToPreviousManipulationSpace()
    : Callback("scene", "switchToPreviousManipulationSpace", {}, "double")
{
}

std::string SwitchToPreviousManipulationSpace::Execute(const Parameters& /*parameters*/)
{
    return Reply(true, TwoDecimals(command::Scene::SwitchToPreviousManipulationSpace()));
}

SwitchToNextBrush::SwitchToNextBrush()
    : Callback("scene", "switchToNextBrush", {}, "int")
{
}

// Brush steps answer through IntegerText, in line with the declared "int", where the mode and
// space steps use TwoDecimals and declare "double".
std::string SwitchToNextBrush::Execute(const Parameters& /*parameters*/)
{
    return Reply(true, IntegerText(command::Scene::SwitchToNextBrush()));
}

SwitchToPreviousBrush::SwitchToPreviousBrush()
    : Callback("scene", "switchToPreviousBrush", {}, "int")
{
}

std::string SwitchToPreviousBrush::Execute(const Parameters& /*parameters*/)
{
    return Reply(true, IntegerText(command::Scene::SwitchToPreviousBrush()));
}

TranslateSelectedNodes::TranslateSelectedNodes()
    : Callback("scene", "translateSelectedNodes", { { "deltaX", "float" }, { "deltaY", "float" } }, "string")
{
}

// Answers the last selected node, the empty text when nothing is selected.
std::string TranslateSelectedNodes::Execute(const Parameters& parameters)
{
    // Deltas may be negative, as they are offsets and not positions, so no lower bound is applied.
    // The text from the command layer is returned from the lambda as the reply.
    return ExecuteKeyPair<Decimal, Decimal>(*this, parameters, "deltaX", "need a deltaX value", "deltaY",
        "need a deltaY value",
        [](double deltaX, double deltaY) { return command::Scene::TranslateSelectedNodes(deltaX, deltaY); });
}

UpdateManipulationMode::UpdateManipulationMode()
    : Callback("scene", "updateManipulationMode", { { "mouseX", "float" }, { "mouseY", "float" } }, "void")
{
}

std::string UpdateManipulationMode::Execute(const Parameters& parameters)
{
    // Both coordinates go through as read; a position left of or above the view's origin isn't
    // moved to 0 as it is in SelectByRect.
    return ExecuteKeyPair<Decimal, Decimal>(*this, parameters, "mouseX", "need a mouseX value", "mouseY",
        "need a mouseY value", [](double mouseX, double mouseY) {
            command::Scene::UpdateManipulationMode(mouseX, mouseY);
            return std::string("Done");
        });
}

Undo::Undo()
    : Callback("scene", "undo", {}, "void")
{
}

// The one reply of this family that fails for what the command layer did: there was nothing to undo.
std::string Undo::Execute(const Parameters& /*parameters*/)
{
    // The bool decides between the two replies, so a caller can stop repeating undo at the first
    // failed one.
    if (!command::Scene::Undo()) {
        return Reply(false, "Unable to undo");
    }
    return Reply(true, "Undone");
}

} // namespace velk::jsonengine::scene

namespace velk::jsonengine {

// Appends twenty-six commands, which the list then owns. The registration is separate from the
// class declarations: a class that is declared but not pushed here isn't added by this function.
// Calling it twice on one list would add the family twice.
void AddSceneInteractionCommands(CallbackList& list)
{
    using namespace scene;
    list.push_back(std::make_unique<SetSketchColor>());
    list.push_back(std::make_unique<SetSketchWidth>());
    list.push_back(std::make_unique<SetSketchSketchingMode>());
    list.push_back(std::make_unique<SetSketchTrackingMode>());
    list.push_back(std::make_unique<ToggleAutoBranch>());
    list.push_back(std::make_unique<ToggleCameraNormal>());
    list.push_back(std::make_unique<ToggleRenormalization>());
    list.push_back(std::make_unique<ToggleTwist>());
    list.push_back(std::make_unique<ToggleWindow>());
    list.push_back(std::make_unique<VerboseSketch>());
    list.push_back(std::make_unique<VisualizeSketch>());
    list.push_back(std::make_unique<StartSketch>());
    list.push_back(std::make_unique<StartSelectByRect>());
    list.push_back(std::make_unique<ToggleRootSelectionGroup>());
    list.push_back(std::make_unique<ToggleSelectionGroup>());
    list.push_back(std::make_unique<SetManipulationMode>());
    list.push_back(std::make_unique<SetManipulationSpace>());
    list.push_back(std::make_unique<SwitchToNextManipulationMode>());
    list.push_back(std::make_unique<SwitchToPreviousManipulationMode>());
    list.push_back(std::make_unique<SwitchToNextManipulationSpace>());
    list.push_back(std::make_unique<SwitchToPreviousManipulationSpace>());
    list.push_back(std::make_unique<SwitchToNextBrush>());
    list.push_back(std::make_unique<SwitchToPreviousBrush>());
    list.push_back(std::make_unique<TranslateSelectedNodes>());
    list.push_back(std::make_unique<UpdateManipulationMode>());
    list.push_back(std::make_unique<Undo>());
}

} // namespace velk::jsonengine
