#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/WorkerPool.h"

namespace kv {
namespace {

// Sizes of pool every behaviour holds for: none (work runs where it is waited for), one, many.
class WorkerPoolSizes : public testing::TestWithParam<int> {};

TEST_P(WorkerPoolSizes, EveryTaskRunsOnceAndItsResultIsSeenAfterWait) {
    WorkerPool pool(GetParam());
    EXPECT_EQ(pool.Workers(), GetParam());
    std::vector<int> results(200, 0);
    std::atomic<int> runs{0};
    std::vector<TaskHandle> tasks;
    for (int i = 0; i < 200; ++i)
        tasks.push_back(pool.Submit(
            [&results, &runs, i] {
                results[static_cast<std::size_t>(i)] = i * i;  // plain writes, read after Wait
                runs.fetch_add(1);
            },
            i % 2 ? WorkerPool::Priority::ahead : WorkerPool::Priority::now));
    for (int i = 0; i < 200; ++i) {
        tasks[static_cast<std::size_t>(i)]->Wait();
        ASSERT_TRUE(tasks[static_cast<std::size_t>(i)]->Done());
        EXPECT_EQ(results[static_cast<std::size_t>(i)], i * i);
    }
    EXPECT_EQ(runs.load(), 200);
}

TEST_P(WorkerPoolSizes, ACancelledTaskThatHadNotStartedNeverRuns) {
    WorkerPool pool(GetParam());
    // Keep every worker busy so the task below is still queued when it is cancelled.
    std::atomic<bool> release{false};
    std::atomic<int> blocked{0};
    std::vector<TaskHandle> blockers;
    for (int i = 0; i < GetParam(); ++i)
        blockers.push_back(pool.Submit([&] {
            blocked.fetch_add(1);
            while (!release.load()) std::this_thread::yield();
        }));
    while (blocked.load() < GetParam()) std::this_thread::yield();
    bool ran = false;
    TaskHandle task = pool.Submit([&ran] { ran = true; });
    task->Cancel();
    release = true;
    for (const TaskHandle& b : blockers) b->Wait();
    task->Wait();
    EXPECT_TRUE(task->Cancelled());
    EXPECT_TRUE(task->Done());
    EXPECT_FALSE(ran);
}

TEST_P(WorkerPoolSizes, WhatTheWorkThrowsReachesTheWaiter) {
    WorkerPool pool(GetParam());
    TaskHandle task = pool.Submit([] { throw std::runtime_error("no room"); });
    EXPECT_THROW(task->Wait(), std::runtime_error);
    EXPECT_TRUE(task->Done());
}

INSTANTIATE_TEST_SUITE_P(Workers, WorkerPoolSizes, testing::Values(0, 1, 4));

TEST(WorkerPool, WithoutWorkersATaskRunsOnTheThreadThatWaitsForIt) {
    WorkerPool pool(0);
    std::thread::id ranOn;
    TaskHandle task = pool.Submit([&ranOn] { ranOn = std::this_thread::get_id(); });
    EXPECT_FALSE(task->Done());  // nothing runs before the wait
    task->Wait();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(WorkerPool, AWaitDoesNotSitBehindTheQueueButRunsItsOwnTaskAtOnce) {
    WorkerPool pool(1);
    std::atomic<bool> release{false}, started{false};
    TaskHandle blocker = pool.Submit([&] {
        started = true;
        while (!release.load()) std::this_thread::yield();
    });
    while (!started.load()) std::this_thread::yield();
    std::thread::id ranOn;
    TaskHandle task = pool.Submit([&ranOn] { ranOn = std::this_thread::get_id(); });
    task->Wait();  // the only worker is busy: the waiting thread does the work itself
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    release = true;
    blocker->Wait();
}

TEST(WorkerPool, WorkersThatFellAsleepAreWokenByABurstOfSubmitsAndTakeAllOfIt) {
    WorkerPool pool(4);
    // Nothing to do: every worker stops looking and sleeps.
    while (pool.Sleeping() < 4) std::this_thread::yield();
    const std::thread::id self = std::this_thread::get_id();
    // Plain submits, and submits whose submitter would wait (those wake a worker only when all
    // sleep, and the woken ones wake the rest).
    for (int round = 0; round < 4; ++round) {
        std::atomic<int> done{0}, onWorkers{0};
        std::vector<TaskHandle> tasks;
        for (int i = 0; i < 64; ++i)
            tasks.push_back(pool.Submit(
                [&] {
                    if (std::this_thread::get_id() != self) onWorkers.fetch_add(1);
                    done.fetch_add(1);
                },
                WorkerPool::Priority::now, /*waited=*/round % 2 == 1));
        // Nobody waits: the workers alone must take every task, so a lost wake-up hangs here.
        while (done.load() < 64) std::this_thread::yield();
        EXPECT_EQ(onWorkers.load(), 64);
        while (pool.Sleeping() < 4) std::this_thread::yield();
    }
}

TEST(WorkerPool, TheSharedPoolHasTheChosenSizeAndAtLeastOneWorkerByDefault) {
    EXPECT_GE(WorkerPool::HardwareWorkers(), 1);
    WorkerPool::SetSharedWorkers(0);
    EXPECT_EQ(WorkerPool::Shared().Workers(), 0);
    WorkerPool::SetSharedWorkers(3);
    EXPECT_EQ(WorkerPool::Shared().Workers(), 3);
    WorkerPool::SetSharedWorkers(-2);
    EXPECT_EQ(WorkerPool::Shared().Workers(), 0);
    WorkerPool::SetSharedWorkers(WorkerPool::HardwareWorkers());
}

}  // namespace
}  // namespace kv
