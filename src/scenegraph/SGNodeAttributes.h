#pragma once

#include "scene/SceneEnumerations.h"
#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGBaseNode.h"

#include <cstdint>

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

// What the shaped keys read, in the order they hand it to their control points.
struct ShapedKeySettings {
    double time = 0.0;
    double tension = 0.0;
    double continuity = 0.0;
    double bias = 0.0;
    scene::KeyManipulationMode manipulation = scene::KeyManipulationMode::None;
    std::int32_t tangentModes[3] = { 2, 2, 2 };
};

inline ShapedKeySettings ReadShapedKeySettings(const SGBaseNode& node)
{
    ShapedKeySettings settings;
    settings.time = ReadInput<double>(node, "KnotValue");
    settings.tension = ReadInput<double>(node, "Tension");
    settings.continuity = ReadInput<double>(node, "Continuity");
    settings.bias = ReadInput<double>(node, "Bias");
    settings.manipulation = ReadInput<scene::KeyManipulationMode>(node, "KeyManipulationMode");
    settings.tangentModes[0] = static_cast<std::int32_t>(ReadInput<scene::KeyTangentMode>(node, "XTangentMode"));
    settings.tangentModes[1] = static_cast<std::int32_t>(ReadInput<scene::KeyTangentMode>(node, "YTangentMode"));
    settings.tangentModes[2] = static_cast<std::int32_t>(ReadInput<scene::KeyTangentMode>(node, "ZTangentMode"));
    return settings;
}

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

// A shaped key's UpdateInternals up to its value: the settings go to each control point in turn; returns the
// manipulation mode for the key's cache.
template <class... ControlPoints>
scene::KeyManipulationMode ApplyShapedKeyInputs(const SGBaseNode& node, ControlPoints&... controlPoints)
{
    const ShapedKeySettings settings = ReadShapedKeySettings(node);
    (ApplyShapedKeySettings(controlPoints, settings), ...);
    return settings.manipulation;
}

// A shaped key's Process: the control point's tangents to `InTangent` and `OutTangent`, then the parent
// transform copied through.
template <class ControlPoint> void PublishShapedKey(SGBaseNode& node, const ControlPoint& controlPoint)
{
    WriteOutput(node, "InTangent", controlPoint.GetInTangent());
    WriteOutput(node, "OutTangent", controlPoint.GetOutTangent());
    node.CopyParentTransform();
}

} // namespace velk::scenegraph
