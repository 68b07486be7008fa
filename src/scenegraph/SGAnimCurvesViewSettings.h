#pragma once

#include "scenegraph/SGSettingsNode.h"

#include <string>

namespace velk::scenegraph {

// The animation-curve view: scale, offset, conversion factors, shown channels and its own playback range.
class SGAnimCurvesViewSettings : public SGSettingsNode {
public:
    explicit SGAnimCurvesViewSettings(const std::string& name);
    ~SGAnimCurvesViewSettings() override;
};

} // namespace velk::scenegraph
