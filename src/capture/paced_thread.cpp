#include "capture/paced_thread.h"

#include <pthread.h>

void PacedThread::Start(const char* name, std::chrono::microseconds period, std::function<bool()> step) {
    Stop();
    running_ = true;
    thread_ = std::thread([this, name, period, step = std::move(step)] {
        pthread_setname_np(pthread_self(), name);
        Run(period, step);
    });
}

void PacedThread::Stop() {
    {
        std::lock_guard lock(mutex_);
        running_ = false;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

// Deadlines advance by whole periods from the start, so a late step does not shift the ones after it
// and the average pace stays exactly one step per period.
void PacedThread::Run(std::chrono::microseconds period, const std::function<bool()>& step) {
    using Clock = std::chrono::steady_clock;
    auto due = Clock::now() + period;
    std::unique_lock lock(mutex_);
    while (running_) {
        if (wake_.wait_until(lock, due, [this] { return !running_; })) break;
        lock.unlock();
        const bool more = step();
        lock.lock();
        if (!more) break;
        due += period;
    }
}
