#pragma once

#include "maths/Matrix4x4Gen.h"
#include "scene/Camera.h"
#include "scenegraph/SGBaseNode.h"

#include <memory>
#include <string>

namespace velk::scenegraph {

// The scene-graph node of a camera: its inputs are the view parameters, its outputs the projection matrix and
// its inverse, the focal length in pixels, the position, two view angles and the world transform.
class SGCamera : public SGBaseNode {
public:
    // Takes ownership of the camera; the node is named after it.
    explicit SGCamera(scene::Camera* camera);
    ~SGCamera() override;

    bool UpdateInternals() override;
    bool Process() override;
    std::string GetName() override { return m_Camera->GetName(); }
    void CheckTransformFlags() override { }

    scene::Camera* GetCamera() const { return m_Camera.get(); }

private:
    // False, reported, when the view values give no invertible projection; the outputs then keep the last
    // valid matrices.
    bool ComputePerspective(maths::Matrix4x4Gen& projection, maths::Matrix4x4Gen& inverse, double& focal) const;
    bool ComputeOrthographic(maths::Matrix4x4Gen& projection, maths::Matrix4x4Gen& inverse) const;

    std::unique_ptr<scene::Camera> m_Camera;
};

} // namespace velk::scenegraph
