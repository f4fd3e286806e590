// The two reports on a loaded scene graph. Each finding is one line.
#pragma once

#include <string>

#include "model/graph.h"

namespace meshprobe {

// The shared folder that a file marked as shared lies in.
inline constexpr const char* sharedFolder = "../shared/";

// The report on an object file: the root's type, then every missing MIP file
// in node-table order. Sets `problemFound` with every line it adds. `indent`
// puts a tab before the root-type lines; `inSharedFolder` looks for every
// texture in the shared folder.
std::string reportObjectFile(const NR2003::SceneGraph& graph, bool indent, bool inSharedFolder, bool& problemFound);

// The report on a track file, "No problems found.\n" included when nothing was found.
std::string reportTrackFile(const NR2003::SceneGraph& graph);

// Loads the 3DO file of a track object and reports on it as part of a track
// report; a format error in it becomes its one line.
std::string reportTsoObjectFile(const std::string& path, bool inSharedFolder, bool& problemFound);

} // namespace meshprobe
