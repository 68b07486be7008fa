#pragma once

#include "scenegraph/SGSettingsNode.h"

#include <string>

namespace velk::scenegraph {

// Per node kind, the names of the attributes the interface marks copy-pastable.
class SGCopyPasteSettings : public SGSettingsNode {
public:
    explicit SGCopyPasteSettings(const std::string& name);
    ~SGCopyPasteSettings() override;
};

} // namespace velk::scenegraph
