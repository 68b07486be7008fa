/*
 * Declares the twenty-six commands that AddSceneInteractionCommands creates. They all derive from
 * Callback and differ in what their constructors declare and what Execute calls. Many come in
 * pairs or groups with the same handling: next and previous steps, mode and space, and the on/off
 * switches of the sketch. Since no class has a data member, a step such as "next" relies on the
 * current value held behind the command layer, not on anything remembered here.
 */
#pragma once

#include "jsonengine/Callback.h"

#include <string>

// The scene commands of the sketch settings, the start of a stroke, rectangle selection and selection groups,
// the brush, the manipulation mode and space, the translation of the selection, the gizmo hover and undo.
namespace velk::jsonengine::scene {

// Reads a full colour, but the alpha that reaches the sketch is fixed by Execute.
class SetSketchColor final : public Callback {
public:
    SetSketchColor();
    std::string Execute(const Parameters& parameters) override;
};

class SetSketchWidth final : public Callback {
public:
    SetSketchWidth();
    std::string Execute(const Parameters& parameters) override;
};

class SetSketchSketchingMode final : public Callback {
public:
    SetSketchSketchingMode();
    std::string Execute(const Parameters& parameters) override;
};

class SetSketchTrackingMode final : public Callback {
public:
    SetSketchTrackingMode();
    std::string Execute(const Parameters& parameters) override;
};

// One of seven switches, down to VisualizeSketch, whose Execute goes through the same helper; they
// differ in key and setter.
class ToggleAutoBranch final : public Callback {
public:
    ToggleAutoBranch();
    std::string Execute(const Parameters& parameters) override;
};

class ToggleCameraNormal final : public Callback {
public:
    ToggleCameraNormal();
    std::string Execute(const Parameters& parameters) override;
};

class ToggleRenormalization final : public Callback {
public:
    ToggleRenormalization();
    std::string Execute(const Parameters& parameters) override;
};

class ToggleTwist final : public Callback {
public:
    ToggleTwist();
    std::string Execute(const Parameters& parameters) override;
};

class ToggleWindow final : public Callback {
public:
    ToggleWindow();
    std::string Execute(const Parameters& parameters) override;
};

class VerboseSketch final : public Callback {
public:
    VerboseSketch();
    std::string Execute(const Parameters& parameters) override;
};

class VisualizeSketch final : public Callback {
public:
    VisualizeSketch();
    std::string Execute(const Parameters& parameters) override;
};

// Takes whole-number coordinates, where the hover and translation commands take decimals.
class StartSketch final : public Callback {
public:
    StartSketch();
    std::string Execute(const Parameters& parameters) override;
};

// Carries just the eraseGroup flag and no position; the corners come with SelectByRect.
class StartSelectByRect final : public Callback {
public:
    StartSelectByRect();
    std::string Execute(const Parameters& parameters) override;
};

class ToggleRootSelectionGroup final : public Callback {
public:
    ToggleRootSelectionGroup();
    std::string Execute(const Parameters& parameters) override;
};

class ToggleSelectionGroup final : public Callback {
public:
    ToggleSelectionGroup();
    std::string Execute(const Parameters& parameters) override;
};

// Sets a mode by number and answers with a number, so the caller can read the outcome from the
// reply.
class SetManipulationMode final : public Callback {
public:
    SetManipulationMode();
    std::string Execute(const Parameters& parameters) override;
};

class SetManipulationSpace final : public Callback {
public:
    SetManipulationSpace();
    std::string Execute(const Parameters& parameters) override;
};

// The four mode and space steps take nothing from the request. Repeating one moves on from
// wherever the previous call left the command layer, so a repeated request isn't the same as a
// single one.
class SwitchToNextManipulationMode final : public Callback {
public:
    SwitchToNextManipulationMode();
    std::string Execute(const Parameters& parameters) override;
};

class SwitchToPreviousManipulationMode final : public Callback {
public:
    SwitchToPreviousManipulationMode();
    std::string Execute(const Parameters& parameters) override;
};

class SwitchToNextManipulationSpace final : public Callback {
public:
    SwitchToNextManipulationSpace();
    std::string Execute(const Parameters& parameters) override;
};

class SwitchToPreviousManipulationSpace final : public Callback {
public:
    SwitchToPreviousManipulationSpace();
    std::string Execute(const Parameters& parameters) override;
};

class SwitchToNextBrush final : public Callback {
public:
    SwitchToNextBrush();
    std::string Execute(const Parameters& parameters) override;
};

class SwitchToPreviousBrush final : public Callback {
public:
    SwitchToPreviousBrush();
    std::string Execute(const Parameters& parameters) override;
};

// Moves the selection by an offset given in two decimals, and answers with text from the command
// layer rather than a fixed word.
class TranslateSelectedNodes final : public Callback {
public:
    TranslateSelectedNodes();
    std::string Execute(const Parameters& parameters) override;
};

// Takes a pointer position, not a mode number; SetManipulationMode is the command that takes the
// number.
class UpdateManipulationMode final : public Callback {
public:
    UpdateManipulationMode();
    std::string Execute(const Parameters& parameters) override;
};

// Fails when the command layer reports false, so its reply status carries meaning beyond the
// reading of keys.
class Undo final : public Callback {
public:
    Undo();
    std::string Execute(const Parameters& parameters) override;
};

} // namespace velk::jsonengine::scene
