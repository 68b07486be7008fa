/*
 * Numbers animation layers from one process-wide counter: each construction takes the next level,
 * and ResetLevelCounter restarts at 0.
 */
#include "motionedit/AnimLayer.h"

#include "scene/NodeType.h"

namespace velk::motionedit {

namespace {

int gAnimLayerLevelCounter = 0;

} // namespace

AnimLayer::AnimLayer(const std::string& name)
    : BaseNode(name, scene::NodeTypes::AnimLayer)
    , m_Level(gAnimLayerLevelCounter++)
{
}

void AnimLayer::ResetLevelCounter()
{
    gAnimLayerLevelCounter = 0;
}

} // namespace velk::motionedit
