// The forms of check's report for other programs: JSON, SARIF for code
// scanning, JUnit XML for the test views of CI systems, and GitHub Actions'
// workflow commands.
#include <algorithm>
#include <cstdint>
#include <map>

#include <nlohmann/json.hpp>

#include "frontend/check.h"
#include "frontend/messages.h"

namespace meshprobe {

namespace {

using Json = nlohmann::ordered_json;

class TextWriter : public ReportWriter {
public:
    explicit TextWriter(std::ostream& out)
        : out_(out)
    {
    }
    void file(const std::string& path, const FileReport& report, bool) override { out_ << checkTextFile(path, report); }
    void end(const CheckSummary& summary, bool) override { out_ << checkTextSummary(summary); }

private:
    std::ostream& out_;
};

class JsonWriter : public ReportWriter {
public:
    explicit JsonWriter(std::ostream& out)
        : out_(out)
    {
    }
    void start() override { out_ << checkJsonStart(); }
    void file(const std::string& path, const FileReport& report, bool first) override
    {
        out_ << checkJsonFile(path, report, first);
    }
    void end(const CheckSummary& summary, bool anyFile) override { out_ << checkJsonEnd(summary, anyFile); }

private:
    std::ostream& out_;
};

// One finding or error of a file, as SARIF and the workflow commands see it.
struct Problem {
    const MessageEntry* entry = nullptr;
    const char* level = "error"; // the entry's severity; for a track object, the gravest of its lines
    std::string message; // the lines as the report prints them, without the last line end
    bool located = false;
    std::uint64_t offset = 0;
    std::vector<std::string> nodes; // "node 3 ShapeDescriptor", from the root down
    std::vector<std::string> descriptors; // the same nodes' descriptor names alone
    bool baseline = false;
};

std::vector<Problem> problemsOf(const FileReport& report)
{
    std::vector<Problem> problems;
    const auto nodeName = [](std::size_t index, const std::string& descriptor) {
        return "node " + std::to_string(index) + " " + descriptor;
    };
    for (const Finding& finding : report.findings) {
        std::string text = findingText(finding, false);
        text.pop_back();
        Problem problem;
        problem.entry = messageByCode(findingCode(finding));
        problem.level = problem.entry->severity;
        if (finding.kind == FindingKind::TrackObject && !finding.object->error) {
            // The gravest of its lines: an error, else a warning, else a note.
            const auto is = [&](std::string_view severity) {
                return std::any_of(finding.object->findings.begin(), finding.object->findings.end(),
                    [&](const Finding& inner) { return messageByCode(findingCode(inner))->severity == severity; });
            };
            problem.level = is("error") ? "error" : is("warning") ? "warning" : "note";
        }
        problem.message = std::move(text);
        if (finding.node) {
            problem.located = true;
            problem.offset = finding.node->offset;
            problem.nodes.push_back(nodeName(finding.node->index, finding.node->descriptor));
            problem.descriptors.push_back(finding.node->descriptor);
        }
        problem.baseline = finding.baseline;
        problems.push_back(std::move(problem));
    }
    if (report.error) {
        const LoadError& error = *report.error;
        Problem problem;
        problem.entry = messageByCode(codeOfError(error.message));
        problem.level = problem.entry->severity;
        problem.message = error.message;
        problem.located = error.located;
        problem.offset = error.offset;
        for (const NR2003::LoadFailure::Frame& frame : error.nodes) {
            problem.nodes.push_back(nodeName(frame.index, frame.descriptorName));
            problem.descriptors.push_back(frame.descriptorName);
        }
        problem.baseline = error.baseline;
        problems.push_back(std::move(problem));
    }
    return problems;
}

// A path as a relative URI reference: its bytes, as Latin-1 characters in
// UTF-8, percent-encoded where a URI needs it. An absolute path becomes a
// file: URI.
std::string pathUri(const std::string& path)
{
    constexpr const char* hex = "0123456789ABCDEF";
    std::string uri;
    const bool absolute = path.starts_with('/') || (path.size() > 2 && path[1] == ':' && path[2] == '/');
    if (absolute)
        uri = path.starts_with('/') ? "file://" : "file:///";
    for (const char c : latin1ToUtf8(path)) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')
            || byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/' || (absolute && byte == ':');
        if (plain) {
            uri += c;
        } else {
            uri += '%';
            uri += hex[byte >> 4];
            uri += hex[byte & 15];
        }
    }
    return uri;
}

// What code scanning matches a result of one run with a result of the next
// by: the path, the code, the message and the descriptors of the nodes down
// to the one it is about. Neither the offset nor the nodes' numbers take
// part, since both move when the file changes elsewhere. FNV-1a 64 over each
// part after its size (8 bytes, little-endian), so that parts cannot trade
// bytes; as 16 lowercase hex digits.
std::string fingerprint(const std::string& path, const Problem& problem)
{
    std::uint64_t hash = 0xcbf29ce484222325;
    const auto mix = [&](unsigned char byte) { hash = (hash ^ byte) * 0x100000001b3; };
    const auto add = [&](std::string_view part) {
        for (int shift = 0; shift < 64; shift += 8)
            mix(static_cast<unsigned char>(std::uint64_t { part.size() } >> shift));
        for (const char c : part)
            mix(static_cast<unsigned char>(c));
    };
    add(path);
    add(problem.entry->code);
    add(problem.message);
    for (const std::string& descriptor : problem.descriptors)
        add(descriptor);
    constexpr const char* hex = "0123456789abcdef";
    std::string text;
    for (int shift = 60; shift >= 0; shift -= 4)
        text += hex[(hash >> shift) & 15];
    return text;
}

// SARIF 2.1.0: one run, its rules the codes used, one result a finding or error.
class SarifWriter : public ReportWriter {
public:
    SarifWriter(std::ostream& out, bool baselineGiven)
        : out_(out)
        , baselineGiven_(baselineGiven)
    {
    }

    void file(const std::string& path, const FileReport& report, bool) override
    {
        // Findings alike in every part (two textures naming one missing
        // file) are told apart by their turn, as code scanning numbers the
        // lines of one hash.
        std::map<std::string, int> turns;
        for (const Problem& problem : problemsOf(report)) {
            const auto [rule, added] = ruleIndex_.emplace(problem.entry->code, rules_.size());
            if (added) {
                rules_.push_back({
                    { "id", problem.entry->code },
                    { "shortDescription", { { "text", problem.entry->text } } },
                    { "fullDescription", { { "text", problem.entry->meaning } } },
                    { "help", { { "text", problem.entry->action } } },
                    // The catalogue's severities are SARIF's levels.
                    { "defaultConfiguration", { { "level", problem.entry->severity } } },
                });
            }
            // Code scanning places only results whose region has a line; a
            // binary file is one line, and the byte offset says where on it.
            Json region { { "startLine", 1 } };
            if (problem.located)
                region["byteOffset"] = problem.offset;
            Json location { { "physicalLocation",
                { { "artifactLocation", { { "uri", pathUri(path) } } }, { "region", std::move(region) } } } };
            if (!problem.nodes.empty()) {
                std::string chain;
                for (const std::string& node : problem.nodes)
                    chain += (chain.empty() ? "" : " > ") + node;
                location["logicalLocations"] = Json::array(
                    { { { "name", latin1ToUtf8(problem.nodes.back()) }, { "fullyQualifiedName", latin1ToUtf8(chain) },
                        { "kind", "object" } } });
            }
            Json result {
                { "ruleId", problem.entry->code },
                { "ruleIndex", rule->second },
                { "level", problem.level },
                { "message", { { "text", latin1ToUtf8(problem.message) } } },
                { "locations", Json::array({ std::move(location) }) },
            };
            // GitHub matches alerts by primaryLocationLineHash, which it would
            // otherwise compute from the "line" of a binary file.
            const std::string print = fingerprint(path, problem);
            result["partialFingerprints"] = { { "meshprobe/v1", print },
                { "primaryLocationLineHash", print + ":" + std::to_string(++turns[print]) } };
            if (baselineGiven_)
                result["baselineState"] = problem.baseline ? "unchanged" : "new";
            results_.push_back(std::move(result));
        }
    }

    void end(const CheckSummary&, bool) override
    {
        const Json document {
            { "$schema", "https://json.schemastore.org/sarif-2.1.0.json" },
            { "version", "2.1.0" },
            { "runs",
                Json::array({ {
                    { "tool",
                        { { "driver",
                            { { "name", "meshtool" }, { "version", MESHPROBE_VERSION },
                                { "rules", rules_ } } } } },
                    { "columnKind", "unicodeCodePoints" },
                    { "results", results_ },
                } }) },
        };
        out_ << document.dump(2) << '\n';
    }

private:
    std::ostream& out_;
    bool baselineGiven_;
    Json rules_ = Json::array();
    Json results_ = Json::array();
    std::map<std::string, std::size_t> ruleIndex_;
};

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

    void file(const std::string& path, const FileReport& report, bool) override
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

    void end(const CheckSummary& summary, bool) override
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

    void file(const std::string& path, const FileReport& report, bool) override
    {
        for (const Problem& problem : problemsOf(report)) {
            // Workflow commands know error, warning and notice. What a
            // baseline holds is a notice: shown, but not what the run is about.
            const std::string_view severity = problem.level;
            const char* command = problem.baseline ? "notice" : severity == "error" ? "error" : severity == "warning" ? "warning" : "notice";
            out_ << "::" << command << " file=" << githubEscaped(path, true)
                 << ",title=" << problem.entry->code << "::" << githubEscaped(problem.message, false) << '\n';
        }
    }

    void end(const CheckSummary&, bool) override { }

private:
    std::ostream& out_;
};

} // namespace

std::unique_ptr<ReportWriter> makeReportWriter(ReportFormat format, std::ostream& out, bool baselineGiven)
{
    switch (format) {
    case ReportFormat::Json:
        return std::make_unique<JsonWriter>(out);
    case ReportFormat::Sarif:
        return std::make_unique<SarifWriter>(out, baselineGiven);
    case ReportFormat::Junit:
        return std::make_unique<JunitWriter>(out);
    case ReportFormat::Github:
        return std::make_unique<GithubWriter>(out);
    case ReportFormat::Text:
        break;
    }
    return std::make_unique<TextWriter>(out);
}

} // namespace meshprobe
