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
    if (m_Operation.has_value()) {
        m_Operation.reset();
        if (Hooks().cancelOffered) {
            Hooks().cancelOffered(false);
        }
    }
    if (m_Reported && Hooks().finished) {
        Hooks().finished();
    }
}

void SolveProgressScope::Report(double percent, const std::string& text)
{
    if (Hooks().report) {
        if (!m_Reported && Hooks().letsEventsRun && Hooks().letsEventsRun()) {
            m_Operation.emplace(SceneGraph::GetInstance()->OpenOperations(), LongOperation::Kind::Solve,
                LongOperation::Pace::Continuous, LongOperation::Cancel::Offered);
            if (Hooks().cancelOffered) {
                Hooks().cancelOffered(true);
            }
        }
        m_Percent = m_Reported ? std::max(m_Percent, percent) : percent;
        m_Reported = true;
        Hooks().report(m_Percent, text);
    }
}

} // namespace velk::scenegraph
