/*
 * Reads and writes the settings of light nodes. Each setter first sends its uuid through a type
 * check, which turns the uuid of another kind of node into an empty one, and then hands a setting
 * record to SettingSetter together with the status. Color and type carry a refusal rule in shared
 * records, while the two flags build a plain record on each call.
 */
#include "command/LightImpl.h"

#include "command/SceneImpl.h"
#include "command/SettingSetter.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SceneGraph.h"

namespace velk::command {

// Built on the first call and kept until the program ends, so the returned reference stays valid.
const std::vector<std::string>& LightImpl::GetAnimatableAttributes()
{
    static const std::vector<std::string> attributes { "LocalTranslation", "LocalRotation" };
    return attributes;
}

// Light settings.

namespace {

// The light's uuid when it names a light, else "" (the setters then find no attribute and write nothing).
std::string LightNode(const std::string& uuid)
{
    return scenegraph::SceneGraph::GetInstance()->GetNode(scene::NodeTypes::Light, uuid) != nullptr ? uuid
                                                                                                    : std::string();
}

const SettingRecord<scene::Color> kLightColorRecord
    = SettingRecord<scene::Color>("Color")
          .Refuses([](const std::string&, const scene::Color& color) { return !color.IsValid(); },
              "Light color is not valid", "Please use a valid light color")
          .Compare(SettingEquality::Tolerance);

// Compared unsigned, as the request came.
const SettingRecord<scene::LightType> kLightTypeRecord
    = SettingRecord<scene::LightType>("LightType")
          .Refuses([](const std::string&, const scene::LightType& type) { return static_cast<unsigned>(type) > 2U; },
              "Light type is not valid", "Please use a valid light type");

} // namespace

bool LightImpl::SetCastLight(const std::string& uuid, bool castLight, CommandStatus& status)
{
    return SettingSetter::Set(SettingRecord<bool>("CastLight"), LightNode(uuid), castLight, status);
}

bool LightImpl::SetCastShadows(const std::string& uuid, bool castShadows, CommandStatus& status)
{
    return SettingSetter::Set(SettingRecord<bool>("CastShadows"), LightNode(uuid), castShadows, status);
}

scene::Color LightImpl::SetColor(const std::string& uuid, const scene::Color& color, CommandStatus& status)
{
    return SettingSetter::Set(kLightColorRecord, LightNode(uuid), color, status);
}

unsigned LightImpl::SetType(const std::string& uuid, unsigned type, CommandStatus& status)
{
    // The range check is left to the record, which compares unsigned again: a request of
    // 4294967295 passes through int as -1, comes back far above 2 and is refused, while 2 is still
    // accepted.
    const scene::LightType stored = SettingSetter::Set(
        kLightTypeRecord, LightNode(uuid), static_cast<scene::LightType>(static_cast<int>(type)), status);
    return static_cast<unsigned>(stored);
}

std::vector<std::string> LightImpl::GetAll()
{
    return SceneImpl::GetNodes(scene::NodeTypes::Light);
}

} // namespace velk::command
