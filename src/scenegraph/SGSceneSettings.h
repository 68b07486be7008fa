#pragma once

#include "scenegraph/SGSettingsNode.h"

#include <string>

namespace velk::scenegraph {

// Scene-wide settings: the unit scale of FBX export, the ambient light and the view mode (0 the 3D view, 1 the
// animation-curve view).
class SGSceneSettings : public SGSettingsNode {
public:
    explicit SGSceneSettings(const std::string& name);
    ~SGSceneSettings() override;
};

} // namespace velk::scenegraph
