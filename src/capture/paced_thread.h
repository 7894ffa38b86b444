#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// The pace of a sound card for a source that has no card behind it: a thread of its own that runs
// a step once per period of the steady clock, the first one period after Start, until the step says
// it is done or Stop is called. A period of zero runs the steps back to back (tests).
class PacedThread {
public:
    PacedThread() = default;
    ~PacedThread() { Stop(); }
    PacedThread(const PacedThread&) = delete;
    PacedThread& operator=(const PacedThread&) = delete;

    // `step` returns false when it has nothing more to deliver; the thread then ends by itself.
    // `name` (at most 15 characters) is what tools such as top show for the thread.
    void Start(const char* name, std::chrono::microseconds period, std::function<bool()> step);
    // Returns once no step runs any more; harmless when not running.
    void Stop();

private:
    void Run(std::chrono::microseconds period, const std::function<bool()>& step);

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool running_ = false;
};
