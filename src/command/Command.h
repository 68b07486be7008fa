#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace velk::command {

// Application-level commands that take a lock.
class Command {
public:
    // The one-time start, from the first JSON command or the first GL frame, whichever comes first, under
    // the initialisation mutex: installs the command layer's services, builds the default scene again and
    // queues its nodes for the renderer, resets the default camera and opens the log. Later calls do nothing.
    static void InitializeOnce();
    static bool IsInitialized();
    // The default scene's nodes for the renderer's first update; emptied by the read.
    static std::vector<std::string> TakePendingRendererNodes();

    // The GL viewport's hooks, on the thread that renders the window. Kind 2 runs the renderer's update step
    // under the scene mutex; kind 1 draws without it; any other kind does both. Nothing once gGLReady is down.
    static void RenderGL(int kind);
    // The view's size in device pixels and the height of the panel below it; x is only printed. Takes the scene
    // mutex, so the caller must not hold it; emits sceneViewResized after releasing it. False, with nothing done,
    // while a long operation holds the caller back: the caller asks again later.
    static bool ResizeView(int x, int panelHeight, int width, int height);
    // When the window's scene graph goes: the renderer's clean-up under the scene mutex, then the log closes.
    static void CleanUpGL();
    // After the event loop: the solver's OpenCL context is released under the scene mutex.
    static void ReleaseNumIKOpenCL();
};

// True from the start; the shut-down lowers it before it releases what the render hooks use, after which
// every render entry returns at once.
extern std::atomic<bool> gGLReady;

} // namespace velk::command
