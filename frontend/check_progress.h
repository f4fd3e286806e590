// The line that tells a terminal how far check has come.
#pragma once

#include <chrono>
#include <cstddef>
#include <ostream>

namespace meshprobe {

// "N of M files checked" on a terminal, at most ten times a second; cleared
// before anything else is written. Shown only when enabled and for more
// than one file.
class Progress {
public:
    Progress(std::ostream& err, bool enabled, std::size_t total);
    void show(std::size_t done);
    void clear();

private:
    std::ostream& err_;
    bool enabled_;
    std::size_t total_;
    bool shown_ = false;
    std::size_t width_ = 0;
    std::chrono::steady_clock::time_point last_;
};

} // namespace meshprobe
