/*
 * Holds a single set of progress hooks and passes each solve's reports to them through a scope.
 * The scope's first report may open a long operation, and its destructor closes that operation
 * before telling the hooks that the solve is over. A scope that reported nothing calls no hook as
 * it closes.
 */
#include "scenegraph/SolveProgress.h"

#include "scenegraph/SceneGraph.h"

#include <algorithm>
#include <utility>

namespace velk::scenegraph {

namespace {
SolveProgress& Hooks()
{
    static SolveProgress gHooks;
    return gHooks;
}
} // namespace

void SetSolveProgress(SolveProgress progress)
{
    Hooks() = std::move(progress);
}

const SolveProgress& GetSolveProgress()
{
    return Hooks();
}

SolveProgressScope::~SolveProgressScope()
{
    // Read before the reset, because an empty optional can no longer say whether a Cancel was
    // offered.
    const bool offered = m_Operation.has_value() && m_Operation->OffersCancel();
    m_Operation.reset();
    if (offered && Hooks().cancelOffered) {
        Hooks().cancelOffered(false);
    }
    if (m_Reported && Hooks().finished) {
        Hooks().finished();
    }
}

void SolveProgressScope::Report(double percent, const std::string& text)
{
    if (Hooks().report) {
        if (!m_Reported && Hooks().letsEventsRun && Hooks().letsEventsRun()) {
            LongOperations& operations = SceneGraph::GetInstance()->OpenOperations();
            // Inside another operation of this thread the reports let no events run: no click could cancel.
            const bool outermost = operations.InnermostOfThisThread() == nullptr;
            m_Operation.emplace(operations, LongOperation::Kind::Solve, LongOperation::Pace::Continuous,
                outermost ? LongOperation::Cancel::Offered : LongOperation::Cancel::NotOffered);
            if (outermost && Hooks().cancelOffered) {
                Hooks().cancelOffered(true);
            }
        }
        // Reports of 40, 25 and 60 go out as 40, 40 and 60.
        m_Percent = m_Reported ? std::max(m_Percent, percent) : percent;
        m_Reported = true;
        Hooks().report(m_Percent, text);
    }
}

} // namespace velk::scenegraph
