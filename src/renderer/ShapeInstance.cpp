/*
 * Makes an instance with its three transforms at identity; scale, textures and material keep the
 * class defaults.
 */
#include "renderer/ShapeInstance.h"

namespace velk::renderer {

ShapeInstance::ShapeInstance(int meshId, const std::string& name, const std::string& secondName)
    : m_Name(name)
    , m_MeshId(meshId)
    , m_LocalTransform(maths::Matrix4x4::Identity)
    , m_WorldTransform(maths::Matrix4x4::Identity)
    , m_ThirdTransform(maths::Matrix4x4::Identity)
    , m_SecondName(secondName)
{
}

} // namespace velk::renderer
