#include "frontend/probe.h"
#include "frontend/reports.h"
#include "model/surfaces.h"

namespace meshprobe {

using namespace NR2003;

namespace {

// The line for a root that cannot stand at the root of an object file or
// shows nothing; empty for every other root.
std::string rootLine(TypeCode code, const std::string& descriptorName)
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
        return descriptorName + " is not a valid 3DO root node.\n";
    case Code::Empty:
    case Code::PointLight:
        return "Root node:  " + descriptorName + " does not have any visual geometry.\n";
    default:
        return {};
    }
}

} // namespace

std::string reportObjectFile(const SceneGraph& graph, bool indent, bool inSharedFolder, bool& problemFound)
{
    const NodeRef& root = graph.root;
    if (root->kind == NodeKind::Object) {
        std::string line = rootLine(root->typeCode(), root->object->descriptorNode->descriptor->name);
        if (!line.empty()) {
            problemFound = true;
            return indent ? "\t" + line : line;
        }
    }
    std::string text;
    for (std::size_t i = 1; i < graph.nodes.size(); ++i) {
        const NodeRef& node = graph.nodes[i];
        if (node->typeCode() != Code::Texture)
            continue;
        const auto& texture = static_cast<const Texture&>(*node->object->data);
        const std::string& name = texture.fileName;
        if (probeFile(texture.shared != 0 || inSharedFolder ? sharedFolder + name : name))
            continue;
        problemFound = true;
        // "Shared" follows the texture's own byte, not where it was looked for.
        text += (texture.shared != 0 ? "Shared MIP File " : "MIP File ") + name + " not found.\n";
    }
    return text;
}

} // namespace meshprobe
