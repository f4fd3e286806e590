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

// The results of the track objects inspected so far in one track report.
// Many track objects may name one large 3DO file; loading it for each of them
// would cost their number times its size, so a file is loaded again only
// when the path, the shared flag (which decides where its textures are looked
// for) or the file on disk differs.
class TrackObjects {
public:
    explicit TrackObjects(const std::filesystem::path& base)
        : base_(base)
    {
    }

    std::shared_ptr<const TrackObjectResult> inspect(const std::string& path, bool inSharedFolder)
    {
        const std::string resolved = resolve(base_, path);
        const std::optional<platform::FileId> before = platform::identify(resolved);
        if (!before)
            return std::make_shared<const TrackObjectResult>(inspectTrackObject(path, inSharedFolder, base_));
        const Key key { resolved, inSharedFolder, before->device, before->index, before->size, before->modified };
        if (const auto found = results_.find(key); found != results_.end())
            return found->second;
        auto result = std::make_shared<const TrackObjectResult>(inspectTrackObject(path, inSharedFolder, base_));
        // A file that changed while it was read is not remembered.
        if (platform::identify(resolved) == before)
            results_.emplace(key, result);
        return result;
    }

private:
    using Key = std::tuple<std::string, bool, std::uint64_t, std::uint64_t, std::uint64_t, std::int64_t>;

    const std::filesystem::path& base_;
    std::map<Key, std::shared_ptr<const TrackObjectResult>> results_;
};

} // namespace

std::vector<Finding> findInTrackFile(const SceneGraph& graph, const std::filesystem::path& base)
{
    std::vector<Finding> findings;
    TrackObjects trackObjects(base);
    for (std::size_t i = 1; i < graph.nodes.size(); ++i) {
        const NodeRef& node = graph.nodes[i];
        switch (node->typeCode()) {
        case Code::Texture: {
            const auto& texture = static_cast<const Texture&>(*node->object->data);
            const bool shared = texture.shared != 0;
            const std::string probed = resolve(base, shared ? sharedFolder + texture.fileName : texture.fileName);
            if (!probeFile(probed)) {
                findings.push_back(Finding::aboutFile(FindingKind::MissingMip, texture.fileName, shared, probed));
                findings.back().node = findingNode(graph, i);
            }
            break;
        }
        case Code::TSO: {
            const auto& tso = static_cast<const TSO&>(*node->object->data);
            const bool shared = tso.shared != 0;
            const std::string path = shared ? sharedFolder + tso.fileName : tso.fileName;
            Finding finding = Finding::aboutFile(FindingKind::Missing3do, tso.fileName, shared, resolve(base, path));
            finding.node = findingNode(graph, i);
            if (!probeFile(finding.probed)) {
                findings.push_back(std::move(finding));
                break;
            }
            finding.object = trackObjects.inspect(path, shared);
            // An object without findings adds nothing, not even its header.
            if (finding.object->problemFound()) {
                finding.kind = FindingKind::TrackObject;
                findings.push_back(std::move(finding));
            }
            break;
        }
        case Code::TSOReference: {
            const auto& use = static_cast<const TSOReference&>(*node->object->data);
            if (use.withoutPath == 0) {
                const std::string pathName = use.pathName();
                if (!probeFile(resolve(base, pathName))) {
                    findings.push_back(Finding::aboutUse(FindingKind::MissingPath, pathName));
                    findings.back().node = findingNode(graph, i);
                }
            }
            const std::string& audioName = use.audioFileName;
            if (!audioName.empty() && !probeFile(resolve(base, audioName))) {
                findings.push_back(Finding::aboutUse(FindingKind::MissingAudio, audioName));
                findings.back().node = findingNode(graph, i);
            }
            break;
        }
        default:
            break;
        }
    }
    return findings;
}

TrackObjectResult inspectTrackObject(const std::string& path, bool inSharedFolder, const std::filesystem::path& base)
{
    TrackObjectResult result;
    LoadFailure failure;
    try {
        const SceneGraph graph = loadGraph(resolve(base, path), &failure);
        result.findings = findInObjectFile(graph, inSharedFolder, base);
    } catch (const FormatError& error) {
        result.error = LoadError(error.what(), failure);
    }
    return result;
}

} // namespace meshprobe
