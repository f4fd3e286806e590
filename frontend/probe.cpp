// Names resolved against the inspected file's folder, probes for referenced
// files, and the loading of a scene graph through the platform layer.
#include "frontend/probe.h"

#include "frontend/reports.h"
#include "platform/platform.h"

namespace meshprobe {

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

NR2003::SceneGraph loadGraph(const std::string& path, NR2003::LoadFailure* failure)
{
    return NR2003::SceneGraph(path, failure);
}

} // namespace meshprobe
