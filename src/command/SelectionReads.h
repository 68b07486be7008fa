#pragma once

// Reads of the selection for the node, joint and drag workers; the caller holds the scene mutex.

#include <string>
#include <vector>

namespace velk::command::selection {

// The uuids in the "SelectedNodes" of every selection group except the two key groups, group after group,
// each once in first-seen order; of one node type, or of every type for 0.
std::vector<std::string> SelectedNodes(int nodeType);

// The default nodes selection group's leader: its "Leader" while the group is active, otherwise (root
// selection) the last of its selected roots, or "".
std::string Leader();

} // namespace velk::command::selection
