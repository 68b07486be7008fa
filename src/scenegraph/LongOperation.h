#pragma once

#include "scenegraph/LongOperations.h"

#include <atomic>
#include <thread>

namespace velk::scenegraph {

// One long operation that may let the event loop run with the scene mutex free: a file read or written, a
// multi-frame solve that reports its progress, a playblast taking its pictures. Opened and closed on the scene's
// open operations (LongOperations, which states who is held back and when) by the thread that does its work, with
// the scene mutex held; operations nest, and one closed takes itself off the list whatever the order.
//
// A continuous operation (a file, a solve) is at work from its opening to its closing, except inside its Pump; a
// stepped one (a playblast, whose pictures are taken one per drawn frame) only inside its Steps.
//
// One that offers a Cancel hears of the user's (LongOperations::RequestCancel, from any thread) through
// CancelRequested, which its work asks between its steps; told, it puts back what it changed and ends.
class LongOperation {
public:
    using Kind = LongOperations::Kind;
    enum class Pace { Continuous, Stepped };
    enum class Cancel { NotOffered, Offered };

    LongOperation(
        LongOperations& operations, Kind kind, Pace pace = Pace::Continuous, Cancel cancel = Cancel::NotOffered);
    ~LongOperation();
    LongOperation(const LongOperation&) = delete;
    LongOperation& operator=(const LongOperation&) = delete;

    Kind GetKind() const { return m_Kind; }
    // Asked on the owner's thread, the only one that changes it.
    bool IsAtWork() const { return m_AtWork; }
    bool OffersCancel() const { return m_Cancel == Cancel::Offered; }
    bool CancelRequested() const { return m_CancelRequested.load(); }

    // Marks the operation as letting events run on its thread while the pump lives: whatever runs then is not
    // the operation's work.
    class Pump {
    public:
        explicit Pump(LongOperation& operation);
        ~Pump();
        Pump(const Pump&) = delete;
        Pump& operator=(const Pump&) = delete;

    private:
        LongOperation& m_Operation;
    };

    // One step of a stepped operation's work, on the owner's thread with the scene mutex held.
    class Step {
    public:
        explicit Step(LongOperation& operation);
        ~Step();
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

    private:
        LongOperation& m_Operation;
    };

private:
    friend class LongOperations;

    LongOperations& m_Operations;
    Kind m_Kind;
    std::thread::id m_Owner;
    bool m_AtWork;
    Cancel m_Cancel;
    std::atomic<bool> m_CancelRequested { false };
    // The operation refused a request already, and a change reached the graph already: each is told once.
    bool m_Refused = false;
    bool m_ChangeRefused = false;
};

} // namespace velk::scenegraph
