#pragma once

namespace velk::command {

// The public sketch commands: each takes the scene mutex around its worker of SketchImpl. Never call one
// while holding the scene mutex.
class Sketch {
public:
    // Starts a stroke at a view pixel after wiping the previous sketch; (-1, -1) only wipes. 0.
    static int StartSketch(int x, int y);
    // Extends the stroke; -1 for a negative coordinate.
    static int AddLine(int x, int y);
    // Empties the stroke and removes the sketch's feedback nodes; true.
    static bool ClearSketch();
    // Ends a stroke whose owner went without posing anything from it: the stroke and its display go.
    static void DropStroke();
    // At the view's first synchronisation, on the render thread; 0. -1, with nothing done, while a long operation
    // holds the scene (the sketch's feedback nodes belong to it then): the caller asks again later.
    static int Initialize();

    // Picking, tool modes, undo and redo, camera navigation.
    // Ends the stroke at a view pixel and poses the chain it stands for. A stroke with at least one segment
    // makes one undo version, posed or refused; a click without a drag makes none.
    static void EndSketch(int x, int y);

    // Sketch state file.
    // Stores the last sketch in the settings and steps the scene back to before it; -1 with nothing stored and
    // nothing undone when there is no sketch, or when later work was versioned on top of it.
    static int SaveState();
    // Puts a stored sketch back (camera, stroke, selection, pose); -1 with nothing changed when the store lacks
    // one of its keys or holds a camera that is not a JSON object.
    static int LoadState();
};

} // namespace velk::command
