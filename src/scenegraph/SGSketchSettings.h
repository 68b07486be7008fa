#pragma once

#include "scenegraph/SGSettingsNode.h"

#include <string>

namespace velk::scenegraph {

// The settings of sketch-based posing.
class SGSketchSettings : public SGSettingsNode {
public:
    explicit SGSketchSettings(const std::string& name);
    ~SGSketchSettings() override;
};

} // namespace velk::scenegraph
