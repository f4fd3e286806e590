// meshtool check --json: each file's verdict, report and findings as JSON,
// written a file at a time, with the file's bytes as Latin-1 characters.
#include "frontend/check_json.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "frontend/consistency.h"
#include "frontend/json_object.h"
#include "frontend/latin1.h"
#include "frontend/messages.h"

namespace meshprobe {

namespace {

using Json = nlohmann::ordered_json;

// JSON strings must be UTF-8, while names and messages here are raw bytes. Converting them as
// Latin-1 keeps every byte as one character: 0xE9 becomes the two bytes C3 A9.
Json text(std::string_view bytes)
{
    return latin1ToUtf8(bytes);
}

// A reader tells an unlocated error by the absence of "offset" and "nodes", not by a zero or an
// empty list. "baseline" is likewise written only when true.
Json errorJson(const LoadError& error)
{
    Json json { { "code", codeOfError(error.message) }, { "message", text(error.message) } };
    if (error.located) {
        json["offset"] = error.offset;
        Json nodes = Json::array();
        for (const NR2003::LoadFailure::Frame& frame : error.nodes)
            nodes.push_back({ { "index", frame.index }, { "descriptor", text(frame.descriptorName) } });
        json["nodes"] = std::move(nodes);
    }
    if (error.baseline)
        json["baseline"] = true;
    return json;
}

// Calls itself for a finding whose object was loaded, so the lists nest as deep as the findings
// do. `indent` only goes on to findingText; the nested lists pass true, the file's own list false.
Json findingsJson(const std::vector<Finding>& findings, bool indent)
{
    Json list = Json::array();
    // The JSON type has no reserve of its own, so this reaches the array inside it. That works
    // only because list was made an array above; get_ref throws on another type.
    list.get_ref<Json::array_t&>().reserve(findings.size());
    for (const Finding& finding : findings) {
        Json json = objectWithRoom(10);
        put(json, "kind", kindName(finding.kind));
        put(json, "code", findingCode(finding));
        put(json, "text", text(findingText(finding, indent)));
        if (finding.node) {
            Json node = objectWithRoom(3);
            put(node, "index", finding.node->index);
            put(node, "descriptor", text(finding.node->descriptor));
            put(node, "offset", finding.node->offset);
            put(json, "node", std::move(node));
        }
        if (finding.baseline)
            put(json, "baseline", true);
        // Adds the members that depend on the kind. There is no default, so a kind without a case
        // keeps just the members common to all.
        switch (finding.kind) {
        case FindingKind::InvalidRoot:
        case FindingKind::NoVisualGeometry:
            put(json, "descriptor", text(finding.descriptor));
            break;
        case FindingKind::MissingMip:
        case FindingKind::Missing3do:
        case FindingKind::TrackObject:
            put(json, "name", text(finding.name));
            put(json, "shared", finding.shared);
            put(json, "probed", text(finding.probed));
            // At most one of "error" and "findings" is written. An object that loaded with nothing
            // to report gives an empty list, while a finding without an object gives neither
            // member.
            if (finding.object && finding.object->error)
                put(json, "error", errorJson(*finding.object->error));
            else if (finding.object)
                put(json, "findings", findingsJson(finding.object->findings, true));
            break;
        case FindingKind::MissingPath:
        case FindingKind::MissingAudio:
            put(json, "name", text(finding.name));
            break;
        case FindingKind::NameCase:
            put(json, "name", text(finding.name));
            put(json, "file", fileTypeName(finding.reference));
            // "shared" goes with references to a mip or a 3do alone; for another reference it is
            // left out rather than written as false.
            if (finding.reference == FindingKind::MissingMip || finding.reference == FindingKind::Missing3do)
                put(json, "shared", finding.shared);
            put(json, "onDisk", text(finding.onDisk));
            break;
        case FindingKind::Inconsistent:
            // A finding of this kind must carry its inconsistency, as it is dereferenced here
            // without a test.
            put(json, "field", fieldPath(*finding.inconsistency));
            put(json, "value", measureJson(finding.inconsistency->value));
            put(json, "bound", measureJson(finding.inconsistency->bound));
            break;
        }
        if (!finding.elsewhere.empty())
            put(json, "elsewhere", text(finding.elsewhere));
        if (!finding.candidates.empty()) {
            Json candidates = Json::array();
            for (const std::string& candidate : finding.candidates)
                candidates.push_back(text(candidate));
            put(json, "candidates", std::move(candidates));
        }
        list.push_back(std::move(json));
    }
    return list;
}

} // namespace

Json checkJsonRecord(const std::string& path, const FileReport& report)
{
    Json json = objectWithRoom(6);
    put(json, "path", text(path));
    put(json, "status", statusName(report.status));
    // A missing root is written as null, so the member is there for every file. The explicit Json
    // gives both branches of the conditional one type.
    put(json, "root", report.root ? text(*report.root) : Json(nullptr));
    put(json, "report", text(report.text));
    put(json, "findings", findingsJson(report.findings, false));
    if (report.error)
        put(json, "error", errorJson(*report.error));
    return json;
}

std::string checkJsonMember(const Json& record)
{
    // Depth 2 because a member sits inside the document's object and its "files" array. This
    // matches the four spaces that separator() puts before it.
    return laidOutAt(record, 2);
}

std::string checkJsonFile(const std::string& path, const FileReport& report)
{
    return checkJsonMember(checkJsonRecord(path, report));
}

std::string CheckJsonDocument::start() const
{
    // The array is left open with no line end, so that end() can close an empty one as [] on the
    // same line.
    return "{\n  \"version\": 1,\n  \"files\": [";
}

// Call it exactly once before each member, since the call itself records that a member exists. The
// first call gives only a line end and indent, later ones a comma first. The view points at a
// literal, so it stays valid.
std::string_view CheckJsonDocument::separator()
{
    const std::string_view text = any_ ? ",\n    " : "\n    ";
    any_ = true;
    return text;
}

std::string CheckJsonDocument::end(const CheckSummary& summary) const
{
    Json json {
        { "files", summary.files },
        { "ok", summary.ok },
        { "findings", summary.findings },
        { "formatErrors", summary.formatErrors },
        { "failed", summary.failed },
        { "unreadable", summary.unreadable },
    };
    // These counts appear only when a baseline was given, so a reader can tell "no baseline" from
    // a count of zero.
    if (summary.baselineGiven) {
        json["new"] = summary.newProblems;
        json["baseline"] = summary.baselined;
    }
    if (summary.filtered)
        json["ignored"] = summary.ignored;
    // With no member written the array closes as "files": []; otherwise the bracket goes on its
    // own line. The std::string is needed because two literals cannot be joined with +.
    return std::string(any_ ? "\n  ]" : "]") + ",\n  \"summary\": " + laidOutAt(json, 1) + "\n}\n";
}

namespace {

// Puts the pieces straight on the stream and keeps no report. The output is valid JSON only when
// start() comes first, then file() for each file, then end() once, since document_ carries the
// comma state between the calls.
class JsonWriter : public ReportWriter {
public:
    explicit JsonWriter(std::ostream& out)
        : out_(out)
    {
    }
    void start() override { out_ << document_.start(); }
    void file(const std::string& path, const FileReport& report) override
    {
        out_ << document_.separator() << checkJsonFile(path, report);
    }
    void end(const CheckSummary& summary) override { out_ << document_.end(summary); }

private:
    std::ostream& out_;
    CheckJsonDocument document_;
};

} // namespace

// The baseline flag goes unused: end() takes it from the summary.
std::unique_ptr<ReportWriter> makeJsonWriter(std::ostream& out, bool)
{
    return std::make_unique<JsonWriter>(out);
}

} // namespace meshprobe
