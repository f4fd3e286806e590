// Which findings check reports, as linters let a project choose: codes
// ignored or selected for the whole run, codes ignored for paths matching a
// pattern, and the severity from which a finding fails the run.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/reports.h"

namespace meshprobe {

// The least severity that fails a run; Never fails on no finding.
enum class FailOn { Error, Warning, Note, Never };

// "error", "warning", "note" or "never"; none for any other word.
std::optional<FailOn> parseFailOn(std::string_view word);
const char* failOnName(FailOn failOn);

// `word` in upper case when it is a code of the catalogue or the start of
// one ("MP30" stands for a family); none otherwise.
std::optional<std::string> parseCodePattern(std::string_view word);

// Codes ignored for the paths, as check prints them, that `glob` matches:
// `*` matches within one part of a path, `**` across parts, `?` one byte.
struct PathIgnore {
    std::string glob;
    std::vector<std::string> codes;
};

bool globMatches(std::string_view glob, std::string_view path);

struct CodeFilter {
    std::vector<std::string> ignore; // codes and families
    std::vector<std::string> select; // empty: every code
    std::vector<PathIgnore> perPath;

    bool active() const { return !ignore.empty() || !select.empty() || !perPath.empty(); }
    // Whether a line of `code` in the file at `path` is reported.
    bool keeps(const std::string& path, std::string_view code) const;
};

// Takes out of `report` (the file at `path`) the findings that `filter`
// silences and returns how many lines with a code that removed. A line under
// a track object is judged by its own code, and the object's header goes
// with the last of them, or with its own code ignored. A file's own load
// error stays: nothing of the file was checked. The file's report becomes
// what meshprobe prints without those lines, and a file left without
// findings is without problems.
std::size_t silence(const CodeFilter& filter, const std::string& path, FileReport& report);

// Whether `report` holds a finding or error, not held by a baseline, of at
// least the severity `failOn` names.
bool failsRun(const FileReport& report, FailOn failOn);

} // namespace meshprobe
