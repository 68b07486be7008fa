#pragma once

#include "scene/SceneEnumerations.h"
#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGAttributeAccess.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SGDocumentValue.h"

#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"

#include <cstdint>
#include <optional>
#include <type_traits>

namespace velk::scenegraph {

// Typed reads and writes of a node's attributes by name, and the key inputs they share.

// The inputs shared by translation, rotation and way-point keys, declared in their stored order.
inline void AddShapedKeyInputs(SGBaseNode& node, double continuity)
{
    node.AddAttribute<double>("KnotValue", AttributeKind::Input, 0.0);
    node.AddAttribute<double>("Tension", AttributeKind::Input, 0.0);
    node.AddAttribute<double>("Continuity", AttributeKind::Input, continuity);
    node.AddAttribute<double>("Bias", AttributeKind::Input, 0.0);
    node.AddAttribute<scene::KeyManipulationMode>(
        "KeyManipulationMode", AttributeKind::Input, UpdatePolicy::Passive, scene::KeyManipulationMode::None);
    node.AddAttribute<scene::KeyTangentMode>("XTangentMode", AttributeKind::Input, scene::KeyTangentMode::Spline);
    node.AddAttribute<scene::KeyTangentMode>("YTangentMode", AttributeKind::Input, scene::KeyTangentMode::Spline);
    node.AddAttribute<scene::KeyTangentMode>("ZTangentMode", AttributeKind::Input, scene::KeyTangentMode::Spline);
}

// The shared inputs, then the `InTangent` and `OutTangent` outputs of a shaped key whose tangents are Ts.
template <typename T> void AddShapedKeyAttributes(SGBaseNode& node, double continuity, const T& zeroTangent)
{
    AddShapedKeyInputs(node, continuity);
    node.AddAttribute<T>("InTangent", AttributeKind::Output, zeroTangent);
    node.AddAttribute<T>("OutTangent", AttributeKind::Output, zeroTangent);
}

template <typename T> T ReadInput(const SGBaseNode& node, const char* name)
{
    auto* attribute = dynamic_cast<SGAttribute<T>*>(node.GetAttribute(name));
    return attribute != nullptr ? attribute->GetValue() : T();
}

template <typename T> void WriteOutput(const SGBaseNode& node, const char* name, const T& value)
{
    if (auto* attribute = dynamic_cast<SGAttribute<T>*>(node.GetAttribute(name))) {
        attribute->SetValue(value);
    }
}

// ReadInput and WriteOutput through an attribute held from the node's construction (AttributeAs). A node keeps its
// own attributes as long as it lives (only hub elements come and go), so evaluation reads through the pointer
// instead of searching the node's attributes at every pull.
template <typename T> T ValueOf(SGAttribute<T>* attribute)
{
    return attribute != nullptr ? attribute->GetValue() : T();
}

template <typename T> void WriteTo(SGAttribute<T>* attribute, const T& value)
{
    if (attribute != nullptr) {
        attribute->SetValue(value);
    }
}

// SGBaseNode::CopyParentTransform through held attributes.
class HeldParentTransform {
public:
    // Once the node has made its attributes.
    void Bind(const SGBaseNode& node)
    {
        m_ParentTransform = AttributeAs<maths::Matrix4x4>(node, "ParentTransform");
        m_ParentRotation = AttributeAs<maths::QuatExpMap>(node, "ParentRotation");
        m_WorldTransform = AttributeAs<maths::Matrix4x4>(node, "WorldTransform");
        m_WorldRotation = AttributeAs<maths::QuatExpMap>(node, "WorldRotation");
    }

    SGAttribute<maths::Matrix4x4>* ParentTransform() const { return m_ParentTransform; }
    SGAttribute<maths::QuatExpMap>* ParentRotation() const { return m_ParentRotation; }

    void Copy() const
    {
        if (m_ParentTransform == nullptr || m_ParentRotation == nullptr || m_WorldTransform == nullptr
            || m_WorldRotation == nullptr) {
            return;
        }
        const maths::Matrix4x4 transform = m_ParentTransform->GetValue();
        const maths::QuatExpMap rotation = m_ParentRotation->GetValue();
        m_WorldTransform->SetValue(transform);
        m_WorldRotation->SetValue(rotation);
    }

private:
    SGAttribute<maths::Matrix4x4>* m_ParentTransform = nullptr;
    SGAttribute<maths::QuatExpMap>* m_ParentRotation = nullptr;
    SGAttribute<maths::Matrix4x4>* m_WorldTransform = nullptr;
    SGAttribute<maths::QuatExpMap>* m_WorldRotation = nullptr;
};

// What a document keeps for a key's tangent output: the control point's tangent as its curve's keys leave it. A key
// publishes its tangents when it is evaluated, and they follow its neighbours' values, which reach the curve only as
// those keys are evaluated: what a key last published depends on the order in which the keys happened to be
// evaluated. A document is written after every curve has taken its keys' values (SGSpline::PullControlPoints), so it
// keeps the curve's own tangents. Nothing for any other attribute.
template <typename Tangent, class ControlPoint>
std::optional<SGDocumentValue> KeyTangentForDocument(const SGBaseAttribute& attribute, SGAttribute<Tangent>* in,
    SGAttribute<Tangent>* out, const ControlPoint& controlPoint)
{
    const bool isIn = &attribute == in;
    if (!isIn && &attribute != out) {
        return std::nullopt;
    }
    // A key that belongs to no curve hands its values to its control point when it is evaluated.
    (isIn ? in : out)->ValueUnderSceneLock();
    return SGDocumentValue(isIn ? controlPoint.GetInTangent() : controlPoint.GetOutTangent());
}

// What the shaped keys read, in the order they hand it to their control points.
struct ShapedKeySettings {
    double time = 0.0;
    double tension = 0.0;
    double continuity = 0.0;
    double bias = 0.0;
    scene::KeyManipulationMode manipulation = scene::KeyManipulationMode::None;
    std::int32_t tangentModes[3] = { 2, 2, 2 };
};

// The attributes a shaped key evaluates, held once the key has made them. `Tangent` is what its published control
// point's tangents are: an output of another type is left as it is, as WriteOutput would leave it.
template <typename Tangent> class HeldShapedKey {
public:
    // Once the key has made its attributes.
    void Bind(const SGBaseNode& node)
    {
        m_KnotValue = AttributeAs<double>(node, "KnotValue");
        m_Tension = AttributeAs<double>(node, "Tension");
        m_Continuity = AttributeAs<double>(node, "Continuity");
        m_Bias = AttributeAs<double>(node, "Bias");
        m_Manipulation = AttributeAs<scene::KeyManipulationMode>(node, "KeyManipulationMode");
        m_TangentModes[0] = AttributeAs<scene::KeyTangentMode>(node, "XTangentMode");
        m_TangentModes[1] = AttributeAs<scene::KeyTangentMode>(node, "YTangentMode");
        m_TangentModes[2] = AttributeAs<scene::KeyTangentMode>(node, "ZTangentMode");
        m_InTangent = AttributeAs<Tangent>(node, "InTangent");
        m_OutTangent = AttributeAs<Tangent>(node, "OutTangent");
        m_Parent.Bind(node);
    }

    ShapedKeySettings Read() const
    {
        ShapedKeySettings settings;
        settings.time = ValueOf(m_KnotValue);
        settings.tension = ValueOf(m_Tension);
        settings.continuity = ValueOf(m_Continuity);
        settings.bias = ValueOf(m_Bias);
        settings.manipulation = ValueOf(m_Manipulation);
        for (int axis = 0; axis < 3; ++axis) {
            settings.tangentModes[axis] = static_cast<std::int32_t>(ValueOf(m_TangentModes[axis]));
        }
        return settings;
    }

    const HeldParentTransform& Parent() const { return m_Parent; }

    template <class ControlPoint>
    std::optional<SGDocumentValue> DocumentTangent(
        const SGBaseAttribute& attribute, const ControlPoint& controlPoint) const
    {
        return KeyTangentForDocument(attribute, m_InTangent, m_OutTangent, controlPoint);
    }

    // The key's Process: the control point's tangents, then the parent transform copied through.
    template <class ControlPoint> void Publish(const ControlPoint& controlPoint) const
    {
        static_assert(std::is_same_v<std::decay_t<decltype(controlPoint.GetInTangent())>,
                          Tangent> && std::is_same_v<std::decay_t<decltype(controlPoint.GetOutTangent())>, Tangent>,
            "the held tangents must have the control point's type");
        WriteTo(m_InTangent, controlPoint.GetInTangent());
        WriteTo(m_OutTangent, controlPoint.GetOutTangent());
        m_Parent.Copy();
    }

private:
    SGAttribute<double>* m_KnotValue = nullptr;
    SGAttribute<double>* m_Tension = nullptr;
    SGAttribute<double>* m_Continuity = nullptr;
    SGAttribute<double>* m_Bias = nullptr;
    SGAttribute<scene::KeyManipulationMode>* m_Manipulation = nullptr;
    SGAttribute<scene::KeyTangentMode>* m_TangentModes[3] = { nullptr, nullptr, nullptr };
    SGAttribute<Tangent>* m_InTangent = nullptr;
    SGAttribute<Tangent>* m_OutTangent = nullptr;
    HeldParentTransform m_Parent;
};

// Time first (the owning spline re-sorts), then the shape; the value goes last and is the caller's.
template <class ControlPoint> void ApplyShapedKeySettings(ControlPoint& controlPoint, const ShapedKeySettings& settings)
{
    controlPoint.SetTime(settings.time);
    controlPoint.SetTension(settings.tension);
    controlPoint.SetContinuity(settings.continuity);
    controlPoint.SetBias(settings.bias);
    controlPoint.SetXTangentMode(settings.tangentModes[0]);
    controlPoint.SetYTangentMode(settings.tangentModes[1]);
    controlPoint.SetZTangentMode(settings.tangentModes[2]);
}

// A shaped key's UpdateInternals up to its value, through its held attributes: the settings go to each control
// point in turn; returns the manipulation mode for the key's cache.
template <typename Tangent, class... ControlPoints>
scene::KeyManipulationMode ApplyHeldShapedKeyInputs(const HeldShapedKey<Tangent>& held, ControlPoints&... controlPoints)
{
    const ShapedKeySettings settings = held.Read();
    (ApplyShapedKeySettings(controlPoints, settings), ...);
    return settings.manipulation;
}

} // namespace velk::scenegraph
