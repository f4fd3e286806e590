// meshtool check: files and whole folders checked as meshprobe checks one
// file from its own folder, in parallel, reported as text or as JSON.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/names.h"
#include "frontend/reports.h"
#include "frontend/silence.h"

namespace meshprobe {

// The forms of check's report.
enum class ReportFormat { Text, Json, Sarif, Junit, Github };

// "text", "json", "sarif", "junit" or "github"; none for any other word.
std::optional<ReportFormat> parseReportFormat(std::string_view word);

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

// The counts of the summary.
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
};

// Writes one form of the report, a file at a time, as check goes.
class ReportWriter {
public:
    virtual ~ReportWriter() = default;
    virtual void start() { }
    virtual void file(const std::string& path, const FileReport& report, bool first) = 0;
    virtual void end(const CheckSummary& summary, bool anyFile) = 0;
};

std::unique_ptr<ReportWriter> makeReportWriter(ReportFormat format, std::ostream& out, bool baselineGiven);

// The text form of one file and of the summary.
std::string checkTextFile(const std::string& path, const FileReport& report);
std::string checkTextSummary(const CheckSummary& summary);

// The JSON report, written a file at a time so that a large check never holds
// it whole: checkJsonStart, then checkJsonFile for each file in order, then
// checkJsonEnd. Together they are one document, laid out as a JSON library
// lays it out with an indent of 2.
std::string checkJsonStart();
std::string checkJsonFile(const std::string& path, const FileReport& report, bool first);
std::string checkJsonEnd(const CheckSummary& summary, bool anyFile);

// A file that check finds: its path as printed and the path that opens it.
struct FoundFile {
    std::string path;
    std::string opened;
};

// The files check finds under `paths` (a file named by a PATH whatever its
// name, the .3do and .ptf files under a folder), in check's order, each
// once. A PATH that does not exist and a folder or entry that cannot be read
// are named on `err` after "meshtool COMMAND: "; `unreadable` counts the
// latter. False when a PATH does not exist.
bool findFiles(const std::vector<std::string>& paths, const std::filesystem::path& folder, const char* command,
    std::ostream& err, std::vector<FoundFile>& files, std::size_t& unreadable);

// One spelling for every name of a place (`path` seen from `folder`):
// absolute, without "." and "..", through links where they exist, so that
// "./track/x.ptf", "track/x.ptf" and the file reached through another
// spelling of its folder compare equal.
std::string samePlace(const std::filesystem::path& folder, const std::string& path);

// The order of check's report: the bytes of the paths.
bool checkOrder(const std::string& a, const std::string& b);

// One file checked on its own, in both forms of the report: for a check
// whose files are spread over workers that cannot share a report (the
// page's WebAssembly workers). `path` is the path as printed, `opened` the
// path that opens it.
struct CheckedFile {
    std::string path;
    FileReport::Status status = FileReport::Status::Ok;
    std::string json; // the file's member of "files", laid out at its depth
    std::string text; // the file's part of the text report
    bool fails = false; // has a finding or error that fails the run (by default, or of the given fail-on)
    bool filtered = false; // checked with a filter in force
    std::size_t ignored = 0; // lines with a code that the filter took out
};
// `validate` as check --validate.
CheckedFile checkOneFile(const std::string& path, const std::string& opened, NameRule names = NameRule::Windows,
    bool validate = false);
// The same with `finder`, whose listings of folders serve the files checked after it.
CheckedFile checkOneFile(const std::string& path, const std::string& opened, const FileFinder& finder, bool validate = false);
// The same with check's --ignore, --select, per-path ignores (`filter`) and --fail-on.
CheckedFile checkOneFile(const std::string& path, const std::string& opened, const FileFinder& finder, bool validate,
    const CodeFilter& filter, FailOn failOn);
// A file whose check ended without a report of its own (the worker that held
// it stopped), with `message` as its error.
CheckedFile failedFile(const std::string& path, const std::string& message, FailOn failOn = FailOn::Error);

// The whole report, JSON and text, of files checked apart and given in any
// order: what runCheck writes for the same files.
struct AssembledCheck {
    std::string json;
    std::string text;
    int status = 0;
};
AssembledCheck assembleCheck(std::vector<CheckedFile> files, std::size_t unreadable = 0);

// Bytes as the characters of the same value (Latin-1), in UTF-8: the names in
// these files predate UTF-8, and every byte must be recoverable.
std::string latin1ToUtf8(std::string_view bytes);

} // namespace meshprobe
