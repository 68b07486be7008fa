/*
 * Passes blending type, weight and level from the inputs through the wrapped layer to the outputs.
 * UpdateInternals writes them into the layer and Process reads them back, so the outputs show what
 * the layer really holds; Process therefore needs UpdateInternals to have run first to publish
 * current values.
 */
#include "scenegraph/SGAnimLayer.h"

#include "scene/NodeType.h"
#include "scenegraph/SGAttributeAccess.h"

namespace velk::scenegraph {

using BlendingType = motionedit::AnimLayer::BlendingType;

SGAnimLayer::SGAnimLayer(motionedit::AnimLayer* layer)
    : SGBaseNode(scene::NodeTypes::AnimLayer, layer->GetName(), true)
    , m_Layer(layer)
{
    // The level input starts at the layer's own level, so the first update does not move the
    // layer. Blending type and weight start at Additive and 1.0 instead, and the first update
    // writes those into the layer unless the inputs were changed before.
    const int level = m_Layer->GetLevel();
    AddAttribute<BlendingType>("BlendingType", AttributeKind::Input, motionedit::AnimLayer::Additive);
    AddAttribute<double>("Weight", AttributeKind::Input, 1.0);
    AddAttribute<int>("Level", AttributeKind::Input, level);
    AddAttribute<BlendingType>("BlendingTypeOut", AttributeKind::Output, motionedit::AnimLayer::Additive);
    AddAttribute<double>("WeightOut", AttributeKind::Output, 1.0);
    AddAttribute<int>("LevelOut", AttributeKind::Output, level);
}

SGAnimLayer::SGAnimLayer(const std::string& name)
    : SGAnimLayer(new motionedit::AnimLayer(name))
{
}

SGAnimLayer::~SGAnimLayer() = default;

bool SGAnimLayer::UpdateInternals()
{
    if (auto* blending = AttributeAs<BlendingType>(*this, "BlendingType")) {
        // The layer takes the blending type as an int, while the attributes hold the enumeration;
        // Process casts it back.
        m_Layer->SetBlendingType(static_cast<int>(blending->GetValue()));
    }
    if (auto* weight = AttributeAs<double>(*this, "Weight")) {
        m_Layer->SetWeight(weight->GetValue());
    }
    if (auto* level = AttributeAs<int>(*this, "Level")) {
        m_Layer->SetLevel(level->GetValue());
    }
    return true;
}

bool SGAnimLayer::Process()
{
    if (auto* blending = AttributeAs<BlendingType>(*this, "BlendingTypeOut")) {
        blending->SetValue(static_cast<BlendingType>(m_Layer->GetBlendingType()));
    }
    if (auto* weight = AttributeAs<double>(*this, "WeightOut")) {
        weight->SetValue(m_Layer->GetWeight());
    }
    if (auto* level = AttributeAs<int>(*this, "LevelOut")) {
        level->SetValue(m_Layer->GetLevel());
    }
    CopyParentTransform();
    return true;
}

// The attribute comes first and the layer's name is only the fallback. UpdateInternals does not
// pass a new name on to the layer, so the two can differ after a rename.
std::string SGAnimLayer::GetName()
{
    auto* name = AttributeAs<std::string>(*this, "Name");
    return name != nullptr ? name->GetValue() : m_Layer->GetName();
}

// The counter is shared by all layers, so a reset affects the levels of layers created later and
// leaves existing ones as they are.
void SGAnimLayer::ResetLevelCounter()
{
    motionedit::AnimLayer::ResetLevelCounter();
}

} // namespace velk::scenegraph
