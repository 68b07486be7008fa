#pragma once

#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"
#include "maths/Real3.h"
#include "scene/Transform.h"
#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGBaseNode.h"

#include <memory>
#include <string>

namespace velk::scenegraph {

// A node with a local rotation, translation and scale over a model transform that it owns.
// WorldTransform = scaled local matrix × ParentTransform; the model's centre is not used.
class SGTransform : public SGBaseNode {
public:
    explicit SGTransform(const std::string& name);
    // Takes ownership; the local inputs start from the transform's own values.
    explicit SGTransform(scene::Transform* transform);
    ~SGTransform() override;

    bool UpdateInternals() override;
    bool Process() override;
    std::string GetName() override;

    scene::Transform* GetTransform() const { return m_Transform.get(); }

protected:
    // For subclasses that are transforms under another node type.
    SGTransform(scene::Transform* transform, int nodeType);

private:
    void AddOwnAttributes();

    std::unique_ptr<scene::Transform> m_Transform;
    // The last LocalRotation read: WorldRotation keeps its exponential-map branch.
    maths::QuatExpMap m_LocalRotation;
    SGAttribute<maths::QuatExpMap>* m_LocalRotationIn = nullptr;
    SGAttribute<maths::Real3>* m_LocalTranslationIn = nullptr;
    SGAttribute<maths::Real3>* m_LocalScaleIn = nullptr;
    SGAttribute<maths::Real3>* m_LocalTranslationOut = nullptr;
    SGAttribute<maths::Matrix4x4>* m_ParentTransformIn = nullptr;
    SGAttribute<maths::QuatExpMap>* m_ParentRotationIn = nullptr;
    SGAttribute<maths::Matrix4x4>* m_WorldTransformOut = nullptr;
    SGAttribute<maths::QuatExpMap>* m_WorldRotationOut = nullptr;
};

} // namespace velk::scenegraph
