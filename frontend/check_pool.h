// The pool of threads that checks files side by side and hands the reports
// on in the files' order.
#pragma once

#include <cstddef>
#include <functional>

#include "frontend/reports.h"

namespace meshprobe {

// Checks files 0 to count - 1 with `check` and hands each report to `done`
// in order, as soon as it and all before it are ready, so that only the
// reports of files still waiting for an earlier one are held. `tick` hears
// how many files are done. With one job everything runs on the calling
// thread and no thread is started; where the system gives fewer threads
// than asked, the pool goes on with those there are.
void checkInOrder(std::size_t count, unsigned jobs, const std::function<FileReport(std::size_t)>& check,
    const std::function<void(std::size_t, FileReport&)>& done, const std::function<void(std::size_t)>& tick);

} // namespace meshprobe
