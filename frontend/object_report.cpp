#include "frontend/probe.h"
#include "frontend/reports.h"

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
    (void)inSharedFolder; // textures are probed once their bodies load
    return text;
}

} // namespace meshprobe
