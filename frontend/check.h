// meshtool check: files and whole folders checked as meshprobe checks one
// file from its own folder, in parallel, reported in one or more forms.
// The parts of the run have headers of their own; this one declares the run
// and, for its callers, brings them in.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "frontend/check_apart.h"
#include "frontend/check_discovery.h"
#include "frontend/check_format.h"
#include "frontend/check_summary.h"
#include "frontend/latin1.h"
#include "frontend/names.h"
#include "frontend/silence.h"

namespace meshprobe {

struct CheckOptions {
    ReportFormat format = ReportFormat::Text; // on standard output
    std::vector<std::string> outputs; // "FORMAT:FILE": more reports of the same run
    std::string baseline; // a report saved with --format json; empty for none
    unsigned jobs = 1; // 1: everything runs on the calling thread, no thread is started
    NameRule names = NameRule::Windows; // how referenced files are looked for
    bool validate = false; // --validate: each inconsistent node is a warning finding
    std::vector<std::string> paths;
    // What is reported and what fails the run (frontend/silence.h).
    CodeFilter filter;
    FailOn failOn = FailOn::Error;
};

// Runs the check and returns its exit status: 0 when no file has a finding or
// error of at least the severity of `failOn` (broken files are errors), 1
// when any has (or something could not be read, or an --output file could not
// be written to the end), 2 when a PATH does not exist, the baseline cannot
// be read or an --output file cannot be opened (then nothing is checked).
// With a baseline, only findings and errors that it does not hold count;
// findings that `filter` silences are left out of every report. `progress`
// writes a line of files done on `err` while it runs, for a terminal.
// Relative PATHs resolve against `folder` and are printed as given.
int runCheck(const CheckOptions& options, std::ostream& out, std::ostream& err, bool progress = false,
    const std::filesystem::path& folder = {});

} // namespace meshprobe
