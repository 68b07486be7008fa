/*
 * Decides whether a request may go ahead now, from the open operations, the threads answering
 * queries and the state of the user's gestures, which one mutex guards. Ask tests in order: a
 * query on the calling thread, another thread's operation for a read, a gesture's refused start,
 * an operation that holds the thread back, and last an open gesture for a request that starts an
 * operation. m_OpenCount sums operations and query scopes, so that zero lets the frequent requests
 * skip the lock. AdmitChangeWhileOpen turns a refused graph write into a count, a printed line and
 * at times a report.
 */
#include "scenegraph/LongOperations.h"

#include "command/logger/Logger.h"
#include "common/PrintMessage.h"
#include "scenegraph/LongOperation.h"

#include <QString>

#include <algorithm>
#include <cstddef>
#include <utility>

namespace velk::scenegraph {

void LongOperations::Open(LongOperation& operation)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Appending keeps the list in opening order, so the searches for the innermost operation run
    // from the back.
    m_Open.push_back(&operation);
    m_OpenCount.fetch_add(1);
}

void LongOperations::Close(LongOperation& operation)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Open.erase(std::remove(m_Open.begin(), m_Open.end(), &operation), m_Open.end());
    m_OpenCount.fetch_sub(1);
}

LongOperations::QueryScope::QueryScope(LongOperations& operations)
    : m_Operations(operations)
{
    std::lock_guard<std::mutex> lock(m_Operations.m_Mutex);
    m_Operations.m_Querying.push_back(std::this_thread::get_id());
    m_Operations.m_OpenCount.fetch_add(1);
}

LongOperations::QueryScope::~QueryScope()
{
    std::lock_guard<std::mutex> lock(m_Operations.m_Mutex);
    std::vector<std::thread::id>& querying = m_Operations.m_Querying;
    // Erases a single entry, so an enclosing scope on the same thread stays in force. The id is
    // looked up afresh, so the scope must end on the thread that opened it.
    querying.erase(std::find(querying.begin(), querying.end(), std::this_thread::get_id()));
    m_Operations.m_OpenCount.fetch_sub(1);
}

bool LongOperations::IsAnsweringQuery() const
{
    // A query scope of this thread would have raised the count already, so zero answers without
    // the lock.
    if (m_OpenCount.load() == 0) {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    return QueryingLocked(std::this_thread::get_id());
}

LongOperations::SolveForQuery::SolveForQuery(LongOperations& operations)
    : m_Operations(operations)
{
    if (m_Operations.m_OpenCount.load() == 0) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_Operations.m_Mutex);
    const std::thread::id self = std::this_thread::get_id();
    // m_Counted remembers that an entry was pushed, so the destructor removes one only where the
    // constructor added one.
    if (m_Operations.QueryingLocked(self)) {
        m_Operations.m_SolvingForQuery.push_back(self);
        m_Counted = true;
    }
}

LongOperations::SolveForQuery::~SolveForQuery()
{
    if (!m_Counted) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_Operations.m_Mutex);
    std::vector<std::thread::id>& solving = m_Operations.m_SolvingForQuery;
    solving.erase(std::find(solving.begin(), solving.end(), std::this_thread::get_id()));
}

bool LongOperations::QueryingLocked(std::thread::id thread) const
{
    return std::find(m_Querying.begin(), m_Querying.end(), thread) != m_Querying.end();
}

bool LongOperations::SolveOfTheQueryLocked(std::thread::id thread, Purpose purpose) const
{
    // The evaluation itself passes without a SolveForQuery; the value writes that follow from it
    // pass only while one lives on the thread.
    if (purpose == Purpose::Evaluate) {
        return true;
    }
    return purpose == Purpose::GraphValueWrite
        && std::find(m_SolvingForQuery.begin(), m_SolvingForQuery.end(), thread) != m_SolvingForQuery.end();
}

void LongOperations::SetAtWork(LongOperation& operation, bool atWork)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    operation.m_AtWork = atWork;
}

LongOperation* LongOperations::HoldingLocked(std::thread::id thread) const
{
    // An operation at work on this thread is skipped, but the search goes on past it: a solve
    // opened inside a file operation's Pump is still held back by that file operation.
    for (auto it = m_Open.rbegin(); it != m_Open.rend(); ++it) {
        if ((*it)->m_Owner != thread || !(*it)->m_AtWork) {
            return *it;
        }
    }
    return nullptr;
}

namespace {

using Kind = LongOperations::Kind;
using Purpose = LongOperations::Purpose;
using Verdict = LongOperations::Verdict;

Verdict Refused(Kind kind, bool& told)
{
    // The exchange yields the old flag and sets it, so the first call returns first = true and
    // later ones false.
    return Verdict { kind, !std::exchange(told, true) };
}

} // namespace

LongOperations::Verdict LongOperations::Ask(Request request)
{
    const Purpose purpose = request.purpose;
    // StartOperation and the three gesture purposes stay out of the quick path: even with nothing
    // open, they depend on the gesture state below or change it.
    const bool quick = purpose == Purpose::Change || purpose == Purpose::Look || purpose == Purpose::Evaluate
        || purpose == Purpose::Read || purpose == Purpose::GraphChange || purpose == Purpose::GraphValueWrite;
    if (quick && m_OpenCount.load() == 0) {
        return Verdict {};
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    const std::thread::id self = std::this_thread::get_id();
    // Placed ahead of the gesture handling, so that a gesture request made inside a query is
    // refused without altering any gesture's state.
    if (QueryingLocked(self) && !SolveOfTheQueryLocked(self, purpose)) {
        return Verdict { Kind::Query, false };
    }
    if (purpose == Purpose::Read) {
        for (auto it = m_Open.rbegin(); it != m_Open.rend(); ++it) {
            if ((*it)->m_Owner != self) {
                return Verdict { (*it)->m_Kind, false };
            }
        }
        return Verdict {};
    }
    // A reference to the stored slot, not a copy: the assignments below are what later steps and
    // the end will find.
    std::optional<Kind>& gestureRefusedBy = m_GestureRefusedBy[static_cast<std::size_t>(request.gesture)];
    if (purpose == Purpose::GestureStep && gestureRefusedBy) {
        return Verdict { gestureRefusedBy, false };
    }
    if (purpose == Purpose::GestureEnd) {
        // The end closes the gesture before its own work runs, so that work (a curve edit's solve) may report.
        if (m_OpenGesture.gesture == request.gesture) {
            m_OpenGesture = OpenGesture {};
        }
        // The exchange returns what refused the start and empties the slot at once. An end without
        // a stored refusal goes on to the check of open operations like any other request.
        if (gestureRefusedBy) {
            return Verdict { std::exchange(gestureRefusedBy, std::nullopt), false };
        }
    }
    LongOperation* holding = HoldingLocked(self);
    if (purpose == Purpose::GestureStart) {
        // A start that goes ahead also clears a refusal left by an earlier start whose end never
        // came; otherwise its steps would be refused.
        gestureRefusedBy = holding != nullptr ? std::optional<Kind>(holding->m_Kind) : std::nullopt;
        if (holding == nullptr && request.gesture != Gesture::None) {
            m_OpenGesture = OpenGesture { request.gesture, request.owner };
        }
    }
    if (holding != nullptr) {
        switch (purpose) {
        case Purpose::Look:
        case Purpose::Evaluate:
        case Purpose::Read:
            return Verdict { holding->m_Kind, false };
        // Graph writes and user requests spend separate flags, so a refused graph write does not
        // use up the first refusal the user is to hear of.
        case Purpose::GraphChange:
        case Purpose::GraphValueWrite:
            return Refused(holding->m_Kind, holding->m_ChangeRefused);
        default:
            return Refused(holding->m_Kind, holding->m_Refused);
        }
    }
    // Reached only when no operation holds the thread back, so an open operation is named as the
    // reason before a drag is.
    if (purpose == Purpose::StartOperation && (request.nodeDragOpen || m_OpenGesture.gesture != Gesture::None)) {
        return Verdict { Kind::Drag, true };
    }
    return Verdict {};
}

bool LongOperations::AdmitChangeWhileOpen(const char* what, Purpose purpose)
{
    // A nonzero count alone does not refuse: it may come from this thread's own operation at work,
    // or from a query on another thread, so the full check decides.
    const Verdict verdict = Ask({ purpose });
    if (verdict.Go()) {
        return true;
    }
    m_RefusedChanges.fetch_add(1);
    common::PrintMessage(3, "%s(%d): refused while a long operation lets events run: %s\n", __FILE__, __LINE__, what);
    // Every refusal is counted and printed, but only an operation's first is reported. Refusals by
    // a query carry first = false and so are not reported.
    if (verdict.first) {
        command::gLogger.Report(
            QStringLiteral("A change to the scene (%1) was refused while a long operation was under way.")
                .arg(QString::fromUtf8(what)),
            command::gLogger.InternalErrorSolution, command::Logger::Error);
    }
    return false;
}

LongOperation* LongOperations::FirstOwned(bool fromInnermost)
{
    if (m_OpenCount.load() == 0) {
        return nullptr;
    }
    // The ends are taken under the lock: another thread's operation may grow the list meanwhile.
    std::lock_guard<std::mutex> lock(m_Mutex);
    const std::thread::id self = std::this_thread::get_id();
    const auto ownedHere = [self](const LongOperation* operation) { return operation->m_Owner == self; };
    if (fromInnermost) {
        const auto found = std::find_if(m_Open.rbegin(), m_Open.rend(), ownedHere);
        return found != m_Open.rend() ? *found : nullptr;
    }
    const auto found = std::find_if(m_Open.begin(), m_Open.end(), ownedHere);
    return found != m_Open.end() ? *found : nullptr;
}

LongOperation* LongOperations::InnermostOfThisThread()
{
    return FirstOwned(true);
}

LongOperation* LongOperations::OutermostOfThisThread()
{
    return FirstOwned(false);
}

bool LongOperations::IsAnyOpen() const
{
    // Looks at the list rather than at m_OpenCount, which a query scope raises too.
    std::lock_guard<std::mutex> lock(m_Mutex);
    return !m_Open.empty();
}

bool LongOperations::RequestCancel()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    bool told = false;
    // The lock keeps the listed operations alive during the loop, since a destructor has to take
    // it in Close before its object goes. The flag is only set here; the work ends when it next
    // asks.
    for (LongOperation* operation : m_Open) {
        if (operation->OffersCancel()) {
            operation->m_CancelRequested.store(true);
            told = true;
        }
    }
    return told;
}

bool LongOperations::IsCancelOffered() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return std::any_of(
        m_Open.begin(), m_Open.end(), [](const LongOperation* operation) { return operation->OffersCancel(); });
}

bool LongOperations::IsGestureOpen() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_OpenGesture.gesture != Gesture::None;
}

LongOperations::OpenGesture LongOperations::GetOpenGesture() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_OpenGesture;
}

void LongOperations::ResetGestures()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_GestureRefusedBy = {};
    m_OpenGesture = OpenGesture {};
}

} // namespace velk::scenegraph
