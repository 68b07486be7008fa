// Long operations opened on two threads at once: each thread finds only its own, while the other's come and go.

#include "scenegraph/LongOperation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace velk::scenegraph {
namespace {

TEST(LongOperationThreadsTest, EachThreadFindsItsOwnOperationsWhileAnotherOpensAndClosesMany)
{
    LongOperations operations;
    LongOperation mine(operations, LongOperation::Kind::File);
    std::atomic<bool> done { false };
    std::atomic<int> othersSeen { 0 };
    // The other thread's operations grow and shrink the list of open operations, which moves its storage.
    std::thread other([&operations, &done, &othersSeen] {
        for (int round = 0; round < 400; ++round) {
            std::vector<std::unique_ptr<LongOperation>> nested;
            for (int depth = 0; depth < 1 + round % 17; ++depth) {
                nested.push_back(std::make_unique<LongOperation>(operations, LongOperation::Kind::Solve));
            }
            if (operations.OutermostOfThisThread() == nested.front().get()
                && operations.InnermostOfThisThread() == nested.back().get()) {
                ++othersSeen;
            }
            while (!nested.empty()) {
                nested.pop_back();
            }
        }
        done = true;
    });
    int mismatches = 0;
    do {
        if (operations.InnermostOfThisThread() != &mine || operations.OutermostOfThisThread() != &mine) {
            ++mismatches;
        }
    } while (!done.load());
    other.join();
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(othersSeen.load(), 400);
    EXPECT_EQ(operations.InnermostOfThisThread(), &mine);
}

} // namespace
} // namespace velk::scenegraph
