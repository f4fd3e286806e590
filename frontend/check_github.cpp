// check's form for GitHub Actions: one workflow command a problem.

#include "frontend/check_problems.h"
#include "frontend/check_writer.h"
#include "frontend/latin1.h"

namespace meshprobe {

namespace {

// GitHub Actions' workflow commands escape %, CR and LF in the message, and
// , and : as well in a property.
std::string githubEscaped(const std::string& text, bool property)
{
    std::string escaped;
    for (const char c : latin1ToUtf8(text)) {
        if (c == '%')
            escaped += "%25";
        else if (c == '\r')
            escaped += "%0D";
        else if (c == '\n')
            escaped += "%0A";
        else if (property && c == ':')
            escaped += "%3A";
        else if (property && c == ',')
            escaped += "%2C";
        else
            escaped += c;
    }
    return escaped;
}

class GithubWriter : public ReportWriter {
public:
    explicit GithubWriter(std::ostream& out)
        : out_(out)
    {
    }

    void file(const std::string& path, const FileReport& report) override
    {
        for (const Problem& problem : problemsOf(report)) {
            // Workflow commands know error, warning and notice. What a
            // baseline holds is a notice: shown, but not what the run is about.
            const char* command = problem.baseline || problem.level == Severity::Note ? "notice" : severityName(problem.level);
            out_ << "::" << command << " file=" << githubEscaped(path, true)
                 << ",title=" << problem.entry->code << "::" << githubEscaped(problem.message, false) << '\n';
        }
    }

    void end(const CheckSummary&) override { }

private:
    std::ostream& out_;
};

} // namespace

std::unique_ptr<ReportWriter> makeGithubWriter(std::ostream& out, bool)
{
    return std::make_unique<GithubWriter>(out);
}

} // namespace meshprobe
