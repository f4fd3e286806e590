// One file inspected as meshprobe does it: loaded, then given the track
// report or the object report by its root, with a load failure as data.
#include <new>

#include "frontend/consistency.h"
#include "frontend/probe.h"
#include "frontend/reports.h"

namespace meshprobe {

using namespace NR2003;

namespace {

// An object root's name comes from the descriptor node that the object points to. A null root
// gives no value, which keeps it apart from a root whose name is empty.
std::optional<std::string> rootName(const SceneGraph& graph)
{
    switch (graph.root->kind) {
    case NodeKind::Object:
        return graph.root->object()->descriptorNode->descriptor()->name.str();
    case NodeKind::Descriptor:
        return graph.root->descriptor()->name.str();
    case NodeKind::Null:
        break;
    }
    return std::nullopt;
}

FileReport failed(FileReport::Status status, LoadError error)
{
    FileReport report;
    report.status = status;
    // The message is copied out here because the next line moves the error into the report.
    report.text = error.message + "\n";
    report.error = std::move(error);
    return report;
}

} // namespace

std::vector<Finding> findInFile(const SceneGraph& graph, const std::filesystem::path& base, const FileFinder& finder,
    const NotedEntries* noted)
{
    return graph.root->typeCode() == Code::Track ? findInTrackFile(graph, base, finder, noted)
                                                 : findInObjectFile(graph, false, base, finder, noted);
}

// When `kept` already holds a loaded file, `path` is not read again; when it is empty, the file
// loaded here stays in it for the caller. A load that throws leaves it empty, because it is filled
// after loadGraph has returned.
FileReport inspectFile(const std::string& path, const std::filesystem::path& base, const FileFinder& finder,
    bool validate, std::optional<LoadedFile>* kept)
{
    // Declared outside the try so that the FormatError handler can still read it after the load
    // has thrown.
    LoadFailure failure;
    try {
        FileReport report;
        {
            // Without `kept` the graph lives in this block and is freed before the text is built,
            // so the report must hold nothing that points into it.
            std::optional<LoadedFile> own;
            std::optional<LoadedFile>& loaded = kept ? *kept : own;
            if (!loaded) {
                NotedEntries noted = fileNamingTypes();
                SceneGraph read = loadGraph(path, &failure, &noted);
                loaded.emplace(LoadedFile { std::move(read), std::move(noted) });
            }
            const SceneGraph& graph = loaded->graph;
            report.findings = findInFile(graph, base, finder, &loaded->noted);
            if (validate) {
                for (InconsistentNode& node : inconsistentNodes(graph)) {
                    Finding finding;
                    finding.kind = FindingKind::Inconsistent;
                    finding.node = findingNode(graph, node.index);
                    finding.inconsistency = std::move(node.found);
                    report.findings.push_back(std::move(finding));
                }
            }
            report.root = rootName(graph);
        }
        report.text = meshprobeText(report.findings, false);
        if (report.text.empty())
            report.text = "No problems found.\n";
        if (!report.findings.empty())
            report.status = FileReport::Status::Findings;
        return report;
    } catch (const FormatError& error) {
        return failed(FileReport::Status::FormatError, LoadError(error.what(), failure));
    } catch (const std::bad_alloc&) {
        // bad_alloc is itself a std::exception, so its handler has to stand before the general
        // one.
        return failed(FileReport::Status::Failed, LoadError("Not enough memory to load the file."));
    } catch (const std::exception& error) {
        return failed(FileReport::Status::Failed, LoadError(error.what()));
    }
}

} // namespace meshprobe
