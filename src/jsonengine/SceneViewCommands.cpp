#include "jsonengine/SceneViewCommands.h"

#include "command/CommandImpl.h"
#include "jsonengine/ExecutePattern.h"
#include "jsonengine/Readings.h"
#include "scene/Color.h"

namespace velk::jsonengine::scene {

WhiteBackground::WhiteBackground()
    : Callback("scene", "whiteBackground", { { "checked", "boolean" } }, "void")
{
}

std::string WhiteBackground::Execute(const Parameters& parameters)
{
    return ExecuteOneKey<StrictSwitch>(*this, parameters, "checked", "could not find checked", [](bool checked) {
        if (checked) {
            command::CommandImpl::SetWhiteBackground(velk::scene::Color(1.0, 1.0, 1.0, 1.0));
        } else {
            command::CommandImpl::SetBackgroundColorA(velk::scene::Color(0.1, 0.1, 0.1, 1.0));
            command::CommandImpl::SetBackgroundColorB(velk::scene::Color(0.6, 0.6, 0.7, 1.0));
        }
        return std::string("true");
    });
}

} // namespace velk::jsonengine::scene
