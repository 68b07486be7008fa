#pragma once

#include <QString>

#include <functional>
#include <string>

namespace velk::scenegraph {

// What the scene graph asks of the layers above it. The command layer installs the real services at start-up;
// until then the defaults below answer, so the graph works on its own (tools, tests).

// The program's version as the scene document stamps it. The default reads ":/BuildInformations.txt" (one line
// of ';'-separated fields, empty fields skipped: major, minor, build, commit) and gives zeros and an empty
// commit when the resource is missing.
using VersionInformationProvider = std::function<void(int& major, int& minor, int& build, QString& text)>;
void SetVersionInformationProvider(VersionInformationProvider provider);
void GetVersionInformation(int& major, int& minor, int& build, QString& text);

// Asks the renderer to drop the render object of a node identity; the default does nothing.
using RemoveNodeFromRendererHook = std::function<void(const std::string& uuid)>;
void SetRemoveNodeFromRendererHook(RemoveNodeFromRendererHook hook);
void RemoveNodeFromRenderer(const std::string& uuid);

// Told each time the scene's modified flag turns, set by a change or cleared by a save, an open or New, on the
// thread that turned it and under the scene mutex: the hook must not take the mutex, and tells the interface
// later. The default does nothing.
using ModifiedFlagHook = std::function<void(bool modified)>;
void SetModifiedFlagHook(ModifiedFlagHook hook);
void AnnounceModifiedFlag(bool modified);

} // namespace velk::scenegraph
