#pragma once

// Files read and hashed on a pool of threads, their results handed back on the calling thread in
// the order they were given, each as soon as it and every one before it are done. Only the
// calling thread writes to standard output or error, to a file or to the journal.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "files/checksums.hpp"

namespace tolvane {

// The -j a run takes when none is given: every processor online.
unsigned default_jobs();

// The threads for -j asked (0: the default) over files, or over an unknown number of them
// (files_unknown): never more than files.
inline constexpr std::size_t files_unknown = static_cast<std::size_t>(-1);
unsigned threads_for(unsigned asked, std::size_t files);

// One checksummer for each of count workers.
std::vector<std::unique_ptr<checksummer>> checksummers(std::size_t count);

class ordered_work {
public:
    // Runs on a worker, numbered from 0 to threads - 1 (0 alone when inline): what it computes
    // goes where deliver finds it.
    using task = std::function<void(std::size_t worker)>;
    // Runs on the calling thread, in order.
    using delivery = std::function<void()>;
    // The number of tasks done so far, on the calling thread whenever it grows.
    using progress = std::function<void(std::size_t done)>;

    // threads 1: every task runs on the calling thread as it is added, as a run did before
    // there were threads. More: that many workers at most, started as the work needs them, with
    // up to in_flight_per_worker jobs each added and not yet delivered.
    static constexpr std::size_t few_in_flight = 4;
    ordered_work(unsigned threads, progress done, std::size_t in_flight_per_worker = few_in_flight);
    ordered_work(const ordered_work&) = delete;
    ordered_work& operator=(const ordered_work&) = delete;
    // Whatever was not delivered is dropped; the tasks running finish first.
    ~ordered_work();

    bool is_inline() const { return threads_ <= 1; }
    // How many workers tasks may be given to: the checksummers a caller holds, one for each.
    std::size_t workers() const { return threads_ <= 1 ? 1 : threads_; }

    // Adds work (none: deliver only, in its place in the order) and delivers what is ready.
    // Waits while too much is in flight, so that only a few files are open at a time.
    void add(task work, delivery deliver) { add(std::move(work), std::move(deliver), true); }
    // The same for work that is no file: progress does not count it.
    void add_uncounted(task work, delivery deliver) { add(std::move(work), std::move(deliver), false); }
    // Delivers everything added, waiting for it.
    void finish();

private:
    struct job {
        task work;
        delivery deliver;
        bool done = false;
        bool counted = true;
    };

    void add(task work, delivery deliver, bool counted);
    void work_loop(std::size_t worker);
    void start_worker();
    // Delivers the jobs at the front that are done; with at_most, waits until no more than that
    // many are left undelivered.
    void deliver_ready(std::size_t at_most);

    unsigned threads_;
    progress progress_;
    std::size_t in_flight_per_worker_;
    std::mutex mutex_;
    std::condition_variable work_added_;
    std::condition_variable work_done_;
    std::deque<job> jobs_;           // in order, from the first not yet delivered
    std::size_t first_ = 0;          // the number of jobs_.front() among all added
    std::size_t next_to_start_ = 0;  // the number of the first job no worker has taken
    std::size_t tasks_done_ = 0;
    std::size_t reported_ = 0;
    std::size_t idle_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace tolvane
