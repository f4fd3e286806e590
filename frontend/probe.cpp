// Names resolved against the inspected file's folder, probes for referenced
// files, and the loading of a scene graph through the platform layer.
#include "frontend/probe.h"

#include <algorithm>

#include "frontend/reports.h"
#include "model/helper_thread.h"
#include "platform/platform.h"

namespace meshprobe {

namespace {

// Tables of this many entries or more are walked in parts, on up to this
// many threads: below it, starting a thread costs more than it saves.
constexpr std::size_t kSplitFrom = std::size_t { 1 } << 18;
constexpr std::size_t kMostParts = 4;

void collectEntries(const NR2003::SceneGraph& graph, std::size_t from, std::size_t to,
    std::initializer_list<NR2003::TypeCode> codes, std::vector<std::size_t>& found)
{
    constexpr std::size_t kAhead = 64;
    const std::vector<NR2003::NodeRef>& nodes = graph.nodes;
    for (std::size_t i = from; i < to; ++i) {
        if (i + kAhead < to)
            __builtin_prefetch(nodes[i + kAhead].get());
        const NR2003::TypeCode code = nodes[i]->typeCode();
        if (std::find(codes.begin(), codes.end(), code) != codes.end())
            found.push_back(i);
    }
}

} // namespace

std::vector<std::size_t> tableEntriesOf(const NR2003::SceneGraph& graph, std::initializer_list<NR2003::TypeCode> codes,
    const NR2003::NotedEntries* noted)
{
    const auto asked = [&](NR2003::TypeCode code) { return std::find(codes.begin(), codes.end(), code) != codes.end(); };
    const auto notes = [&](NR2003::TypeCode code) {
        return std::find(noted->types.begin(), noted->types.end(), code) != noted->types.end();
    };
    if (noted && std::all_of(codes.begin(), codes.end(), notes)) {
        std::vector<std::size_t> found;
        for (const std::size_t i : noted->entries) {
            if (i < graph.nodes.size() && asked(graph.nodes[i]->typeCode()))
                found.push_back(i);
        }
        return found;
    }
    const std::size_t count = graph.nodes.size();
    const std::size_t parts = count < kSplitFrom ? 1 : kMostParts;
    std::vector<std::vector<std::size_t>> found(parts);
    NR2003::inParts(1, count, parts, [&](std::size_t part, std::size_t from, std::size_t to) {
        collectEntries(graph, from, to, codes, found[part]);
    });
    std::vector<std::size_t> all = std::move(found[0]);
    for (std::size_t part = 1; part < parts; ++part)
        all.insert(all.end(), found[part].begin(), found[part].end());
    return all;
}

std::string resolve(const std::filesystem::path& base, const std::string& name)
{
    if (base.empty() || std::filesystem::path(name).is_absolute())
        return name;
    // The name is joined as the bytes it was stored as: a path object would
    // recode it on Windows, where a path holds UTF-16 and these bytes are in
    // the system's code page.
    std::string joined = platform::genericName(base);
    if (!joined.ends_with('/'))
        joined += '/';
    return joined + name;
}

Lookup lookFor(const Reference& reference, const NR2003::SceneGraph& graph, const std::filesystem::path& base,
    const FileFinder& finder, std::vector<Finding>& findings)
{
    const bool placed = reference.missing == FindingKind::MissingMip || reference.missing == FindingKind::Missing3do;
    const std::string_view prefix = reference.inSharedFolder ? sharedFolder : "";
    Lookup lookup = finder.find(base, prefix, reference.name);
    if (lookup.result == Lookup::Result::Found)
        return lookup;
    Finding finding;
    if (lookup.result == Lookup::Result::OtherCase) {
        finding = Finding::aboutCase(reference.missing, reference.name, placed && reference.shared, lookup.onDisk);
    } else if (placed) {
        finding = Finding::aboutFile(reference.missing, reference.name, reference.shared, resolve(base, std::string(prefix) + reference.name));
        finding.candidates = std::move(lookup.candidates);
        if (finder.rule() != NameRule::Plain) {
            const Lookup other = finder.find(base, reference.inSharedFolder ? "" : sharedFolder, reference.name);
            if (other.found())
                finding.elsewhere = other.path;
        }
    } else {
        finding = Finding::aboutUse(reference.missing, reference.name);
        finding.candidates = std::move(lookup.candidates);
    }
    finding.node = findingNode(graph, reference.node);
    findings.push_back(std::move(finding));
    return lookup;
}

NR2003::NotedEntries fileNamingTypes()
{
    namespace Code = NR2003::Code;
    return { { Code::Texture, Code::TSO, Code::TSOReference }, {} };
}

NR2003::SceneGraph loadGraph(const std::string& path, NR2003::LoadFailure* failure, NR2003::NotedEntries* noted)
{
    return NR2003::SceneGraph(path, failure, noted);
}

} // namespace meshprobe
