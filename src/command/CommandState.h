#pragma once

namespace velk::command {

// The command layer's state beside the scene graph (the sketch, the scene line, a drag or rectangle in
// progress, the pose clipboard, the mirror state, counters and flags), reset in one place so that no new
// scene and no test inherits an earlier one's. Each reset is defined beside the state it resets.
class CommandState {
public:
    enum class Scope {
        // What belongs to the open scene; the new-scene worker resets it. The pose clipboard, the mirror state,
        // the annotation counter, the pointer and the dialogs' folders survive a new scene.
        NewScene,
        // All of it, as at start-up; a test harness resets it before each test.
        Process,
    };

    // The caller holds the scene mutex.
    static void Reset(Scope scope);

private:
    static void ResetDrag();
    static void ResetRectangleSelection();
    static void ResetCurveRectangleSelection();
    static void ResetMirror();
    static void ResetPoseClipboard();
    static void ResetAnnotationCounter();
    static void ResetPointer();
    static void ResetUndoSystem();
    static void ResetPlayblastRequest();
    static void ResetLastFolders();
    static void ResetSketch();
    static void ResetCurveEdit();
    // The user's gestures whose start stood back; their mouse goes on through a new scene.
    static void ResetGestures();
};

} // namespace velk::command
