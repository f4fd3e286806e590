/*
 * Ties each verdict to its report name and its counter in one table, which counting and naming
 * both look up through rowOf, so a new verdict needs one new row. The exit status rests on failing
 * and unreadable alone; count raises neither of them, nor files, so whoever fills a summary has to
 * keep those itself.
 */
#include "frontend/check_summary.h"

#include <algorithm>
#include <iterator>

namespace meshprobe {

namespace {

struct StatusRow {
    FileReport::Status status;
    const char* name;
    std::size_t CheckSummary::*counter;
};

// Failed has to stay the fourth row: rowOf falls back on index 3.
constexpr StatusRow kStatuses[] = {
    { FileReport::Status::Ok, "ok", &CheckSummary::ok },
    { FileReport::Status::Findings, "findings", &CheckSummary::findings },
    { FileReport::Status::FormatError, "format-error", &CheckSummary::formatErrors },
    { FileReport::Status::Failed, "failed", &CheckSummary::failed },
};

const StatusRow& rowOf(FileReport::Status status)
{
    const auto found = std::find_if(std::begin(kStatuses), std::end(kStatuses),
        [&](const StatusRow& row) { return row.status == status; });
    // Every status has its row; a value outside the enum counts as a failure.
    return found == std::end(kStatuses) ? kStatuses[3] : *found;
}

} // namespace

void CheckSummary::count(FileReport::Status status)
{
    ++(this->*rowOf(status).counter);
}

const char* statusName(FileReport::Status status)
{
    return rowOf(status).name;
}

int exitStatus(const CheckSummary& summary)
{
    return summary.failing == 0 && summary.unreadable == 0 ? 0 : 1;
}

} // namespace meshprobe
