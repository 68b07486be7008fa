/*
 * Measures the distance between two nodes along the hierarchy by finding their common ancestor and
 * adding up the world-space bone lengths from each node up to it.
 */
#include "numik/ChainLength.h"

#include "scene/Transform.h"

namespace velk::numik {

namespace {

maths::Real3 WorldTranslation(const scene::BaseNode* node)
{
    if (const auto* transform = dynamic_cast<const scene::Transform*>(node)) {
        return transform->GetWorldMatrix().GetTranslation();
    }
    return maths::Real3();
}

} // namespace

scene::BaseNode* FindCommonAncestor(scene::BaseNode* a, scene::BaseNode* b)
{
    while (a != nullptr && b != nullptr) {
        if (a == b) {
            return a;
        }
        // Climbs the deeper node, or b on a tie, so neither steps past the common ancestor; in
        // separate trees one of them runs out to null.
        if (a->GetDepth() > b->GetDepth()) {
            a = a->GetParent();
        } else {
            b = b->GetParent();
        }
    }
    return nullptr;
}

double GetChainLength(scene::BaseNode* ancestor, scene::BaseNode* node)
{
    double length = 0.0;
    while (node != nullptr && node != ancestor) {
        scene::BaseNode* parent = node->GetParent();
        // Reached when `ancestor` is not above the node: the result is then the length up to the
        // root.
        if (parent == nullptr) {
            break;
        }
        length += (WorldTranslation(node) - WorldTranslation(parent)).Length();
        node = parent;
    }
    return length;
}

double GetPathLength(scene::BaseNode* a, scene::BaseNode* b)
{
    scene::BaseNode* ancestor = FindCommonAncestor(a, b);
    if (ancestor == nullptr) {
        return -1.0;
    }
    return GetChainLength(ancestor, a) + GetChainLength(ancestor, b);
}

} // namespace velk::numik
