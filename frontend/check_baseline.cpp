#include "frontend/check_baseline.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "frontend/check_discovery.h"
#include "frontend/latin1.h"
#include "frontend/messages.h"
#include "frontend/probe.h"

namespace meshprobe {

namespace {

// The string `field` of a report's entry; none when it has no such string.
const std::string* stringOf(const nlohmann::json& entry, const char* field)
{
    if (!entry.is_object() || !entry.contains(field) || !entry[field].is_string())
        return nullptr;
    return &entry[field].get_ref<const std::string&>();
}

// Which members of a report are kept as it is parsed: those read below.
// The rest (each file's report text, each finding's node and names) made up
// most of a large report, held as objects at several times its size.
bool keptOfReport(int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed)
{
    if (event != nlohmann::json::parse_event_t::key)
        return true;
    const std::string& key = parsed.get_ref<const std::string&>();
    switch (depth) {
    case 1: // the document
        return key == "version" || key == "files";
    case 3: // a file's entry
        return key == "path" || key == "findings" || key == "error";
    case 4: // a file's error
        return key == "code" || key == "message";
    case 5: // a finding of a file
        return key == "code" || key == "text";
    default:
        return false;
    }
}

} // namespace

std::string Baseline::load(const std::string& name)
{
    std::ifstream file(resolve(folder_, name), std::ios::binary);
    if (!file)
        return "cannot be read";
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(file, keptOfReport);
    } catch (const nlohmann::json::exception&) {
        return "is not JSON";
    }
    if (!document.is_object() || !document.contains("files") || !document["files"].is_array())
        return "is not a report of meshtool check --format json";
    if (document.value("version", nlohmann::json()) != 1)
        return "is a report of another version (this meshtool reads version 1)";
    for (const nlohmann::json& entry : document["files"]) {
        const std::string* given = stringOf(entry, "path");
        if (!given)
            return "is not a report of meshtool check --format json";
        const std::string path = samePlace(folder_, utf8ToLatin1(*given));
        paths_.insert(path);
        const auto addFrom = [&](const nlohmann::json& problem, const char* field) {
            const std::string* text = stringOf(problem, field);
            if (!text)
                return;
            // A report written before codes existed matches on its texts alone.
            const std::string* code = stringOf(problem, "code");
            add(path, code ? *code : "", utf8ToLatin1(*text));
        };
        if (entry.contains("findings") && entry["findings"].is_array()) {
            for (const nlohmann::json& finding : entry["findings"])
                addFrom(finding, "text");
        }
        if (entry.contains("error"))
            addFrom(entry["error"], "message");
    }
    return {};
}

void Baseline::mark(const std::string& path, FileReport& report, CheckSummary& summary)
{
    const std::string shown = samePlace(folder_, path);
    if (paths_.contains(shown))
        matched_ = true;
    for (Finding& finding : report.findings) {
        finding.baseline = holds(shown, findingCode(finding), findingText(finding, false));
        ++(finding.baseline ? summary.baselined : summary.newProblems);
    }
    if (report.error) {
        report.error->baseline = holds(shown, codeOfError(report.error->message), report.error->message);
        ++(report.error->baseline ? summary.baselined : summary.newProblems);
    }
}

void Baseline::add(const std::string& path, std::string code, std::string text)
{
    entries_.insert({ path, std::move(code), std::move(text) });
}

bool Baseline::holds(const std::string& path, const std::string& code, const std::string& text) const
{
    return entries_.contains({ path, code, text }) || entries_.contains({ path, "", text });
}

} // namespace meshprobe
