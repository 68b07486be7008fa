/*
 * Translates between node-type names and numbers. The list macro is expanded once into a constant
 * table, and each lookup builds its own map from that table on its first call, then reuses it.
 * Both fall back to the NoType entry instead of reporting an error, so a caller cannot tell an
 * unknown input from a real NoType.
 */
#include "scene/NodeType.h"

#include <map>

namespace velk::scene {

namespace {

struct NamedType {
    const char* name;
    NodeType value;
};

// The # operator turns each entry's identifier into its text, so Mesh with 6 becomes { "Mesh", 6
// }. Renaming an entry therefore also changes the string that is looked up.
constexpr NamedType kNamedTypes[] = {
#define VELK_SCENE_NODE_TYPE_ENTRY(name, value) { #name, value },
    VELK_SCENE_NODE_TYPES(VELK_SCENE_NODE_TYPE_ENTRY)
#undef VELK_SCENE_NODE_TYPE_ENTRY
};

// The numbers 0 to 58 without 16 and 23 make 57 entries. Adding or removing one stops the build
// here until the count is updated.
static_assert(sizeof(kNamedTypes) / sizeof(kNamedTypes[0]) == 57, "the node-type table names 57 types");

} // namespace

int StringToNodeType(const std::string& name)
{
    static const std::map<std::string, int> gNameToType = [] {
        std::map<std::string, int> map;
        for (const NamedType& entry : kNamedTypes)
            map.emplace(entry.name, entry.value);
        return map;
    }();
    auto it = gNameToType.find(name);
    return it == gNameToType.end() ? NodeTypes::NoType : it->second;
}

std::string NodeTypeToString(int type)
{
    static const std::map<int, std::string> gTypeToName = [] {
        std::map<int, std::string> map;
        for (const NamedType& entry : kNamedTypes)
            map.emplace(entry.value, entry.name);
        return map;
    }();
    auto it = gTypeToName.find(type);
    return it == gTypeToName.end() ? std::string("NoType") : it->second;
}

} // namespace velk::scene
