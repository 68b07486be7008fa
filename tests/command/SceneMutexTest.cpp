/*
 * Checks the locking rules around the scene: misuse of a CheckedMutex is reported as a fatal
 * check, while legitimate waiting is not. The first tests drive the mutex directly, with
 * FatalCapture collecting the messages so that the test can run on and count them. The fixture
 * tests go through the public Scene commands and the shared gSceneMutex. There, commands are
 * queued first and run only when ReportProgress lets the event loop turn inside a file operation.
 */
#include "command/CheckedMutex.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "support/CommandHarness.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace velk::command {
namespace {

TEST(CheckedMutex, RelockBySameThreadIsAFatalCheckNotAHang)
{
    test::FatalCapture fatal;
    CheckedMutex mutex("test mutex");
    {
        std::lock_guard<CheckedMutex> outer(mutex);
        {
            std::lock_guard<CheckedMutex> inner(mutex);
        }
        ASSERT_EQ(fatal.Messages().size(), 1U);
        EXPECT_NE(
            fatal.Messages()[0].find("The test mutex is locked again by the thread that holds it"), std::string::npos);
        // The inner guard's release left the outer hold in place.
        EXPECT_TRUE(mutex.IsHeldByCurrentThread());
    }
    EXPECT_FALSE(mutex.IsHeldByCurrentThread());
    // Two locks and two unlocks have run by now, so a successful try_lock shows that the reported
    // re-lock left no hold behind.
    EXPECT_TRUE(mutex.try_lock());
    mutex.unlock();
    EXPECT_EQ(fatal.Messages().size(), 1U);
}

TEST(CheckedMutex, OtherThreadsWaitAndAreNotFlagged)
{
    test::FatalCapture fatal;
    CheckedMutex mutex("test mutex");
    std::atomic<bool> entered { false };
    mutex.lock();
    std::thread other([&] {
        std::lock_guard<CheckedMutex> lock(mutex);
        entered = true;
    });
    // The sleep can only make the check stricter: if the other thread starts late, entered is
    // still false and the test passes.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(entered.load());
    mutex.unlock();
    other.join();
    EXPECT_TRUE(entered.load());
    EXPECT_TRUE(fatal.Messages().empty());
}

TEST(CheckedMutex, UnlockByAThreadThatDoesNotHoldItIsAFatalCheck)
{
    test::FatalCapture fatal;
    CheckedMutex mutex("test mutex");
    mutex.unlock();
    ASSERT_EQ(fatal.Messages().size(), 1U);
    EXPECT_NE(fatal.Messages()[0].find("unlocked by a thread that does not hold it"), std::string::npos);
}

using SceneMutexTest = test::CommandHarness;

TEST_F(SceneMutexTest, PublicCommandUnderTheSceneMutexIsCaught)
{
    test::FatalCapture fatal;
    // Starts at a value the command should not return, so the 0.0 expected below must come from
    // the call itself.
    double frame = -1.0;
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        frame = Scene::GetCurrentFrame();
    }
    EXPECT_EQ(frame, 0.0);
    ASSERT_EQ(fatal.Messages().size(), 1U);
    EXPECT_NE(fatal.Messages()[0].find("scene mutex is locked again"), std::string::npos);
    EXPECT_FALSE(gSceneMutex.IsHeldByCurrentThread());
}

// A file operation lets the event loop run in ReportProgress: a command that arrives meanwhile on the same
// thread is not a re-lock, but it must not change the half-built scene.
TEST_F(SceneMutexTest, ChangingCommandStandsBackWhileAFileOperationWaits)
{
    test::FatalCapture fatal;
    SetTimeValue("CurrentFrame", 3.0);
    double refused = -1.0;
    double refusedAgain = -1.0;
    double queried = -1.0;
    // Queued, so nothing runs here. The lambdas write to locals by reference, which therefore have
    // to outlive the event loop's turn in ReportProgress.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { refused = Scene::SetCurrentFrame(10.0); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { refusedAgain = Scene::GoToNextFrame(); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { queried = Scene::GetCurrentFrame(); }, Qt::QueuedConnection);
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        // Declared after the lock, so the operation ends before the mutex is released.
        SceneImpl::FileOperation operation;
        // The three queued commands run inside this call, in the order posted. The next line
        // checks that the mutex is held again on return.
        SceneImpl::ReportProgress(50.0, "Loading");
        EXPECT_TRUE(gSceneMutex.IsHeldByCurrentThread());
        EXPECT_FALSE(SceneImpl::Ask(SceneImpl::Gate::Purpose::Look).Refused());
    }
    EXPECT_TRUE(fatal.Messages().empty());
    // A refused command returns the unchanged frame: 3, not 10 from the set or 4 from the step.
    // The query is still answered.
    EXPECT_EQ(refused, 3.0);
    EXPECT_EQ(refusedAgain, 3.0);
    EXPECT_EQ(queried, 3.0);
    EXPECT_EQ(TimeValue("CurrentFrame"), 3.0);
    // One warning for the operation, no frame signal for commands that did nothing.
    EXPECT_EQ(m_Bus->CountReports("a file is being read or written"), 1);
    EXPECT_EQ(m_Bus->Count("timelineCurrentFrameChanged"), 0);
    EXPECT_EQ(m_Bus->Signals().front(), "progressChanged");

    // After the operation the same command runs.
    EXPECT_EQ(Scene::SetCurrentFrame(10.0), 10.0);
    EXPECT_EQ(m_Bus->Count("timelineCurrentFrameChanged"), 1);
}

TEST_F(SceneMutexTest, EachFileOperationWarnsAgain)
{
    for (int operation = 0; operation < 2; ++operation) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { Scene::SetCurrentFrame(5.0); }, Qt::QueuedConnection);
        // The guard and the scope end with each pass, so the second pass is a new operation and
        // brings the count to 2.
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        SceneImpl::FileOperation scope;
        SceneImpl::ReportProgress(10.0, "Saving");
    }
    EXPECT_EQ(m_Bus->CountReports("a file is being read or written"), 2);
}

} // namespace
} // namespace velk::command
