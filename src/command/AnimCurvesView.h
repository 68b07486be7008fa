#pragma once

#include <string>
#include <vector>

namespace velk::command {

// The public curve-view commands: each locks the scene mutex around its worker of AnimCurvesViewImpl, then
// signals and redraws outside it. Only the end of a key drag creates an undo version. Never call one while
// holding the mutex.
class AnimCurvesView {
public:
    static bool GetTxVisibility();
    static bool GetTyVisibility();
    static bool GetTzVisibility();
    static bool GetRxVisibility();
    static bool GetRyVisibility();
    static bool GetRzVisibility();
    static bool SetTxVisibility(bool visible);
    static bool SetTyVisibility(bool visible);
    static bool SetTzVisibility(bool visible);
    static bool SetRxVisibility(bool visible);
    static bool SetRyVisibility(bool visible);
    static bool SetRzVisibility(bool visible);
    static float SetACVLayerOpacity(float opacity);

    static double SetPlaybackStart(double frame);
    static double SetPlaybackEnd(double frame);
    static double ScalePlayback(double delta);
    static double Offset(double deltaX, double deltaY);
    static double Scale(double deltaX, double deltaY);

    static double GoToNextFrame();
    static double GoToPreviousFrame();
    static double GoToPlaybackStartFrame();
    static double GoToPlaybackEndFrame();

    static std::vector<std::string> GetSelectedKeys();
    static std::string GetSelectedKeysLeader();
    // The press of a key drag; false when it stood back, and its moves and release then do too.
    static bool StartManipulateSelectedKeysAndTangents();
    // One call per pointer movement of a key drag; the release calls EndManipulateSelectedKeysAndTangents,
    // which makes the whole drag one undo step.
    static void ManipulateSelectedKeysAndTangents(double deltaX, double deltaY);
    static void EndManipulateSelectedKeysAndTangents();
};

} // namespace velk::command
