#pragma once

#include "scenegraph/SGSettingsNode.h"

#include <string>

namespace velk::scenegraph {

// Options of FBX import and export.
class SGFbxOptionsSettings : public SGSettingsNode {
public:
    explicit SGFbxOptionsSettings(const std::string& name);
    ~SGFbxOptionsSettings() override;
};

} // namespace velk::scenegraph
