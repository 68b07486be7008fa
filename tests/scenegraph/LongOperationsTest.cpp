// The one check of a scene's open operations, on an object of its own: what each kind of request is answered
// while nothing is open, while an operation is at work, inside its pump and from another thread, and how the
// first refusal, a refused gesture, an open drag and a query being answered are told.

#include "scenegraph/LongOperations.h"
#include "scenegraph/LongOperation.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace velk::scenegraph {
namespace {

using Kind = LongOperations::Kind;
using Purpose = LongOperations::Purpose;
using Gesture = LongOperations::Gesture;
using Verdict = LongOperations::Verdict;

// The verdict a request gets on another thread.
Verdict AskElsewhere(LongOperations& operations, LongOperations::Request request)
{
    Verdict verdict;
    std::thread([&] { verdict = operations.Ask(request); }).join();
    return verdict;
}

TEST(LongOperationsTest, EveryPurposeGoesWhileNothingIsOpen)
{
    LongOperations operations;
    for (const Purpose purpose : { Purpose::Change, Purpose::StartOperation, Purpose::GestureStart,
             Purpose::GestureStep, Purpose::GestureEnd, Purpose::Look, Purpose::Read, Purpose::GraphChange }) {
        EXPECT_TRUE(operations.Ask({ purpose, Gesture::Sketch }).Go()) << static_cast<int>(purpose);
        EXPECT_TRUE(AskElsewhere(operations, purpose).Go()) << static_cast<int>(purpose);
    }
}

// At work, the owner's thread goes and any other is held; inside the pump the owner's thread is held too, except
// for a read, which only other threads are refused.
TEST(LongOperationsTest, TheOwnerGoesAtWorkAndEveryoneElseIsHeld)
{
    struct Case {
        Purpose purpose;
        bool ownerAtWork;
        bool ownerInPump;
        bool elsewhere;
    };
    const Case cases[] = {
        { Purpose::Change, true, false, false },
        { Purpose::Look, true, false, false },
        { Purpose::GraphChange, true, false, false },
        { Purpose::Read, true, true, false },
    };
    LongOperations operations;
    LongOperation save(operations, Kind::File);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.purpose));
        EXPECT_EQ(c.ownerAtWork, operations.Ask(c.purpose).Go());
        EXPECT_EQ(c.elsewhere, AskElsewhere(operations, c.purpose).Go());
        const LongOperation::Pump pump(save);
        const Verdict inPump = operations.Ask(c.purpose);
        EXPECT_EQ(c.ownerInPump, inPump.Go());
        if (!inPump.Go()) {
            EXPECT_EQ(Kind::File, inPump.refusedBy);
        }
    }
}

// The user hears once per operation; a look spends nothing, and the graph's backstop counts apart.
// The user's Cancel, from any thread, reaches the open operations that offer one and no other, and nothing once
// they have closed.
TEST(LongOperationsTest, ACancelReachesOnlyTheOperationsThatOfferOne)
{
    LongOperations operations;
    EXPECT_FALSE(operations.IsCancelOffered());
    EXPECT_FALSE(operations.RequestCancel());
    {
        const LongOperation file(operations, Kind::File);
        std::optional<LongOperation> solve;
        solve.emplace(operations, Kind::Solve, LongOperation::Pace::Continuous, LongOperation::Cancel::Offered);
        EXPECT_TRUE(operations.IsCancelOffered());
        bool reached = false;
        std::thread([&] { reached = operations.RequestCancel(); }).join();
        EXPECT_TRUE(reached);
        EXPECT_TRUE(solve->CancelRequested());
        EXPECT_FALSE(file.CancelRequested());
        solve.reset();
        EXPECT_FALSE(operations.IsCancelOffered());
        EXPECT_FALSE(operations.RequestCancel());
    }
    EXPECT_FALSE(operations.IsCancelOffered());
}

TEST(LongOperationsTest, OnlyTheFirstRefusalOfAnOperationIsFirst)
{
    LongOperations operations;
    std::optional<LongOperation> solve;
    solve.emplace(operations, Kind::Solve);
    const LongOperation::Pump pump(*solve);
    EXPECT_FALSE(operations.Ask(Purpose::Look).first);
    const Verdict first = operations.Ask(Purpose::Change);
    EXPECT_EQ(Kind::Solve, first.refusedBy);
    EXPECT_TRUE(first.first);
    EXPECT_FALSE(operations.Ask(Purpose::StartOperation).first);
    EXPECT_TRUE(operations.Ask(Purpose::GraphChange).first);
    EXPECT_FALSE(operations.Ask(Purpose::GraphChange).first);
    EXPECT_FALSE(operations.AdmitChange("a test change"));
    EXPECT_EQ(1U, operations.RefusedChangeCount());
}

// A gesture whose start was refused refuses its steps and its end after the operation closed, without a second
// word, and the end forgets it; a gesture started after that goes.
TEST(LongOperationsTest, AGestureRefusedAtItsStartStaysRefusedUntilItsEnd)
{
    LongOperations operations;
    {
        LongOperation playblast(operations, Kind::Playblast, LongOperation::Pace::Stepped);
        const Verdict start = operations.Ask({ Purpose::GestureStart, Gesture::CurveEdit });
        EXPECT_EQ(Kind::Playblast, start.refusedBy);
        EXPECT_TRUE(start.first);
    }
    const Verdict step = operations.Ask({ Purpose::GestureStep, Gesture::CurveEdit });
    EXPECT_EQ(Kind::Playblast, step.refusedBy);
    EXPECT_FALSE(step.first);
    EXPECT_TRUE(operations.Ask({ Purpose::GestureStep, Gesture::Sketch }).Go());
    EXPECT_EQ(Kind::Playblast, operations.Ask({ Purpose::GestureEnd, Gesture::CurveEdit }).refusedBy);
    EXPECT_TRUE(operations.Ask({ Purpose::GestureEnd, Gesture::CurveEdit }).Go());
    EXPECT_TRUE(operations.Ask({ Purpose::GestureStart, Gesture::CurveEdit }).Go());
}

// An open node drag refuses only the start of an operation, and each refusal is told: the user asked each time.
TEST(LongOperationsTest, AnOpenDragRefusesOperationsAndEachRefusalIsTold)
{
    LongOperations operations;
    LongOperations::Request start(Purpose::StartOperation);
    start.nodeDragOpen = true;
    EXPECT_TRUE(operations.Ask(Purpose::Change).Go());
    const Verdict first = operations.Ask(start);
    EXPECT_EQ(Kind::Drag, first.refusedBy);
    EXPECT_TRUE(first.first);
    EXPECT_TRUE(operations.Ask(start).first);
    EXPECT_TRUE(operations.Ask({ Purpose::GestureStart, Gesture::NodeDrag }).Go());
    EXPECT_TRUE(operations.Ask(start).first);
    start.nodeDragOpen = false;
    EXPECT_TRUE(operations.Ask({ Purpose::GestureEnd, Gesture::NodeDrag }).Go());
    EXPECT_TRUE(operations.Ask(start).Go());
}

// Every gesture, from a start that went ahead to its end, refuses the start of an operation as a drag does, each
// time; it belongs to whoever sent its start; a start replaces a gesture left open, and takes it over when the same
// gesture was open, and only the open gesture's end closes it.
TEST(LongOperationsTest, EveryOpenGestureRefusesOperationsUntilItsEnd)
{
    for (const Gesture gesture : { Gesture::NodeDrag, Gesture::Sketch, Gesture::CurveEdit, Gesture::RectangleSelection,
             Gesture::CurveKeyDrag, Gesture::TimelineKeyDrag }) {
        SCOPED_TRACE(static_cast<int>(gesture));
        LongOperations operations;
        EXPECT_FALSE(operations.IsGestureOpen());
        EXPECT_TRUE(operations.Ask({ Purpose::GestureStep, gesture }).Go());
        EXPECT_FALSE(operations.IsGestureOpen()) << "a step sent alone opens nothing";
        LongOperations::Request start { Purpose::GestureStart, gesture };
        start.owner = 7;
        EXPECT_TRUE(operations.Ask(start).Go());
        EXPECT_TRUE(operations.IsGestureOpen());
        EXPECT_EQ(gesture, operations.GetOpenGesture().gesture);
        EXPECT_EQ(7U, operations.GetOpenGesture().owner);
        const Verdict first = operations.Ask(Purpose::StartOperation);
        EXPECT_EQ(Kind::Drag, first.refusedBy);
        EXPECT_TRUE(first.first);
        EXPECT_TRUE(operations.Ask(Purpose::StartOperation).first) << "each refusal is told";
        start.owner = 9;
        EXPECT_TRUE(operations.Ask(start).Go());
        EXPECT_EQ(9U, operations.GetOpenGesture().owner) << "the last start's sender owns the gesture";
        EXPECT_TRUE(operations.Ask(Purpose::Change).Go()) << "only operations wait for the release";
        const Gesture other = gesture == Gesture::Sketch ? Gesture::CurveEdit : Gesture::Sketch;
        EXPECT_TRUE(operations.Ask({ Purpose::GestureEnd, other }).Go());
        EXPECT_TRUE(operations.IsGestureOpen()) << "another gesture's end leaves it open";
        EXPECT_TRUE(operations.Ask({ Purpose::GestureEnd, gesture }).Go());
        EXPECT_FALSE(operations.IsGestureOpen());
        EXPECT_TRUE(operations.Ask(Purpose::StartOperation).Go());
        EXPECT_TRUE(operations.Ask({ Purpose::GestureStart, gesture }).Go());
        EXPECT_TRUE(operations.Ask({ Purpose::GestureStart, other }).Go());
        EXPECT_TRUE(operations.Ask({ Purpose::GestureEnd, other }).Go());
        EXPECT_FALSE(operations.IsGestureOpen()) << "a start replaces the gesture left open";
    }
}

// While a query is answered on a thread, nothing asked from that thread goes, and the graph refuses its writes;
// other threads are not concerned.
TEST(LongOperationsTest, NothingAQueryReachesMayChangeTheScene)
{
    LongOperations operations;
    {
        const LongOperations::QueryScope answering(operations);
        for (const Purpose purpose : { Purpose::Change, Purpose::StartOperation, Purpose::Look, Purpose::Read }) {
            EXPECT_EQ(Kind::Query, operations.Ask(purpose).refusedBy) << static_cast<int>(purpose);
            EXPECT_TRUE(AskElsewhere(operations, purpose).Go()) << static_cast<int>(purpose);
        }
        EXPECT_FALSE(operations.AdmitChange("a change inside a query"));
    }
    EXPECT_TRUE(operations.Ask(Purpose::Change).Go());
    EXPECT_TRUE(operations.AdmitChange("a change after the query"));
}

} // namespace
} // namespace velk::scenegraph
