#pragma once

#include "command/CommandStatus.h"

#include <string>
#include <vector>

namespace velk::command {

// The workers of the animation-curve view: its settings and navigation, its own key selection (with, on every
// key, the bits of its selected components in KeyManipulationMode) and the drag of the selected keys. The
// state lives in the default curve-view settings node, the default time node and the view's selection group.
// A worker takes no lock: its caller holds the scene mutex.
class AnimCurvesViewImpl {
public:
    // Component visibilities; false when the attribute is missing. A setter answers the value stored.
    static bool GetTxVisibility();
    static bool GetTyVisibility();
    static bool GetTzVisibility();
    static bool GetRxVisibility();
    static bool GetRyVisibility();
    static bool GetRzVisibility();
    static bool SetTxVisibility(bool visible, CommandStatus& status);
    static bool SetTyVisibility(bool visible, CommandStatus& status);
    static bool SetTzVisibility(bool visible, CommandStatus& status);
    static bool SetRxVisibility(bool visible, CommandStatus& status);
    static bool SetRyVisibility(bool visible, CommandStatus& status);
    static bool SetRzVisibility(bool visible, CommandStatus& status);

    static float GetACVLayerOpacity();
    static float SetACVLayerOpacity(float opacity, CommandStatus& status);

    // The view's own window of frames, inside the animation's frame interval and at least one step wide.
    static double GetPlaybackStart();
    static double GetPlaybackEnd();
    static double GetPlaybackZoom();
    static double SetPlaybackStart(double frame, CommandStatus& status);
    static double SetPlaybackEnd(double frame, CommandStatus& status);

    // Navigation by pointer deltas in pixels. A delta that is not a finite number is refused (Rejected).
    // Widens the window by `delta` (narrows it when negative); the zoom now stored.
    static double ScalePlayback(double delta, CommandStatus& status);
    // Pans vertically and moves the window in time; the new Offset.
    static double Offset(double deltaX, double deltaY, CommandStatus& status);
    // Zooms vertically within [0.0001, 500]; the Scale now stored.
    static double Scale(double deltaX, double deltaY, CommandStatus& status);

    // Frame stepping inside the view's window; the frame asked for.
    static double GoToNextFrame(CommandStatus& status);
    static double GoToPreviousFrame(CommandStatus& status);
    static double GoToPlaybackStartFrame(CommandStatus& status);
    static double GoToPlaybackEndFrame(CommandStatus& status);

    // The view's key selection.
    static std::vector<std::string> GetSelectedKeys();
    static std::string GetSelectedKeysLeader();
    // Moves the selected components of every selected key by the vertical delta (pixels); times never change.
    static void ManipulateSelectedKeysAndTangents(double deltaX, double deltaY, CommandStatus& status);
    // Adds `delta` (a translation, or radians of the rotation vector) to the key's selected components.
    static void TranslateKey(const std::string& keyUuid, double delta);
    static void RotateKey(const std::string& keyUuid, double delta);
    // Scene mode 1 only: the key under the point, selected with the component hit; "" on a miss.
    static std::string SelectByClick(double x, double y, bool eraseGroup, bool selectChildren, bool toggleIfSelected);
    static void SelectKey(
        const std::string& keyUuid, bool eraseGroup, bool toggleIfSelected, int components, CommandStatus& status);
    // A rectangle selection: the start keeps (or clears) the selection it adds to; the rectangle, once the drag
    // ends, selects the keys inside it after the kept ones, each key once.
    static void StartSelectByRect(bool eraseGroup, CommandStatus& status);
    static void SelectByRect(
        double x1, double y1, double x2, double y2, bool eraseGroup, bool drawRect, CommandStatus& status);
    static void ClearSelectedKeys(CommandStatus& status);
    static void DeselectKey(const std::string& keyUuid, CommandStatus& status);
};

} // namespace velk::command
