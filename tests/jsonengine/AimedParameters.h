#pragma once

// A value for each declared parameter of a registered command that the command would act on if it ran, on the
// keyed elbow's scene (KeyedElbowScene.h): the nodes of the fixture, a file, a changed setting. The tables that
// send every command of the registry share it.

#include "jsonengine/JsonEngine.h"
#include "support/JsonCommands.h"

#include <cctype>
#include <string>

namespace velk::test::keyed_elbow {

struct AimedTargets {
    std::string elbow;
    std::string wrist;
    std::string manager;
    std::string key;
    std::string layer;
    std::string camera;
    std::string folder;
    // The scene file that "url" names, other than for a save or an export.
    std::string saved;
};

inline std::string AimedValue(const AimedTargets& targets, const std::string& object, const std::string& name,
    const std::string& key, const std::string& type)
{
    std::string lower;
    for (const char c : key) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (lower.find("uuid") != std::string::npos) {
        if (object == "key") {
            return targets.key;
        }
        if (object == "animlayer" || object == "animLayer") {
            return targets.layer;
        }
        if (object == "camera") {
            return targets.camera;
        }
        return lower.find("dest") != std::string::npos ? targets.wrist : targets.elbow;
    }
    if (lower == "url") {
        if (name == "scene.save") {
            return targets.folder + "/other.qnvr";
        }
        return name == "scene.exportAnimation" ? targets.folder + "/other.fbx" : targets.saved;
    }
    if (lower.find("attname") != std::string::npos) {
        return lower.find("dest") != std::string::npos ? "ParentTransform" : "WorldTransform";
    }
    if (lower == "name") {
        return "Renamed";
    }
    if (lower == "nodetype" || (lower == "type" && type == "string")) {
        return "Transform";
    }
    if (lower == "visible" || lower == "visibility" || lower == "active") {
        return "false";
    }
    if (type == "boolean") {
        return "true";
    }
    if (lower == "x" || lower == "y" || lower.find("mouse") != std::string::npos) {
        return "120";
    }
    return lower == "fps" ? "48" : "3";
}

inline json::Keys AimedParameters(const AimedTargets& targets, const jsonengine::Callback& callback)
{
    const std::string name = callback.GetObjectWord() + "." + callback.GetCommandName();
    json::Keys parameters;
    for (const auto& [key, type] : callback.GetDeclaredParameters()) {
        parameters[key] = AimedValue(targets, callback.GetObjectWord(), name, key, type);
    }
    if (name == "node.getAttributeInfos") {
        // The always-dirty output whose evaluation solves.
        parameters = { { "uuid", targets.manager }, { "attName", "ForceUpdate" } };
    } else if (name == "node.setAttributeValue") {
        parameters = { { "uuid", targets.elbow }, { "attName", "Visible" }, { "attValue", "false" } };
    }
    return parameters;
}

} // namespace velk::test::keyed_elbow
