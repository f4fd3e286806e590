// Silencing by code and path, and the severity that fails a run.
#include "frontend/silence.h"

#include <algorithm>
#include <memory>

#include "frontend/messages.h"

namespace meshprobe {

namespace {

// An empty list of patterns matches no code, so callers that read an empty list as "everything"
// must test for that themselves.
bool startsWithAny(std::string_view code, const std::vector<std::string>& patterns)
{
    return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& pattern) { return code.starts_with(pattern); });
}

// One above the enumerator's value, which leaves 0 free for a track object that has no lines.
int rank(Severity severity)
{
    return static_cast<int>(severity) + 1;
}

int threshold(FailOn failOn)
{
    switch (failOn) {
    case FailOn::Error:
        return 3;
    case FailOn::Warning:
        return 2;
    case FailOn::Note:
        return 1;
    case FailOn::Never:
        break;
    }
    // An error ranks 3, so no severity reaches 4 and the run never fails on one.
    return 4;
}

int severityOf(std::string_view code)
{
    const MessageEntry* entry = messageByCode(code);
    // A code that the catalogue lacks ranks as an error, so it still fails a run at every
    // threshold but never's.
    return entry ? rank(entry->severity) : 3;
}

// The gravest severity among a finding's lines: a track object stands for
// the lines under it.
int gravest(const Finding& finding)
{
    if (finding.kind != FindingKind::TrackObject)
        return severityOf(findingCode(finding));
    const TrackObjectResult& object = *finding.object;
    if (object.error)
        return severityOf(codeOfError(object.error->message));
    // Stays 0 when no line is left under the object, which is below even the threshold of 1 for
    // notes.
    int worst = 0;
    for (const Finding& inner : object.findings)
        worst = std::max(worst, gravest(inner));
    return worst;
}

// How many lines go when the whole finding is dropped: a track object's error stands alone as one
// line, otherwise each inner finding is one.
std::size_t linesOf(const Finding& finding)
{
    if (finding.kind != FindingKind::TrackObject)
        return 1;
    return finding.object->error ? 1 : finding.object->findings.size();
}

} // namespace

std::optional<FailOn> parseFailOn(std::string_view word)
{
    // The words come from failOnName, so both directions agree; a new enumerator must be added to
    // this list too. The match is exact, letter case included.
    for (const FailOn failOn : { FailOn::Error, FailOn::Warning, FailOn::Note, FailOn::Never }) {
        if (word == failOnName(failOn))
            return failOn;
    }
    return std::nullopt;
}

const char* failOnName(FailOn failOn)
{
    switch (failOn) {
    case FailOn::Error:
        return "error";
    case FailOn::Warning:
        return "warning";
    case FailOn::Note:
        return "note";
    case FailOn::Never:
        break;
    }
    return "never";
}

// Accepts a whole code or any prefix of one, in either letter case, and returns it in upper case:
// "mp5" becomes "MP5", which MP5003 starts with. A prefix of no known code gives nullopt.
std::optional<std::string> parseCodePattern(std::string_view word)
{
    std::string upper(word);
    std::transform(upper.begin(), upper.end(), upper.begin(),
        [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    // An empty prefix would match every code in the catalogue.
    if (upper.empty())
        return std::nullopt;
    for (const MessageEntry& entry : messageCatalogue()) {
        if (std::string_view(entry.code).starts_with(upper))
            return upper;
    }
    return std::nullopt;
}

bool globMatches(std::string_view glob, std::string_view path)
{
    // Backtracking over the last star keeps this linear in practice; "**"
    // is a star that also crosses '/'.
    if (glob.empty())
        return path.empty();
    if (glob.starts_with("**")) {
        std::string_view rest = glob.substr(2);
        // "**/" also matches no folder at all.
        if (rest.starts_with('/') && globMatches(rest.substr(1), path))
            return true;
        for (std::size_t i = 0; i <= path.size(); ++i) {
            if (globMatches(rest, path.substr(i)))
                return true;
        }
        return false;
    }
    if (glob.front() == '*') {
        for (std::size_t i = 0; i <= path.size(); ++i) {
            if (globMatches(glob.substr(1), path.substr(i)))
                return true;
            // The suffix that starts at the slash has been tried by now; going further would let
            // the star swallow the slash. So "*.3do" matches "b.3do" but not "a/b.3do".
            if (i < path.size() && path[i] == '/')
                break;
        }
        return false;
    }
    if (path.empty())
        return false;
    if (glob.front() == '?' ? path.front() == '/' : glob.front() != path.front())
        return false;
    return globMatches(glob.substr(1), path.substr(1));
}

// An empty `select` selects every code. Both kinds of ignore are tested after it, so an ignored
// code goes even when it is selected.
bool CodeFilter::keeps(const std::string& path, std::string_view code) const
{
    if (!select.empty() && !startsWithAny(code, select))
        return false;
    if (startsWithAny(code, ignore))
        return false;
    return std::none_of(perPath.begin(), perPath.end(),
        [&](const PathIgnore& rule) { return startsWithAny(code, rule.codes) && globMatches(rule.glob, path); });
}

// Returns how many lines were dropped, and keeps the report's findings, text and status in step
// with each other.
std::size_t silence(const CodeFilter& filter, const std::string& path, FileReport& report)
{
    if (!filter.active() || report.status != FileReport::Status::Findings)
        return 0;
    std::size_t ignored = 0;
    std::vector<Finding> kept;
    for (Finding& finding : report.findings) {
        const char* code = findingCode(finding);
        if (finding.kind != FindingKind::TrackObject) {
            if (filter.keeps(path, code))
                kept.push_back(std::move(finding));
            else
                ++ignored;
            continue;
        }
        // The header's own code is only ignored, never needs selecting: it
        // stands for the lines under it.
        CodeFilter header = filter;
        header.select.clear();
        if (!header.keeps(path, code)) {
            ignored += linesOf(finding);
            continue;
        }
        const TrackObjectResult& object = *finding.object;
        if (object.error) {
            if (filter.keeps(path, codeOfError(object.error->message)))
                kept.push_back(std::move(finding));
            else
                ++ignored;
            continue;
        }
        TrackObjectResult left;
        for (const Finding& inner : object.findings) {
            if (filter.keeps(path, findingCode(inner)))
                left.findings.push_back(inner);
        }
        // Counted before the test below, so an object that loses all its lines still adds them to
        // the total.
        ignored += object.findings.size() - left.findings.size();
        if (left.findings.empty())
            continue;
        // The result may be shared with other track objects: a reduced copy.
        if (left.findings.size() != object.findings.size())
            finding.object = std::make_shared<const TrackObjectResult>(std::move(left));
        kept.push_back(std::move(finding));
    }
    // Must come before the early return: the loop has moved the kept findings out of the old list.
    report.findings = std::move(kept);
    // With nothing ignored, the text stays as the inspection rendered it.
    if (ignored == 0)
        return 0;
    report.text = meshprobeText(report.findings, false);
    if (report.text.empty())
        report.text = "No problems found.\n";
    if (report.findings.empty())
        report.status = FileReport::Status::Ok;
    return ignored;
}

// An error or finding marked as baseline is passed over; any other fails the run once its rank
// reaches the threshold, a track object by its gravest line.
bool failsRun(const FileReport& report, FailOn failOn)
{
    const int least = threshold(failOn);
    if (report.error && !report.error->baseline && severityOf(codeOfError(report.error->message)) >= least)
        return true;
    return std::any_of(report.findings.begin(), report.findings.end(),
        [&](const Finding& finding) { return !finding.baseline && gravest(finding) >= least; });
}

} // namespace meshprobe
