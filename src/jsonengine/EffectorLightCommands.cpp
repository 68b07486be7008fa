#include "jsonengine/EffectorLightCommands.h"

#include "jsonengine/CommandFamilies.h"

#include "command/Effector.h"
#include "command/Light.h"
#include "jsonengine/ExecutePattern.h"
#include "jsonengine/Readings.h"
#include "jsonengine/ReplyForms.h"
#include "jsonengine/UuidCommandPattern.h"
#include "scene/Color.h"

#include <memory>

namespace velk::jsonengine::effector {

namespace effector_commands {

// An integer setting answered with two decimals of what the setter returns.
std::string SetIntegerSetting(const Callback& command, const Parameters& parameters, const char* key,
    const char* missingText, int (*setter)(const std::string&, int))
{
    return ExecuteUuidAndKey<Integer>(command, parameters, "need a UUID", key, missingText,
        [setter](const std::string& uuid, int value) { return TwoDecimals(setter(uuid, value)); });
}

} // namespace effector_commands

SetPinningMode::SetPinningMode()
    : Callback("effector", "setPinningMode", { { "uuid", "string" }, { "pinningMode", "integer" } }, "string")
{
}

std::string SetPinningMode::Execute(const Parameters& parameters)
{
    return effector_commands::SetIntegerSetting(
        *this, parameters, "pinningMode", "need a pinningMode", &command::Effector::SetPinningMode);
}

SetPriority::SetPriority()
    : Callback("effector", "setPriority", { { "uuid", "string" }, { "priority", "integer" } }, "string")
{
}

std::string SetPriority::Execute(const Parameters& parameters)
{
    return effector_commands::SetIntegerSetting(
        *this, parameters, "priority", "need an priority", &command::Effector::SetPriority);
}

SetUpInfluence::SetUpInfluence()
    : Callback("effector", "setUpInfluence", { { "uuid", "string" }, { "upInfluence", "integer" } }, "string")
{
}

// The setter hands back the value sent while the effector keeps the value clamped to its joint's depth.
std::string SetUpInfluence::Execute(const Parameters& parameters)
{
    return effector_commands::SetIntegerSetting(
        *this, parameters, "upInfluence", "need an upInfluence", &command::Effector::SetUpInfluence);
}

} // namespace velk::jsonengine::effector

namespace velk::jsonengine::light {

namespace light_commands {

// A flag: a lenient switch sent, the flag in force answered as "true" or "false".
std::string SetFlag(const Callback& command, const Parameters& parameters, const char* key, const char* missingText,
    bool (*setter)(const std::string&, bool))
{
    return ExecuteUuidAndKey<LenientSwitch>(command, parameters, "need a UUID", key, missingText,
        [setter](const std::string& uuid, bool flag) { return BoolText(setter(uuid, flag)); });
}

} // namespace light_commands

// The light commands declare "void" although each answers the value in force.
SetCastLight::SetCastLight()
    : Callback("light", "setCastLight", { { "uuid", "string" }, { "castLight", "boolean" } }, "void")
{
}

std::string SetCastLight::Execute(const Parameters& parameters)
{
    return light_commands::SetFlag(
        *this, parameters, "castLight", "need a castLight parameter", &command::Light::SetCastLight);
}

SetCastShadows::SetCastShadows()
    : Callback("light", "setCastShadows", { { "uuid", "string" }, { "castShadows", "boolean" } }, "void")
{
}

std::string SetCastShadows::Execute(const Parameters& parameters)
{
    return light_commands::SetFlag(
        *this, parameters, "castShadows", "need a castShadows parameter", &command::Light::SetCastShadows);
}

SetColor::SetColor()
    : Callback(
        "light", "setColor", { { "uuid", "string" }, { "r", "double" }, { "g", "double" }, { "b", "double" } }, "void")
{
}

// A light has no alpha key: its colour is always opaque. The reply is the colour in force, so a refused one
// answers the light's old colour.
std::string SetColor::Execute(const Parameters& parameters)
{
    static const DecimalKey kComponents[] = {
        { "r", "need a r component for light color" },
        { "g", "need a g component for light color" },
        { "b", "need a b component for light color" },
    };
    const auto uuid = parameters.find("uuid");
    if (uuid == parameters.end()) {
        return Reply(false, "need a UUID");
    }
    double rgb[3] = {};
    if (const char* missing = ReadDecimalKeys(parameters, kComponents, rgb)) {
        return Reply(false, missing);
    }
    return Reply(
        true, ColorText(command::Light::SetColor(uuid->second, velk::scene::Color(rgb[0], rgb[1], rgb[2], 1.0))));
}

// Declared as "type"; the key read is "lightType". The type travels unsigned, so a negative one is refused
// by the command layer like any type out of range.
SetType::SetType()
    : Callback("light", "setType", { { "uuid", "string" }, { "type", "integer" } }, "void")
{
}

std::string SetType::Execute(const Parameters& parameters)
{
    return ExecuteUuidAndKey<Integer>(*this, parameters, "need a UUID to set lightType", "lightType",
        "need a lightType", [](const std::string& uuid, int type) {
            return IntegerText(command::Light::SetType(uuid, static_cast<unsigned>(type)));
        });
}

} // namespace velk::jsonengine::light

namespace velk::jsonengine {

void AddEffectorLightCommands(CallbackList& list)
{
    list.push_back(std::make_unique<effector::SetPinningMode>());
    list.push_back(std::make_unique<effector::SetPriority>());
    list.push_back(std::make_unique<effector::SetUpInfluence>());
    list.push_back(std::make_unique<light::SetCastLight>());
    list.push_back(std::make_unique<light::SetCastShadows>());
    list.push_back(std::make_unique<light::SetColor>());
    list.push_back(std::make_unique<light::SetType>());
}

} // namespace velk::jsonengine
