/*
 * Carries out the requests that change how the scene is drawn: sizes, what is visible, the scene
 * mode and the background. Most commands are a constructor that declares one key and an Execute
 * that passes a setter of command::Scene to SetSize or SetVisibility. These helpers let
 * ExecuteOneKey read the key, run the setter and format what it returns. The scene mode and the
 * background do not fit either helper and supply their own lambda. AddSceneViewCommands creates
 * the objects and appends them to the list.
 */
#include "jsonengine/SceneViewCommands.h"

#include "jsonengine/CommandFamilies.h"

#include "command/CommandImpl.h"
#include "command/Scene.h"
#include "jsonengine/ExecutePattern.h"
#include "jsonengine/Readings.h"
#include "jsonengine/ReplyForms.h"
#include "scene/Color.h"

#include <memory>

namespace velk::jsonengine::scene {

namespace {

// A size: a decimal sent, the value in force answered with two decimals.
std::string SetSize(const Callback& command, const Parameters& parameters, const char* key, const char* missingText,
    double (*setter)(double))
{
    // The number in the reply comes from the setter, so when a size is limited or refused there,
    // the caller sees the size that holds and not the one it asked for.
    return ExecuteOneKey<Decimal>(
        command, parameters, key, missingText, [setter](double value) { return TwoDecimals(setter(value)); });
}

// A visibility: a lenient switch sent, whether the stored visibility changed answered.
std::string SetVisibility(const Callback& command, const Parameters& parameters, bool (*setter)(bool))
{
    // The answer is not the visibility itself. Showing a hidden grid answers true; sending the
    // same request again answers false, because nothing changed, though the grid is still shown. A
    // caller must not copy the reply into a checkbox.
    return ExecuteOneKey<LenientSwitch>(command, parameters, "visible", "need a visible parameter",
        [setter](bool visible) { return BoolText(setter(visible)); });
}

} // namespace

SetGizmosSensitivity::SetGizmosSensitivity()
    : Callback("scene", "setGizmosSensitivity", { { "gizmosSensitivity", "double" } }, "double")
{
}

std::string SetGizmosSensitivity::Execute(const Parameters& parameters)
{
    // Sensitivity goes through the size helper because it has the same shape: one decimal in, one
    // decimal back. No range is checked on this side.
    return SetSize(*this, parameters, "gizmosSensitivity", "need a gizmosSensivity parameter",
        &command::Scene::SetGizmosSensitivity);
}

SetGizmosSize::SetGizmosSize()
    : Callback("scene", "setGizmosSize", { { "gizmosSize", "double" } }, "double")
{
}

std::string SetGizmosSize::Execute(const Parameters& parameters)
{
    return SetSize(*this, parameters, "gizmosSize", "need a gizmosSize parameter", &command::Scene::SetGizmosSize);
}

SetJointsSize::SetJointsSize()
    : Callback("scene", "setJointsSize", { { "jointsSize", "double" } }, "double")
{
}

std::string SetJointsSize::Execute(const Parameters& parameters)
{
    return SetSize(*this, parameters, "jointsSize", "need a jointsSize parameter", &command::Scene::SetJointsSize);
}

SetSelectionFontSize::SetSelectionFontSize()
    : Callback("scene", "setSelectionFontSize", { { "fontSize", "double" } }, "double")
{
}

std::string SetSelectionFontSize::Execute(const Parameters& parameters)
{
    // The key is fontSize, shorter than the command name, and it has to be the same here and in
    // the constructor.
    return SetSize(*this, parameters, "fontSize", "need a fontSize parameter", &command::Scene::SetSelectionFontSize);
}

SetGridVisibility::SetGridVisibility()
    : Callback("scene", "setGridVisibility", { { "visible", "boolean" } }, "boolean")
{
}

std::string SetGridVisibility::Execute(const Parameters& parameters)
{
    // The visibility commands all read the key "visible", so the command name alone decides what
    // is shown or hidden. The setter passed here has to belong to the class it stands in, since
    // the compiler would accept any other function that takes and returns a bool.
    return SetVisibility(*this, parameters, &command::Scene::SetGridVisibility);
}

SetGroundVisibility::SetGroundVisibility()
    : Callback("scene", "setGroundVisibility", { { "visible", "boolean" } }, "boolean")
{
}

std::string SetGroundVisibility::Execute(const Parameters& parameters)
{
    return SetVisibility(*this, parameters, &command::Scene::SetGroundVisibility);
}

SetJointsVisibility::SetJointsVisibility()
    : Callback("scene", "setJointsVisibility", { { "visible", "boolean" } }, "boolean")
{
}

std::string SetJointsVisibility::Execute(const Parameters& parameters)
{
    return SetVisibility(*this, parameters, &command::Scene::SetJointsVisibility);
}

SetLightsVisibility::SetLightsVisibility()
    : Callback("scene", "setLightsVisibility", { { "visible", "boolean" } }, "boolean")
{
}

std::string SetLightsVisibility::Execute(const Parameters& parameters)
{
    return SetVisibility(*this, parameters, &command::Scene::SetLightsVisibility);
}

SetMeshesVisibility::SetMeshesVisibility()
    : Callback("scene", "setMeshesVisibility", { { "visible", "boolean" } }, "boolean")
{
}

std::string SetMeshesVisibility::Execute(const Parameters& parameters)
{
    return SetVisibility(*this, parameters, &command::Scene::SetMeshesVisibility);
}

SetShadowsVisibility::SetShadowsVisibility()
    : Callback("scene", "setShadowsVisibility", { { "visible", "boolean" } }, "boolean")
{
}

std::string SetShadowsVisibility::Execute(const Parameters& parameters)
{
    return SetVisibility(*this, parameters, &command::Scene::SetShadowsVisibility);
}

SetSkinWeightsVisibility::SetSkinWeightsVisibility()
    : Callback("scene", "setSkinWeightsVisibility", { { "visible", "boolean" } }, "boolean")
{
}

std::string SetSkinWeightsVisibility::Execute(const Parameters& parameters)
{
    return SetVisibility(*this, parameters, &command::Scene::SetSkinWeightsVisibility);
}

SetTexturesVisibility::SetTexturesVisibility()
    : Callback("scene", "setTexturesVisibility", { { "visible", "boolean" } }, "boolean")
{
}

std::string SetTexturesVisibility::Execute(const Parameters& parameters)
{
    return SetVisibility(*this, parameters, &command::Scene::SetTexturesVisibility);
}

SetTrajectoryVisibility::SetTrajectoryVisibility()
    : Callback("scene", "setTrajectoryVisibility", { { "visible", "boolean" } }, "boolean")
{
}

std::string SetTrajectoryVisibility::Execute(const Parameters& parameters)
{
    return SetVisibility(*this, parameters, &command::Scene::SetTrajectoryVisibility);
}

SetWireframeVisibility::SetWireframeVisibility()
    : Callback("scene", "setWireframeVisibility", { { "visible", "boolean" } }, "boolean")
{
}

std::string SetWireframeVisibility::Execute(const Parameters& parameters)
{
    return SetVisibility(*this, parameters, &command::Scene::SetWireframeVisibility);
}

// The declaration names "type", as the panels have always declared it; the key read is "sceneMode".
SetSceneMode::SetSceneMode()
    : Callback("scene", "setSceneMode", { { "type", "integer" } }, "int")
{
}

std::string SetSceneMode::Execute(const Parameters& parameters)
{
    // The reply is the integer that the command layer returns for the mode, cast to long long for
    // IntegerText, and not a repeat of the mode sent.
    return ExecuteOneKey<Integer>(*this, parameters, "sceneMode", "need an sceneMode parameter",
        [](int mode) { return IntegerText(static_cast<long long>(CallWith(&command::Scene::SetSceneMode, mode))); });
}

WhiteBackground::WhiteBackground()
    : Callback("scene", "whiteBackground", { { "checked", "boolean" } }, "void")
{
}

std::string WhiteBackground::Execute(const Parameters& parameters)
{
    // Reads with StrictSwitch, where the visibility commands use LenientSwitch, so the two kinds
    // of command do not share one rule for what counts as on or off.
    return ExecuteOneKey<StrictSwitch>(*this, parameters, "checked", "could not find checked", [](bool checked) {
        if (checked) {
            // White needs a single call with every component at 1.0, while the other branch sets
            // two colours one after the other.
            command::CommandImpl::SetWhiteBackground(velk::scene::Color(1.0, 1.0, 1.0, 1.0));
        } else {
            // Unchecking sets a fixed pair, a near-black A and a light, slightly blue B. The
            // colours in force before the box was checked are not remembered, so a custom
            // background does not come back. Both calls are needed because A and B differ and are
            // set separately.
            command::CommandImpl::SetBackgroundColorA(velk::scene::Color(0.1, 0.1, 0.1, 1.0));
            command::CommandImpl::SetBackgroundColorB(velk::scene::Color(0.6, 0.6, 0.7, 1.0));
        }
        // Both branches answer the same text: it means that the colours were handed over, not that
        // the background is white now.
        return std::string("true");
    });
}

} // namespace velk::jsonengine::scene

namespace velk::jsonengine {

// Expects to be called once per list: it neither clears the list nor looks for commands that are
// already in it.
void AddSceneViewCommands(CallbackList& list)
{
    using namespace scene;
    // Each object passes to the list as a unique_ptr and lives as long as its entry there. A new
    // view command needs its class in the header, its definitions above and a line here.
    list.push_back(std::make_unique<SetGizmosSensitivity>());
    list.push_back(std::make_unique<SetGizmosSize>());
    list.push_back(std::make_unique<SetJointsSize>());
    list.push_back(std::make_unique<SetSelectionFontSize>());
    list.push_back(std::make_unique<SetGridVisibility>());
    list.push_back(std::make_unique<SetGroundVisibility>());
    list.push_back(std::make_unique<SetJointsVisibility>());
    list.push_back(std::make_unique<SetLightsVisibility>());
    list.push_back(std::make_unique<SetMeshesVisibility>());
    list.push_back(std::make_unique<SetShadowsVisibility>());
    list.push_back(std::make_unique<SetSkinWeightsVisibility>());
    list.push_back(std::make_unique<SetTexturesVisibility>());
    list.push_back(std::make_unique<SetTrajectoryVisibility>());
    list.push_back(std::make_unique<SetWireframeVisibility>());
    list.push_back(std::make_unique<SetSceneMode>());
    list.push_back(std::make_unique<WhiteBackground>());
}

} // namespace velk::jsonengine
