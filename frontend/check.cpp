// meshtool check as one pipeline: the baseline and the --output files first,
// then the files found, checked on the pool, counted and handed to every
// report's writer in path order.
#include "frontend/check.h"

#include "frontend/check_baseline.h"
#include "frontend/check_outputs.h"
#include "frontend/check_pool.h"
#include "frontend/check_progress.h"

namespace meshprobe {

int runCheck(const CheckOptions& options, std::ostream& out, std::ostream& err, bool progress,
    const std::filesystem::path& folder)
{
    CheckSummary summary;
    summary.filtered = options.filter.active();
    Baseline baseline(folder);
    if (!options.baseline.empty()) {
        // Read before any --output file is opened, which may be the same file.
        const std::string problem = baseline.load(options.baseline);
        if (!problem.empty()) {
            err << "meshtool check: the baseline " << options.baseline << ' ' << problem << '\n';
            return 2;
        }
        summary.baselineGiven = true;
    }
    // One that fails later is named at the end.
    std::vector<std::unique_ptr<OutputFile>> outputs;
    if (!openOutputs(options.outputs, folder, summary.baselineGiven, err, outputs))
        return 2;
    const std::unique_ptr<ReportWriter> shown = makeReportWriter(options.format, out, summary.baselineGiven);
    const auto each = [&](auto&& write) {
        write(*shown);
        for (const auto& output : outputs)
            write(*output->writer);
    };

    std::vector<FoundFile> files;
    const bool allFound = findFiles(options.paths, folder, "check", err, files, summary.unreadable);
    summary.files = files.size();

    Progress line(err, progress, files.size());
    each([](ReportWriter& writer) { writer.start(); });
    const FileFinder finder(options.names, true);
    checkInOrder(
        files.size(), options.jobs, [&](std::size_t i) { return checkFile(files[i].opened, finder, options.validate); },
        [&](std::size_t i, FileReport& report) {
            summary.ignored += silence(options.filter, files[i].path, report);
            summary.count(report.status);
            baseline.mark(files[i].path, report, summary);
            if (failsRun(report, options.failOn))
                ++summary.failing;
            line.clear();
            each([&](ReportWriter& writer) { writer.file(files[i].path, report); });
            out.flush();
        },
        [&](std::size_t done) { line.show(done); });
    line.clear();
    each([&](ReportWriter& writer) { writer.end(summary); });
    out.flush();

    const bool written = closeOutputs(outputs, err);
    if (baseline.unmatched())
        err << "meshtool check: the baseline " << options.baseline << " names none of the files checked\n";
    if (!allFound)
        return 2;
    return written ? exitStatus(summary) : 1;
}

} // namespace meshprobe
