// The findings' kinds, their constructors and their text: the report lines,
// and the line that says where a format error happened.
#include "frontend/findings.h"

#include <iterator>

#include "frontend/consistency.h"
#include "frontend/messages.h"

namespace meshprobe {

namespace {

// Each kind: its name in the JSON report and the catalogue's codes of its
// line, for a file of the node's own folder and for one marked as shared.
// The line itself is the entry's text with the finding's values filled in.
struct KindRow {
    FindingKind kind;
    const char* name;
    const char* code;
    const char* sharedCode;
};

// rowOf takes a kind's numeric value as the index here, so the rows must stand in the enum's
// order: MissingMip has the value 2 and its row is the third.
constexpr KindRow kKinds[] = {
    { FindingKind::InvalidRoot, "invalid-root", "MP3101", "MP3101" },
    { FindingKind::NoVisualGeometry, "no-visual-geometry", "MP3102", "MP3102" },
    { FindingKind::MissingMip, "missing-mip", "MP3001", "MP3002" },
    { FindingKind::Missing3do, "missing-3do", "MP3003", "MP3004" },
    { FindingKind::TrackObject, "track-object", "MP3005", "MP3006" },
    { FindingKind::MissingPath, "missing-path", "MP3007", "MP3007" },
    { FindingKind::MissingAudio, "missing-audio", "MP3008", "MP3008" },
    { FindingKind::NameCase, "name-case", "MP3009", "MP3009" },
    // The rule the node breaks has the code (model/consistency.h).
    { FindingKind::Inconsistent, "inconsistent", nullptr, nullptr },
};

// Runs at compile time: a swapped row, or one dropped from the middle, leaves a row whose kind
// differs from its index and fails the build.
constexpr bool rowsInKindOrder()
{
    for (std::size_t i = 0; i < std::size(kKinds); ++i) {
        if (kKinds[i].kind != static_cast<FindingKind>(i))
            return false;
    }
    return true;
}
static_assert(rowsInKindOrder(), "kKinds has a row for each FindingKind, in its order");

const KindRow& rowOf(FindingKind kind)
{
    return kKinds[static_cast<std::size_t>(kind)];
}

} // namespace

const char* kindName(FindingKind kind)
{
    return rowOf(kind).name;
}

// The match is exact, so "Missing-Mip" gives nullopt.
std::optional<FindingKind> kindNamed(std::string_view name)
{
    for (const KindRow& row : kKinds) {
        if (name == row.name)
            return row.kind;
    }
    return std::nullopt;
}

// The default serves MissingMip but also takes in kinds that name no file type. For a NameCase
// finding pass its reference, as NameCase itself gives "mip" even for a wav.
const char* fileTypeName(FindingKind missing)
{
    switch (missing) {
    case FindingKind::Missing3do:
    case FindingKind::TrackObject:
        return "3do";
    case FindingKind::MissingPath:
        return "pth";
    case FindingKind::MissingAudio:
        return "wav";
    default:
        return "mip";
    }
}

// For an Inconsistent finding the pointer leads into the finding's own data and is good only as
// long as that is; for the other kinds it is a string literal.
const char* findingCode(const Finding& finding)
{
    // Comes before the row lookup because this kind's row has null codes. The finding must have
    // its inconsistency set.
    if (finding.kind == FindingKind::Inconsistent)
        return finding.inconsistency->code.c_str();
    const KindRow& row = rowOf(finding.kind);
    // A MissingMip gives MP3001, or MP3002 when shared; a kind with no shared wording repeats one
    // code, so the flag changes nothing for it.
    return finding.shared ? row.sharedCode : row.code;
}

const MessageEntry& findingEntry(const Finding& finding)
{
    // Every code a row names is in the catalogue (tests/explain_test.cpp).
    return *messageByCode(findingCode(finding));
}

FindingNode findingNode(const NR2003::SceneGraph& graph, std::size_t index)
{
    // Nothing is checked here: index must lie in the table and lead to an object node whose
    // descriptor node is set.
    const NR2003::Object& object = *graph.nodes[index]->object();
    return { index, object.descriptorNode->descriptor()->name.str(), object.offset };
}

Finding Finding::aboutRoot(FindingKind kind, std::string descriptor)
{
    Finding finding;
    finding.kind = kind;
    finding.descriptor = std::move(descriptor);
    return finding;
}

// Leaves node, elsewhere and candidates empty for the caller to fill: the fix planner skips a
// finding without a node.
Finding Finding::aboutFile(FindingKind kind, std::string name, bool shared, std::string probed)
{
    Finding finding;
    finding.kind = kind;
    finding.name = std::move(name);
    finding.shared = shared;
    finding.probed = std::move(probed);
    return finding;
}

Finding Finding::aboutUse(FindingKind kind, std::string name)
{
    Finding finding;
    finding.kind = kind;
    finding.name = std::move(name);
    return finding;
}

namespace {

std::string trackObjectHeader(const Finding& finding)
{
    return fillMarks(findingEntry(finding).text, { { "name", finding.name } }) + "\n";
}

} // namespace

// The reference keeps what sort of file the name stands for, from which the fix planner picks the
// field to rename, such as "path file name" for MissingPath.
Finding Finding::aboutCase(FindingKind reference, std::string name, bool shared, std::string onDisk)
{
    Finding finding;
    finding.kind = FindingKind::NameCase;
    finding.reference = reference;
    finding.name = std::move(name);
    finding.shared = shared;
    finding.onDisk = std::move(onDisk);
    return finding;
}

// Recursive for a track object: trackObjectText and findingsText lead back here for the findings
// of its 3DO file.
std::string findingText(const Finding& finding, bool indent)
{
    const std::string_view tab = indent ? "\t" : "";
    // Looked up for every kind, so an Inconsistent finding's code must be in the catalogue too,
    // though its line does not use this text.
    const std::string_view text = findingEntry(finding).text;
    switch (finding.kind) {
    case FindingKind::InvalidRoot:
    case FindingKind::NoVisualGeometry:
        return std::string(tab) + fillMarks(text, { { "descriptor", finding.descriptor } }) + "\n";
    // These lines get no tab even when indent is set.
    case FindingKind::MissingMip:
    case FindingKind::Missing3do:
    case FindingKind::MissingPath:
    case FindingKind::MissingAudio:
        // "Shared" follows the node's own byte, not where the file was looked for.
        return fillMarks(text, { { "name", finding.name } }) + "\n";
    case FindingKind::TrackObject:
        return trackObjectHeader(finding) + trackObjectText(*finding.object);
    case FindingKind::NameCase:
        return fillMarks(text, { { "name", finding.name }, { "spelling", finding.onDisk } }) + "\n";
    case FindingKind::Inconsistent:
        return std::string(tab) + inconsistencyFindingText(finding.node->index, finding.node->descriptor, *finding.inconsistency);
    }
    return {};
}

std::string findingsText(const std::vector<Finding>& findings, bool indent)
{
    std::string text;
    for (const Finding& finding : findings)
        text += findingText(finding, indent);
    return text;
}

std::string trackObjectText(const TrackObjectResult& result)
{
    // A format error becomes one line, without a tab.
    return result.error ? result.error->message + "\n" : findingsText(result.findings, true);
}

namespace {

// Calls meshprobeText, which calls back here for nested track objects. An empty result means there
// is no line to print; a load error is never empty, as it ends in a newline.
std::string printedTrackObjectText(const TrackObjectResult& result)
{
    return result.error ? result.error->message + "\n" : meshprobeText(result.findings, true);
}

} // namespace

bool printedByMeshprobe(const Finding& finding)
{
    if (finding.kind == FindingKind::NameCase || finding.kind == FindingKind::Inconsistent)
        return false;
    // The nested report is rendered to decide: a file with only NameCase findings gives an empty
    // text and so false, one that failed to load gives true.
    return finding.kind != FindingKind::TrackObject || !printedTrackObjectText(*finding.object).empty();
}

std::string meshprobeText(const std::vector<Finding>& findings, bool indent)
{
    std::string text;
    for (const Finding& finding : findings) {
        if (finding.kind == FindingKind::NameCase || finding.kind == FindingKind::Inconsistent)
            continue;
        // findingText would render a track object's nested findings unfiltered, so that kind is
        // handled apart below.
        if (finding.kind != FindingKind::TrackObject) {
            text += findingText(finding, indent);
            continue;
        }
        // Made before the header, so that no header stands without lines under it.
        const std::string lines = printedTrackObjectText(*finding.object);
        if (!lines.empty())
            text += trackObjectHeader(finding) + lines;
    }
    return text;
}

std::string nodeName(std::size_t index, std::string_view descriptor)
{
    std::string name = "node ";
    name += std::to_string(index);
    name += ' ';
    name += descriptor;
    return name;
}

// An error with no location and no nodes gives just "FILE: MESSAGE".
std::string locationLine(const std::string& path, const LoadError& error)
{
    std::string line = path;
    if (error.located)
        line += ':' + std::to_string(error.offset);
    line += ": ";
    if (!error.nodes.empty()) {
        line += "in ";
        for (std::size_t i = 0; i < error.nodes.size(); ++i) {
            if (i != 0)
                line += " > ";
            line += nodeName(error.nodes[i].index, error.nodes[i].descriptorName);
        }
        line += ": ";
    }
    line += error.message;
    line += '\n';
    return line;
}

} // namespace meshprobe
