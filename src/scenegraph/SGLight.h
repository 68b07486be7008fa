#pragma once

#include "scene/Light.h"
#include "scenegraph/SGBaseNode.h"

#include <memory>
#include <string>

namespace velk::scenegraph {

// The scene-graph node of a light: its inputs reach the model light at each evaluation (all but LightType,
// which the renderer reads from the attribute).
class SGLight : public SGBaseNode {
public:
    // Takes ownership of the light; the node is named after it.
    explicit SGLight(scene::Light* light);
    ~SGLight() override;

    bool UpdateInternals() override;
    bool Process() override;
    std::string GetName() override { return m_Light->GetName(); }

    scene::Light* GetLight() const { return m_Light.get(); }

private:
    std::unique_ptr<scene::Light> m_Light;
};

} // namespace velk::scenegraph
