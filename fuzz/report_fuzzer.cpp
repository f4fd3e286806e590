// The reports on any graph that loads, with every probe and every loaded
// track object confined to a scratch folder that this target sets up and
// passes as the base folder.
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "frontend/probe.h"
#include "frontend/reports.h"
#include "model/surfaces.h"
#include "model/tso.h"
#include "tests/fixture/bytes.h"
#include "tests/fixture/grouping.h"

using namespace NR2003;

namespace {

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A relative name without "..": it resolves inside the scratch folder (or, with
// the shared prefix, inside its sibling "shared"). An empty name never opens.
bool staysInside(std::string_view name)
{
    return (name.empty() || name.front() != '/') && name.find("..") == std::string_view::npos;
}

bool namesStayInside(const SceneGraph& graph)
{
    for (const NodeRef& node : graph.nodes) {
        if (node->kind != NodeKind::Object || !node->object()->data())
            continue;
        const ObjectData& body = *node->object()->data();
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
            if (!staysInside(reference.pathName()) || !staysInside(reference.audioFileName))
                return false;
            break;
        }
        default:
            break;
        }
    }
    return true;
}

// The folder every name resolves against, as meshprobe's base folder.
std::filesystem::path work;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static std::string root = (std::filesystem::temp_directory_path() / "meshprobe-fuzz-XXXXXX").string();
    if (::mkdtemp(root.data()) == nullptr)
        std::abort();
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    });
    work = std::filesystem::path(root) / "work";
    const std::filesystem::path shared = std::filesystem::path(root) / "shared";
    std::filesystem::create_directories(work);
    std::filesystem::create_directories(shared);
    // The files the seeds name: a texture in each folder; a track object with
    // a finding here and a clean one in the shared folder; one that does not load.
    writeFile(work / "a.mip", "mip");
    writeFile(shared / "s.mip", "mip");
    fixture::Bytes emptyObject;
    emptyObject.object("EmptyDescriptor");
    fixture::Bytes groupOfAppNode;
    fixture::groupStart(groupOfAppNode, 1);
    fixture::appNodeObject(groupOfAppNode, "a");
    writeFile(work / "object.3do", emptyObject.str());
    writeFile(shared / "object.3do", groupOfAppNode.str());
    writeFile(work / "broken.3do", emptyObject.str().substr(0, 20));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        NotedEntries noted = meshprobe::fileNamingTypes();
        const SceneGraph graph = SceneGraph::fromMemory({ data, size }, nullptr, &noted);
        if (!namesStayInside(graph))
            return 0;
        // What the load noted gives the report that a walk of the table gives.
        const std::string walked = meshprobe::findingsText(meshprobe::findInFile(graph, work), false);
        if (meshprobe::findingsText(meshprobe::findInFile(graph, work, meshprobe::FileFinder::plain(), &noted), false) != walked)
            std::abort();
        // The same file as a shared track object's: textures looked for in the
        // shared folder, root lines indented.
        if (graph.root->typeCode() != Code::Track)
            static_cast<void>(meshprobe::findingsText(meshprobe::findInObjectFile(graph, true, work), true));
    } catch (const FormatError&) {
    }
    return 0;
}
