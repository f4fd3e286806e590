// What check counts over a run, and each file's verdict by name.
#pragma once

#include <cstddef>

#include "frontend/reports.h"

namespace meshprobe {

struct CheckSummary {
    std::size_t files = 0;
    std::size_t ok = 0;
    std::size_t findings = 0;
    std::size_t formatErrors = 0;
    std::size_t failed = 0;
    std::size_t unreadable = 0; // folders and entries that could not be read
    bool baselineGiven = false;
    std::size_t newProblems = 0; // findings and errors the baseline does not hold
    std::size_t baselined = 0; // those it holds
    bool filtered = false; // --ignore, --select or a per-path ignore in force
    std::size_t ignored = 0; // lines with a code that they took out
    std::size_t failing = 0; // files that fail the run

    // Counts one file of `status` among the files of its verdict.
    void count(FileReport::Status status);
};

// A verdict as the JSON report names it: "ok", "findings", "format-error" or "failed".
const char* statusName(FileReport::Status status);

// 1 when a file fails the run or something could not be read; 0 otherwise.
int exitStatus(const CheckSummary& summary);

} // namespace meshprobe
