#include "model/helper_thread.h"

#include <chrono>
#include <new>
#include <system_error>
#include <vector>
#include <utility>

#include "platform/platform.h"

namespace NR2003 {

std::unique_ptr<HelperThread> HelperThread::start(bool spins)
{
    if (!platform::backgroundThreads())
        return nullptr;
    std::unique_ptr<HelperThread> helper(new HelperThread);
    helper->spins_ = spins;
    try {
        helper->thread_ = std::thread([raw = helper.get()] { raw->serve(); });
    } catch (const std::system_error&) {
        return nullptr;
    }
    return helper;
}

HelperThread::~HelperThread()
{
    if (!thread_.joinable())
        return; // it never started
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

void HelperThread::run(std::function<void()> job)
{
    {
        std::lock_guard lock(mutex_);
        job_ = std::move(job);
        running_ = true;
    }
    handed_ = true;
    cv_.notify_all();
}

namespace {

// How long a side of a spinning helper's handover looks for the other
// before it sleeps. Waking a thread that sleeps can take longer on a virtual
// machine than the job: with a helper that slept between blocks, the parse
// waited for the block read ahead 99 to 380 times in one load of the
// benchmark track; 3 to 46 times with this.
constexpr auto kSpin = std::chrono::microseconds(100);

// Looks until `done` holds or the moment is over, giving the core to any
// thread that is ready to run meanwhile. The side that spins takes the
// mutex after it all the same: that is what orders the job's writes.
template <class Done>
void spinUntil(Done done)
{
    const auto until = std::chrono::steady_clock::now() + kSpin;
    while (!done() && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
}

} // namespace

void HelperThread::wait()
{
    if (spins_)
        spinUntil([this] { return !running_.load(std::memory_order_relaxed); });
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return !running_; });
    handed_ = false;
    if (error_)
        std::rethrow_exception(std::exchange(error_, nullptr));
}

void HelperThread::serve()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (spins_ && !running_ && !stop_) {
            lock.unlock();
            spinUntil([this] { return running_.load(std::memory_order_relaxed) || stop_.load(std::memory_order_relaxed); });
            lock.lock();
        }
        // A job handed over before the owner let go is still done.
        cv_.wait(lock, [this] { return running_ || stop_; });
        if (!running_)
            return;
        const std::function<void()> job = std::move(job_);
        lock.unlock();
        std::exception_ptr error;
        try {
            job();
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        error_ = error;
        running_ = false;
        cv_.notify_all();
    }
}

void inParts(std::size_t first, std::size_t last, std::size_t parts,
    const std::function<void(std::size_t part, std::size_t from, std::size_t to)>& work)
{
    if (last <= first || parts == 0)
        return;
    const std::size_t count = last - first;
    const auto bound = [first, count, parts](std::size_t part) { return first + count * part / parts; };
    // A part no helper takes, for want of a thread or of memory, is done here.
    std::vector<std::unique_ptr<HelperThread>> helpers;
    try {
        helpers.reserve(parts - 1);
        for (std::size_t part = 1; part < parts; ++part) {
            std::unique_ptr<HelperThread> helper = HelperThread::start();
            if (!helper)
                break;
            helper->run([&work, &bound, part] { work(part, bound(part), bound(part + 1)); });
            helpers.push_back(std::move(helper));
        }
    } catch (const std::bad_alloc&) {
    }
    work(0, bound(0), bound(1));
    for (std::size_t part = helpers.size() + 1; part < parts; ++part)
        work(part, bound(part), bound(part + 1));
    for (const auto& helper : helpers)
        helper->wait();
}

} // namespace NR2003
