// A thread of its own for one job at a time: reading the next block of a
// file, writing out the last one, getting fresh memory ready, beside the work
// of the thread that owns it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace NR2003 {

// Its owner hands it a job with run() and collects it with wait(), which
// raises what the job threw. One thread at a time calls them.
class HelperThread {
public:
    // A helper, or null where no thread can run beside the caller's (the
    // browser build, or a system out of threads). One that `spins` looks
    // for its next job, and its owner for the end of a job, for a moment
    // before either sleeps: for jobs handed over many times a second.
    static std::unique_ptr<HelperThread> start(bool spins = false);

    // Waits for the job in hand, if any.
    ~HelperThread();
    HelperThread(const HelperThread&) = delete;
    HelperThread& operator=(const HelperThread&) = delete;

    // Hands over a job; the one before must have been waited for.
    void run(std::function<void()> job);
    // Waits for the job handed over last to end, and raises what it threw.
    void wait();
    // Whether a job was handed over and not waited for yet.
    bool busy() const { return handed_; }

private:
    HelperThread() = default;
    void serve();

    std::mutex mutex_;
    std::condition_variable cv_;
    std::function<void()> job_;
    std::exception_ptr error_;
    // Written under the mutex; atomic so that a side that spins may look.
    std::atomic<bool> running_ = false;
    std::atomic<bool> stop_ = false;
    bool handed_ = false; // the owner's view: run() called, wait() not yet
    bool spins_ = false;
    std::thread thread_;
};

// Calls `work(part, from, to)` for each of `parts` even parts of [first,
// last), in parts of their own, and returns when all are done: the first
// part in the caller's thread, the others on helper threads where there
// are any (otherwise in the caller's thread, after the first). For a walk
// over a large table whose parts are independent. Raises what a part threw.
void inParts(std::size_t first, std::size_t last, std::size_t parts,
    const std::function<void(std::size_t part, std::size_t from, std::size_t to)>& work);

} // namespace NR2003
