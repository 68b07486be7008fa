#pragma once

namespace velk::scene {
class BaseNode;
}

namespace velk::numik {

// Nearest node that is both a or an ancestor of a and b or an ancestor of b; null when
// the two lie in different trees.
scene::BaseNode* FindCommonAncestor(scene::BaseNode* a, scene::BaseNode* b);

// Sum of the bone lengths (distances between world translations) from node up to
// ancestor; node must descend from ancestor.
double GetChainLength(scene::BaseNode* ancestor, scene::BaseNode* node);

// Bone-path length between a and b through their common ancestor; -1.0 when the two
// lie in different trees.
double GetPathLength(scene::BaseNode* a, scene::BaseNode* b);

} // namespace velk::numik
