/*
 * Implements the JSON commands for animation layers and animation keys, and adds them to the
 * command list. Each constructor declares the command's family word, name, parameters and result
 * type; Execute reads the parameters through a shared pattern, calls the command layer and returns
 * the reply text. The key property setters go through two helpers, one for decimals and one for
 * integer modes, and both check the uuid before storing anything. The command objects keep no
 * fields of their own, so everything a call needs comes from its parameters.
 */
#include "jsonengine/AnimLayerKeyCommands.h"

#include "jsonengine/CommandFamilies.h"

#include "command/AnimLayer.h"
#include "command/Key.h"
#include "command/Node.h"
#include "command/logger/Logger.h"
#include "jsonengine/ExecutePattern.h"
#include "jsonengine/Readings.h"
#include "jsonengine/ReplyForms.h"
#include "jsonengine/UuidCommandPattern.h"

#include <QString>

#include <memory>
#include <vector>

namespace velk::jsonengine::animlayer {

namespace animlayer_commands {

// Bare uuids between brackets, "[]" for none: the interface strips the brackets and splits at the commas.
std::string UuidList(const std::vector<std::string>& uuids)
{
    // The separator goes before each element but the first, so two uuids a and b give "[a,b]" with
    // no trailing comma for the interface to split into an empty entry.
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

// Takes no parameters, so whatever is sent is ignored and the reply is marked successful, even
// when the list is empty.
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

// The key setters take any uuid and, for one that names no key, would report a change they never stored: an
// undo version and a signal for nothing. Such a uuid is refused here, with a Warning, and answered with what
// the getter reads for it.
bool NamesAKey(const std::string& uuid)
{
    // A case-sensitive substring test on the type name: any type containing "Key" passes, wherever
    // the word stands in it. An empty type name fails. A new node type with "Key" in its name
    // would be accepted here too.
    if (command::Node::GetType(uuid).find("Key") != std::string::npos) {
        return true;
    }
    // The reply to the sender has the same form whether the key was set or refused, so this report
    // is what tells the user about the refusal.
    command::gLogger.Report(QStringLiteral("Cannot set key property"),
        QStringLiteral("Please try again with an existing key."), command::Logger::Warning);
    return false;
}

// A tension, continuity or bias: a decimal sent, the value in force answered with two decimals.
std::string SetTcb(const Callback& command, const Parameters& parameters, const char* key, const char* missingText,
    double (*setter)(const std::string&, double), double (*getter)(const std::string&))
{
    // The setter returns the value in force after the call, so no second read is needed: if it
    // returns 0.5, the reply carries 0.50. The getter runs only for a refused uuid. Both pointers
    // are captured by value, and the setter and getter passed in must belong to the same property,
    // or a refusal would answer with another property's value.
    return ExecuteUuidAndKey<Decimal>(
        command, parameters, "need a UUID", key, missingText, [setter, getter](const std::string& uuid, double value) {
            return TwoDecimals(NamesAKey(uuid) ? setter(uuid, value) : getter(uuid));
        });
}

// A tangent mode: an integer sent, the mode in force answered with two decimals.
std::string SetTangentMode(const Callback& command, const Parameters& parameters, const char* key,
    const char* missingText, int (*setter)(const std::string&, int), int (*getter)(const std::string&))
{
    // The mode is read as an integer but leaves through the same two-decimal form as the other key
    // properties, so mode 2 is answered as 2.00 and a client has to parse the reply as a decimal.
    return ExecuteUuidAndKey<Integer>(
        command, parameters, "need a UUID", key, missingText, [setter, getter](const std::string& uuid, int mode) {
            return TwoDecimals(NamesAKey(uuid) ? setter(uuid, mode) : getter(uuid));
        });
}

} // namespace key_commands

SetBias::SetBias()
    : Callback("key", "setBias", { { "uuid", "string" }, { "bias", "double" } }, "")
{
}

std::string SetBias::Execute(const Parameters& parameters)
{
    return key_commands::SetTcb(
        *this, parameters, "bias", "need a bias", &command::Key::SetBias, &command::Key::GetBias);
}

SetContinuity::SetContinuity()
    : Callback("key", "setContinuity", { { "uuid", "string" }, { "continuity", "double" } }, "")
{
}

std::string SetContinuity::Execute(const Parameters& parameters)
{
    return key_commands::SetTcb(*this, parameters, "continuity", "need a continuity", &command::Key::SetContinuity,
        &command::Key::GetContinuity);
}

SetSelectedKeysLeader::SetSelectedKeysLeader()
    : Callback("key", "setSelectedKeysLeader", { { "leaderUuid", "string" } }, "void")
{
}

std::string SetSelectedKeysLeader::Execute(const Parameters& parameters)
{
    // Unlike the property setters, this one does not pass the uuid through NamesAKey, and the
    // answer is "Done" whatever the call did with it. The explicit std::string makes the lambda
    // return a string object and not a character pointer.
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
    return key_commands::SetTcb(
        *this, parameters, "tension", "need a tension", &command::Key::SetTension, &command::Key::GetTension);
}

SetXTangentMode::SetXTangentMode()
    : Callback("key", "setXTangentMode", { { "uuid", "string" }, { "xTangentMode", "int" } }, "")
{
}

std::string SetXTangentMode::Execute(const Parameters& parameters)
{
    // The X, Y and Z commands differ only in the parameter key, its message and the function pair;
    // the key must match the name declared in the constructor.
    return key_commands::SetTangentMode(*this, parameters, "xTangentMode", "need a xTangentMode",
        &command::Key::SetXTangentMode, &command::Key::GetXTangentMode);
}

SetYTangentMode::SetYTangentMode()
    : Callback("key", "setYTangentMode", { { "uuid", "string" }, { "yTangentMode", "int" } }, "")
{
}

std::string SetYTangentMode::Execute(const Parameters& parameters)
{
    return key_commands::SetTangentMode(*this, parameters, "yTangentMode", "need a yTangentMode",
        &command::Key::SetYTangentMode, &command::Key::GetYTangentMode);
}

SetZTangentMode::SetZTangentMode()
    : Callback("key", "setZTangentMode", { { "uuid", "string" }, { "zTangentMode", "int" } }, "")
{
}

std::string SetZTangentMode::Execute(const Parameters& parameters)
{
    return key_commands::SetTangentMode(*this, parameters, "zTangentMode", "need a zTangentMode",
        &command::Key::SetZTangentMode, &command::Key::GetZTangentMode);
}

} // namespace velk::jsonengine::key

namespace velk::jsonengine {

// Appends one object of each command class above, and the list owns them through unique_ptr. A
// command class added to this file also needs a line here, because nothing else in it creates the
// objects. Calling this twice on one list would add a second set, since no check for duplicates is
// made here.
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
