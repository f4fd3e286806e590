// The reports on any graph that loads, with every probe and every loaded
// track object confined to a scratch folder that this target sets up.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "frontend/reports.h"
#include "model/surfaces.h"
#include "model/tso.h"

using namespace NR2003;

namespace {

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A relative name without "..": it resolves inside the scratch folder (or, with
// the shared prefix, inside its sibling "shared").
bool staysInside(const std::string& name)
{
    return !name.empty() && name.front() != '/' && name.find("..") == std::string::npos;
}

bool namesStayInside(const SceneGraph& graph)
{
    for (const NodeRef& node : graph.nodes) {
        if (node->kind != NodeKind::Object || !node->object->data)
            continue;
        const ObjectData& body = *node->object->data;
        switch (node->typeCode()) {
        case Code::Texture:
            if (!staysInside(static_cast<const Texture&>(body).fileName))
                return false;
            break;
        case Code::TSO:
            if (!staysInside(static_cast<const TSO&>(body).fileName))
                return false;
            break;
        case Code::TSOReference: {
            const auto& reference = static_cast<const TSOReference&>(body);
            if (!staysInside(reference.pathName()) || !(reference.audioFileName.empty() || staysInside(reference.audioFileName)))
                return false;
            break;
        }
        default:
            break;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string root = (std::filesystem::temp_directory_path() / "meshprobe-fuzz-XXXXXX").string();
    if (::mkdtemp(root.data()) == nullptr)
        std::abort();
    const std::filesystem::path work = std::filesystem::path(root) / "work";
    std::filesystem::create_directories(work);
    std::filesystem::create_directories(std::filesystem::path(root) / "shared");
    // A few files the seeds name: a texture, a track object that loads and one that does not.
    writeFile(work / "a.mip", "mip");
    writeFile(std::filesystem::path(root) / "shared" / "s.mip", "mip");
    const std::string emptyObject("\1\0\0\0\2\0\0\0\x10\0\0\0EmptyDescriptor\0\1\0\0\0\0\0\0\0", 36);
    writeFile(work / "object.3do", emptyObject);
    writeFile(std::filesystem::path(root) / "shared" / "object.3do", emptyObject);
    writeFile(work / "broken.3do", emptyObject.substr(0, 20));
    if (::chdir(work.c_str()) != 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const SceneGraph graph = SceneGraph::fromMemory({ data, size });
        if (!namesStayInside(graph))
            return 0;
        if (graph.root->typeCode() == Code::Track) {
            static_cast<void>(meshprobe::reportTrackFile(graph));
        } else {
            bool problemFound = false;
            static_cast<void>(meshprobe::reportObjectFile(graph, false, false, problemFound));
            static_cast<void>(meshprobe::reportObjectFile(graph, true, true, problemFound));
        }
    } catch (const FormatError&) {
    }
    return 0;
}
