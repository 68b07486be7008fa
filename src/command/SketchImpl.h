#pragma once

namespace velk::command {

// The workers of the sketch commands; the caller holds the scene mutex.
class SketchImpl {
public:
    // Forgets the stroke being drawn and the sketch's per-stroke state.
    static void ClearSketch();
};

} // namespace velk::command
