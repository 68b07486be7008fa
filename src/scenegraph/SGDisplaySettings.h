#pragma once

#include "scenegraph/SGSettingsNode.h"

#include <string>

namespace velk::scenegraph {

// What the 3D view draws, the sizes of its helpers and its background colours.
class SGDisplaySettings : public SGSettingsNode {
public:
    explicit SGDisplaySettings(const std::string& name);
    ~SGDisplaySettings() override;
};

} // namespace velk::scenegraph
