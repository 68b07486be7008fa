#pragma once

#include <string_view>

namespace velk::scenegraph {

// Whether an input of a node of that type holds how the user looks at the scene rather than the scene itself:
// the frame shown, the camera's place, the view mode, the selection, the tool in hand. A file keeps them, and an
// open gives them back, but a change of them alone is no work the user could lose: it leaves the scene as
// modified as it was.
bool IsViewState(int nodeType, std::string_view attribute);

} // namespace velk::scenegraph
