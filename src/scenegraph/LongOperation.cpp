#include "scenegraph/LongOperation.h"

#include "command/logger/Logger.h"
#include "common/PrintMessage.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace velk::scenegraph {

namespace {

// The open operations in opening order. The graph's changes ask from any thread, some without the scene mutex,
// so the list has a lock of its own; the count lets a scene without an open operation skip it.
std::mutex gOperationsMutex;
std::vector<LongOperation*> gOpen;
std::atomic<unsigned> gRefusedChanges { 0 };

} // namespace

std::atomic<int> LongOperation::s_OpenCount { 0 };

LongOperation::LongOperation(Kind kind, Pace pace)
    : m_Kind(kind)
    , m_Owner(std::this_thread::get_id())
    , m_AtWork(pace == Pace::Continuous)
{
    std::lock_guard<std::mutex> lock(gOperationsMutex);
    gOpen.push_back(this);
    s_OpenCount.store(static_cast<int>(gOpen.size()));
}

LongOperation::~LongOperation()
{
    std::lock_guard<std::mutex> lock(gOperationsMutex);
    gOpen.erase(std::remove(gOpen.begin(), gOpen.end(), this), gOpen.end());
    s_OpenCount.store(static_cast<int>(gOpen.size()));
}

namespace {

void SetAtWork(bool& atWork, bool value)
{
    std::lock_guard<std::mutex> lock(gOperationsMutex);
    atWork = value;
}

} // namespace

LongOperation::Pump::Pump(LongOperation& operation)
    : m_Operation(operation)
{
    SetAtWork(m_Operation.m_AtWork, false);
}

LongOperation::Pump::~Pump()
{
    SetAtWork(m_Operation.m_AtWork, true);
}

LongOperation::Step::Step(LongOperation& operation)
    : m_Operation(operation)
{
    SetAtWork(m_Operation.m_AtWork, true);
}

LongOperation::Step::~Step()
{
    SetAtWork(m_Operation.m_AtWork, false);
}

namespace {

// With the list's lock held.
LongOperation* HoldingLocked(
    const std::vector<LongOperation*>& open, std::thread::id self, bool (*holds)(const LongOperation&, std::thread::id))
{
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        if (holds(**it, self)) {
            return *it;
        }
    }
    return nullptr;
}

} // namespace

bool LongOperation::HoldsBack(const LongOperation& operation, std::thread::id thread)
{
    return operation.m_Owner != thread || !operation.m_AtWork;
}

std::optional<LongOperation::Kind> LongOperation::Holding()
{
    if (s_OpenCount.load() == 0) {
        return std::nullopt;
    }
    std::lock_guard<std::mutex> lock(gOperationsMutex);
    const LongOperation* holding = HoldingLocked(gOpen, std::this_thread::get_id(), &HoldsBack);
    return holding != nullptr ? std::optional<Kind>(holding->m_Kind) : std::nullopt;
}

std::optional<LongOperation::Kind> LongOperation::StandBack(bool& first)
{
    first = false;
    if (s_OpenCount.load() == 0) {
        return std::nullopt;
    }
    std::lock_guard<std::mutex> lock(gOperationsMutex);
    LongOperation* holding = HoldingLocked(gOpen, std::this_thread::get_id(), &HoldsBack);
    if (holding == nullptr) {
        return std::nullopt;
    }
    first = !std::exchange(holding->m_Refused, true);
    return holding->m_Kind;
}

namespace {

// The first open operation of the calling thread met from either end of the list. The ends are taken under the
// lock: another thread's operation may grow the list meanwhile.
LongOperation* FirstOwned(bool fromInnermost, bool (*owns)(const LongOperation&))
{
    std::lock_guard<std::mutex> lock(gOperationsMutex);
    const auto ownedHere = [owns](const LongOperation* operation) { return owns(*operation); };
    if (fromInnermost) {
        const auto found = std::find_if(gOpen.rbegin(), gOpen.rend(), ownedHere);
        return found != gOpen.rend() ? *found : nullptr;
    }
    const auto found = std::find_if(gOpen.begin(), gOpen.end(), ownedHere);
    return found != gOpen.end() ? *found : nullptr;
}

} // namespace

bool LongOperation::OwnedHere(const LongOperation& operation)
{
    return operation.m_Owner == std::this_thread::get_id();
}

LongOperation* LongOperation::InnermostOfThisThread()
{
    return s_OpenCount.load() == 0 ? nullptr : FirstOwned(true, &OwnedHere);
}

LongOperation* LongOperation::OutermostOfThisThread()
{
    return s_OpenCount.load() == 0 ? nullptr : FirstOwned(false, &OwnedHere);
}

bool LongOperation::AdmitChangeWhileOpen(const char* what)
{
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(gOperationsMutex);
        LongOperation* holding = HoldingLocked(gOpen, std::this_thread::get_id(), &HoldsBack);
        if (holding == nullptr) {
            return true;
        }
        first = !std::exchange(holding->m_ChangeRefused, true);
    }
    gRefusedChanges.fetch_add(1);
    common::PrintMessage(3, "%s(%d): refused while a long operation lets events run: %s\n", __FILE__, __LINE__, what);
    if (first) {
        command::gLogger.Report(
            QStringLiteral("A change to the scene (%1) was refused while a long operation was under way.")
                .arg(QString::fromUtf8(what)),
            command::gLogger.InternalErrorSolution, command::Logger::Error);
    }
    return false;
}

unsigned LongOperation::RefusedChangeCount()
{
    return gRefusedChanges.load();
}

} // namespace velk::scenegraph
