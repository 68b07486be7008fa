/*
 * Joins node uuids into one bracketed text, in the vector's order and exactly as given: "a" and
 * "b" give "[a,b]".
 */
#include "jsonengine/RequiredKeys.h"

namespace velk::jsonengine {

std::string UuidListResponse(const std::vector<std::string>& uuids)
{
    std::string text;
    // Only a size hint: longer uuids still fit, at the cost of a reallocation.
    text.reserve(2 + uuids.size() * 37);
    text += '[';
    for (std::size_t i = 0; i < uuids.size(); ++i) {
        if (i > 0) {
            text += ',';
        }
        text += uuids[i];
    }
    text += ']';
    return text;
}

} // namespace velk::jsonengine
