/*
 * Finds a material's property by exact name; the first match wins, and null means there is none.
 */
#include "platform/fbx/FbxScene.h"

namespace velk::platform::fbx {

const Double3* FbxSurfaceMaterial::FindProperty(const std::string& propertyName) const
{
    for (const auto& property : properties) {
        if (property.first == propertyName) {
            return &property.second;
        }
    }
    return nullptr;
}

} // namespace velk::platform::fbx
