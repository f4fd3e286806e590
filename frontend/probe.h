// How the reports reach the files a scene graph names: every name resolves
// against a base folder, the folder of the file being inspected, never
// against the process's working folder alone.
#pragma once

#include <filesystem>
#include <string>

#include "model/graph.h"

namespace meshprobe {

// The path of `name` seen from `base`; an empty base leaves the name as given.
std::string resolve(const std::filesystem::path& base, const std::string& name);

// Whether a referenced file is there: it opens for reading and is not a
// directory. Opening never blocks, so a FIFO or a device cannot hang the run;
// nothing is read.
bool probeFile(const std::string& path);

// Loads a scene-graph file; `failure` as SceneGraph's.
NR2003::SceneGraph loadGraph(const std::string& path, NR2003::LoadFailure* failure = nullptr);

} // namespace meshprobe
