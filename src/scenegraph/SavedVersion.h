#pragma once

#include <string>

namespace velk::scenegraph {

// Where the scene's file stands in the undo history: the step (the diff) whose scene the file holds. Whether the
// scene differs from its file then follows from the history alone, with no copy of the file kept or compared: the
// scene is its file while the steps between the file's and the present one change nothing but how the user looks
// at the scene (ViewState), and no change made since the history last moved is one a file keeps. So an undo back to
// the file's step, or a redo to it, leaves the scene its file again.
struct SavedVersion {
    enum class Where {
        // The file holds the scene of `step`.
        AtStep,
        // The file holds the scene of `step` with changes no step holds yet: the step the next version takes from
        // `step` holds them.
        BeforeNextStep,
        // No step holds the file's scene (the scene was rebuilt beside the history, or changed further before its
        // changes went into a step): it differs until it is saved again.
        Nowhere,
    };
    Where where = Where::AtStep;
    std::string step;

    enum class Event {
        // The scene became its file, at `head`: saved, opened, or made new.
        Saved,
        // A version took the changes made since the history last moved: a step from `previous` to `head`.
        StepTaken,
        // Undo or redo brought the scene to the scene of `head`, changes no step holds aside.
        Moved,
        // The undo baseline was taken afresh from the scene as it is (an open, an import, a merge): the changes not
        // yet in a step will never be in one, the present step stands for the scene with them.
        BaselineReset,
    };
    struct Inputs {
        std::string head;
        std::string previous;
        // Whether a change a file keeps was made since the history last moved, before the event.
        bool unversioned = false;
    };

    // The state after `event`.
    static SavedVersion Next(const SavedVersion& state, Event event, const Inputs& inputs);

    // Whether the scene differs from its file, at `head` with `unversioned` changes beside it. `savedDocumentStep`
    // and `headDocumentStep` are the latest steps at or before `step` and `head` that changed what a file keeps (a
    // step itself when it did): the path from one step to the other changes only the view when they are the same.
    bool Differs(const std::string& head, bool unversioned, const std::string& savedDocumentStep,
        const std::string& headDocumentStep) const;

    bool operator==(const SavedVersion& other) const { return where == other.where && step == other.step; }
    bool operator!=(const SavedVersion& other) const { return !(*this == other); }
};

} // namespace velk::scenegraph
