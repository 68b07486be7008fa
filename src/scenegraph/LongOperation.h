#pragma once

#include <atomic>
#include <optional>
#include <thread>

namespace velk::scenegraph {

// A long operation that may let the event loop run with the scene mutex free: a file read or written, a
// multi-frame solve that reports its progress, a playblast taking its pictures. Opened and closed by the thread
// that does its work, with the scene mutex held; operations nest, and one closed takes itself off the list
// whatever the order.
//
// While any operation is open, only its own work may change the scene: code on the owner's thread while the
// operation is at work. A continuous operation (a file, a solve) is at work from its opening to its closing,
// except inside its Pump; a stepped one (a playblast, whose pictures are taken one per drawn frame) only inside
// its Steps. An event handled inside a Pump (a command, a drop, a timer, a drag step), anything between two
// Steps and any other thread are held back until the operation closes.
class LongOperation {
public:
    enum class Kind { File, Solve, Playblast };
    enum class Pace { Continuous, Stepped };

    explicit LongOperation(Kind kind, Pace pace = Pace::Continuous);
    ~LongOperation();
    LongOperation(const LongOperation&) = delete;
    LongOperation& operator=(const LongOperation&) = delete;

    Kind GetKind() const { return m_Kind; }
    // Asked on the owner's thread, the only one that changes it.
    bool IsAtWork() const { return m_AtWork; }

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

    // The kind of the innermost operation that holds the calling code back now; empty when it may change the
    // scene. Costs one atomic read while no operation is open.
    static std::optional<Kind> Holding();
    // The same for a request that stands back: `first` tells whether it is the first that operation refuses, so
    // that the user hears of it once per operation.
    static std::optional<Kind> StandBack(bool& first);
    // The innermost and the outermost open operation of the calling thread, or null. Only the calling thread
    // closes these, so they stay valid while it uses them.
    static LongOperation* InnermostOfThisThread();
    static LongOperation* OutermostOfThisThread();

    // The graph's last line of defence: a change reaching the graph from code that Holding() holds back is
    // refused (false), counted and reported once per operation as an internal error, since a route that changes
    // the scene skipped its stand-back. `what` names the change for the report. Inline while nothing is open:
    // every input write asks.
    static bool AdmitChange(const char* what) { return s_OpenCount.load() == 0 || AdmitChangeWhileOpen(what); }
    static unsigned RefusedChangeCount();

private:
    static bool AdmitChangeWhileOpen(const char* what);

    static std::atomic<int> s_OpenCount;

    // Whether the calling thread opened `operation`.
    static bool OwnedHere(const LongOperation& operation);
    // Whether `operation` holds back code running on `thread` now; with the list's lock held.
    static bool HoldsBack(const LongOperation& operation, std::thread::id thread);

    Kind m_Kind;
    std::thread::id m_Owner;
    bool m_AtWork;
    bool m_Refused = false;
    bool m_ChangeRefused = false;
};

} // namespace velk::scenegraph
