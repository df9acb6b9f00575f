#include "app/batch/ordered_work.hpp"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>

namespace tolvane {

namespace {

// The signals that come from a fault of the thread itself, which only it can take.
constexpr std::array<int, 6> fault_signals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};

// Every other signal is blocked in the workers, so that the calling thread alone takes Ctrl-C,
// the end of a terminal or a job-control stop: its handler removes the temporary files while no
// other thread is between making one and holding it, and the whole run then ends at once.
class worker_signals {
public:
    worker_signals() {
        sigset_t blocked;
        sigfillset(&blocked);
        for (const int s : fault_signals) sigdelset(&blocked, s);
        pthread_sigmask(SIG_BLOCK, &blocked, &previous_);
    }
    worker_signals(const worker_signals&) = delete;
    worker_signals& operator=(const worker_signals&) = delete;
    ~worker_signals() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

private:
    sigset_t previous_;
};

}  // namespace

unsigned default_jobs() {
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1;
}

std::vector<std::unique_ptr<checksummer>> checksummers(std::size_t count) {
    std::vector<std::unique_ptr<checksummer>> made;
    for (std::size_t i = 0; i < count; ++i) made.push_back(std::make_unique<checksummer>());
    return made;
}

unsigned threads_for(unsigned asked, std::size_t files) {
    const unsigned threads = asked != 0 ? asked : default_jobs();
    return files < threads ? static_cast<unsigned>(std::max<std::size_t>(files, 1)) : threads;
}

ordered_work::ordered_work(unsigned threads, progress done, std::size_t in_flight_per_worker)
    : threads_(threads), progress_(std::move(done)), in_flight_per_worker_(in_flight_per_worker) {}

ordered_work::~ordered_work() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    work_added_.notify_all();
    for (std::thread& t : workers_) t.join();
}

void ordered_work::start_worker() {
    // A new thread starts with the signal mask of the one that makes it.
    const worker_signals blocked;
    const std::size_t number = workers_.size();
    workers_.emplace_back([this, number] { work_loop(number); });
}

void ordered_work::add(task work, delivery deliver, bool counted) {
    if (is_inline()) {
        if (work) work(0);
        deliver();
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        const bool has_work = static_cast<bool>(work);
        jobs_.push_back({std::move(work), std::move(deliver), !has_work, counted});
        if (has_work && idle_ == 0 && workers_.size() < threads_) start_worker();
    }
    work_added_.notify_one();
    deliver_ready(in_flight_per_worker_ * threads_);
}

void ordered_work::finish() {
    if (!is_inline()) deliver_ready(0);
}

void ordered_work::deliver_ready(std::size_t at_most) {
    std::unique_lock lock(mutex_);
    for (;;) {
        while (!jobs_.empty() && jobs_.front().done) {
            const delivery deliver = std::move(jobs_.front().deliver);
            jobs_.pop_front();
            ++first_;
            lock.unlock();
            deliver();
            lock.lock();
        }
        if (progress_ && tasks_done_ != reported_) {
            reported_ = tasks_done_;
            const std::size_t done = reported_;
            lock.unlock();
            progress_(done);
            lock.lock();
            continue;  // more may be done meanwhile
        }
        if (jobs_.size() <= at_most) return;
        work_done_.wait(lock);
    }
}

void ordered_work::work_loop(std::size_t worker) {
    std::unique_lock lock(mutex_);
    for (;;) {
        // Jobs without work were done when added, and may be delivered before any worker sees them.
        if (next_to_start_ < first_) next_to_start_ = first_;
        while (next_to_start_ < first_ + jobs_.size() && jobs_[next_to_start_ - first_].done) ++next_to_start_;
        if (stopping_) return;
        if (next_to_start_ == first_ + jobs_.size()) {
            ++idle_;
            work_added_.wait(lock);
            --idle_;
            continue;
        }
        // A job stays where it is until it is done and delivered: the reference holds.
        job& taken = jobs_[next_to_start_ - first_];
        ++next_to_start_;
        lock.unlock();
        taken.work(worker);
        lock.lock();
        taken.done = true;
        if (taken.counted) ++tasks_done_;
        work_done_.notify_one();
    }
}

}  // namespace tolvane
