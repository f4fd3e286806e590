// meshtool check --json: each file's verdict, report and findings as JSON,
// written a file at a time, with the file's bytes as Latin-1 characters.
#include "frontend/check.h"

#include <nlohmann/json.hpp>

#include "frontend/consistency.h"
#include "frontend/messages.h"

namespace meshprobe {

namespace {

using Json = nlohmann::ordered_json;

// Every string taken from a file or path goes through here before it enters the JSON: dump()
// throws on a string that is not valid UTF-8, and raw bytes of 0x80 and above rarely are.
Json text(std::string_view bytes)
{
    return latin1ToUtf8(bytes);
}

Json errorJson(const LoadError& error)
{
    Json json { { "code", codeOfError(error.message) }, { "message", text(error.message) } };
    // Without a location the offset and node keys are absent, so a reader can tell "unknown" from
    // offset 0.
    if (error.located) {
        json["offset"] = error.offset;
        // An explicit array, so that a located error with no nodes gives [] and not null.
        Json nodes = Json::array();
        for (const NR2003::LoadFailure::Frame& frame : error.nodes)
            nodes.push_back({ { "index", frame.index }, { "descriptor", text(frame.descriptorName) } });
        json["nodes"] = std::move(nodes);
    }
    if (error.baseline)
        json["baseline"] = true;
    return json;
}

// Calls itself for the findings inside a track object, with `indent` true there; the flag only
// goes on to findingText and does not change the JSON layout.
Json findingsJson(const std::vector<Finding>& findings, bool indent)
{
    Json list = Json::array();
    for (const Finding& finding : findings) {
        Json json { { "kind", kindName(finding.kind) }, { "code", findingCode(finding) },
            { "text", text(findingText(finding, indent)) } };
        if (finding.node) {
            json["node"] = { { "index", finding.node->index }, { "descriptor", text(finding.node->descriptor) },
                { "offset", finding.node->offset } };
        }
        if (finding.baseline)
            json["baseline"] = true;
        // Keys that depend on the kind; those that any kind may have are added before and after
        // the switch.
        switch (finding.kind) {
        case FindingKind::InvalidRoot:
        case FindingKind::NoVisualGeometry:
            json["descriptor"] = text(finding.descriptor);
            break;
        case FindingKind::MissingMip:
        case FindingKind::Missing3do:
        case FindingKind::TrackObject:
            json["name"] = text(finding.name);
            json["shared"] = finding.shared;
            json["probed"] = text(finding.probed);
            // An error in the object takes the place of its findings. With no object neither key
            // is written, which differs from an empty "findings" list.
            if (finding.object && finding.object->error)
                json["error"] = errorJson(*finding.object->error);
            else if (finding.object)
                json["findings"] = findingsJson(finding.object->findings, true);
            break;
        case FindingKind::MissingPath:
        case FindingKind::MissingAudio:
            json["name"] = text(finding.name);
            break;
        case FindingKind::NameCase:
            json["name"] = text(finding.name);
            json["file"] = fileTypeName(finding.reference);
            // "shared" appears only for the reference kinds whose own findings carry it above; for
            // the others the key is left out.
            if (finding.reference == FindingKind::MissingMip || finding.reference == FindingKind::Missing3do)
                json["shared"] = finding.shared;
            json["onDisk"] = text(finding.onDisk);
            break;
        case FindingKind::Inconsistent:
            // The pointer is followed unchecked: a finding of this kind must come with its
            // inconsistency set.
            json["field"] = fieldPath(*finding.inconsistency);
            json["value"] = measureJson(finding.inconsistency->value);
            json["bound"] = measureJson(finding.inconsistency->bound);
            break;
        }
        if (!finding.elsewhere.empty())
            json["elsewhere"] = text(finding.elsewhere);
        if (!finding.candidates.empty()) {
            Json candidates = Json::array();
            for (const std::string& candidate : finding.candidates)
                candidates.push_back(text(candidate));
            json["candidates"] = std::move(candidates);
        }
        list.push_back(std::move(json));
    }
    return list;
}

const char* statusName(FileReport::Status status)
{
    switch (status) {
    case FileReport::Status::Ok:
        return "ok";
    case FileReport::Status::Findings:
        return "findings";
    case FileReport::Status::FormatError:
        return "format-error";
    case FileReport::Status::Failed:
        return "failed";
    }
    // Reached only by a value outside the enumeration; the switch has no default, so compilers can
    // warn when a new status lacks a name.
    return "failed";
}

// `json` laid out as a member nested `depth` levels deep in the document.
std::string nested(const Json& json, int depth)
{
    const std::string layout = json.dump(2);
    // Depth 2 gives 4 spaces. They go after each line break, so the first line gets none: the
    // caller has already placed it.
    const std::string indent(static_cast<std::size_t>(2 * depth), ' ');
    std::string shifted;
    shifted.reserve(layout.size());
    // A laid-out document has line breaks only between its tokens: strings
    // hold theirs as escapes.
    for (const char c : layout) {
        shifted += c;
        if (c == '\n')
            shifted += indent;
    }
    return shifted;
}

} // namespace

std::string latin1ToUtf8(std::string_view bytes)
{
    std::string utf8;
    utf8.reserve(bytes.size());
    for (const char c : bytes) {
        // Where char is signed, byte 0xE9 would be negative and pass the test below as ASCII.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8 += c;
        } else {
            // Two bytes hold the 8 bits: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9,
            // which is U+00E9.
            utf8 += static_cast<char>(0xC0 | (byte >> 6));
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}

std::string checkJsonStart()
{
    // No line break after the bracket: checkJsonFile brings its own, and with no files
    // checkJsonEnd closes it as "[]".
    return "{\n  \"version\": 1,\n  \"files\": [";
}

// The separator goes before the entry, so no file needs to know whether another follows; `first`
// must be true for exactly the first one written, or the commas are wrong.
std::string checkJsonFile(const std::string& path, const FileReport& report, bool first)
{
    Json json {
        { "path", text(path) },
        { "status", statusName(report.status) },
        { "root", report.root ? text(*report.root) : Json(nullptr) },
        { "report", text(report.text) },
        { "findings", findingsJson(report.findings, false) },
    };
    if (report.error)
        json["error"] = errorJson(*report.error);
    return (first ? "\n    " : ",\n    ") + nested(json, 2);
}

// `anyFile` must say whether checkJsonFile was written at all, since it decides if the closing
// bracket gets a line of its own.
std::string checkJsonEnd(const CheckSummary& summary, bool anyFile)
{
    Json json {
        { "files", summary.files },
        { "ok", summary.ok },
        { "findings", summary.findings },
        { "formatErrors", summary.formatErrors },
        { "failed", summary.failed },
        { "unreadable", summary.unreadable },
    };
    // Present only with a baseline, so that a count of 0 means none were found and not that none
    // was given.
    if (summary.baselineGiven) {
        json["new"] = summary.newProblems;
        json["baseline"] = summary.baselined;
    }
    if (summary.filtered)
        json["ignored"] = summary.ignored;
    return std::string(anyFile ? "\n  ]" : "]") + ",\n  \"summary\": " + nested(json, 1) + "\n}\n";
}

} // namespace meshprobe
