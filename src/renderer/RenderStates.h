#pragma once

namespace velk::renderer {

// Cached render-state switches of one renderer: each calls ovra only when the state changes, since every such
// call makes the engine apply all its render states again. Starts as a fresh engine does: blending off, culling
// off, back faces culled (1029), counter-clockwise front faces (2305).
class RenderStates {
public:
    void SetAdditiveBlending(bool on);
    // Blending on or off with the factor codes, sent every time: ovra sets them without applying its other states
    // again, so there is nothing to save. It leaves the additive flag alone, since the passes switch additive
    // blending off only when they switched it on themselves.
    void SetColorBlending(bool on, int sourceFactor, int destinationFactor);
    // Culling on or off with the renderer's culled face and the front-face winding. Whatever the culled face,
    // ovra is told "front": its "front" culls back faces, which is the renderer's default.
    void SetCullAndWinding(bool on, int frontFaceCode, int cullFaceCode);
    // Back to a fresh engine's states, for a start-up after a clean-up.
    void Reset() { *this = RenderStates(); }

private:
    static constexpr int kBackFace = 1029;
    static constexpr int kCounterClockwise = 2305;

    bool m_BlendingOn = false;
    bool m_CullingOn = false;
    int m_CullFace = kBackFace;
    int m_FrontFace = kCounterClockwise;
};

} // namespace velk::renderer
