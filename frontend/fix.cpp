// What meshtool fix changes, made through the graph and checked again from
// the bytes the writer gives.
#include "frontend/fix.h"

#include <algorithm>
#include <map>
#include <optional>

#include "frontend/reports.h"
#include "model/surfaces.h"
#include "model/tso.h"

namespace meshprobe {

using namespace NR2003;

namespace {

bool placed(FindingKind kind)
{
    return kind == FindingKind::MissingMip || kind == FindingKind::Missing3do;
}

// The field of a node that holds the name a finding is about.
const char* nameField(FindingKind reference)
{
    switch (reference) {
    case FindingKind::MissingPath:
        return "path file name";
    case FindingKind::MissingAudio:
        return "audio file name";
    default:
        return "file name";
    }
}

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// A finding as the comparison before and after a fix sees it: its code and
// its lines, which name the file but not the node (the writer may number the
// nodes afresh).
std::string findingKey(const Finding& finding)
{
    return std::string(findingCode(finding)) + ' ' + findingText(finding, false);
}

// The size of a track object use's path field, the name and its zero byte.
constexpr std::size_t pathBytes = sizeof(TSOReference::pathFileName);

class Planner {
public:
    Planner(const SceneGraph& graph, const std::filesystem::path& base, const FileFinder& finder,
        const FixOptions& options)
        : graph_(graph)
        , base_(base)
        , finder_(finder)
        , options_(options)
    {
    }

    void add(const Finding& finding)
    {
        if (!finding.node)
            return;
        switch (finding.kind) {
        case FindingKind::NameCase:
            if (options_.names)
                rename(finding, finding.reference, finding.onDisk);
            break;
        case FindingKind::MissingMip:
        case FindingKind::Missing3do:
            missingPlaced(finding);
            break;
        case FindingKind::MissingPath:
        case FindingKind::MissingAudio:
            missingUse(finding);
            break;
        case FindingKind::TrackObject:
            trackObject(finding);
            break;
        default:
            break;
        }
    }

    FixPlan plan;
    std::vector<std::string> mended; // the keys of the findings the plan takes away

private:
    void rename(const Finding& finding, FindingKind reference, const std::string& onDisk)
    {
        // A track's path names live in a fixed field; the name on disk must fit it.
        if (reference == FindingKind::MissingPath && onDisk.size() > pathBytes) {
            leave(finding, nameField(reference), "the name on disk, " + onDisk + ", does not fit the field's "
                    + std::to_string(pathBytes) + " bytes");
            return;
        }
        plan.changes.push_back({ *finding.node, nameField(reference), finding.name, onDisk });
        mended.push_back(findingKey(finding));
    }

    // A texture or track object not found where its shared flag says: the
    // flag is turned when the file is in the other folder.
    void missingPlaced(const Finding& finding)
    {
        if (finding.candidates.size() > 1) {
            if (options_.names)
                leave(finding, "file name", std::to_string(finding.candidates.size())
                        + " files match it in other letter case: " + joined(finding.candidates));
            return;
        }
        if (finding.elsewhere.empty()) {
            leave(finding, "file name", "found in neither its own folder nor the shared folder");
            return;
        }
        if (!options_.shared)
            return;
        const std::uint8_t stored = sharedByte(finding);
        const bool shared = stored != 0;
        const Lookup other = finder_.find(base_, shared ? "" : sharedFolder, finding.name);
        if (other.result == Lookup::Result::OtherCase && !options_.names) {
            leave(finding, "shared", "its file is in " + std::string(shared ? "its own folder" : "the shared folder")
                    + " as " + other.onDisk + ", in other letter case: fix it with --names too");
            return;
        }
        if (!other.found()) {
            // The file went away since the findings were made.
            leave(finding, "shared", "its file is no longer in the other folder");
            return;
        }
        plan.changes.push_back({ *finding.node, "shared", std::to_string(stored), shared ? "0" : "1" });
        if (other.result == Lookup::Result::OtherCase)
            plan.changes.push_back({ *finding.node, "file name", finding.name, other.onDisk });
        mended.push_back(findingKey(finding));
    }

    void missingUse(const Finding& finding)
    {
        const char* field = nameField(finding.kind);
        if (finding.candidates.size() > 1) {
            if (options_.names)
                leave(finding, field, std::to_string(finding.candidates.size())
                        + " files match it in other letter case: " + joined(finding.candidates));
            return;
        }
        leave(finding, field, "not found");
    }

    // A track object's own 3DO file is another file: fix leaves it alone and
    // says what it has that a fix of that file would mend.
    void trackObject(const Finding& finding)
    {
        const TrackObjectResult& result = *finding.object;
        if (result.error) {
            leave(finding, "file name", "its 3DO file does not load (" + result.error->message + "); it is left as it is");
            return;
        }
        const auto mendable = std::count_if(result.findings.begin(), result.findings.end(), [&](const Finding& inner) {
            return (options_.names && inner.kind == FindingKind::NameCase)
                || (options_.shared && placed(inner.kind) && !inner.elsewhere.empty());
        });
        if (mendable > 0)
            leave(finding, "file name", "its 3DO file, " + finding.probed + ", is another file: "
                    + std::to_string(mendable) + (mendable == 1 ? " reference" : " references")
                    + " in it would need a fix of that file");
    }

    // The node's shared byte as read: nonzero, its file was looked for in
    // the shared folder.
    std::uint8_t sharedByte(const Finding& finding) const
    {
        const GraphNode& node = *graph_.nodes[finding.node->index];
        if (node.typeCode() == Code::Texture)
            return static_cast<const Texture&>(*node.object()->data()).shared;
        return static_cast<const TSO&>(*node.object()->data()).shared;
    }

    void leave(const Finding& finding, std::string field, std::string reason)
    {
        plan.left.push_back({ *finding.node, std::move(field), finding.name, std::move(reason) });
    }

    const SceneGraph& graph_;
    const std::filesystem::path& base_;
    const FileFinder& finder_;
    const FixOptions& options_;
};

Planner planned(const SceneGraph& graph, const std::vector<Finding>& findings, const std::filesystem::path& base,
    const FileFinder& finder, const FixOptions& options)
{
    Planner planner(graph, base, finder, options);
    for (const Finding& finding : findings)
        planner.add(finding);
    return planner;
}

void setPathName(TSOReference& use, const std::string& name)
{
    // The bytes after the name are kept as read, except where the old name
    // was longer: its tail is cleared.
    const std::size_t old = use.pathName().size();
    std::copy(name.begin(), name.end(), use.pathFileName.begin());
    for (std::size_t i = name.size(); i < std::max(old + 1, name.size() + 1) && i < use.pathFileName.size(); ++i)
        use.pathFileName[i] = 0;
}

// A texture and a track object both hold a file name and a shared byte.
template <class Placed>
void applyTo(Placed& placed, const FixChange& change, const Text& renamed)
{
    if (change.field == "shared")
        placed.shared = change.after == "1" ? 1 : 0;
    else
        placed.fileName = renamed;
}

void apply(SceneGraph& graph, const FixChange& change)
{
    GraphNode& node = *graph.nodes[change.node.index];
    ObjectData& body = *node.object()->data();
    const Text renamed = change.field == "shared" ? Text() : Text(change.after, &graph.arena());
    switch (node.typeCode()) {
    case Code::Texture:
        applyTo(static_cast<Texture&>(body), change, renamed);
        break;
    case Code::TSO:
        applyTo(static_cast<TSO&>(body), change, renamed);
        break;
    case Code::TSOReference: {
        auto& use = static_cast<TSOReference&>(body);
        if (change.field == "audio file name")
            use.audioFileName = renamed;
        else
            setPathName(use, change.after);
        break;
    }
    default:
        break;
    }
}

} // namespace

FixPlan planFixes(const SceneGraph& graph, const std::vector<Finding>& findings, const std::filesystem::path& base,
    const FileFinder& finder, const FixOptions& options)
{
    return planned(graph, findings, base, finder, options).plan;
}

void applyFixes(SceneGraph& graph, const FixPlan& plan)
{
    for (const FixChange& change : plan.changes)
        apply(graph, change);
}

FixResult fixGraph(SceneGraph& graph, const std::filesystem::path& base, const FileFinder& finder,
    const FixOptions& options)
{
    const std::vector<Finding> before = findInFile(graph, base, finder);
    Planner planner = planned(graph, before, base, finder, options);
    FixResult result;
    result.plan = std::move(planner.plan);
    if (result.plan.changes.empty())
        return result;
    // The fixed file would end where the graph does.
    result.lost = unreadBytesLine(graph);
    if (!result.lost.empty())
        return result;
    applyFixes(graph, result.plan);
    result.bytes = graph.serialize();

    // What the fixed file must show: the findings before, less those mended.
    // A track object's report is headed by its name: a renamed track
    // object's report is expected under its new name.
    std::map<std::string, int> expected;
    for (const Finding& finding : before) {
        if (finding.kind != FindingKind::TrackObject) {
            ++expected[findingKey(finding)];
            continue;
        }
        Finding renamed = finding;
        for (const FixChange& change : result.plan.changes)
            if (change.node.index == finding.node->index && change.field == "file name")
                renamed.name = change.after;
        ++expected[findingKey(renamed)];
    }
    std::map<std::string, int> mended;
    for (const std::string& key : planner.mended) {
        --expected[key];
        ++mended[key];
    }
    std::vector<std::string> movedObjects;
    for (const FixChange& change : result.plan.changes)
        if (change.field == "shared" && graph.nodes[change.node.index]->typeCode() == Code::TSO)
            movedObjects.push_back(static_cast<const TSO&>(*graph.nodes[change.node.index]->object()->data()).fileName.str());

    const SceneGraph fixed = SceneGraph::fromMemory(
        { reinterpret_cast<const std::uint8_t*>(result.bytes.data()), result.bytes.size() });
    for (const Finding& finding : findInFile(fixed, base, finder)) {
        const std::string key = findingKey(finding);
        if (int& left = expected[key]; left > 0) {
            --left;
            continue;
        }
        const std::string text = findingText(finding, false);
        const std::string line = text.substr(0, text.find('\n')) + " [" + findingCode(finding) + "]";
        if (finding.kind == FindingKind::TrackObject
            && std::find(movedObjects.begin(), movedObjects.end(), finding.name) != movedObjects.end())
            result.revealed.push_back(line);
        else
            result.problems.push_back((mended.contains(key) ? "still found: " : "new: ") + line);
    }
    return result;
}

std::string unreadBytesLine(const SceneGraph& graph)
{
    const std::uint64_t unread = graph.unreadSize();
    if (unread == 0)
        return {};
    std::string line = "the " + std::to_string(unread) + (unread == 1 ? " byte" : " bytes")
        + " after its graph, which no load reads";
    for (std::size_t i = 1; i < graph.nodes.size(); ++i) {
        const NodeRef& node = graph.nodes[i];
        if (node->kind == NodeKind::Object && node->typeCode() == Code::Unknown) {
            line += " (node " + std::to_string(i) + ", " + findingNode(graph, i).descriptor
                + ", is of no known type: its body is not read)";
            break;
        }
    }
    return line;
}

bool mendedByFix(FindingKind kind, bool foundElsewhere)
{
    return kind == FindingKind::NameCase || (placed(kind) && foundElsewhere);
}

bool mendedByFix(const Finding& finding)
{
    return mendedByFix(finding.kind, !finding.elsewhere.empty());
}

std::string changeLine(const FixChange& change)
{
    const bool flag = change.field == "shared";
    const std::string quote = flag ? "" : "\"";
    return "node " + std::to_string(change.node.index) + " " + change.node.descriptor + ": " + change.field + " "
        + quote + change.before + quote + " -> " + quote + change.after + quote + "\n";
}

std::string leftLine(const FixLeft& left)
{
    return "left as it is: node " + std::to_string(left.node.index) + " " + left.node.descriptor + ": " + left.field
        + " \"" + left.name + "\": " + left.reason + "\n";
}

std::string fixText(const FixResult& result)
{
    std::string text;
    for (const FixChange& change : result.plan.changes)
        text += changeLine(change);
    for (const FixLeft& left : result.plan.left)
        text += leftLine(left);
    for (const std::string& line : result.revealed)
        text += "now found, with findings of its own: " + line + "\n";
    return text;
}

std::string fixSummary(const FixResult& result, const std::string* written)
{
    const std::size_t changes = result.plan.changes.size();
    if (changes == 0)
        return "Nothing to fix; nothing written.\n";
    const std::string counted = std::to_string(changes) + (changes == 1 ? " change" : " changes");
    if (written)
        return "Wrote " + *written + " with " + counted + ".\n";
    // Not written for a problem that the lines before say, or for a dry run.
    const bool problem = !result.problems.empty() || !result.lost.empty();
    return counted + (problem ? " to make; nothing written.\n" : " to make; nothing written (--dry-run).\n");
}

} // namespace meshprobe
