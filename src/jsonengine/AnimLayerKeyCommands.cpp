#include "jsonengine/AnimLayerKeyCommands.h"

#include "jsonengine/CommandFamilies.h"

#include "command/AnimLayer.h"
#include "command/Key.h"
#include "jsonengine/ExecutePattern.h"
#include "jsonengine/Readings.h"
#include "jsonengine/ReplyForms.h"
#include "jsonengine/UuidCommandPattern.h"

#include <memory>
#include <vector>

namespace velk::jsonengine::animlayer {

namespace animlayer_commands {

// Bare uuids between brackets, "[]" for none: the interface strips the brackets and splits at the commas.
std::string UuidList(const std::vector<std::string>& uuids)
{
    std::string text = "[";
    for (std::size_t i = 0; i < uuids.size(); ++i) {
        text += (i == 0 ? "" : ",") + uuids[i];
    }
    return text + "]";
}

} // namespace animlayer_commands

CreateNew::CreateNew()
    : Callback("animlayer", "createNew", { { "name", "string" } }, "string")
{
}

std::string CreateNew::Execute(const Parameters& parameters)
{
    return ExecuteOneKey<VerbatimText>(*this, parameters, "name", "need a name to create a new layer",
        [](const std::string& name) { return command::AnimLayer::CreateNew(name); });
}

GetAll::GetAll()
    : Callback("animLayer", "getAll", {}, "strings")
{
}

std::string GetAll::Execute(const Parameters& /*parameters*/)
{
    return Reply(true, animlayer_commands::UuidList(command::AnimLayer::GetAll()));
}

GetCurrent::GetCurrent()
    : Callback("animLayer", "getCurrent", {}, "string")
{
}

std::string GetCurrent::Execute(const Parameters& /*parameters*/)
{
    return Reply(true, command::AnimLayer::GetCurrent());
}

Select::Select()
    : Callback("animlayer", "select", { { "uuid", "string" } }, "string")
{
}

// A uuid that names no layer leaves the current one in place, and the reply names the layer in force.
std::string Select::Execute(const Parameters& parameters)
{
    return ExecuteOneKey<VerbatimText>(*this, parameters, "uuid", "need a UUID",
        [](const std::string& uuid) { return command::AnimLayer::Select(uuid); });
}

} // namespace velk::jsonengine::animlayer

namespace velk::jsonengine::key {

namespace key_commands {

// A tension, continuity or bias: a decimal sent, the value in force answered with two decimals.
std::string SetTcb(const Callback& command, const Parameters& parameters, const char* key, const char* missingText,
    double (*setter)(const std::string&, double))
{
    return ExecuteUuidAndKey<Decimal>(command, parameters, "need a UUID", key, missingText,
        [setter](const std::string& uuid, double value) { return TwoDecimals(setter(uuid, value)); });
}

// A tangent mode: an integer sent, the mode in force answered with two decimals.
std::string SetTangentMode(const Callback& command, const Parameters& parameters, const char* key,
    const char* missingText, int (*setter)(const std::string&, int))
{
    return ExecuteUuidAndKey<Integer>(command, parameters, "need a UUID", key, missingText,
        [setter](const std::string& uuid, int mode) { return TwoDecimals(setter(uuid, mode)); });
}

} // namespace key_commands

SetBias::SetBias()
    : Callback("key", "setBias", { { "uuid", "string" }, { "bias", "double" } }, "")
{
}

std::string SetBias::Execute(const Parameters& parameters)
{
    return key_commands::SetTcb(*this, parameters, "bias", "need a bias", &command::Key::SetBias);
}

SetContinuity::SetContinuity()
    : Callback("key", "setContinuity", { { "uuid", "string" }, { "continuity", "double" } }, "")
{
}

std::string SetContinuity::Execute(const Parameters& parameters)
{
    return key_commands::SetTcb(*this, parameters, "continuity", "need a continuity", &command::Key::SetContinuity);
}

SetSelectedKeysLeader::SetSelectedKeysLeader()
    : Callback("key", "setSelectedKeysLeader", { { "leaderUuid", "string" } }, "void")
{
}

std::string SetSelectedKeysLeader::Execute(const Parameters& parameters)
{
    return ExecuteOneKey<VerbatimText>(
        *this, parameters, "leaderUuid", "need a leaderUuid value", [](const std::string& leader) {
            command::Key::SetSelectedKeysLeader(leader);
            return std::string("Done");
        });
}

SetTension::SetTension()
    : Callback("key", "setTension", { { "uuid", "string" }, { "tension", "double" } }, "")
{
}

std::string SetTension::Execute(const Parameters& parameters)
{
    return key_commands::SetTcb(*this, parameters, "tension", "need a tension", &command::Key::SetTension);
}

SetXTangentMode::SetXTangentMode()
    : Callback("key", "setXTangentMode", { { "uuid", "string" }, { "xTangentMode", "int" } }, "")
{
}

std::string SetXTangentMode::Execute(const Parameters& parameters)
{
    return key_commands::SetTangentMode(
        *this, parameters, "xTangentMode", "need a xTangentMode", &command::Key::SetXTangentMode);
}

SetYTangentMode::SetYTangentMode()
    : Callback("key", "setYTangentMode", { { "uuid", "string" }, { "yTangentMode", "int" } }, "")
{
}

std::string SetYTangentMode::Execute(const Parameters& parameters)
{
    return key_commands::SetTangentMode(
        *this, parameters, "yTangentMode", "need a yTangentMode", &command::Key::SetYTangentMode);
}

SetZTangentMode::SetZTangentMode()
    : Callback("key", "setZTangentMode", { { "uuid", "string" }, { "zTangentMode", "int" } }, "")
{
}

std::string SetZTangentMode::Execute(const Parameters& parameters)
{
    return key_commands::SetTangentMode(
        *this, parameters, "zTangentMode", "need a zTangentMode", &command::Key::SetZTangentMode);
}

} // namespace velk::jsonengine::key

namespace velk::jsonengine {

void AddAnimLayerKeyCommands(CallbackList& list)
{
    list.push_back(std::make_unique<animlayer::CreateNew>());
    list.push_back(std::make_unique<animlayer::GetAll>());
    list.push_back(std::make_unique<animlayer::GetCurrent>());
    list.push_back(std::make_unique<animlayer::Select>());
    list.push_back(std::make_unique<key::SetBias>());
    list.push_back(std::make_unique<key::SetContinuity>());
    list.push_back(std::make_unique<key::SetSelectedKeysLeader>());
    list.push_back(std::make_unique<key::SetTension>());
    list.push_back(std::make_unique<key::SetXTangentMode>());
    list.push_back(std::make_unique<key::SetYTangentMode>());
    list.push_back(std::make_unique<key::SetZTangentMode>());
}

} // namespace velk::jsonengine
