// The interface every form of check's report is written through, a file at
// a time as check goes, and the writers of each form. Each writer keeps its
// own layout (separators, what it holds until the end).
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "frontend/check_summary.h"
#include "frontend/reports.h"

namespace meshprobe {

class ReportWriter {
public:
    virtual ~ReportWriter() = default;
    virtual void start() { }
    // Each file in check's order.
    virtual void file(const std::string& path, const FileReport& report) = 0;
    virtual void end(const CheckSummary& summary) = 0;
};

// `baselineGiven`: the run compares with a baseline (SARIF's baselineState).
std::unique_ptr<ReportWriter> makeTextWriter(std::ostream& out, bool baselineGiven);
std::unique_ptr<ReportWriter> makeJsonWriter(std::ostream& out, bool baselineGiven);
std::unique_ptr<ReportWriter> makeSarifWriter(std::ostream& out, bool baselineGiven);
std::unique_ptr<ReportWriter> makeJunitWriter(std::ostream& out, bool baselineGiven);
std::unique_ptr<ReportWriter> makeGithubWriter(std::ostream& out, bool baselineGiven);

} // namespace meshprobe
