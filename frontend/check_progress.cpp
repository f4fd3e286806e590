#include "frontend/check_progress.h"

#include <string>

namespace meshprobe {

Progress::Progress(std::ostream& err, bool enabled, std::size_t total)
    : err_(err)
    , enabled_(enabled && total > 1)
    , total_(total)
{
}

void Progress::show(std::size_t done)
{
    if (!enabled_)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (shown_ && now - last_ < std::chrono::milliseconds(100))
        return;
    last_ = now;
    // Appended piece by piece: GCC 12 takes "literal" + std::string for an
    // overlapping copy at -O3 and warns (-Wrestrict, GCC bug 105329).
    std::string line = "\r";
    line += std::to_string(done) + " of " + std::to_string(total_) + " files checked";
    width_ = line.size();
    err_ << line << std::flush;
    shown_ = true;
}

void Progress::clear()
{
    if (!shown_)
        return;
    err_ << '\r' << std::string(width_, ' ') << '\r' << std::flush;
    shown_ = false;
}

} // namespace meshprobe
