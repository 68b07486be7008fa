#pragma once

#include "scenegraph/SGSettingsNode.h"

#include <string>

namespace velk::scenegraph {

// The current tool of the 3D view: brush, axis constraint and reference space.
class SGToolSettings : public SGSettingsNode {
public:
    explicit SGToolSettings(const std::string& name);
    ~SGToolSettings() override;
};

} // namespace velk::scenegraph
