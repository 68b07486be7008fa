/*
 * Runs the scene commands that set colours, visibilities, FBX export options and ghost settings.
 * Each Execute hands its parameters, its key and a pointer to the matching command::Scene setter
 * to one of four helpers, chosen by the kind of value: colour, switch, integer or decimal. The
 * helper reads the text, calls the setter and answers with what the setter returned, not with what
 * was sent, so a caller sees the value the command layer settled on. The function at the end
 * builds one object of every command and appends it to the caller's list.
 */
#include "jsonengine/SceneDisplayGhostExportCommands.h"

#include "jsonengine/CommandFamilies.h"

#include "command/Scene.h"
#include "jsonengine/ExecutePattern.h"
#include "jsonengine/Readings.h"
#include "jsonengine/ReplyForms.h"
#include "scene/Color.h"

#include <memory>

namespace velk::jsonengine::scene {

namespace {

// These lists only declare parameters to the base class; SetColor does not consult them. It reads
// r, g, b and an optional a for every colour command, whichever list the command was built with.
const DeclaredParameters kRgb = { { "r", "double" }, { "g", "double" }, { "b", "double" } };
const DeclaredParameters kRgba = { { "r", "double" }, { "g", "double" }, { "b", "double" }, { "a", "double" } };

// A colour: the colour reader's failure when a component is missing, otherwise the setter's colour answered.
std::string SetColor(
    const Callback& command, const Parameters& parameters, velk::scene::Color (*setter)(const velk::scene::Color&))
{
    // The type is spelled from velk on, because inside this namespace a bare scene:: finds
    // velk::jsonengine::scene first.
    velk::scene::Color color;
    // Holds "0" when the colour was read, and otherwise a finished reply that already carries this
    // command's object word and name. It must be passed on as it is; wrapping it in Reply would
    // nest one JSON reply inside another.
    const std::string failure
        = ReadColorParameters(parameters, command.GetObjectWord(), command.GetCommandName(), color);
    if (failure != "0") {
        return failure;
    }
    // Reached only with r, g and b all present, so a partial colour never gets to the setter. With
    // "1", "0", "0" and no a, the setter receives 1, 0, 0 and alpha 1.
    return command.Reply(true, ColorText(setter(color)));
}

// The lenient reading turns every text but "false" into true, so "0", "False" and an empty text
// all switch the item on. A caller that wants to hide something has to send exactly "false".
std::string SetVisibility(const Callback& command, const Parameters& parameters, const char* key,
    const char* missingText, bool (*setter)(bool))
{
    return ExecuteOneKey<LenientSwitch>(
        command, parameters, key, missingText, [setter](bool visible) { return BoolText(setter(visible)); });
}

// An integer setting: the value in force answered.
template <typename Setter>
std::string SetInteger(
    const Callback& command, const Parameters& parameters, const char* key, const char* missingText, Setter setter)
{
    // The setter's type is deduced, so setters with differing parameter and return types can share
    // this helper. The cast brings whatever comes back to the one type IntegerText takes.
    return ExecuteOneKey<Integer>(command, parameters, key, missingText,
        [setter](int value) { return IntegerText(static_cast<long long>(CallWith(setter, value))); });
}

// A ghosts number: the value in force answered with up to six significant digits.
std::string SetGhostsNumber(const Callback& command, const Parameters& parameters, const char* key,
    const char* missingText, double (*setter)(double))
{
    // Decimal accepts every text, and one without a number reads as NaN, so the setter can be
    // handed NaN here. The answer is rounded to six digits: a value of 1234567 in force is
    // answered as "1.23457e+06", which is not exact enough to send back as a setting.
    return ExecuteOneKey<Decimal>(
        command, parameters, key, missingText, [setter](double value) { return SixSignificant(setter(value)); });
}

} // namespace

SetAmbientColor::SetAmbientColor()
    : Callback("scene", "setAmbientColor", kRgb, "void")
{
}

std::string SetAmbientColor::Execute(const Parameters& parameters)
{
    // Passes *this so that SetColor can name the command in both its own reply and the colour
    // reader's failure.
    return SetColor(*this, parameters, &command::Scene::SetAmbientColor);
}

SetBackgroundDownColor::SetBackgroundDownColor()
    : Callback("scene", "setBackgroundDownColor", kRgb, "void")
{
}

std::string SetBackgroundDownColor::Execute(const Parameters& parameters)
{
    return SetColor(*this, parameters, &command::Scene::SetBackgroundDownColor);
}

SetBackgroundUpColor::SetBackgroundUpColor()
    : Callback("scene", "setBackgroundUpColor", kRgb, "void")
{
}

std::string SetBackgroundUpColor::Execute(const Parameters& parameters)
{
    return SetColor(*this, parameters, &command::Scene::SetBackgroundUpColor);
}

SetEffTripodsVisibility::SetEffTripodsVisibility()
    : Callback("scene", "setEffTripodsVisibility", { { "visible", "boolean" } }, "void")
{
}

std::string SetEffTripodsVisibility::Execute(const Parameters& parameters)
{
    // The key is passed twice in effect, once for the lookup and once inside the missing text, so
    // a renamed key has to change in both places.
    return SetVisibility(
        *this, parameters, "visible", "need a visible parameter", &command::Scene::SetEffTripodsVisibility);
}

SetEffectorsVisibility::SetEffectorsVisibility()
    : Callback("scene", "setEffectorsVisibility", { { "visible", "boolean" } }, "void")
{
}

std::string SetEffectorsVisibility::Execute(const Parameters& parameters)
{
    return SetVisibility(
        *this, parameters, "visible", "need a visible parameter", &command::Scene::SetEffectorsVisibility);
}

SetFlashlightVisibility::SetFlashlightVisibility()
    : Callback("scene", "setFlashlightVisibility", { { "visible", "boolean" } }, "void")
{
}

std::string SetFlashlightVisibility::Execute(const Parameters& parameters)
{
    return SetVisibility(
        *this, parameters, "visible", "need a visible parameter", &command::Scene::SetFlashlightVisibility);
}

// The four FBX option commands differ only in key, missing text and setter. Their integers are not
// checked against a list of choices here: any number in the signed 32-bit range goes on to the
// command layer.
SetFbxExportBakeMode::SetFbxExportBakeMode()
    : Callback("scene", "setFbxExportBakeMode", { { "type", "integer" } }, "void")
{
}

std::string SetFbxExportBakeMode::Execute(const Parameters& parameters)
{
    // The value is looked up under "bakeMode". "2" and "2.7" both read as 2, while a text without
    // leading digits does not read and has the text "bakeMode is not a valid integer".
    return SetInteger(
        *this, parameters, "bakeMode", "need an bakeMode parameter", &command::Scene::SetFbxExportBakeMode);
}

SetFbxExportFileFormat::SetFbxExportFileFormat()
    : Callback("scene", "setFbxExportFileFormat", { { "type", "integer" } }, "void")
{
}

std::string SetFbxExportFileFormat::Execute(const Parameters& parameters)
{
    // The value is looked up under "fileFormat".
    return SetInteger(
        *this, parameters, "fileFormat", "need an fileFormat parameter", &command::Scene::SetFbxExportFileFormat);
}

SetFbxExportFramesRangeMode::SetFbxExportFramesRangeMode()
    : Callback("scene", "setFbxExportFramesRangeMode", { { "type", "integer" } }, "void")
{
}

std::string SetFbxExportFramesRangeMode::Execute(const Parameters& parameters)
{
    // The value is looked up under "framesRangeMode".
    return SetInteger(*this, parameters, "framesRangeMode", "need an framesRangeMode parameter",
        &command::Scene::SetFbxExportFramesRangeMode);
}

SetFbxFileVersion::SetFbxFileVersion()
    : Callback("scene", "setFbxFileVersion", { { "type", "integer" } }, "void")
{
}

std::string SetFbxFileVersion::Execute(const Parameters& parameters)
{
    // The value is looked up under "fileVersion".
    return SetInteger(
        *this, parameters, "fileVersion", "need an fileVersion parameter", &command::Scene::SetFbxFileVersion);
}

SetGhostsStartFrame::SetGhostsStartFrame()
    : Callback("scene", "setGhostsStartFrame", { { "type", "float" } }, "void")
{
}

std::string SetGhostsStartFrame::Execute(const Parameters& parameters)
{
    // Start and end frame are set by separate commands, and neither is compared with the other
    // here. Fractions are kept: "12.5" reaches the setter as 12.5.
    return SetGhostsNumber(
        *this, parameters, "startFrame", "need a startFrame parameter", &command::Scene::SetGhostsStartFrame);
}

SetGhostsEndFrame::SetGhostsEndFrame()
    : Callback("scene", "setGhostsEndFrame", { { "type", "float" } }, "void")
{
}

std::string SetGhostsEndFrame::Execute(const Parameters& parameters)
{
    return SetGhostsNumber(
        *this, parameters, "endFrame", "need a endFrame parameter", &command::Scene::SetGhostsEndFrame);
}

SetGhostsIntensity::SetGhostsIntensity()
    : Callback("scene", "setGhostsIntensity", { { "type", "float" } }, "void")
{
}

std::string SetGhostsIntensity::Execute(const Parameters& parameters)
{
    // No range is applied to the intensity at this level; if the setter limits it, the limited
    // number is what the reply shows.
    return SetGhostsNumber(
        *this, parameters, "intensity", "need an intensity parameter", &command::Scene::SetGhostsIntensity);
}

SetGhostsSnapping::SetGhostsSnapping()
    : Callback("scene", "setGhostsSnapping", { { "type", "float" } }, "void")
{
}

std::string SetGhostsSnapping::Execute(const Parameters& parameters)
{
    // Snapping is read as a decimal, not as a switch: "true" holds no number and reads as NaN, so
    // a caller must send digits.
    return SetGhostsNumber(
        *this, parameters, "snapping", "need a snapping parameter", &command::Scene::SetGhostsSnapping);
}

SetGhostsViewMode::SetGhostsViewMode()
    : Callback("scene", "setGhostsViewMode", { { "type", "integer" } }, "void")
{
}

std::string SetGhostsViewMode::Execute(const Parameters& parameters)
{
    // The one ghost setting read as an integer, so a fraction is cut off instead of rounded: "1.9"
    // reads as 1. The lookup uses "ghostsMode".
    return SetInteger(
        *this, parameters, "ghostsMode", "need a ghostsMode parameter", &command::Scene::SetGhostsViewMode);
}

SetGhostsVisibility::SetGhostsVisibility()
    : Callback("scene", "setGhostsVisibility", { { "visibility", "boolean" } }, "void")
{
}

std::string SetGhostsVisibility::Execute(const Parameters& parameters)
{
    // The key is "visibility" here, whereas the tripod, effector and flashlight commands look for
    // "visible"; a text sent under the wrong one counts as missing.
    return SetVisibility(
        *this, parameters, "visibility", "need a visibility parameter", &command::Scene::SetGhostsVisibility);
}

SetGhostsPrecedingStartColor::SetGhostsPrecedingStartColor()
    : Callback("scene", "setGhostsPrecedingStartColor", kRgba, "void")
{
}

std::string SetGhostsPrecedingStartColor::Execute(const Parameters& parameters)
{
    // The four ghost colours may leave out a, which then counts as 1; a missing r, g or b still
    // fails the command.
    return SetColor(*this, parameters, &command::Scene::SetGhostsPrecedingStartColor);
}

SetGhostsPrecedingEndColor::SetGhostsPrecedingEndColor()
    : Callback("scene", "setGhostsPrecedingEndColor", kRgba, "void")
{
}

std::string SetGhostsPrecedingEndColor::Execute(const Parameters& parameters)
{
    return SetColor(*this, parameters, &command::Scene::SetGhostsPrecedingEndColor);
}

SetGhostsFollowingStartColor::SetGhostsFollowingStartColor()
    : Callback("scene", "setGhostsFollowingStartColor", kRgba, "void")
{
}

std::string SetGhostsFollowingStartColor::Execute(const Parameters& parameters)
{
    return SetColor(*this, parameters, &command::Scene::SetGhostsFollowingStartColor);
}

SetGhostsFollowingEndColor::SetGhostsFollowingEndColor()
    : Callback("scene", "setGhostsFollowingEndColor", kRgba, "void")
{
}

std::string SetGhostsFollowingEndColor::Execute(const Parameters& parameters)
{
    return SetColor(*this, parameters, &command::Scene::SetGhostsFollowingEndColor);
}

} // namespace velk::jsonengine::scene

namespace velk::jsonengine {

// Appends to whatever the list already holds, so a second call on the same list would add every
// command again. A new class of this family needs its own line here, or it will not be in the
// list.
void AddSceneDisplayGhostExportCommands(CallbackList& list)
{
    using namespace scene;
    list.push_back(std::make_unique<SetAmbientColor>());
    list.push_back(std::make_unique<SetBackgroundDownColor>());
    list.push_back(std::make_unique<SetBackgroundUpColor>());
    list.push_back(std::make_unique<SetEffTripodsVisibility>());
    list.push_back(std::make_unique<SetEffectorsVisibility>());
    list.push_back(std::make_unique<SetFlashlightVisibility>());
    list.push_back(std::make_unique<SetFbxExportBakeMode>());
    list.push_back(std::make_unique<SetFbxExportFileFormat>());
    list.push_back(std::make_unique<SetFbxExportFramesRangeMode>());
    list.push_back(std::make_unique<SetFbxFileVersion>());
    list.push_back(std::make_unique<SetGhostsStartFrame>());
    list.push_back(std::make_unique<SetGhostsEndFrame>());
    list.push_back(std::make_unique<SetGhostsIntensity>());
    list.push_back(std::make_unique<SetGhostsSnapping>());
    list.push_back(std::make_unique<SetGhostsViewMode>());
    list.push_back(std::make_unique<SetGhostsVisibility>());
    list.push_back(std::make_unique<SetGhostsPrecedingStartColor>());
    list.push_back(std::make_unique<SetGhostsPrecedingEndColor>());
    list.push_back(std::make_unique<SetGhostsFollowingStartColor>());
    list.push_back(std::make_unique<SetGhostsFollowingEndColor>());
}

} // namespace velk::jsonengine
