// The object-file report: a root that cannot stand at the top or shows
// nothing, and every MIP texture the graph names that is not on disk.
#include <algorithm>

#include "frontend/probe.h"
#include "frontend/reports.h"
#include "model/surfaces.h"

namespace meshprobe {

using namespace NR2003;

namespace {

// The finding on a root that cannot stand at the root of an object file or
// shows nothing; none for every other root.
std::optional<FindingKind> rootFinding(TypeCode code)
{
    switch (code) {
    case Code::Appearance:
    case Code::AppNode:
    case Code::Geometry:
    case Code::PlainVertexList:
    case Code::RegionMorphVertexList:
    case Code::Texture:
    case Code::TriList:
    case Code::TriStrip:
        return FindingKind::InvalidRoot;
    case Code::Empty:
    case Code::PointLight:
        return FindingKind::NoVisualGeometry;
    default:
        return std::nullopt;
    }
}

} // namespace

std::vector<Finding> findInObjectFile(const SceneGraph& graph, bool inSharedFolder, const std::filesystem::path& base,
    const FileFinder& finder, const NotedEntries* noted)
{
    const NodeRef& root = graph.root;
    if (root->kind == NodeKind::Object) {
        if (const auto kind = rootFinding(root->typeCode())) {
            Finding finding = Finding::aboutRoot(*kind, root->object()->descriptorNode->descriptor()->name.str());
            // The root is the first object read: the first entry that is not null.
            const auto at = std::find(graph.nodes.begin(), graph.nodes.end(), root);
            if (at != graph.nodes.end())
                finding.node = findingNode(graph, static_cast<std::size_t>(at - graph.nodes.begin()));
            return { std::move(finding) };
        }
    }
    std::vector<Finding> findings;
    for (const std::size_t i : tableEntriesOf(graph, { Code::Texture }, noted)) {
        const auto& texture = static_cast<const Texture&>(*graph.nodes[i]->object()->data());
        const bool shared = texture.shared != 0;
        lookFor({ FindingKind::MissingMip, texture.fileName.str(), shared, shared || inSharedFolder, i }, graph, base, finder, findings);
    }
    return findings;
}

} // namespace meshprobe
