// Linked into every program of a sanitizer build (cmake/VelkBuild.cmake), where no library may leave the process
// before it ends. The leak check at exit scans a library's globals and names its code only while the library is
// mapped: a block whose only pointer lived in a library unloaded earlier (the GL driver with the X connection, a
// plug-in with its engine) would be reported as lost from "<unknown module>", or not, as the machine's libraries
// happen to unload, and no suppression could name it. The program's own definition comes first in the lookup
// of every library's call, so a close leaves the library where it is; it runs its finalisers at exit instead.
extern "C" int dlclose(void*)
{
    return 0;
}
