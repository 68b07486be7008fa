#pragma once

#include "scenegraph/SGSettingsNode.h"

#include <string>

namespace velk::scenegraph {

// The onion-skin ghosts drawn before and after the current frame.
class SGGhostsViewSettings : public SGSettingsNode {
public:
    explicit SGGhostsViewSettings(const std::string& name);
    ~SGGhostsViewSettings() override;
};

} // namespace velk::scenegraph
