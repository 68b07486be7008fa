#pragma once

#include <cstddef>

namespace ovra::engine {

class Renderer;

// Base of every engine object. Each node gets a process-unique positive id at
// construction; the API names objects by it. Releasing a node is deleting it: the
// destructor of each kind frees its GL resources, so it must run with the GL
// context that made them current.
class Node {
public:
    Node();
    virtual ~Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    int id() const { return m_Id; }

    virtual void render(Renderer&) { }
    virtual std::size_t num_children() const { return 0; }
    virtual Node* child(std::size_t) const { return nullptr; }

private:
    int m_Id;
};

} // namespace ovra::engine
