// How the reports reach the files a scene graph names: every name resolves
// against a base folder, the folder of the file being inspected, never
// against the process's working folder alone.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>

#include "frontend/findings.h"
#include "frontend/names.h"
#include "model/graph.h"

namespace meshprobe {

// The path of `name` seen from `base`; an empty base leaves the name as given.
std::string resolve(const std::filesystem::path& base, const std::string& name);

// A file that a node names, as the reports look for it.
struct Reference {
    FindingKind missing; // MissingMip, Missing3do, MissingPath or MissingAudio
    const std::string& name; // as stored
    bool shared = false; // the node's own shared byte, for a texture or a track object
    bool inSharedFolder = false; // looked for under the shared folder
    std::size_t node = 0; // its node's index in the table
};

// Looks for `reference` from `base` through `finder`, and adds to `findings`
// what the reports say of it: nothing when it is found as stored, the
// letter-case warning when it is found in other letter case, and otherwise
// its missing finding. A missing texture or track object is looked for in
// the other of its two folders too (not by meshprobe's finder), and the
// finding says where it is.
Lookup lookFor(const Reference& reference, const NR2003::SceneGraph& graph, const std::filesystem::path& base,
    const FileFinder& finder, std::vector<Finding>& findings);

// The indices of the table's entries whose type code is one of `codes`, in
// table order: from `noted`, what the graph's load noted, when it noted
// every one of `codes`. Otherwise the table is walked. The nodes lie all
// over the graph's memory, and each test of a node's code may wait for a
// cache miss of its own: the walk asks for the nodes a few entries ahead
// before it needs them, and a large table is walked in parts on helper
// threads, where the system has them.
std::vector<std::size_t> tableEntriesOf(const NR2003::SceneGraph& graph, std::initializer_list<NR2003::TypeCode> codes,
    const NR2003::NotedEntries* noted = nullptr);

// The types whose entries the reports look for: textures, and a track's
// track objects.
NR2003::NotedEntries fileNamingTypes();

// Loads a scene-graph file; `failure` and `noted` as SceneGraph's.
NR2003::SceneGraph loadGraph(const std::string& path, NR2003::LoadFailure* failure = nullptr,
    NR2003::NotedEntries* noted = nullptr);

} // namespace meshprobe
