#pragma once

namespace velk::command {

// Curve editing by sketching on a joint's trail: press, drags, release. Each takes the scene mutex.
class CurveEdit {
public:
    static int StartCurveEdit(int x, int y);
    static int AddLineCurveEdit(int x, int y);
    // 0 when the edit was applied; otherwise nothing in the keys changed (see CurveEditImpl::EndCurveEdit).
    // Redraws, versions and tells the timeline whatever the status.
    static int EndCurveEdit(int x, int y);
    static int SetPartialCurveEdit(bool partial);
    static int ClearSketch();
    // Ends a stroke whose owner went without editing anything: the stroke and its display go.
    static void DropStroke();
};

} // namespace velk::command
