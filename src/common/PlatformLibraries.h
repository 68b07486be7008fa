#pragma once

namespace velk::common {

// Keeps every library of the platform that the process has loaded (from /lib or /usr/lib) mapped until the
// process ends; loads none. The leak check at exit scans a library's globals and names its code only while the
// library is mapped: the GL driver, which goes with the X connection, and the image libraries, which go with the
// engine's plug-in, still reach blocks of their own through their globals. Unloaded before the check, they would
// leave those blocks reported as lost, from code no suppression can name. Called by the AddressSanitizer build
// before the application shuts down, and by the renderer once it has loaded the engine's plug-ins, which are
// unloaded, with the libraries only they brought, each time a renderer stops.
void KeepPlatformLibrariesLoaded();

} // namespace velk::common
