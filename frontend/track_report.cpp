#include "frontend/probe.h"
#include "frontend/reports.h"
#include "model/surfaces.h"
#include "model/tso.h"

namespace meshprobe {

using namespace NR2003;

std::string reportTrackFile(const SceneGraph& graph)
{
    std::string text;
    bool problemFound = false;
    const auto add = [&](const std::string& line) {
        problemFound = true;
        text += line;
    };
    for (std::size_t i = 1; i < graph.nodes.size(); ++i) {
        const NodeRef& node = graph.nodes[i];
        switch (node->typeCode()) {
        case Code::Texture: {
            const auto& texture = static_cast<const Texture&>(*node->object->data);
            const std::string& name = texture.fileName;
            const bool shared = texture.shared != 0;
            if (!probeFile(shared ? sharedFolder + name : name))
                add((shared ? "Shared MIP File " : "MIP File ") + name + " not found.\n");
            break;
        }
        case Code::TSO: {
            const auto& tso = static_cast<const TSO&>(*node->object->data);
            const std::string& name = tso.fileName;
            const bool shared = tso.shared != 0;
            const std::string path = shared ? sharedFolder + name : name;
            if (!probeFile(path)) {
                add((shared ? "Shared 3DO File " : "3DO File ") + name + " not found.\n");
                break;
            }
            bool subProblem = false;
            const std::string subReport = reportTsoObjectFile(path, shared, subProblem);
            // An object without findings adds nothing, not even its header.
            if (subProblem)
                add((shared ? "Shared TSO (" : "TSO (") + name + ") Report:\n" + subReport);
            break;
        }
        case Code::TSOReference: {
            const auto& use = static_cast<const TSOReference&>(*node->object->data);
            if (use.withoutPath == 0) {
                const std::string pathName = use.pathName();
                if (!probeFile(pathName))
                    add("Path file " + pathName + " for TSOReference not found.\n");
            }
            const std::string& audioName = use.audioFileName;
            if (!audioName.empty() && !probeFile(audioName))
                add("Audio file " + audioName + " for TSOReference not found.\n");
            break;
        }
        default:
            break;
        }
    }
    return problemFound ? text : "No problems found.\n";
}

std::string reportTsoObjectFile(const std::string& path, bool inSharedFolder, bool& problemFound)
{
    try {
        SceneGraph graph(path);
        return reportObjectFile(graph, true, inSharedFolder, problemFound);
    } catch (const FormatError& error) {
        problemFound = true;
        return std::string(error.what()) + "\n";
    }
}

} // namespace meshprobe
