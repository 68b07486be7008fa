// Where the scene's file stands in the undo history, one value moved by one function, checked as a table of
// transitions; and whether the scene then differs from its file.

#include "scenegraph/SavedVersion.h"

#include <gtest/gtest.h>

#include <string>

namespace velk::scenegraph::test {
namespace {

using Event = SavedVersion::Event;
using Where = SavedVersion::Where;

// The file holds exactly the scene of step A.
const SavedVersion kAtA { Where::AtStep, "A" };
// The save took in changes beside step A, so the file holds A plus those changes, and the next
// step taken from A may turn out to hold that same scene.
const SavedVersion kBeforeA { Where::BeforeNextStep, "A" };
const SavedVersion kNowhere { Where::Nowhere, std::string() };

// The inputs are, in order, the step concerned, the step it was taken from (filled in only for
// StepTaken) and a flag for changes, which at a save means changes beside the step and at a taken
// step a change made since the save. From BeforeNextStep at A, taking B from A with the flag clear
// gives AtStep B; with it set, B no longer matches the file and the place is lost.
TEST(SavedVersionTest, EachEventMovesTheFilesPlaceOnlyWhereAStepStillHoldsItsScene)
{
    const struct {
        const char* what;
        SavedVersion state;
        Event event;
        SavedVersion::Inputs inputs;
        SavedVersion next;
    } cases[] = {
        { "saved with nothing beside the step", kNowhere, Event::Saved, { "A", "", false }, kAtA },
        { "saved with changes beside the step", kAtA, Event::Saved, { "B", "", true }, { Where::BeforeNextStep, "B" } },
        { "a step taken elsewhere", kAtA, Event::StepTaken, { "B", "A", true }, kAtA },
        { "the step that holds the saved changes", kBeforeA, Event::StepTaken, { "B", "A", false },
            { Where::AtStep, "B" } },
        { "that step with a change made after the save", kBeforeA, Event::StepTaken, { "B", "A", true }, kNowhere },
        { "a step taken from another", kBeforeA, Event::StepTaken, { "C", "B", false }, kBeforeA },
        { "an undo", kAtA, Event::Moved, { "P", "", false }, kAtA },
        { "an undo over a change no step holds", kAtA, Event::Moved, { "P", "", true }, kNowhere },
        { "an undo past the saved changes", kBeforeA, Event::Moved, { "P", "", false }, kNowhere },
        { "a fresh baseline of the step's scene", kAtA, Event::BaselineReset, { "A", "", false }, kAtA },
        { "a fresh baseline over changes", kAtA, Event::BaselineReset, { "A", "", true }, kNowhere },
        { "nowhere until a save", kNowhere, Event::Moved, { "A", "", false }, kNowhere },
    };
    for (const auto& c : cases) {
        // Next returns the new place and leaves the given state alone, so rows can share the
        // constants above. The label names the failing row, and the remaining rows still run.
        EXPECT_EQ(SavedVersion::Next(c.state, c.event, c.inputs), c.next) << c.what;
    }
}

// The answer follows the document steps and the flag, not the head alone: head C has document step
// C against the saved A, so it differs, while a set flag makes even the file's own step differ.
TEST(SavedVersionTest, TheSceneIsItsFileWhileOnlyTheViewLiesBetweenThem)
{
    // Steps A (the file's) and B, where B changed only the view: both stand on the document step A.
    const struct {
        const char* what;
        SavedVersion state;
        std::string head;
        bool unversioned;
        // Empty in the row where no step holds the file; that row expects a difference even with
        // the flag clear.
        std::string savedDocumentStep;
        std::string headDocumentStep;
        bool differs;
    } cases[] = {
        { "at the file's step", kAtA, "A", false, "A", "A", false },
        { "a step that changed the view only", kAtA, "B", false, "A", "A", false },
        { "a step that changed the document", kAtA, "C", false, "A", "C", true },
        { "back at the file's step, a change beside it", kAtA, "A", true, "A", "A", true },
        { "a branch beside the file's step", kAtA, "D", false, "A", "O", true },
        { "the saved changes not in a step yet", kBeforeA, "A", false, "A", "A", false },
        { "the same with another change", kBeforeA, "A", true, "A", "A", true },
        { "no step holds the file", kNowhere, "A", false, "", "A", true },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.state.Differs(c.head, c.unversioned, c.savedDocumentStep, c.headDocumentStep), c.differs) << c.what;
    }
}

} // namespace
} // namespace velk::scenegraph::test
