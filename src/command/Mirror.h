#pragma once

namespace velk::command {

// Mirroring of a character's pose and its three settings. Each function takes the scene mutex around its
// worker, then creates an undo version whatever happened.
class Mirror {
public:
    // 0, or -1 when the scene has no skeleton; requests a redraw.
    static int MirrorPose();
    // Emit the matching mirror-setting signal; 0.
    static int SetMirrorDirection(int mode);
    static int SetMirrorOperation(int mode);
    static int SetMirrorReferencePlane(int mode);
};

} // namespace velk::command
