// The page's views, built from the JSON reports that check, dump and files
// write: what they hold, with the words the page shows beside them.
#include "frontend/page_view.h"

#include <algorithm>
#include <optional>

#include <nlohmann/json.hpp>

#include "frontend/findings.h"
#include "frontend/json_object.h"
#include "frontend/messages.h"
#include "frontend/meshtool.h"
#include "platform/platform.h"

namespace meshprobe {

namespace {

using Json = nlohmann::ordered_json;

// The bytes that a report's string carries as Latin-1 characters.
std::string latin1Bytes(std::string_view utf8)
{
    std::string bytes;
    bytes.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0xC0 && c <= 0xC3 && i + 1 < utf8.size()) {
            bytes += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
            ++i;
        } else {
            bytes += static_cast<char>(c);
        }
    }
    return bytes;
}

bool isUtf8(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > bytes.size() || (length == 2 && c < 0xC2))
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

// A string of a report, as given.
std::string given(const Json& text)
{
    return text.is_string() ? asGiven(latin1Bytes(text.get<std::string>())) : std::string();
}

// Every string in `json`, as given.
void allGiven(Json& json)
{
    if (json.is_string())
        json = given(json);
    else if (json.is_structured())
        for (Json& member : json)
            allGiven(member);
}

// The severity of a code's entry; an error for a code the catalogue lacks.
Severity severityOf(const std::string& code)
{
    const MessageEntry* entry = messageByCode(code);
    return entry ? entry->severity : Severity::Error;
}

std::optional<FindingKind> kindNamed(const std::string& name)
{
    // The kinds are numbered from 0; kindName says "unknown" past the last.
    for (int i = 0;; ++i) {
        const auto kind = static_cast<FindingKind>(i);
        const std::string_view known = kindName(kind);
        if (known == "unknown")
            return std::nullopt;
        if (known == name)
            return kind;
    }
}

// The groups a file's findings are shown in, for a track the order a track
// maker works through them. Without a default, a new kind is named by the
// compiler here.
struct Group {
    int order;
    const char* title;
};

Group groupOf(FindingKind kind)
{
    switch (kind) {
    case FindingKind::InvalidRoot:
    case FindingKind::NoVisualGeometry:
        return { 0, "The root node" };
    case FindingKind::MissingMip:
        return { 1, "Missing textures" };
    case FindingKind::Missing3do:
        return { 2, "Missing track object files" };
    case FindingKind::TrackObject:
        return { 3, "Track objects with problems" };
    case FindingKind::MissingPath:
    case FindingKind::MissingAudio:
        return { 4, "Missing path and audio files" };
    case FindingKind::NameCase:
        return { 5, "Found in other letter case" };
    case FindingKind::Inconsistent:
        return { 6, "Inconsistent nodes" };
    }
    return { 7, "Other findings" };
}

Group groupNamed(const std::string& kind)
{
    const std::optional<FindingKind> known = kindNamed(kind);
    return known ? groupOf(*known) : Group { 7, "Other findings" };
}

std::string firstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

// `text` without the spaces and line ends around it, as a line of its own.
std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \n") - first + 1);
}

// Where a file that was not found as stored is instead.
Json notesOf(const Json& finding)
{
    Json notes = Json::array();
    if (finding.contains("elsewhere"))
        notes.push_back("The file is at " + given(finding["elsewhere"]) + ".");
    if (finding.contains("candidates")) {
        std::string line = "Several files match in other letter case: ";
        for (std::size_t i = 0; i < finding["candidates"].size(); ++i)
            line += (i == 0 ? "" : ", ") + given(finding["candidates"][i]);
        notes.push_back(line + ".");
    }
    return notes;
}

Json lineOf(const std::string& code, std::string line, Json notes)
{
    Json json = objectWithRoom(7);
    put(json, "code", code);
    put(json, "severity", code.empty() ? "" : severityName(severityOf(code)));
    put(json, "line", std::move(line));
    put(json, "notes", std::move(notes));
    return json;
}

// The gravest severity of a track object's lines: its error, or the gravest
// of its findings; none when a filter left it no line.
std::optional<Severity> trackObjectSeverity(const Json& finding)
{
    if (finding.contains("error"))
        return Severity::Error;
    std::optional<Severity> worst;
    for (const Json& own : finding.value("findings", Json::array()))
        worst = std::max(worst.value_or(Severity::Note), severityOf(own["code"].get<std::string>()));
    return worst;
}

// `path` (relative to the set's folder) as the path of the set's file at it;
// empty when it leaves the folder.
std::string setPath(const std::string& path)
{
    // Tidied on the bytes: a path object would recode them on Windows.
    if (platform::rootLength(path) > 0)
        return {};
    const std::string_view separators = platform::namesLikeWindows() ? "/\\" : "/";
    std::vector<std::string_view> parts;
    std::string_view rest = path;
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find_first_of(separators), rest.size());
        const std::string_view part = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (part.empty() || part == ".")
            continue;
        if (part != "..")
            parts.push_back(part);
        else if (parts.empty())
            return {}; // it leaves the set's folder
        else
            parts.pop_back();
    }
    std::string normal;
    for (const std::string_view part : parts)
        normal.append(normal.empty() ? "" : "/").append(part);
    return normal;
}

Json findingView(const Json& finding)
{
    const std::string kind = finding["kind"].get<std::string>();
    const std::string code = finding["code"].get<std::string>();
    if (kind != kindName(FindingKind::TrackObject)) {
        Json view = lineOf(code, firstLine(given(finding["text"])), notesOf(finding));
        const std::optional<FindingKind> named = kindNamed(kind);
        put(view, "fixable", named && mendedByFix(*named, finding.contains("elsewhere")));
        return view;
    }
    // A track object: its name, as grave as the gravest of its lines, with
    // the path of its file in the set, and its own lines under it.
    Json view = lineOf(code, given(finding["name"]), notesOf(finding));
    const std::optional<Severity> gravest = trackObjectSeverity(finding);
    view["severity"] = gravest ? severityName(*gravest) : "";
    const std::string entry = setPath(latin1Bytes(finding["probed"].get<std::string>()));
    if (!entry.empty())
        put(view, "entry", asGiven(entry));
    Json lines = Json::array();
    if (finding.contains("error"))
        lines.push_back(lineOf(finding["error"]["code"].get<std::string>(), given(finding["error"]["message"]), Json::array()));
    for (const Json& own : finding.value("findings", Json::array()))
        lines.push_back(lineOf(own["code"].get<std::string>(), trimmed(given(own["text"])), notesOf(own)));
    put(view, "lines", std::move(lines));
    return view;
}

Json errorView(const Json& error)
{
    const std::string code = error.value("code", "");
    Json view { { "message", given(error["message"]) }, { "code", code }, { "severity", severityName(severityOf(code)) } };
    if (error.contains("offset")) {
        view["offset"] = error["offset"];
        std::string chain;
        for (const Json& node : error.value("nodes", Json::array()))
            chain += (chain.empty() ? "" : " \u203a ") + nodeName(node["index"].get<std::size_t>(), given(node["descriptor"]));
        view["nodes"] = chain.empty() ? "(none: the container itself)" : chain;
    }
    return view;
}

bool broken(const std::string& status)
{
    return status == "format-error" || status == "failed";
}

struct Verdict {
    const char* label;
    bool needsFixing;
};

Verdict verdictOf(const Json& record)
{
    const std::string status = record["status"].get<std::string>();
    if (status == "ok")
        return { "No problems", false };
    if (status == "format-error")
        return { "Format error", true };
    if (status != "findings")
        return { "Failed", true };
    Severity worst = Severity::Note;
    for (const Json& finding : record["findings"]) {
        const std::string kind = finding["kind"].get<std::string>();
        const bool object = kind == kindName(FindingKind::TrackObject);
        worst = std::max(worst, object ? trackObjectSeverity(finding).value_or(Severity::Note) : severityOf(finding["code"].get<std::string>()));
    }
    if (worst == Severity::Error)
        return { "Missing or broken", true };
    return { worst == Severity::Warning ? "Works, with warnings" : "Works, with notes", false };
}

// The file's member of check's report, as an object.
const Json& recordOf(const CheckedFile& file, Json& parsed)
{
    if (file.record)
        return *file.record;
    parsed = Json::parse(file.json);
    return parsed;
}

} // namespace

std::string asGiven(std::string_view bytes)
{
    return isUtf8(bytes) ? std::string(bytes) : latin1ToUtf8(bytes);
}

int checkedNameKind(std::string_view path)
{
    if (!isSceneGraphName(path))
        return 0;
    // ".ptf" and ".3do" differ in their last letter.
    return path.back() == 'f' || path.back() == 'F' ? 2 : 1;
}

PageFileView pageFileView(const CheckedFile& file)
{
    Json parsed;
    const Json& record = recordOf(file, parsed);
    const std::string status = record["status"].get<std::string>();
    const Verdict verdict = verdictOf(record);
    Json view { { "path", asGiven(file.path) }, { "status", status }, { "verdict", verdict.label },
        { "needsFixing", verdict.needsFixing }, { "broken", broken(status) }, { "report", given(record["report"]) } };
    if (record.contains("error"))
        view["error"] = errorView(record["error"]);
    else if (broken(status))
        view["error"] = { { "message", trimmed(given(record["report"])) }, { "code", "" }, { "severity", "error" } };
    // The groups in their order, each finding in the order of the report.
    std::vector<std::pair<Group, Json>> groups;
    for (const Json& finding : record["findings"]) {
        const Group group = groupNamed(finding["kind"].get<std::string>());
        auto at = std::find_if(groups.begin(), groups.end(), [&](const auto& known) { return known.first.order == group.order; });
        if (at == groups.end())
            at = groups.insert(std::upper_bound(groups.begin(), groups.end(), group.order,
                                   [](int order, const auto& known) { return order < known.first.order; }),
                { group, { { "title", group.title }, { "findings", Json::array() } } });
        at->second["findings"].push_back(findingView(finding));
    }
    Json grouped = Json::array();
    for (auto& [group, json] : groups)
        grouped.push_back(std::move(json));
    view["fixable"] = std::any_of(grouped.begin(), grouped.end(), [](const Json& group) {
        return std::any_of(group["findings"].begin(), group["findings"].end(),
            [](const Json& finding) { return finding.value("fixable", false); });
    });
    view["groups"] = std::move(grouped);
    const Json entry { { "status", status }, { "verdict", verdict.label }, { "needsFixing", verdict.needsFixing },
        { "broken", view["broken"] }, { "fixable", view["fixable"] } };
    return { view.dump(), entry.dump() };
}

std::string stoppedMessage(std::string_view said)
{
    std::string lower(said);
    std::transform(lower.begin(), lower.end(), lower.begin(),
        [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    // A worker whose memory could not grow says so in the browser's words.
    if (lower.find("memory") != std::string::npos)
        return messageByCode("MP5003")->text;
    return "The checker stopped on this file: " + std::string(said);
}

std::string pageSetView(const std::vector<CheckedFile>& files, const AssembledCheck& report)
{
    std::vector<const CheckedFile*> ordered;
    std::size_t parts = 0;
    for (const CheckedFile& file : files) {
        ordered.push_back(&file);
        parts += file.text.size();
    }
    std::sort(ordered.begin(), ordered.end(), [](const CheckedFile* a, const CheckedFile* b) { return checkOrder(a->path, b->path); });
    Json paths = Json::array();
    std::size_t needFixing = 0;
    for (const CheckedFile* file : ordered) {
        paths.push_back(asGiven(file->path));
        Json parsed;
        if (verdictOf(recordOf(*file, parsed)).needsFixing)
            ++needFixing;
    }
    // The text report is the files' parts, then the summary line.
    const std::string summary = report.text.size() > parts ? firstLine(report.text.substr(parts)) : std::string();
    std::string verdict;
    if (needFixing == 0 && !files.empty())
        verdict = "Nothing that the game needs is missing or broken.";
    else if (!files.empty())
        verdict = "Something that the game needs is missing or broken in " + std::to_string(needFixing)
            + (needFixing == 1 ? " file." : " files.");
    const Json view { { "summary", asGiven(summary) }, { "verdict", verdict }, { "needsFixing", needFixing != 0 },
        { "paths", std::move(paths) } };
    return view.dump();
}

std::string pageDumpView(int status, const std::string& out)
{
    if (status != 0)
        return Json { { "message", asGiven(trimmed(out)) } }.dump();
    Json dump = Json::parse(out);
    allGiven(dump);
    dump["heading"] = nodeTableHeading(dump["nodes"].size());
    return Json { { "dump", std::move(dump) } }.dump();
}

std::string pageFilesView(int status, const std::string& out, const std::string& err)
{
    Json report = Json::parse(out, nullptr, false);
    if (status > 1 || !report.is_object())
        return Json { { "message", asGiven(trimmed(err)) } }.dump();
    // Who refers to each file, as one line, before the strings are as given.
    const auto namedBy = [](auto& self, Json& references) -> void {
        for (Json& reference : references) {
            // As bytes, like the report's own strings, for allGiven below.
            std::string line = "named by ";
            for (std::size_t i = 0; i < reference["by"].size(); ++i) {
                const Json& use = reference["by"][i];
                line += (i == 0 ? "" : "; ") + latin1Bytes(use["file"].get<std::string>()) + " "
                    + nodeName(use["node"].get<std::size_t>(), latin1Bytes(use["descriptor"].get<std::string>()));
            }
            reference["namedBy"] = latin1ToUtf8(line);
            if (reference.contains("references"))
                self(self, reference["references"]);
        }
    };
    for (Json& graph : report["files"])
        namedBy(namedBy, graph["references"]);
    allGiven(report);
    return Json { { "report", std::move(report) } }.dump();
}

std::string pageFixView(const FixResult& result, const std::string& path)
{
    const std::string name = path.substr(path.find_last_of('/') + 1);
    Json problems = Json::array();
    for (const std::string& problem : result.problems)
        problems.push_back(asGiven(problem));
    if (!result.lost.empty())
        problems.push_back(asGiven("The fixed file would lose " + result.lost + "."));
    const bool written = !result.plan.changes.empty() && problems.empty();
    const Json view { { "lines", asGiven(fixText(result)) }, { "changes", result.plan.changes.size() },
        { "problems", std::move(problems) }, { "written", written },
        { "summary", asGiven(fixSummary(result, written ? &name : nullptr)) }, { "name", asGiven(name) } };
    return view.dump();
}

} // namespace meshprobe
