#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace velk::scenegraph {

class LongOperation;

// The long operations open on one scene, owned by its graph and handed to everything that must ask before it
// touches the scene while one lets events run: the command layer (its runner, the JSON engine's dispatch, the
// gestures, the render update, the playblast), the streaming server's thread and the graph's own backstop.
//
// A long operation (LongOperation) may let the event loop run with the scene mutex free. While any is open, only
// its own work may change the scene: code on the owner's thread while the operation is at work. An event handled
// inside its Pump (a command, a drop, a timer, a drag step), anything between two of a stepped operation's Steps,
// and any other thread, for reads as for writes, are held back until the operation closes.
//
// Every route asks one check, Ask, under the scene mutex. It answers go, or refused with the kind of what refuses
// and whether this is that operation's first refusal of its kind of request, so that the user hears of it once.
class LongOperations {
public:
    // What refuses: an open operation of one of the first three kinds, a node drag that holds temporary
    // effectors, which refuses only requests that would start an operation, or a query being answered on the
    // calling thread (QueryScope), inside which nothing changes the scene.
    enum class Kind { File, Solve, Playblast, Drag, Query };
    // The user's gestures made of separate requests (start, steps, end): a node drag, a sketch stroke, a
    // curve-edit stroke, a rectangle selection, a key drag in the curve view and a key mark dragged along the
    // timeline. A gesture is open from a start that went ahead to its end (steps sent without a start, as a
    // script may, open nothing); one pointer makes one gesture at a time, so a start replaces any other left open
    // (the command layer ends that one first) and makes its sender the owner.
    enum class Gesture { None, NodeDrag, Sketch, CurveEdit, RectangleSelection, CurveKeyDrag, TimelineKeyDrag };
    static constexpr std::size_t kGestureCount = static_cast<std::size_t>(Gesture::TimelineKeyDrag) + 1;
    // Who sent a gesture's start, as the command layer numbers the streams of commands (the interface, a script
    // run, a streaming peer): the gesture belongs to it, and ends when it goes.
    using Owner = std::uint64_t;

    enum class Purpose {
        // A change to the scene, the selection, tool modes, the undo history or the playback state.
        Change,
        // A request that starts a long operation (save, open, merge, import, export, playblast): as Change, and
        // also refused while a gesture is open (or a node drag, `nodeDragOpen`), so that no file holds a drag's
        // temporary nodes and no operation lets a release run inside it, where it would be refused and leave the
        // gesture's undo step open for the next command to join. Each of these refusals is a first: the user asked
        // for the operation each time, and is told each time what holds it back.
        StartOperation,
        // A gesture's start, step or end. A gesture whose start was refused refuses its steps and its end too,
        // even once the operation is over, so that nothing is left half-made; the end forgets the refused start.
        GestureStart,
        GestureStep,
        GestureEnd,
        // Whether the caller is held back now, for code that waits quietly (the render update): spends no first
        // refusal.
        Look,
        // The frame's solve, an evaluation of an IK manager: as Look, held back by an open operation, whose state it
        // would change; but it goes ahead in a query, which answers the frame's pose (SolveForQuery).
        Evaluate,
        // A read of the scene from a thread that no open operation belongs to (the streaming server's thread):
        // refused while any operation is open, whether or not it is at work, since the operation's own thread may
        // hold what it reads half-made. Queries on the operation's own thread still answer. Spends no refusal.
        Read,
        // A change that reached the graph: the backstop. A refusal here means a route skipped its own ask; it is
        // counted, and its first marks the operation's first internal error.
        GraphChange,
        // An input's value written, or recorded for undo, that reached the graph: as GraphChange, but admitted in
        // a query while its frame is solved (SolveForQuery), whose write-back into the joints this is.
        GraphValueWrite,
    };

    struct Request {
        // Implicit, so that a caller names only the purpose, or the purpose and the gesture.
        constexpr Request(Purpose purposeAsked = Purpose::Change, Gesture gestureAsked = Gesture::None)
            : purpose(purposeAsked)
            , gesture(gestureAsked)
        {
        }

        Purpose purpose;
        Gesture gesture;
        bool nodeDragOpen = false;
        // Who asks, for a gesture's start.
        Owner owner = 0;
    };

    // The gesture whose start went ahead and whose end has not come yet, and who started it.
    struct OpenGesture {
        Gesture gesture = Gesture::None;
        Owner owner = 0;
    };

    struct Verdict {
        std::optional<Kind> refusedBy;
        bool first = false;

        bool Go() const { return !refusedBy.has_value(); }
        bool Refused() const { return refusedBy.has_value(); }
    };

    LongOperations() = default;
    LongOperations(const LongOperations&) = delete;
    LongOperations& operator=(const LongOperations&) = delete;

    // The one check, from any thread. A change, a look or the graph's write costs one atomic read while no
    // operation is open.
    Verdict Ask(Request request);

    // The graph's last line of defence, asked by every write to the graph: a change from code that the open
    // operations hold back is refused (false), counted and reported once per operation as an internal error.
    // `what` names the change for the report; `purpose` is GraphChange or GraphValueWrite. Inline while nothing
    // is open.
    bool AdmitChange(const char* what, Purpose purpose = Purpose::GraphChange)
    {
        return m_OpenCount.load() == 0 || AdmitChangeWhileOpen(what, purpose);
    }
    unsigned RefusedChangeCount() const { return m_RefusedChanges.load(); }

    // The innermost and the outermost open operation of the calling thread, or null. Only the calling thread
    // closes these, so they stay valid while it uses them.
    LongOperation* InnermostOfThisThread();
    LongOperation* OutermostOfThisThread();

    // Whether an operation is open on any thread: what the user asks for at its end (a quit) waits while one is.
    bool IsAnyOpen() const;

    // The user's Cancel, from any thread: every open operation that offers one is told. False when none does.
    bool RequestCancel();
    // Whether an open operation offers a Cancel: the control that asks for it goes through while the user's other
    // presses are held back.
    bool IsCancelOffered() const;

    // Whether a gesture's start went ahead and its end has not come yet.
    bool IsGestureOpen() const;
    OpenGesture GetOpenGesture() const;

    // Forgets the gestures' refused starts, the open gesture and the drag's refusal, for a new scene.
    void ResetGestures();

    // Held while a declared query is answered, on its thread: every ask from that thread is refused with Kind
    // Query meanwhile, so that whatever the query reaches (a lookup that would make a missing node, a command
    // that would change the scene) answers from what the scene holds. The frame's solve alone goes ahead
    // (Evaluate, SolveForQuery): the pose it gives is what a reader of the frame asks for, and it is what the
    // view's next update would solve anyway.
    class QueryScope {
    public:
        explicit QueryScope(LongOperations& operations);
        ~QueryScope();
        QueryScope(const QueryScope&) = delete;
        QueryScope& operator=(const QueryScope&) = delete;

    private:
        LongOperations& m_Operations;
    };

    // Whether the calling thread is answering a query: code that would write a mended value of its own, or let
    // events run to report, waits for an evaluation outside it.
    bool IsAnsweringQuery() const;

    // Held by an IK manager while it solves the frame on a thread that answers a query: the solve's own writes into
    // the joints it moves, and their undo records (GraphValueWrite), go ahead, as the view's next update would make
    // them; nothing a save keeps moves by them. Every other change (a node made or removed, a connection, an undo
    // step) stays refused. Nothing while no query is answered on the thread.
    class SolveForQuery {
    public:
        explicit SolveForQuery(LongOperations& operations);
        ~SolveForQuery();
        SolveForQuery(const SolveForQuery&) = delete;
        SolveForQuery& operator=(const SolveForQuery&) = delete;

    private:
        LongOperations& m_Operations;
        bool m_Counted = false;
    };

private:
    friend class LongOperation;

    void Open(LongOperation& operation);
    void Close(LongOperation& operation);
    void SetAtWork(LongOperation& operation, bool atWork);
    bool AdmitChangeWhileOpen(const char* what, Purpose purpose);
    // With m_Mutex held: whether `thread` answers a query, and whether a request from it is the query's own solve.
    bool QueryingLocked(std::thread::id thread) const;
    bool SolveOfTheQueryLocked(std::thread::id thread, Purpose purpose) const;
    // With m_Mutex held: the innermost operation that holds back code running on `thread` now, or null.
    LongOperation* HoldingLocked(std::thread::id thread) const;
    // The first open operation of the calling thread met from either end of the list.
    LongOperation* FirstOwned(bool fromInnermost);

    // The graph's changes ask from any thread, some without the scene mutex: the list and the gestures' state
    // have a lock of their own. The count lets a scene without an open operation skip it.
    mutable std::mutex m_Mutex;
    std::vector<LongOperation*> m_Open;
    std::atomic<int> m_OpenCount { 0 };
    // The threads answering a query, once per nested scope; counted in m_OpenCount too, for the quick path.
    std::vector<std::thread::id> m_Querying;
    // The threads solving the frame for a query they answer, once per nested solve.
    std::vector<std::thread::id> m_SolvingForQuery;
    std::atomic<unsigned> m_RefusedChanges { 0 };
    // Per gesture, what refused its start.
    std::array<std::optional<Kind>, kGestureCount> m_GestureRefusedBy {};
    // The gesture whose start went ahead, until its end.
    OpenGesture m_OpenGesture;
};

} // namespace velk::scenegraph
