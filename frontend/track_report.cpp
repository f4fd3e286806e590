// The track-file report: every track object's 3DO file inspected in turn
// (each file once per track), and the textures, path and audio files the
// track names that are not on disk.
#include <map>
#include <tuple>

#include "frontend/probe.h"
#include "frontend/reports.h"
#include "model/surfaces.h"
#include "model/tso.h"
#include "platform/platform.h"

namespace meshprobe {

using namespace NR2003;

namespace {

// A track object's 3DO file loaded from `opened` and reported on; its
// textures are looked for from `base`, the track's folder.
TrackObjectResult inspectOpened(const std::string& opened, bool inSharedFolder, const std::filesystem::path& base,
    const FileFinder& finder)
{
    TrackObjectResult result;
    LoadFailure failure;
    try {
        NotedEntries noted = fileNamingTypes();
        const SceneGraph graph = loadGraph(opened, &failure, &noted);
        result.findings = findInObjectFile(graph, inSharedFolder, base, finder, &noted);
    } catch (const FormatError& error) {
        result.error = LoadError(error.what(), failure);
    }
    return result;
}

// The results of the track objects inspected so far in one track report.
// Many track objects may name one large 3DO file; loading it for each of them
// would cost their number times its size, so a file is loaded again only
// when the path, the shared flag (which decides where its textures are looked
// for) or the file on disk differs.
class TrackObjects {
public:
    TrackObjects(const std::filesystem::path& base, const FileFinder& finder)
        : base_(base)
        , finder_(finder)
    {
    }

    // `opened`: the path that opens the file, as the finder found it.
    std::shared_ptr<const TrackObjectResult> inspect(const std::string& opened, bool inSharedFolder)
    {
        const std::optional<platform::FileId> before = platform::identify(opened);
        if (!before)
            return std::make_shared<const TrackObjectResult>(inspectAt(opened, inSharedFolder));
        const Key key { opened, inSharedFolder, before->device, before->index, before->size, before->modified };
        if (const auto found = results_.find(key); found != results_.end())
            return found->second;
        auto result = std::make_shared<const TrackObjectResult>(inspectAt(opened, inSharedFolder));
        // A file that changed while it was read is not remembered.
        if (platform::identify(opened) == before)
            results_.emplace(key, result);
        return result;
    }

private:
    using Key = std::tuple<std::string, bool, std::uint64_t, std::uint64_t, std::uint64_t, std::int64_t>;

    TrackObjectResult inspectAt(const std::string& opened, bool inSharedFolder) const
    {
        return inspectOpened(opened, inSharedFolder, base_, finder_);
    }

    const std::filesystem::path& base_;
    const FileFinder& finder_;
    std::map<Key, std::shared_ptr<const TrackObjectResult>> results_;
};

} // namespace

std::vector<Finding> findInTrackFile(const SceneGraph& graph, const std::filesystem::path& base, const FileFinder& finder,
    const NotedEntries* noted)
{
    std::vector<Finding> findings;
    TrackObjects trackObjects(base, finder);
    for (const std::size_t i : tableEntriesOf(graph, { Code::Texture, Code::TSO, Code::TSOReference }, noted)) {
        const NodeRef& node = graph.nodes[i];
        switch (node->typeCode()) {
        case Code::Texture: {
            const auto& texture = static_cast<const Texture&>(*node->object()->data());
            const bool shared = texture.shared != 0;
            lookFor({ FindingKind::MissingMip, texture.fileName.str(), shared, shared, i }, graph, base, finder, findings);
            break;
        }
        case Code::TSO: {
            const auto& tso = static_cast<const TSO&>(*node->object()->data());
            const bool shared = tso.shared != 0;
            const Lookup found = lookFor({ FindingKind::Missing3do, tso.fileName.str(), shared, shared, i }, graph, base, finder, findings);
            if (!found.found())
                break;
            Finding finding = Finding::aboutFile(FindingKind::TrackObject, tso.fileName.str(), shared, found.path);
            finding.node = findingNode(graph, i);
            finding.object = trackObjects.inspect(found.path, shared);
            // An object without findings adds nothing, not even its header.
            if (finding.object->problemFound())
                findings.push_back(std::move(finding));
            break;
        }
        case Code::TSOReference: {
            const auto& use = static_cast<const TSOReference&>(*node->object()->data());
            if (use.withoutPath == 0) {
                const std::string pathName = use.pathName();
                lookFor({ FindingKind::MissingPath, pathName, false, false, i }, graph, base, finder, findings);
            }
            if (!use.audioFileName.empty())
                lookFor({ FindingKind::MissingAudio, use.audioFileName.str(), false, false, i }, graph, base, finder, findings);
            break;
        }
        default:
            break;
        }
    }
    return findings;
}

TrackObjectResult inspectTrackObject(const std::string& path, bool inSharedFolder, const std::filesystem::path& base,
    const FileFinder& finder)
{
    return inspectOpened(resolve(base, path), inSharedFolder, base, finder);
}

} // namespace meshprobe
