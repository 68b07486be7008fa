/*
 * Answers smart foot requests by looking up parameters, calling one command::SmartFoot setter and
 * formatting a reply. Each Execute only picks a helper and a setter; the work is done in three
 * shared helpers, for pivots, decimal settings and integer settings. An absent uuid ends the
 * request with a failed reply before any setter runs. The classes hold no state of their own, and
 * AddSmartFootCommands has to be called to put an instance of each in a callback list.
 */
#include "jsonengine/SmartFootCommands.h"

#include "jsonengine/CommandFamilies.h"

#include "command/SmartFoot.h"
#include "jsonengine/ExecutePattern.h"
#include "jsonengine/Readings.h"
#include "jsonengine/ReplyForms.h"
#include "jsonengine/UuidCommandPattern.h"
#include "maths/Real3.h"

#include <memory>

namespace velk::jsonengine::smartfoot {

namespace smartfoot_commands {

using PivotSetter = maths::Real3 (*)(const std::string&, const maths::Real3&);

// A pivot translation: "tx", "ty" and "tz" read in that order, the three numbers sent answered as
// "[x, y, z]" with two decimals each, whatever the command layer kept. A non-finite component is refused
// there, so nothing unreadable reaches the pivot.
std::string SetPivot(const Callback& command, const Parameters& parameters, PivotSetter setter)
{
    // The order of this table decides which text a request with several gaps gets: with only "ty"
    // sent, the answer is "need a tx value".
    static const DecimalKey kComponents[] = {
        { "tx", "need a tx value" },
        { "ty", "need a ty value" },
        { "tz", "need a tz value" },
    };
    const auto uuid = parameters.find("uuid");
    // Checked before the components, so a request without any parameters is told about the uuid.
    // The text says "an UUID" here and "a UUID" in the other two helpers, which matters to a
    // client that compares replies.
    if (uuid == parameters.end()) {
        return command.Reply(false, "need an UUID");
    }
    // Zeroed because ReadDecimalKeys stops at the first absent key and leaves the later slots
    // unwritten.
    double t[3] = {};
    // A null result means all three keys were found. Returning here on anything else keeps a
    // partly filled translation from reaching the setter.
    if (const char* missing = ReadDecimalKeys(parameters, kComponents, t)) {
        return command.Reply(false, missing);
    }
    setter(uuid->second, maths::Real3(t[0], t[1], t[2]));
    // Built from t and not from the setter's result: 1, 2.5 and -3 sent give "[1.00, 2.50,
    // -3.00]".
    return command.Reply(true, "[" + TwoDecimals(t[0]) + ", " + TwoDecimals(t[1]) + ", " + TwoDecimals(t[2]) + "]");
}

// A scalar setting: a decimal sent, the value in force answered with two decimals.
std::string SetScalar(const Callback& command, const Parameters& parameters, const char* key, const char* missingText,
    double (*setter)(const std::string&, double))
{
    // The reply formats what the setter returns, so it can differ from the number sent, unlike the
    // reply of SetPivot.
    return ExecuteUuidAndKey<Decimal>(command, parameters, "need a UUID", key, missingText,
        [setter](const std::string& uuid, double value) { return TwoDecimals(setter(uuid, value)); });
}

// An effector setting of the foot: an integer sent, what the setter returns answered with two decimals.
std::string SetEffectorSetting(const Callback& command, const Parameters& parameters, const char* key,
    const char* missingText, int (*setter)(const std::string&, int))
{
    // The integer result goes through the same two-decimal formatting, so a returned 2 is answered
    // as "2.00".
    return ExecuteUuidAndKey<Integer>(command, parameters, "need a UUID", key, missingText,
        [setter](const std::string& uuid, int value) { return TwoDecimals(setter(uuid, value)); });
}

// Built on the first call and then shared by the three pivot constructors. As a function-local
// static it exists whenever a constructor asks for it, even during static initialisation, and the
// returned reference stays valid until program exit.
const DeclaredParameters& PivotDeclaration()
{
    static const DeclaredParameters declaration
        = { { "uuid", "string" }, { "tx", "float" }, { "ty", "float" }, { "tz", "float" } };
    return declaration;
}

} // namespace smartfoot_commands

// The declared names must match the keys that SetPivot looks up; nothing at compile time ties the
// two together.
SetBallPivotTranslation::SetBallPivotTranslation()
    : Callback("smartFoot", "setBallPivotTranslation", smartfoot_commands::PivotDeclaration(), "void")
{
}

std::string SetBallPivotTranslation::Execute(const Parameters& parameters)
{
    // Only this function pointer sets the ball, heel and toe commands apart. The setter must match
    // PivotSetter exactly, or the call does not compile.
    return smartfoot_commands::SetPivot(*this, parameters, &command::SmartFoot::SetBallPivotTranslation);
}

// "footprintScale" is written here for the declaration and again in Execute for the lookup, so a
// rename has to change both. The same holds for the other single-value commands.
SetFootprintScale::SetFootprintScale()
    : Callback("smartFoot", "setFootprintScale", { { "uuid", "string" }, { "footprintScale", "double" } }, "")
{
}

std::string SetFootprintScale::Execute(const Parameters& parameters)
{
    return smartfoot_commands::SetScalar(
        *this, parameters, "footprintScale", "need a footprintScale", &command::SmartFoot::SetFootprintScale);
}

SetHeelPivotTranslation::SetHeelPivotTranslation()
    : Callback("smartFoot", "setHeelPivotTranslation", smartfoot_commands::PivotDeclaration(), "void")
{
}

std::string SetHeelPivotTranslation::Execute(const Parameters& parameters)
{
    return smartfoot_commands::SetPivot(*this, parameters, &command::SmartFoot::SetHeelPivotTranslation);
}

SetHeelStraightAngle::SetHeelStraightAngle()
    : Callback("smartFoot", "setHeelStraightAngle", { { "uuid", "string" }, { "heelStraightAngle", "double" } }, "")
{
}

std::string SetHeelStraightAngle::Execute(const Parameters& parameters)
{
    // The angle is handed on as read: no unit conversion and no range check takes place at this
    // level.
    return smartfoot_commands::SetScalar(
        *this, parameters, "heelStraightAngle", "need a heelStraightAngle", &command::SmartFoot::SetHeelStraightAngle);
}

SetMaxBendAngle::SetMaxBendAngle()
    : Callback("smartFoot", "setMaxBendAngle", { { "uuid", "string" }, { "maxBendAngle", "double" } }, "")
{
}

std::string SetMaxBendAngle::Execute(const Parameters& parameters)
{
    return smartfoot_commands::SetScalar(
        *this, parameters, "maxBendAngle", "need a maxBendAngle", &command::SmartFoot::SetMaxBendAngle);
}

// Declared "integer" to agree with the Integer reading in SetEffectorSetting; the two have to
// change together.
SetPinningMode::SetPinningMode()
    : Callback("smartFoot", "setPinningMode", { { "uuid", "string" }, { "pinningMode", "integer" } }, "string")
{
}

std::string SetPinningMode::Execute(const Parameters& parameters)
{
    // The mode travels as a plain int and is not compared with a list of modes here.
    return smartfoot_commands::SetEffectorSetting(
        *this, parameters, "pinningMode", "need a pinningMode", &command::SmartFoot::SetPinningMode);
}

SetRoll::SetRoll()
    : Callback("smartFoot", "setRoll", { { "uuid", "string" }, { "roll", "double" } }, "")
{
}

std::string SetRoll::Execute(const Parameters& parameters)
{
    return smartfoot_commands::SetScalar(*this, parameters, "roll", "need a roll", &command::SmartFoot::SetRoll);
}

SetToePivotTranslation::SetToePivotTranslation()
    : Callback("smartFoot", "setToePivotTranslation", smartfoot_commands::PivotDeclaration(), "void")
{
}

std::string SetToePivotTranslation::Execute(const Parameters& parameters)
{
    return smartfoot_commands::SetPivot(*this, parameters, &command::SmartFoot::SetToePivotTranslation);
}

SetToeStraightAngle::SetToeStraightAngle()
    : Callback("smartFoot", "setToeStraightAngle", { { "uuid", "string" }, { "toeStraightAngle", "double" } }, "")
{
}

std::string SetToeStraightAngle::Execute(const Parameters& parameters)
{
    return smartfoot_commands::SetScalar(
        *this, parameters, "toeStraightAngle", "need a toeStraightAngle", &command::SmartFoot::SetToeStraightAngle);
}

SetUpInfluence::SetUpInfluence()
    : Callback("smartFoot", "setUpInfluence", { { "uuid", "string" }, { "upInfluence", "integer" } }, "string")
{
}

// The setter hands back the value sent while the foot keeps the value clamped to its joint's depth.
std::string SetUpInfluence::Execute(const Parameters& parameters)
{
    // The reply is built from that returned value: 9 sent is answered "9.00" even where the foot
    // keeps a smaller number, so the reply does not tell what was stored.
    return smartfoot_commands::SetEffectorSetting(
        *this, parameters, "upInfluence", "need a upInfluence", &command::SmartFoot::SetUpInfluence);
}

} // namespace velk::jsonengine::smartfoot

namespace velk::jsonengine {

// Appends without clearing the list or looking for duplicates, so a second call on the same list
// adds a second set. A new command class has to be added here too, as declaring it does not
// register it.
void AddSmartFootCommands(CallbackList& list)
{
    using namespace smartfoot;
    list.push_back(std::make_unique<SetBallPivotTranslation>());
    list.push_back(std::make_unique<SetFootprintScale>());
    list.push_back(std::make_unique<SetHeelPivotTranslation>());
    list.push_back(std::make_unique<SetHeelStraightAngle>());
    list.push_back(std::make_unique<SetMaxBendAngle>());
    list.push_back(std::make_unique<SetPinningMode>());
    list.push_back(std::make_unique<SetRoll>());
    list.push_back(std::make_unique<SetToePivotTranslation>());
    list.push_back(std::make_unique<SetToeStraightAngle>());
    list.push_back(std::make_unique<SetUpInfluence>());
}

} // namespace velk::jsonengine
