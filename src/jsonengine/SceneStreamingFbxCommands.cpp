/*
 * Turns text requests about live streaming and FBX import into calls of command::Scene and turns
 * the results back into reply text. A constructor hands Callback the family, the command name, the
 * declared keys with their types and the declared result type. Execute then mostly leaves finding
 * and reading the key to ExecuteOneKey and supplies a lambda that makes the call and formats the
 * answer. AddSceneStreamingFbxCommands creates one object per command and appends it to the list
 * it is given.
 */
#include "jsonengine/SceneStreamingFbxCommands.h"

#include "jsonengine/CommandFamilies.h"

#include "command/Scene.h"
#include "jsonengine/ExecutePattern.h"
#include "jsonengine/Readings.h"
#include "jsonengine/ReplyForms.h"

#include <utility>

#include <memory>

namespace velk::jsonengine::scene {

namespace {

// The joint spaces a peer may ask for, by name, with their values of the space enumeration.
constexpr std::pair<const char*, unsigned> kJointSpaces[]
    = { { "World", 0u }, { "Parent", 3u }, { "ParentInWorld", 4u } };

// The two FBX import switches answer the value sent as "1" or "0".
std::string SetImportSwitch(
    const Callback& command, const Parameters& parameters, const char* key, bool (*setter)(bool))
{
    // The bool that the setter returns is dropped and the answer is built from the value read.
    // Switching lights on twice therefore answers "1" both times: the reply tells what was sent,
    // not whether anything changed.
    return ExecuteOneKey<LenientSwitch>(command, parameters, key, "need a on/off parameter", [setter](bool on) {
        setter(on);
        return IntegerText(on ? 1 : 0);
    });
}

} // namespace

// The key in this declaration and the key given to ExecuteOneKey below are separate literals, so
// renaming one means renaming the other.
SetStreamingMode::SetStreamingMode()
    : Callback("scene", "setStreamingMode", { { "streamingMode", "integer" } }, "integer")
{
}

std::string SetStreamingMode::Execute(const Parameters& parameters)
{
    // The answer is what the command layer returns for the mode, not an echo of the integer sent.
    // This handler sets no limits of its own on the mode. The cast to long long gives IntegerText
    // one argument type whatever integer or enumeration the setter returns.
    return ExecuteOneKey<Integer>(*this, parameters, "streamingMode", "need a streamingMode parameter", [](int mode) {
        return IntegerText(static_cast<long long>(CallWith(&command::Scene::SetStreamingMode, mode)));
    });
}

SetStreamingFPS::SetStreamingFPS()
    : Callback("scene", "setStreamingFPS", { { "streamingFPS", "integer" } }, "integer")
{
}

std::string SetStreamingFPS::Execute(const Parameters& parameters)
{
    // As with the mode, the reply holds the rate returned by the setter, so a peer should take its
    // rate from the reply rather than from its own request.
    return ExecuteOneKey<Integer>(*this, parameters, "streamingFPS", "need a streamingFPS parameter",
        [](int fps) { return IntegerText(static_cast<long long>(CallWith(&command::Scene::SetStreamingFPS, fps))); });
}

SetStreamingJointOrientMode::SetStreamingJointOrientMode()
    : Callback("scene", "setStreamingJointOrientMode", { { "jointOrientMode", "integer" } }, "integer")
{
}

std::string SetStreamingJointOrientMode::Execute(const Parameters& parameters)
{
    return ExecuteOneKey<Integer>(
        *this, parameters, "jointOrientMode", "need a jointOrientMode parameter", [](int mode) {
            return IntegerText(static_cast<long long>(CallWith(&command::Scene::SetStreamingJointOrientMode, mode)));
        });
}

SetStreamingJointSpace::SetStreamingJointSpace()
    : Callback("scene", "setStreamingJointSpace", { { "jointSpace", "string" } }, "integer")
{
}

std::string SetStreamingJointSpace::Execute(const Parameters& parameters)
{
    // The lookup is written out here instead of going through ExecuteOneKey because the value is a
    // name to be matched against the table, with its own failure text for a name that is not
    // found.
    const auto found = parameters.find("jointSpace");
    if (found == parameters.end()) {
        return Reply(false, "need a jointSpace parameter");
    }
    // Tries the rows in order and returns at the first match. "Parent" fails against "World",
    // matches the second row and calls the setter with 3; "ParentInWorld" reaches the third row
    // and sends 4. The values are not consecutive, so a row's position must not be used in place
    // of its number.
    for (const auto& [name, space] : kJointSpaces) {
        // The whole name has to match, including case: "parent" equals no row and ends in the
        // failure below.
        if (found->second == name) {
            return Reply(
                true, IntegerText(static_cast<long long>(CallWith(&command::Scene::SetStreamingJointSpace, space))));
        }
    }
    // Reached when the table has no such name; the setter has not been called, so the joint space
    // stays as it was. The names are spelled out again in this text, so a new row in the table
    // needs a change here too.
    return Reply(false, "Joint space is not valid: use World, Parent or ParentInWorld");
}

SetSendInactive::SetSendInactive()
    : Callback("scene", "setSendInactive", { { "sendInactive", "boolean" } }, "boolean")
{
}

std::string SetSendInactive::Execute(const Parameters& parameters)
{
    return ExecuteOneKey<LenientSwitch>(
        *this, parameters, "sendInactive", "need a sendInactive parameter", [](bool sendInactive) {
            // The answer repeats the value that was read; nothing is taken back from the command
            // layer.
            command::Scene::SetSendInactive(sendInactive);
            return BoolText(sendInactive);
        });
}

SetStreamInactive::SetStreamInactive()
    : Callback("scene", "setStreamInactive", { { "streamInactive", "boolean" } }, "boolean")
{
}

std::string SetStreamInactive::Execute(const Parameters& parameters)
{
    return ExecuteOneKey<LenientSwitch>(
        *this, parameters, "streamInactive", "need a streamInactive parameter", [](bool streamInactive) {
            // Same pattern as the send switch, but with a setter and a key of its own, so setting
            // one does not touch the other from here.
            command::Scene::SetStreamInactive(streamInactive);
            return BoolText(streamInactive);
        });
}

getDefaultFbxOptionsSettings::getDefaultFbxOptionsSettings()
    : Callback("scene", "getDefaultFbxOptionsSettings", {}, "string")
{
}

std::string getDefaultFbxOptionsSettings::Execute(const Parameters&)
{
    // The parameter map is not looked at, so extra keys do no harm, and the reply is marked as a
    // success with the settings text passed on as received.
    return Reply(true, command::Scene::GetDefaultFbxOptionsSettings());
}

setFbxImportCameras::setFbxImportCameras()
    : Callback("scene", "setFbxImportCameras", { { "importCameras", "boolean" } }, "integer")
{
}

std::string setFbxImportCameras::Execute(const Parameters& parameters)
{
    // The helper takes a plain function pointer, so the cameras and lights commands differ in
    // nothing but the key and the setter they pass.
    return SetImportSwitch(*this, parameters, "importCameras", &command::Scene::SetFbxImportCameras);
}

setFbxImportLights::setFbxImportLights()
    : Callback("scene", "setFbxImportLights", { { "importLights", "boolean" } }, "integer")
{
}

std::string setFbxImportLights::Execute(const Parameters& parameters)
{
    return SetImportSwitch(*this, parameters, "importLights", &command::Scene::SetFbxImportLights);
}

setFbxImportScaling::setFbxImportScaling()
    : Callback("scene", "setFbxImportScaling", { { "importScaling", "double" } }, "double")
{
}

std::string setFbxImportScaling::Execute(const Parameters& parameters)
{
    // Unlike the two import switches, this one answers with the scale the setter returns, which is
    // the figure a caller should go by.
    return ExecuteOneKey<Decimal>(*this, parameters, "importScaling", "need a scale parameter",
        [](double scale) { return SixSignificant(command::Scene::SetFbxImportScaling(scale)); });
}

} // namespace velk::jsonengine::scene

namespace velk::jsonengine {

void AddSceneStreamingFbxCommands(CallbackList& list)
{
    using namespace scene;
    // Each push hands ownership of a new object to the list, behind whatever it already holds. A
    // command class without a line here is not added by this function.
    list.push_back(std::make_unique<SetStreamingMode>());
    list.push_back(std::make_unique<SetStreamingFPS>());
    list.push_back(std::make_unique<SetStreamingJointOrientMode>());
    list.push_back(std::make_unique<SetStreamingJointSpace>());
    list.push_back(std::make_unique<SetSendInactive>());
    list.push_back(std::make_unique<SetStreamInactive>());
    list.push_back(std::make_unique<getDefaultFbxOptionsSettings>());
    list.push_back(std::make_unique<setFbxImportCameras>());
    list.push_back(std::make_unique<setFbxImportLights>());
    list.push_back(std::make_unique<setFbxImportScaling>());
}

} // namespace velk::jsonengine
