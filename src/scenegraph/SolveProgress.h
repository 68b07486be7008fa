#pragma once

#include "scenegraph/LongOperation.h"

#include <functional>
#include <optional>
#include <string>

namespace velk::scenegraph {

// Where a long solve of the graph says how far it has come: the command layer, above the graph, installs it at
// start-up. Both calls come on the thread that evaluates the graph, with the scene mutex held, never from the
// solver's worker threads; neither may lock the mutex.
struct SolveProgress {
    // Asked before a solve's first report: whether its reports will let events run, which makes the solve a long
    // operation of its own until it ends.
    std::function<bool()> letsEventsRun;
    // A percentage from 0 to 100 and what is being done.
    std::function<void(double percent, const std::string& text)> report;
    // The solve's operation offers the user a Cancel (true, before the first report) or no longer (false, as it
    // closes).
    std::function<void(bool offered)> cancelOffered;
    // The solve has ended, after at least one report; its operation, if any, is closed already.
    std::function<void()> finished;
};

// Replaces the hooks; a default-constructed one removes them.
void SetSolveProgress(SolveProgress progress);
const SolveProgress& GetSolveProgress();

// Opened around a solve that may report: passes its reports on, never with a percentage below one it passed
// before (a bar that runs back tells the user nothing), and says the solve has finished as it closes, on every
// path, when it reported anything. A solve whose reports let events run is a long operation, which offers a Cancel
// unless it runs inside another operation of its thread: the solve asks CancelRequested between its passes.
class SolveProgressScope {
public:
    SolveProgressScope() = default;
    ~SolveProgressScope();
    SolveProgressScope(const SolveProgressScope&) = delete;
    SolveProgressScope& operator=(const SolveProgressScope&) = delete;

    void Report(double percent, const std::string& text);
    bool CancelRequested() const { return m_Operation.has_value() && m_Operation->CancelRequested(); }

private:
    bool m_Reported = false;
    double m_Percent = 0.0;
    std::optional<LongOperation> m_Operation;
};

} // namespace velk::scenegraph
