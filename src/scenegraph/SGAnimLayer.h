#pragma once

#include "motionedit/AnimLayer.h"
#include "scenegraph/SGBaseNode.h"

#include <memory>
#include <string>

namespace velk::scenegraph {

// An animation layer in the graph. Its inputs set how the layer's curves blend with the layers below
// (BlendingType, Weight, Level); its outputs BlendingTypeOut, WeightOut and LevelOut publish them again to
// every curve of the layer.
class SGAnimLayer : public SGBaseNode {
public:
    // Takes ownership of the layer; the node is named after it and starts at the layer's level.
    explicit SGAnimLayer(motionedit::AnimLayer* layer);
    // A new layer of that name, taking the next level.
    explicit SGAnimLayer(const std::string& name);
    ~SGAnimLayer() override;

    bool UpdateInternals() override;
    bool Process() override;
    // The current value of the Name attribute.
    std::string GetName() override;

    motionedit::AnimLayer* GetAnimLayer() const { return m_Layer.get(); }

    // The next layer created gets level 0; a new scene calls this before its base layer.
    static void ResetLevelCounter();

private:
    std::unique_ptr<motionedit::AnimLayer> m_Layer;
};

// The same reset under the name the scene graph's initialisation uses.
inline void ResetAnimLayerLevelCounter()
{
    SGAnimLayer::ResetLevelCounter();
}

} // namespace velk::scenegraph
