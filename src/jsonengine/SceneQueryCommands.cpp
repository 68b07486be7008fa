/*
 * Answers questions about the scene: one node by its name, lists of nodes by type, the default
 * nodes and one solver limit. Each Execute asks command::Scene and wraps the result in a reply.
 * The lookups by name need the key "name" and fail without it; the other commands always answer a
 * success, so a result that is missing can show only in the text. Three of the name lookups share
 * a helper, while the general one also takes an optional type. AddSceneQueryCommands puts one
 * object of each class into the caller's list.
 */
#include "jsonengine/SceneQueryCommands.h"

#include "jsonengine/CommandFamilies.h"

#include "command/Scene.h"
#include "jsonengine/ReplyForms.h"
#include "jsonengine/RequiredKeys.h"
#include "scene/NodeType.h"

#include <memory>
#include <string>
#include <vector>

namespace velk::jsonengine::scene {

namespace scene_query_commands {

// Used by the helper and by GetNodeByName, which does its own check, so that a missing name reads
// the same from every lookup.
constexpr const char* kMissingName = "need a name to find a node";

using ByName = std::string (*)(const std::string&);

// A lookup by name of one fixed type: the uuid found, or the empty text.
std::string FindByName(const Callback& command, const Parameters& parameters, ByName lookup)
{
    // The map is searched with find and not with an index operator, so a missing key can be told
    // apart from a name sent empty, and the parameters stay unchanged.
    const auto name = parameters.find("name");
    if (name == parameters.end()) {
        return command.Reply(false, kMissingName);
    }
    // A name that matches nothing is still a success: the flag is true and the text is empty. Only
    // an absent key gives a false flag, so a client has to test the text to know whether a node
    // was found.
    return command.Reply(true, lookup(name->second));
}

} // namespace scene_query_commands

GetNodeByName::GetNodeByName()
    : Callback("scene", "getNodeByName", { { "type", "string" }, { "name", "string" } }, "variant")
{
}

std::string GetNodeByName::Execute(const Parameters& parameters)
{
    // The name is checked before the type, so a request that sends only a type fails on the
    // missing name.
    const auto name = parameters.find("name");
    if (name == parameters.end()) {
        return Reply(false, scene_query_commands::kMissingName);
    }
    // The type is declared like the name but may be left out; its absence is no error and only
    // widens the search.
    const auto type = parameters.find("type");
    // With only a name sent, the one-argument overload searches without a type. With both sent,
    // the type goes first and the name second; as both are texts, swapping them would compile
    // unnoticed.
    return Reply(true,
        type == parameters.end() ? command::Scene::GetNodeByName(name->second)
                                 : command::Scene::GetNodeByName(type->second, name->second));
}

GetAnnotationByName::GetAnnotationByName()
    : Callback("scene", "getAnnotationByName", { { "name", "string" } }, "variant")
{
}

std::string GetAnnotationByName::Execute(const Parameters& parameters)
{
    // The parameter type of the helper also picks the overload that takes one const std::string&
    // and returns a std::string, should the function have several.
    return scene_query_commands::FindByName(*this, parameters, &command::Scene::GetAnnotationByName);
}

GetCameraByName::GetCameraByName()
    : Callback("scene", "getCameraByName", { { "name", "string" } }, "variant")
{
}

std::string GetCameraByName::Execute(const Parameters& parameters)
{
    return scene_query_commands::FindByName(*this, parameters, &command::Scene::GetCameraByName);
}

GetJointByName::GetJointByName()
    : Callback("scene", "getJointByName", { { "name", "string" } }, "variant")
{
}

std::string GetJointByName::Execute(const Parameters& parameters)
{
    return scene_query_commands::FindByName(*this, parameters, &command::Scene::GetJointByName);
}

// Declares no parameter, as the interface has always declared it; "type" is read all the same.
GetNodes::GetNodes()
    : Callback("scene", "getNodes", {}, "variantList")
{
}

std::string GetNodes::Execute(const Parameters& parameters)
{
    // A type text outside the table gives "NoType", which lists every node, as no type at all does.
    const auto type = parameters.find("type");
    // The full velk::scene is needed, because a plain scene would find the enclosing
    // velk::jsonengine::scene first. Both branches give the same kind of list, so one
    // UuidListResponse serves them.
    return Reply(true,
        UuidListResponse(type == parameters.end()
                ? command::Scene::GetNodes()
                : command::Scene::GetNodes(velk::scene::StringToNodeType(type->second))));
}

GetAnnotations::GetAnnotations()
    : Callback("scene", "getAnnotations", {}, "variantList")
{
}

std::string GetAnnotations::Execute(const Parameters& /*parameters*/)
{
    // Uses the same list form as getNodes, so a client can read all four list commands in one way.
    return Reply(true, UuidListResponse(command::Scene::GetAnnotations()));
}

GetCameras::GetCameras()
    : Callback("scene", "getCameras", {}, "variantList")
{
}

std::string GetCameras::Execute(const Parameters& /*parameters*/)
{
    return Reply(true, UuidListResponse(command::Scene::GetCameras()));
}

GetJoints::GetJoints()
    : Callback("scene", "getJoints", {}, "variantList")
{
}

std::string GetJoints::Execute(const Parameters& /*parameters*/)
{
    return Reply(true, UuidListResponse(command::Scene::GetJoints()));
}

GetDefaultCamera::GetDefaultCamera()
    : Callback("scene", "getDefaultCamera", {}, "variant")
{
}

std::string GetDefaultCamera::Execute(const Parameters& /*parameters*/)
{
    // This command and the nine other default lookups hand on the command layer's text unchanged,
    // with the flag fixed to true. A default node that could not be given would show only in that
    // text.
    return Reply(true, command::Scene::GetDefaultCamera());
}

GetDefaultTime::GetDefaultTime()
    : Callback("scene", "getDefaultTime", {}, "variant")
{
}

std::string GetDefaultTime::Execute(const Parameters& /*parameters*/)
{
    return Reply(true, command::Scene::GetDefaultTime());
}

GetDefaultAnimCurvesViewSettings::GetDefaultAnimCurvesViewSettings()
    : Callback("scene", "getDefaultAnimCurvesViewSettings", {}, "variant")
{
}

std::string GetDefaultAnimCurvesViewSettings::Execute(const Parameters& /*parameters*/)
{
    // No view or node is named in the request, as the command layer alone decides which settings
    // node counts as the default.
    return Reply(true, command::Scene::GetDefaultAnimCurvesViewSettings());
}

GetDefaultCopyPasteSettings::GetDefaultCopyPasteSettings()
    : Callback("scene", "getDefaultCopyPasteSettings", {}, "variant")
{
}

std::string GetDefaultCopyPasteSettings::Execute(const Parameters& /*parameters*/)
{
    return Reply(true, command::Scene::GetDefaultCopyPasteSettings());
}

GetDefaultDisplaySettings::GetDefaultDisplaySettings()
    : Callback("scene", "getDefaultDisplaySettings", {}, "variant")
{
}

std::string GetDefaultDisplaySettings::Execute(const Parameters& /*parameters*/)
{
    return Reply(true, command::Scene::GetDefaultDisplaySettings());
}

GetDefaultGhostsSettings::GetDefaultGhostsSettings()
    : Callback("scene", "getDefaultGhostsSettings", {}, "variant")
{
}

std::string GetDefaultGhostsSettings::Execute(const Parameters& /*parameters*/)
{
    return Reply(true, command::Scene::GetDefaultGhostsSettings());
}

GetDefaultMirrorSettings::GetDefaultMirrorSettings()
    : Callback("scene", "getDefaultMirrorSettings", {}, "variant")
{
}

std::string GetDefaultMirrorSettings::Execute(const Parameters& /*parameters*/)
{
    // The answer helps a client reach the settings node itself; the mirror commands do not need
    // it, since they take only a mode.
    return Reply(true, command::Scene::GetDefaultMirrorSettings());
}

GetDefaultSceneSettings::GetDefaultSceneSettings()
    : Callback("scene", "getDefaultSceneSettings", {}, "variant")
{
}

std::string GetDefaultSceneSettings::Execute(const Parameters& /*parameters*/)
{
    return Reply(true, command::Scene::GetDefaultSceneSettings());
}

GetDefaultSketchSettings::GetDefaultSketchSettings()
    : Callback("scene", "getDefaultSketchSettings", {}, "variant")
{
}

std::string GetDefaultSketchSettings::Execute(const Parameters& /*parameters*/)
{
    return Reply(true, command::Scene::GetDefaultSketchSettings());
}

GetDefaultToolSettings::GetDefaultToolSettings()
    : Callback("scene", "getDefaultToolSettings", {}, "variant")
{
}

std::string GetDefaultToolSettings::Execute(const Parameters& /*parameters*/)
{
    return Reply(true, command::Scene::GetDefaultToolSettings());
}

GetNumIKMaxIters::GetNumIKMaxIters()
    : Callback("scene", "getNumIKMaxIters", {}, "string")
{
}

std::string GetNumIKMaxIters::Execute(const Parameters& /*parameters*/)
{
    // The one query here whose result is a number, so it has to be turned into text before it can
    // go into the reply.
    return Reply(true, IntegerText(command::Scene::GetNumIKMaxIters()));
}

} // namespace velk::jsonengine::scene

namespace velk::jsonengine {

// Appends nineteen new objects behind the list's present entries and gives the list their
// ownership. Each class needs its line here to be added, and the order of the lines is the order
// in the list.
void AddSceneQueryCommands(CallbackList& list)
{
    using namespace scene;
    list.push_back(std::make_unique<GetNodeByName>());
    list.push_back(std::make_unique<GetAnnotationByName>());
    list.push_back(std::make_unique<GetCameraByName>());
    list.push_back(std::make_unique<GetJointByName>());
    list.push_back(std::make_unique<GetNodes>());
    list.push_back(std::make_unique<GetAnnotations>());
    list.push_back(std::make_unique<GetCameras>());
    list.push_back(std::make_unique<GetJoints>());
    list.push_back(std::make_unique<GetDefaultCamera>());
    list.push_back(std::make_unique<GetDefaultTime>());
    list.push_back(std::make_unique<GetDefaultAnimCurvesViewSettings>());
    list.push_back(std::make_unique<GetDefaultCopyPasteSettings>());
    list.push_back(std::make_unique<GetDefaultDisplaySettings>());
    list.push_back(std::make_unique<GetDefaultGhostsSettings>());
    list.push_back(std::make_unique<GetDefaultMirrorSettings>());
    list.push_back(std::make_unique<GetDefaultSceneSettings>());
    list.push_back(std::make_unique<GetDefaultSketchSettings>());
    list.push_back(std::make_unique<GetDefaultToolSettings>());
    list.push_back(std::make_unique<GetNumIKMaxIters>());
}

} // namespace velk::jsonengine
