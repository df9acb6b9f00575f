#pragma once

// What another program does the moment the program under test gets somewhere, seen through
// inotify.

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace tolvane::testing {

// Does act, on a thread of its own, at the first event of mask on path that act takes (it says
// whether it did): what another program does the moment the program under test gets there.
class on_event {
public:
    on_event(const std::string& path, std::uint32_t mask, std::function<bool(const inotify_event&)> act)
        : act_(std::move(act)) {
        inotify_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        watch_ok_ = inotify_ >= 0 && inotify_add_watch(inotify_, path.c_str(), mask) >= 0;
        if (watch_ok_) thread_ = std::thread([this] { watch(); });
    }
    on_event(const on_event&) = delete;
    on_event& operator=(const on_event&) = delete;
    ~on_event() {
        taken();
        if (inotify_ >= 0) close(inotify_);
    }
    bool watching() const { return watch_ok_; }
    // Stops watching: whether act was taken.
    bool taken() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        return taken_;
    }

private:
    void watch() {
        alignas(inotify_event) char events[4096];
        while (!stop_ && !taken_) {
            pollfd ready{inotify_, POLLIN, 0};
            if (poll(&ready, 1, 50) <= 0) continue;
            const ssize_t got = read(inotify_, events, sizeof events);
            for (ssize_t at = 0; at < got && !taken_;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                taken_ = act_(*event);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

    std::function<bool(const inotify_event&)> act_;
    int inotify_ = -1;
    bool watch_ok_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<bool> taken_{false};
    std::thread thread_;
};

}  // namespace tolvane::testing
