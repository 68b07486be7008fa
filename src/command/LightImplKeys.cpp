/*
 * Collects the keys that animate a light by following connections from its transform node to a
 * curve and on to the curve's control points. Within a curve the keys keep the order of the array
 * elements, and duplicates are not removed. A light without a transform node gives an empty list.
 */
#include "command/LightImpl.h"

#include "command/NodeAttributes.h"
#include "command/NodeImpl.h"
#include "scenegraph/SGAttribute.h"
#include "scenegraph/SceneGraph.h"

#include <utility>

namespace velk::command {

std::vector<std::string> LightImpl::GetKeys(const std::string& uuid)
{
    std::vector<std::string> keys;
    const std::string transform = NodeImpl::GetUpstreamTransformNode(uuid);
    if (transform.empty()) {
        return keys;
    }
    scenegraph::SceneGraph* graph = attributes::Graph();
    for (const auto& [attribute, curveOutput] : { std::pair<const char*, const char*>("LocalTranslation", "CurrentT"),
             std::pair<const char*, const char*>("LocalRotation", "CurrentR") }) {
        const std::vector<std::string> curves = graph->GetConnectedNodes(transform, attribute, curveOutput);
        if (curves.empty()) {
            continue;
        }
        // Only the first connected curve counts for each attribute; further curves on the same
        // attribute are not read.
        for (const std::string& element : graph->GetConnectedArrayElements(curves.front(), "ControlPoints")) {
            auto* point = dynamic_cast<scenegraph::SGAttribute<std::string>*>(graph->GetAttribute(element));
            // An element without a source is a slot whose key was removed.
            if (point != nullptr && point->GetSource() != nullptr) {
                keys.push_back(point->GetValue());
            }
        }
    }
    return keys;
}

} // namespace velk::command
