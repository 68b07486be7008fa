/*
 * Serves the requests that change one joint: its influences, weights, pinning mode, anatomical
 * type and sketchable flag. Each Execute gives a shared pattern the parameter map, the messages
 * for absent keys and a command layer function; the pattern finds and reads the values, and the
 * reply is formed from what the function returns. StepInfluence, SetIntegerSetting and SetWeight
 * fix the reading and the number format for commands of one shape. Nothing is kept here between
 * requests.
 */
#include "jsonengine/JointCommands.h"

#include "jsonengine/CommandFamilies.h"

#include "command/Joint.h"
#include "jsonengine/ExecutePattern.h"
#include "jsonengine/Readings.h"
#include "jsonengine/ReplyForms.h"
#include "jsonengine/UuidCommandPattern.h"

#include <memory>

namespace velk::jsonengine::joint {

namespace joint_commands {

// An influence step: the uuid alone, the influence the step leaves answered with two decimals.
std::string StepInfluence(
    const Callback& command, const Parameters& parameters, const char* missingText, int (*step)(const std::string&))
{
    // The uuid is the only key, so it goes through the one-key pattern and is passed on as text.
    // No step size is sent: the function chosen by the caller settles both the direction and the
    // influence. A step that returns 3 is answered as 3 with two decimals.
    return ExecuteOneKey<VerbatimText>(
        command, parameters, "uuid", missingText, [step](const std::string& uuid) { return TwoDecimals(step(uuid)); });
}

// An integer setting answered with two decimals of what the setter returns.
std::string SetIntegerSetting(const Callback& command, const Parameters& parameters, const char* key,
    const char* missingText, int (*setter)(const std::string&, int))
{
    // The Integer reading is what makes the lambda's value an int. The lambda keeps its own copy
    // of the setter pointer, and the reply shows the setter's return value rather than the text
    // received.
    return ExecuteUuidAndKey<Integer>(command, parameters, "need a UUID", key, missingText,
        [setter](const std::string& uuid, int value) { return TwoDecimals(setter(uuid, value)); });
}

// A weight: a decimal sent, the weight in force answered with two decimals.
std::string SetWeight(const Callback& command, const Parameters& parameters, const char* key,
    double (*setter)(const std::string&, double))
{
    // Both weights share the message "need a weight", so only the command name in the reply tells
    // which one was missing. The Decimal reading hands the lambda a double.
    return ExecuteUuidAndKey<Decimal>(command, parameters, "need a UUID", key, "need a weight",
        [setter](const std::string& uuid, double weight) { return TwoDecimals(setter(uuid, weight)); });
}

} // namespace joint_commands

// Declared as "string" because the new influence is returned as text.
DecreaseDownInfluence::DecreaseDownInfluence()
    : Callback("joint", "decreaseDownInfluence", { { "uuid", "string" } }, "string")
{
}

std::string DecreaseDownInfluence::Execute(const Parameters& parameters)
{
    // The qualified name is the layer's function; unqualified, it would mean this class.
    return joint_commands::StepInfluence(
        *this, parameters, "need a UUID to DecreaseDownInfluence", &command::Joint::DecreaseDownInfluence);
}

DecreaseUpInfluence::DecreaseUpInfluence()
    : Callback("joint", "decreaseUpInfluence", { { "uuid", "string" } }, "string")
{
}

std::string DecreaseUpInfluence::Execute(const Parameters& parameters)
{
    // Differs from the down step only in the message and the function, so a change to how steps
    // are answered belongs in StepInfluence.
    return joint_commands::StepInfluence(
        *this, parameters, "need a UUID to DecreaseUpInfluence", &command::Joint::DecreaseUpInfluence);
}

IncreaseDownInfluence::IncreaseDownInfluence()
    : Callback("joint", "increaseDownInfluence", { { "uuid", "string" } }, "string")
{
}

std::string IncreaseDownInfluence::Execute(const Parameters& parameters)
{
    // The message names the command, unlike the plain "need a UUID" of the settings below, so the
    // four steps each pass their own.
    return joint_commands::StepInfluence(
        *this, parameters, "need a UUID to IncreaseDownInfluence", &command::Joint::IncreaseDownInfluence);
}

IncreaseUpInfluence::IncreaseUpInfluence()
    : Callback("joint", "increaseUpInfluence", { { "uuid", "string" } }, "string")
{
}

std::string IncreaseUpInfluence::Execute(const Parameters& parameters)
{
    // An absent uuid is answered with this message and the step is not called, so the joint keeps
    // its influence.
    return joint_commands::StepInfluence(
        *this, parameters, "need a UUID to IncreaseUpInfluence", &command::Joint::IncreaseUpInfluence);
}

// Declared as "type", as the panels have always declared it; the key read is "anatomicalType".
SetAnatomicalType::SetAnatomicalType()
    : Callback("joint", "setAnatomicalType", { { "uuid", "string" }, { "type", "integer" } }, "string")
{
}

std::string SetAnatomicalType::Execute(const Parameters& parameters)
{
    // Answered through IntegerText, not TwoDecimals as the other integer settings are, because the
    // reply is a type and not a quantity.
    return ExecuteUuidAndKey<Integer>(*this, parameters, "need a UUID", "anatomicalType", "need a type",
        [](const std::string& uuid, int type) { return IntegerText(command::Joint::SetAnatomicalType(uuid, type)); });
}

SetDownInfluence::SetDownInfluence()
    : Callback("joint", "setDownInfluence", { { "uuid", "string" }, { "downInfluence", "integer" } }, "string")
{
}

// The setter hands back the value sent, stored or not, so the reply echoes the request.
std::string SetDownInfluence::Execute(const Parameters& parameters)
{
    return joint_commands::SetIntegerSetting(
        *this, parameters, "downInfluence", "need a downInfluence", &command::Joint::SetDownInfluence);
}

SetDownPinningMode::SetDownPinningMode()
    : Callback("joint", "setDownPinningMode", { { "uuid", "string" }, { "downPinningMode", "integer" } }, "string")
{
}

std::string SetDownPinningMode::Execute(const Parameters& parameters)
{
    // The pinning mode is handed to the layer as a plain int. No range is tested here, so which
    // modes count is for the setter to settle.
    return joint_commands::SetIntegerSetting(
        *this, parameters, "downPinningMode", "need a downPinningMode", &command::Joint::SetDownPinningMode);
}

SetRotWeight::SetRotWeight()
    : Callback("joint", "setRotWeight", { { "uuid", "string" }, { "RotWeight", "float" } }, "string")
{
}

std::string SetRotWeight::Execute(const Parameters& parameters)
{
    // The capital R belongs to the key. The parameter map compares keys exactly, so a request with
    // "rotWeight" does not supply this parameter.
    return joint_commands::SetWeight(*this, parameters, "RotWeight", &command::Joint::SetRotWeight);
}

SetSketchable::SetSketchable()
    : Callback("joint", "setSketchable", { { "uuid", "string" }, { "sketchable", "boolean" } }, "string")
{
}

std::string SetSketchable::Execute(const Parameters& parameters)
{
    return ExecuteUuidAndKey<LenientSwitch>(*this, parameters, "need a UUID", "sketchable",
        "need a sketchable parameter", [](const std::string& uuid, bool sketchable) {
            // The reply holds the flag the setter returns, not the one sent, and spells it "1" or
            // "0", where the light flags answer "true" or "false". A caller that reads both must
            // accept both forms.
            return std::string(command::Joint::SetSketchable(uuid, sketchable) ? "1" : "0");
        });
}

SetTransWeight::SetTransWeight()
    : Callback("joint", "setTransWeight", { { "uuid", "string" }, { "TransWeight", "float" } }, "string")
{
}

std::string SetTransWeight::Execute(const Parameters& parameters)
{
    // Shares SetWeight with the rotation weight, so both are read and answered alike; the key
    // again starts with a capital.
    return joint_commands::SetWeight(*this, parameters, "TransWeight", &command::Joint::SetTransWeight);
}

SetUpInfluence::SetUpInfluence()
    : Callback("joint", "setUpInfluence", { { "uuid", "string" }, { "upInfluence", "integer" } }, "string")
{
}

// As the down influence, the setter hands back the value sent while the joint keeps the clamped one.
std::string SetUpInfluence::Execute(const Parameters& parameters)
{
    return joint_commands::SetIntegerSetting(
        *this, parameters, "upInfluence", "need a upInfluence", &command::Joint::SetUpInfluence);
}

} // namespace velk::jsonengine::joint

namespace velk::jsonengine {

// Hands one object of each joint class to the list, which owns it from then on. The using
// directive lets the short names mean the joint classes, so SetUpInfluence here is not the
// effector's. A class left out would be compiled but never reach the engine's list.
void AddJointCommands(CallbackList& list)
{
    using namespace joint;
    list.push_back(std::make_unique<DecreaseDownInfluence>());
    list.push_back(std::make_unique<DecreaseUpInfluence>());
    list.push_back(std::make_unique<IncreaseDownInfluence>());
    list.push_back(std::make_unique<IncreaseUpInfluence>());
    list.push_back(std::make_unique<SetAnatomicalType>());
    list.push_back(std::make_unique<SetDownInfluence>());
    list.push_back(std::make_unique<SetDownPinningMode>());
    list.push_back(std::make_unique<SetRotWeight>());
    list.push_back(std::make_unique<SetSketchable>());
    list.push_back(std::make_unique<SetTransWeight>());
    list.push_back(std::make_unique<SetUpInfluence>());
}

} // namespace velk::jsonengine
