#pragma once

#include "scenegraph/SGSettingsNode.h"

#include <string>

namespace velk::scenegraph {

// The settings of the mirror commands: reference plane, direction and operation.
class SGMirrorSettings : public SGSettingsNode {
public:
    explicit SGMirrorSettings(const std::string& name);
    ~SGMirrorSettings() override;
};

} // namespace velk::scenegraph
