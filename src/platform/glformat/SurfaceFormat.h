#pragma once

#include <QSurfaceFormat>

namespace velk::platform {

// The format to make the process default, from the one the program asks for. When the driver makes a context
// for the request it is kept unchanged; otherwise the version becomes the highest core profile version that
// makes a context (samples and the rest kept). Needs the application object; makes no window. The version the
// driver gave is printed.
QSurfaceFormat ChooseSurfaceFormat(const QSurfaceFormat& requested);

} // namespace velk::platform
