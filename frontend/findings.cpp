// The findings' kinds, their constructors and their text: the report lines,
// and the line that says where a format error happened.
#include "frontend/findings.h"

#include "frontend/consistency.h"

namespace meshprobe {

const char* kindName(FindingKind kind)
{
    switch (kind) {
    case FindingKind::InvalidRoot:
        return "invalid-root";
    case FindingKind::NoVisualGeometry:
        return "no-visual-geometry";
    case FindingKind::MissingMip:
        return "missing-mip";
    case FindingKind::Missing3do:
        return "missing-3do";
    case FindingKind::TrackObject:
        return "track-object";
    case FindingKind::MissingPath:
        return "missing-path";
    case FindingKind::MissingAudio:
        return "missing-audio";
    case FindingKind::NameCase:
        return "name-case";
    case FindingKind::Inconsistent:
        return "inconsistent";
    }
    return "unknown";
}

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

const char* findingCode(const Finding& finding)
{
    switch (finding.kind) {
    case FindingKind::InvalidRoot:
        return "MP3101";
    case FindingKind::NoVisualGeometry:
        return "MP3102";
    case FindingKind::MissingMip:
        return finding.shared ? "MP3002" : "MP3001";
    case FindingKind::Missing3do:
        return finding.shared ? "MP3004" : "MP3003";
    case FindingKind::TrackObject:
        return finding.shared ? "MP3006" : "MP3005";
    case FindingKind::MissingPath:
        return "MP3007";
    case FindingKind::MissingAudio:
        return "MP3008";
    case FindingKind::NameCase:
        return "MP3009";
    case FindingKind::Inconsistent:
        return finding.inconsistency->code.c_str();
    }
    return "MP5010";
}

FindingNode findingNode(const NR2003::SceneGraph& graph, std::size_t index)
{
    const NR2003::Object& object = *graph.nodes[index]->object;
    return { index, object.descriptorNode->descriptor->name.str(), object.offset };
}

Finding Finding::aboutRoot(FindingKind kind, std::string descriptor)
{
    Finding finding;
    finding.kind = kind;
    finding.descriptor = std::move(descriptor);
    return finding;
}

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
    return (finding.shared ? "Shared TSO (" : "TSO (") + finding.name + ") Report:\n";
}

} // namespace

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

std::string findingText(const Finding& finding, bool indent)
{
    const std::string tab = indent ? "\t" : "";
    switch (finding.kind) {
    case FindingKind::InvalidRoot:
        return tab + finding.descriptor + " is not a valid 3DO root node.\n";
    case FindingKind::NoVisualGeometry:
        return tab + "Root node:  " + finding.descriptor + " does not have any visual geometry.\n";
    case FindingKind::MissingMip:
        // "Shared" follows the texture's own byte, not where it was looked for.
        return (finding.shared ? "Shared MIP File " : "MIP File ") + finding.name + " not found.\n";
    case FindingKind::Missing3do:
        return (finding.shared ? "Shared 3DO File " : "3DO File ") + finding.name + " not found.\n";
    case FindingKind::TrackObject:
        return trackObjectHeader(finding) + trackObjectText(*finding.object);
    case FindingKind::MissingPath:
        return "Path file " + finding.name + " for TSOReference not found.\n";
    case FindingKind::MissingAudio:
        return "Audio file " + finding.name + " for TSOReference not found.\n";
    case FindingKind::NameCase:
        return finding.name + " is on disk as " + finding.onDisk + "; a case-sensitive system would not find it.\n";
    case FindingKind::Inconsistent:
        return tab + inconsistencyFindingText(finding.node->index, finding.node->descriptor, *finding.inconsistency);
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

std::string printedTrackObjectText(const TrackObjectResult& result)
{
    return result.error ? result.error->message + "\n" : meshprobeText(result.findings, true);
}

} // namespace

bool printedByMeshprobe(const Finding& finding)
{
    if (finding.kind == FindingKind::NameCase || finding.kind == FindingKind::Inconsistent)
        return false;
    return finding.kind != FindingKind::TrackObject || !printedTrackObjectText(*finding.object).empty();
}

std::string meshprobeText(const std::vector<Finding>& findings, bool indent)
{
    std::string text;
    for (const Finding& finding : findings) {
        if (finding.kind == FindingKind::NameCase || finding.kind == FindingKind::Inconsistent)
            continue;
        if (finding.kind != FindingKind::TrackObject) {
            text += findingText(finding, indent);
            continue;
        }
        const std::string lines = printedTrackObjectText(*finding.object);
        if (!lines.empty())
            text += trackObjectHeader(finding) + lines;
    }
    return text;
}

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
            line += "node ";
            line += std::to_string(error.nodes[i].index);
            line += ' ';
            line += error.nodes[i].descriptorName;
        }
        line += ": ";
    }
    line += error.message;
    line += '\n';
    return line;
}

} // namespace meshprobe
