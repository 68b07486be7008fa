#include "jsonengine/SceneStreamingFbxCommands.h"

#include "command/Scene.h"
#include "jsonengine/ExecutePattern.h"
#include "jsonengine/Readings.h"
#include "jsonengine/ReplyForms.h"

namespace velk::jsonengine::scene {

getDefaultFbxOptionsSettings::getDefaultFbxOptionsSettings()
    : Callback("scene", "getDefaultFbxOptionsSettings", {}, "string")
{
}

std::string getDefaultFbxOptionsSettings::Execute(const Parameters&)
{
    return Reply(true, command::Scene::GetDefaultFbxOptionsSettings());
}

} // namespace velk::jsonengine::scene
