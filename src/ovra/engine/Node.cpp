/*
 * Numbers nodes from 1, atomically, so concurrent constructions get distinct ids.
 */
#include "ovra/engine/Node.h"

#include <atomic>

namespace ovra::engine {

namespace {
std::atomic<int> gNextNodeId { 1 };
}

Node::Node()
    : m_Id(gNextNodeId.fetch_add(1))
{
}

} // namespace ovra::engine
