/*
 * Declares the callback classes for the timeline, the curve view and curve editing. Each is a
 * final subclass of Callback with a constructor that describes the command to the base and an
 * Execute that turns a set of parameters into the reply text. None of them declares a field, so
 * the values they change are held by the command layer and not by these objects. One class also
 * reports its result through a Qt signal; the others answer only with the returned text.
 */
#pragma once

#include "jsonengine/Callback.h"

#include <QVariant>

#include <string>

// The scene commands of the frame and playback ranges, the playback speed and snapping, the curve view's
// playback range and channels, the tangent modes of its selected keys, the start of a curve edit and the
// ghosts' refresh.
namespace velk::jsonengine::scene {

class SetStartFrame final : public Callback {
public:
    SetStartFrame();
    std::string Execute(const Parameters& parameters) override;
};

class SetPlaybackStartFrame final : public Callback {
public:
    SetPlaybackStartFrame();
    std::string Execute(const Parameters& parameters) override;
};

class SetPlaybackEndFrame final : public Callback {
public:
    SetPlaybackEndFrame();
    std::string Execute(const Parameters& parameters) override;
};

// Q_OBJECT needs a QObject base, which has to come through Callback, and it needs moc to process
// this header. Without moc's output the signal below has no body and the program does not link.
class SetPlaybackSpeedFactor final : public Callback {
    Q_OBJECT

public:
    SetPlaybackSpeedFactor();
    std::string Execute(const Parameters& parameters) override;

signals:
    // Emitted by Execute with the setter's result, a double inside the QVariant, so a listener
    // need not ask for the factor again.
    void PlaybackSpeedFactorChanged(QVariant newPlaybackSpeedFactor);
};

class SetSnapping final : public Callback {
public:
    SetSnapping();
    std::string Execute(const Parameters& parameters) override;
};

// Goes through AnimCurvesView, while SetPlaybackStartFrame goes through Scene, and the two answer
// in different number forms.
class SetPlaybackStartInACV final : public Callback {
public:
    SetPlaybackStartInACV();
    std::string Execute(const Parameters& parameters) override;
};

class SetPlaybackEndInACV final : public Callback {
public:
    SetPlaybackEndInACV();
    std::string Execute(const Parameters& parameters) override;
};

// The six visibility classes behave alike; a change meant for all of them belongs in their shared
// helper.
class SetRxVisibilityInACV final : public Callback {
public:
    SetRxVisibilityInACV();
    std::string Execute(const Parameters& parameters) override;
};

class SetRyVisibilityInACV final : public Callback {
public:
    SetRyVisibilityInACV();
    std::string Execute(const Parameters& parameters) override;
};

class SetRzVisibilityInACV final : public Callback {
public:
    SetRzVisibilityInACV();
    std::string Execute(const Parameters& parameters) override;
};

class SetTxVisibilityInACV final : public Callback {
public:
    SetTxVisibilityInACV();
    std::string Execute(const Parameters& parameters) override;
};

class SetTyVisibilityInACV final : public Callback {
public:
    SetTyVisibilityInACV();
    std::string Execute(const Parameters& parameters) override;
};

class SetTzVisibilityInACV final : public Callback {
public:
    SetTzVisibilityInACV();
    std::string Execute(const Parameters& parameters) override;
};

// The client sends a mode and no keys; the three tangent classes work on the current selection.
class SetSelectedKeysXTangentMode final : public Callback {
public:
    SetSelectedKeysXTangentMode();
    std::string Execute(const Parameters& parameters) override;
};

class SetSelectedKeysYTangentMode final : public Callback {
public:
    SetSelectedKeysYTangentMode();
    std::string Execute(const Parameters& parameters) override;
};

class SetSelectedKeysZTangentMode final : public Callback {
public:
    SetSelectedKeysZTangentMode();
    std::string Execute(const Parameters& parameters) override;
};

class SetPartialCurveEdit final : public Callback {
public:
    SetPartialCurveEdit();
    std::string Execute(const Parameters& parameters) override;
};

// The one class here that reads two keys.
class StartCurveEdit final : public Callback {
public:
    StartCurveEdit();
    std::string Execute(const Parameters& parameters) override;
};

class UpdateSceneGhosts final : public Callback {
public:
    UpdateSceneGhosts();
    std::string Execute(const Parameters& parameters) override;
};

} // namespace velk::jsonengine::scene
