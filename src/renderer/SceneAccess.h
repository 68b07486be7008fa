#pragma once

#include "scenegraph/SceneGraph.h"

#include <string>

namespace velk::renderer {

// The update steps' reads and writes of scene attributes; a missing node or attribute leaves the value alone.
inline scenegraph::SceneGraph* Graph()
{
    return scenegraph::SceneGraph::GetInstance();
}

template <typename T> bool Read(const std::string& uuid, const char* name, T& value)
{
    return !uuid.empty() && Graph()->GetAttributeValue(uuid, name, value);
}

template <typename T> bool Write(const std::string& uuid, const char* name, const T& value)
{
    return !uuid.empty() && Graph()->SetAttributeValue(uuid, name, value);
}

} // namespace velk::renderer
