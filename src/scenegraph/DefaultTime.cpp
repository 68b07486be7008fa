/*
 * Keeps one process-wide callback that yields the uuid of the default time node, and reads the
 * timeline through it. A read asks the callback for the uuid, checks that the graph has that node
 * and then fetches four attributes.
 */
#include "scenegraph/DefaultTime.h"

#include "scenegraph/SceneGraph.h"

#include <utility>

namespace velk::scenegraph {

namespace {
DefaultTimeProvider& Provider()
{
    static DefaultTimeProvider gProvider;
    return gProvider;
}
} // namespace

void SetDefaultTimeProvider(DefaultTimeProvider provider)
{
    Provider() = std::move(provider);
}

std::string GetDefaultTimeUuid()
{
    const DefaultTimeProvider& provider = Provider();
    return provider ? provider() : std::string();
}

bool ReadDefaultTime(DefaultTimeValues& values)
{
    const std::string uuid = GetDefaultTimeUuid();
    SceneGraph* graph = SceneGraph::GetInstance();
    if (uuid.empty() || !graph->NodeExists(uuid)) {
        return false;
    }
    // Fetched into a copy: if the third attribute fails, the two already read must not reach the
    // caller's values.
    DefaultTimeValues read = values;
    const bool complete = graph->GetAttributeValue(uuid, "PlaybackStartFrame", read.playbackStartFrame)
        && graph->GetAttributeValue(uuid, "PlaybackEndFrame", read.playbackEndFrame)
        && graph->GetAttributeValue(uuid, "CurrentFrame", read.currentFrame)
        && graph->GetAttributeValue(uuid, "Snapping", read.snapping);
    if (complete) {
        values = read;
    }
    return complete;
}

} // namespace velk::scenegraph
