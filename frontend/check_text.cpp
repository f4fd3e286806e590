// check's text form: each file's verdict with its findings indented under
// it, each line with its code, and the counts at the end.
#include "frontend/check_text.h"

#include "frontend/messages.h"

namespace meshprobe {

namespace {

std::string plural(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + (count == 1 ? one : many);
}

// A line's code as the text form shows it, and whether a baseline holds it.
std::string tagOf(const char* code, bool baseline)
{
    return std::string(" [") + code + "]" + (baseline ? " (baseline)" : "");
}

// Each line of `text` indented by `indent` spaces, with `tag` after the first.
void appendCoded(std::string& out, const std::string& text, const std::string& tag, std::size_t indent)
{
    std::size_t start = 0;
    bool first = true;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        out.append(indent, ' ');
        out.append(text, start, end - start);
        if (first)
            out += tag;
        out += '\n';
        first = false;
        start = end + 1;
    }
}

// A finding's line with its code, and under it where the file is instead
// or which names match it in other letter case.
void appendFinding(std::string& out, const Finding& finding, std::size_t indent)
{
    appendCoded(out, findingText(finding, false), tagOf(findingCode(finding), finding.baseline), indent);
    const std::string under(indent + 2, ' ');
    if (!finding.elsewhere.empty())
        out += under + "Found elsewhere: " + finding.elsewhere + "\n";
    if (!finding.candidates.empty()) {
        out += under + "Matches in other letter case:";
        for (const std::string& candidate : finding.candidates)
            out += " " + candidate;
        out += "\n";
    }
}

// The lines a finding shows with a code: a track object's header stands for
// the lines under it.
std::size_t shownCount(const std::vector<Finding>& findings)
{
    std::size_t count = 0;
    for (const Finding& finding : findings) {
        if (finding.kind != FindingKind::TrackObject)
            ++count;
        else
            count += finding.object->error ? 1 : finding.object->findings.size();
    }
    return count;
}

} // namespace

// The text form of one file: its verdict, then its findings indented, each
// with its code, and a track object's own lines indented under its header.
std::string checkTextFile(const std::string& path, const FileReport& report)
{
    switch (report.status) {
    case FileReport::Status::Ok:
        return path + ": no problems\n";
    case FileReport::Status::Findings: {
        std::string text = path + ": " + plural(shownCount(report.findings), " finding", " findings") + "\n";
        for (const Finding& finding : report.findings) {
            if (finding.kind != FindingKind::TrackObject) {
                appendFinding(text, finding, 2);
                continue;
            }
            const std::string all = findingText(finding, false);
            appendCoded(text, all.substr(0, all.find('\n') + 1), tagOf(findingCode(finding), finding.baseline), 2);
            const TrackObjectResult& object = *finding.object;
            if (object.error)
                appendCoded(text, object.error->message, tagOf(codeOfError(object.error->message), false), 4);
            for (const Finding& inner : object.findings)
                appendFinding(text, inner, 4);
        }
        return text;
    }
    case FileReport::Status::FormatError:
    case FileReport::Status::Failed:
        break;
    }
    std::string line = locationLine(path, *report.error);
    line.insert(line.size() - 1, tagOf(codeOfError(report.error->message), report.error->baseline));
    return line;
}

std::string checkTextSummary(const CheckSummary& summary)
{
    // Appended piece by piece: GCC 12 takes "literal" + std::string for an
    // overlapping copy at -O3 and warns (-Wrestrict, GCC bug 105329).
    std::string line = "Checked ";
    line += plural(summary.files, " file", " files") + ": " + std::to_string(summary.ok)
        + " without problems, " + std::to_string(summary.findings) + " with findings, "
        + std::to_string(summary.formatErrors + summary.failed) + " broken.";
    if (summary.unreadable != 0) {
        line += ' ';
        line += plural(summary.unreadable, " folder or entry", " folders or entries") + " could not be read.";
    }
    if (summary.baselineGiven) {
        line += ' ';
        line += plural(summary.newProblems, " new finding or error", " new findings or errors") + ", "
            + std::to_string(summary.baselined) + " in the baseline.";
    }
    if (summary.filtered) {
        line += ' ';
        line += plural(summary.ignored, " finding", " findings") + " ignored.";
    }
    return line + "\n";
}

namespace {

class TextWriter : public ReportWriter {
public:
    explicit TextWriter(std::ostream& out)
        : out_(out)
    {
    }
    void file(const std::string& path, const FileReport& report) override { out_ << checkTextFile(path, report); }
    void end(const CheckSummary& summary) override { out_ << checkTextSummary(summary); }

private:
    std::ostream& out_;
};

} // namespace

std::unique_ptr<ReportWriter> makeTextWriter(std::ostream& out, bool)
{
    return std::make_unique<TextWriter>(out);
}

} // namespace meshprobe
