/*
 * Averages the translations of the matrices on the NodeWT hub's elements and places the node
 * there, on top of its parent transform. Process reads each element through GetValue, so a dirty
 * one is pulled from its source before it is added.
 */
#include "scenegraph/SGBarycenter.h"

#include "maths/Matrix4x4.h"
#include "maths/Real3.h"
#include "scenegraph/SGAttributeAccess.h"

namespace velk::scenegraph {

SGBarycenter::SGBarycenter(const std::string& name)
    : SGBaseNode(scene::NodeTypes::Barycenter, name, false)
    , m_Name(name)
{
    AddAttribute<maths::Matrix4x4>("NodeWT", AttributeKind::ArrayInput, maths::Matrix4x4());
    AddAttribute<maths::Real3>("Barycenter", AttributeKind::Output, maths::Real3(0.0, 0.0, 0.0));
}

SGBarycenter::~SGBarycenter() = default;

bool SGBarycenter::UpdateInternals()
{
    return true;
}

bool SGBarycenter::Process()
{
    // Elements translated by (0, 0, 0) and (2, 4, 6) sum to (2, 4, 6); divided by the count of 2,
    // the mean is (1, 2, 3).
    maths::Real3 mean(0.0, 0.0, 0.0);
    int count = 0;
    for (const auto& entry : GetArrayElements("NodeWT")) {
        if (auto* element = dynamic_cast<SGAttribute<maths::Matrix4x4>*>(entry.second)) {
            mean += element->GetValue().GetTranslation();
            ++count;
        }
    }
    mean /= static_cast<double>(count);
    maths::Matrix4x4 toMean;
    toMean.SetTranslation(mean);
    AttributeAs<maths::Matrix4x4>(*this, "WorldTransform")
        ->SetValue(toMean * AttributeAs<maths::Matrix4x4>(*this, "ParentTransform")->GetValue());
    return true;
}

std::string SGBarycenter::GetName()
{
    return m_Name;
}

} // namespace velk::scenegraph
