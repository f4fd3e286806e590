/*
 * Runs `check` on worker threads and hands the reports to `done` by index on the calling thread.
 * Workers claim the next index, check it with no lock held and store the report in its slot; the
 * caller waits for each slot in turn. One mutex guards the slots and both counters, so `check`
 * must bear being called from several threads, while `done` and `tick` need not.
 */
#include "frontend/check_pool.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace meshprobe {

void checkInOrder(std::size_t count, unsigned jobs, const std::function<FileReport(std::size_t)>& check,
    const std::function<void(std::size_t, FileReport&)>& done, const std::function<void(std::size_t)>& tick)
{
    
    if (jobs <= 1 || count <= 1) {
        for (std::size_t i = 0; i < count; ++i) {
            FileReport report = check(i);
            done(i, report);
            tick(i + 1);
        }
        return;
    }
    std::vector<std::optional<FileReport>> reports(count);
    std::mutex mutex;
    std::condition_variable ready;
    std::size_t next = 0;
    std::size_t finished = 0;
    const auto work = [&] {
        for (;;) {
            std::size_t i = 0;
            {
                const std::lock_guard lock(mutex);
                if (next == count)
                    return;
                i = next++;
            }
            FileReport report = check(i);
            const std::lock_guard lock(mutex);
            reports[i] = std::move(report);
            ++finished;
            // One wake-up is enough, as only the calling thread waits on `ready`.
            ready.notify_one();
        }
    };
    // Declared after the state the threads use, so it is destroyed first and joins them while that
    // state still exists, also when `done` or `tick` throws.
    struct Workers {
        std::vector<std::thread> threads;
        ~Workers()
        {
            for (std::thread& thread : threads)
                thread.join();
        }
    } workers;
    for (std::size_t i = 0; i < std::min<std::size_t>(jobs, count); ++i) {
        try {
            workers.threads.emplace_back(work);
        } catch (const std::system_error&) {
            break; // the system gives no more threads: go on with those there are
        }
    }
    // With no thread started, this fills every slot before the loop below hands them on.
    if (workers.threads.empty())
        work();
    std::size_t shownDone = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::unique_lock lock(mutex);
        while (!reports[i]) {
            // Sleeps only when nothing has finished since the last tick. If file 1 finishes while
            // file 0 is awaited, tick(1) is called and file 0 is looked at again.
            if (finished == shownDone) {
                ready.wait(lock);
                continue;
            }
            shownDone = finished;
            lock.unlock();
            tick(shownDone);
            lock.lock();
        }
        FileReport report = std::move(*reports[i]);
        reports[i].reset();
        shownDone = finished;
        lock.unlock();
        done(i, report);
        tick(shownDone);
    }
}

} // namespace meshprobe
