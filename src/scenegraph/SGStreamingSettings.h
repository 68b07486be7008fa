#pragma once

#include "scenegraph/SGSettingsNode.h"

#include <string>

namespace velk::scenegraph {

// Settings of the live pose stream to other programs.
class SGStreamingSettings : public SGSettingsNode {
public:
    explicit SGStreamingSettings(const std::string& name);
    ~SGStreamingSettings() override;
};

} // namespace velk::scenegraph
