/*
 * Builds a transform node of type Pivot around a model transform of type Transform; both
 * evaluation steps run the base's work and return true whatever it returned.
 */
#include "scenegraph/SGPivot.h"

namespace velk::scenegraph {

SGPivot::SGPivot(const std::string& name)
    : SGTransform(new scene::Transform(name, scene::NodeTypes::Transform), scene::NodeTypes::Pivot)
    , m_Name(name)
{
}

SGPivot::~SGPivot() = default;

bool SGPivot::UpdateInternals()
{
    SGTransform::UpdateInternals();
    return true;
}

bool SGPivot::Process()
{
    SGTransform::Process();
    return true;
}

std::string SGPivot::GetName()
{
    return m_Name;
}

} // namespace velk::scenegraph
