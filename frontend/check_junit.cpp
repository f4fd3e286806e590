// check's JUnit XML form, for the test views of CI systems.

#include <algorithm>

#include "frontend/check_problems.h"
#include "frontend/check_text.h"
#include "frontend/check_writer.h"
#include "frontend/latin1.h"

namespace meshprobe {

namespace {

// Text as XML character data or an attribute value: the bytes as Latin-1
// characters; the control characters XML 1.0 cannot hold as their pictures
// (U+2400 and on).
std::string xmlText(const std::string& bytes)
{
    std::string xml;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '&':
            xml += "&amp;";
            continue;
        case '<':
            xml += "&lt;";
            continue;
        case '>':
            xml += "&gt;";
            continue;
        case '"':
            xml += "&quot;";
            continue;
        case '\n':
        case '\t':
            xml += c;
            continue;
        case '\r':
            xml += "&#13;";
            continue;
        default:
            break;
        }
        if (byte < 0x20 || byte == 0x7F) {
            const unsigned picture = byte == 0x7F ? 0x2421 : 0x2400 + byte;
            xml += static_cast<char>(0xE0 | (picture >> 12));
            xml += static_cast<char>(0x80 | ((picture >> 6) & 0x3F));
            xml += static_cast<char>(0x80 | (picture & 0x3F));
            continue;
        }
        xml += latin1ToUtf8(std::string_view(&c, 1));
    }
    return xml;
}

// JUnit XML: one testsuite, one testcase a file, a failure for each file that
// has anything to say that a baseline does not hold.
class JunitWriter : public ReportWriter {
public:
    explicit JunitWriter(std::ostream& out)
        : out_(out)
    {
    }

    void file(const std::string& path, const FileReport& report) override
    {
        cases_ += "  <testcase classname=\"meshtool check\" name=\"" + xmlText(path) + "\"";
        const std::vector<Problem> problems = problemsOf(report);
        const bool failed = std::any_of(problems.begin(), problems.end(), [](const Problem& p) { return !p.baseline; });
        if (!failed) {
            cases_ += "/>\n";
            return;
        }
        ++failures_;
        std::string text = checkTextFile(path, report);
        const std::string summary = text.substr(0, text.find('\n'));
        cases_ += ">\n    <failure message=\"" + xmlText(summary) + "\" type=\""
            + (report.error ? "broken" : "findings") + "\">" + xmlText(text) + "</failure>\n  </testcase>\n";
    }

    void end(const CheckSummary& summary) override
    {
        out_ << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             << "<testsuite name=\"meshtool check\" tests=\"" << summary.files << "\" failures=\"" << failures_
             << "\" errors=\"0\" skipped=\"0\">\n"
             << cases_ << "</testsuite>\n";
    }

private:
    std::ostream& out_;
    std::string cases_;
    std::size_t failures_ = 0;
};

} // namespace

std::unique_ptr<ReportWriter> makeJunitWriter(std::ostream& out, bool)
{
    return std::make_unique<JunitWriter>(out);
}

} // namespace meshprobe
