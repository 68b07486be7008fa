#include "scenegraph/SavedVersion.h"

namespace velk::scenegraph {

SavedVersion SavedVersion::Next(const SavedVersion& state, Event event, const Inputs& inputs)
{
    switch (event) {
    case Event::Saved:
        return SavedVersion { inputs.unversioned ? Where::BeforeNextStep : Where::AtStep, inputs.head };
    case Event::StepTaken:
        if (state.where == Where::BeforeNextStep && state.step == inputs.previous) {
            // The step holds the changes the file holds beside its step; one made since the save goes in with them.
            return inputs.unversioned ? SavedVersion { Where::Nowhere, std::string() }
                                      : SavedVersion { Where::AtStep, inputs.head };
        }
        return state;
    case Event::Moved:
    case Event::BaselineReset:
        // Changes no step holds stay in the scene or go, and no step will ever hold them; nor will one hold those
        // the file holds beside its step.
        return inputs.unversioned || (event == Event::Moved && state.where == Where::BeforeNextStep)
            ? SavedVersion { Where::Nowhere, std::string() }
            : state;
    }
    return state;
}

bool SavedVersion::Differs(const std::string& head, bool unversioned, const std::string& savedDocumentStep,
    const std::string& headDocumentStep) const
{
    if (unversioned) {
        return true;
    }
    switch (where) {
    case Where::AtStep:
        return savedDocumentStep != headDocumentStep;
    case Where::BeforeNextStep:
        return head != step;
    case Where::Nowhere:
        return true;
    }
    return true;
}

} // namespace velk::scenegraph
