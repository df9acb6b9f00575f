// The pool that reads files on several threads: what it hands back comes in the order given,
// whatever order the work ends in, and progress counts the work done.

#include "app/batch/ordered_work.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace tolvane {
namespace {

// A gate one task waits at until another opens it, so that work ends in an order the test chooses.
class gate {
public:
    void open() {
        const std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

TEST(OrderedWork, WhatIsHandedBackComesInTheOrderGivenWhateverOrderTheWorkEndsIn) {
    // Task 0 ends only after task 1 has ended, on another thread; a job without work sits
    // between the others.
    constexpr std::size_t count = 12;
    const struct {
        unsigned threads;
    } cases[] = {{2}, {3}, {8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.threads);
        gate second_done;
        std::vector<int> delivered;
        std::vector<std::size_t> progress;
        std::vector<int> results(count, -1);
        std::atomic<std::size_t> workers_seen{0};
        {
            ordered_work pool(c.threads, [&](std::size_t done) { progress.push_back(done); });
            EXPECT_FALSE(pool.is_inline());
            for (std::size_t i = 0; i < count; ++i) {
                pool.add(
                    [&, i](std::size_t worker) {
                        if (worker >= c.threads) ++workers_seen;  // never
                        if (i == 0) second_done.wait();
                        results[i] = static_cast<int>(i) * 10;
                        if (i == 1) second_done.open();
                    },
                    [&, i] { delivered.push_back(results[i]); });
                if (i == 5) pool.add({}, [&] { delivered.push_back(-5); });
            }
            pool.finish();
        }
        std::vector<int> expected;
        for (std::size_t i = 0; i < count; ++i) {
            expected.push_back(static_cast<int>(i) * 10);
            if (i == 5) expected.push_back(-5);
        }
        EXPECT_EQ(delivered, expected);
        EXPECT_EQ(workers_seen, 0u) << "a worker numbered past the threads";
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back(), count) << "every task counted once it was done";
        for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_LT(progress[i - 1], progress[i]);
    }
}

TEST(OrderedWork, OneThreadDoesEachTaskHereAsItIsAdded) {
    const std::thread::id here = std::this_thread::get_id();
    std::vector<std::string> events;
    ordered_work pool(1, [&](std::size_t) { events.push_back("progress"); });
    EXPECT_TRUE(pool.is_inline());
    EXPECT_EQ(pool.workers(), 1u);
    for (int i = 0; i < 3; ++i) {
        pool.add(
            [&, i](std::size_t worker) {
                EXPECT_EQ(std::this_thread::get_id(), here);
                EXPECT_EQ(worker, 0u);
                events.push_back("work " + std::to_string(i));
            },
            [&, i] { events.push_back("deliver " + std::to_string(i)); });
        events.push_back("added");
    }
    pool.finish();
    EXPECT_EQ(events, (std::vector<std::string>{"work 0", "deliver 0", "added", "work 1", "deliver 1", "added",
                                                "work 2", "deliver 2", "added"}));
}

TEST(OrderedWork, WorkNotYetDeliveredIsDroppedWhenThePoolEnds) {
    // As when fix stops at a journal that cannot be written: the pool goes without waiting for
    // the rest, and what was handed back before stays.
    std::vector<int> delivered;
    gate release;
    {
        ordered_work pool(2, {});
        pool.add([](std::size_t) {}, [&] { delivered.push_back(0); });
        pool.finish();
        pool.add([&](std::size_t) { release.wait(); }, [&] { delivered.push_back(1); });
        release.open();
    }
    EXPECT_EQ(delivered, (std::vector<int>{0}));
}

TEST(OrderedWork, TheThreadsAreNeverMoreThanTheFiles) {
    const struct {
        unsigned asked;
        std::size_t files;
        unsigned threads;
    } cases[] = {
        {4, 100, 4}, {4, 2, 2}, {1, 100, 1}, {4, 0, 1}, {16, files_unknown, 16}, {0, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.asked << " for " << c.files);
        EXPECT_EQ(threads_for(c.asked, c.files), c.threads);
    }
    EXPECT_EQ(threads_for(0, files_unknown), default_jobs()) << "0 asks for one per processor";
    EXPECT_GE(default_jobs(), 1u);
}

}  // namespace
}  // namespace tolvane
