/*
 * Declares the callbacks for the timeline, the keys and the curve view, which
 * SceneTimelineCurveViewCommands.cpp defines and adds to the callback list. Each is built without
 * arguments and does its work in Execute, from the parameter map to the reply string. None has a
 * data member, so frames, rate and opacity are held by the command layer. SetFPS stands apart in
 * that it also reports to Qt listeners through a signal.
 */
#pragma once

#include "jsonengine/Callback.h"

#include <QVariant>

#include <string>

// The scene commands that step the timeline and the curve view, set the current and end frames and the frame
// rate, key the selection and edit keys, move and zoom the curve view and draw the curve-edit stroke.
namespace velk::jsonengine::scene {

// Takes no keys; the reply holds the frame that the step arrived at.
class GoToNextFrame final : public Callback {
public:
    GoToNextFrame();
    std::string Execute(const Parameters& parameters) override;
};

class GoToPreviousFrame final : public Callback {
public:
    GoToPreviousFrame();
    std::string Execute(const Parameters& parameters) override;
};

class GoToPlaybackStartFrame final : public Callback {
public:
    GoToPlaybackStartFrame();
    std::string Execute(const Parameters& parameters) override;
};

class GoToPlaybackEndFrame final : public Callback {
public:
    GoToPlaybackEndFrame();
    std::string Execute(const Parameters& parameters) override;
};

// Curve-view counterpart of the timeline step of the same name. The two are separate commands and
// reach different classes of the command layer.
class GoToNextFrameInACV final : public Callback {
public:
    GoToNextFrameInACV();
    std::string Execute(const Parameters& parameters) override;
};

class GoToPreviousFrameInACV final : public Callback {
public:
    GoToPreviousFrameInACV();
    std::string Execute(const Parameters& parameters) override;
};

class GoToPlaybackStartFrameInACV final : public Callback {
public:
    GoToPlaybackStartFrameInACV();
    std::string Execute(const Parameters& parameters) override;
};

class GoToPlaybackEndFrameInACV final : public Callback {
public:
    GoToPlaybackEndFrameInACV();
    std::string Execute(const Parameters& parameters) override;
};

class SetCurrentFrame final : public Callback {
public:
    SetCurrentFrame();
    std::string Execute(const Parameters& parameters) override;
};

class SetEndFrame final : public Callback {
public:
    SetEndFrame();
    std::string Execute(const Parameters& parameters) override;
};

// The only class here with Q_OBJECT. The macro is needed because the class declares a signal, and
// Qt's moc must process this header to generate the signal's body; without that the emit in
// Execute would not link.
class SetFPS final : public Callback {
    Q_OBJECT

public:
    SetFPS();
    std::string Execute(const Parameters& parameters) override;

signals:
    // Carries the rate in force as a double inside the QVariant. It is also sent when the rate has
    // stayed the same, so a receiver must not take it as proof of a change.
    void FPSChanged(QVariant newFPS);
};

// Answers with an integer from the command layer, unlike the key commands below, which answer with
// a fixed text.
class KeySelected final : public Callback {
public:
    KeySelected();
    std::string Execute(const Parameters& parameters) override;
};

class DeleteSelectedKeys final : public Callback {
public:
    DeleteSelectedKeys();
    std::string Execute(const Parameters& parameters) override;
};

class DeselectAllKeys final : public Callback {
public:
    DeselectAllKeys();
    std::string Execute(const Parameters& parameters) override;
};

class ClearDefaultKeysInACVSelectionGroup final : public Callback {
public:
    ClearDefaultKeysInACVSelectionGroup();
    std::string Execute(const Parameters& parameters) override;
};

// Needs two finite deltas; if either cannot be read as such, the keys stay where they are.
class ManipulateSelectedKeysAndTangents final : public Callback {
public:
    ManipulateSelectedKeysAndTangents();
    std::string Execute(const Parameters& parameters) override;
};

class OffsetAnimCurvesView final : public Callback {
public:
    OffsetAnimCurvesView();
    std::string Execute(const Parameters& parameters) override;
};

class ScaleAnimCurvesView final : public Callback {
public:
    ScaleAnimCurvesView();
    std::string Execute(const Parameters& parameters) override;
};

// Takes a single number, where the offset and scale commands above take a pair of deltas.
class ScalePlaybackInACV final : public Callback {
public:
    ScalePlaybackInACV();
    std::string Execute(const Parameters& parameters) override;
};

// Values outside 0 to 100 are brought to the nearer limit rather than refused, so the reply can
// differ from what was sent.
class SetACVLayerOpacity final : public Callback {
public:
    SetACVLayerOpacity();
    std::string Execute(const Parameters& parameters) override;
};

// A point of the stroke in integer coordinates. The reply text is true or false according to the
// status of the curve edit, so a false here is a result and not a reading error.
class AddLineCurveEdit final : public Callback {
public:
    AddLineCurveEdit();
    std::string Execute(const Parameters& parameters) override;
};

class EndCurveEdit final : public Callback {
public:
    EndCurveEdit();
    std::string Execute(const Parameters& parameters) override;
};

} // namespace velk::jsonengine::scene
