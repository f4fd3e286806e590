// The two reports on a loaded scene graph, and the inspection of a whole
// file as meshprobe does it. Each report produces a list of findings; its
// text is rendered from them (frontend/findings.h).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "frontend/findings.h"
#include "frontend/names.h"
#include "model/graph.h"

namespace meshprobe {

// The shared folder that a file marked as shared lies in.
inline constexpr const char* sharedFolder = "../shared/";

// The findings on an object file: the root's type, then every missing MIP
// file in node-table order. `inSharedFolder` looks for every texture in the
// shared folder; names resolve against `base` and are looked for through
// `finder` (meshprobe's, which opens them as stored, unless said otherwise).
// `noted`, what the graph's load noted (tableEntriesOf), spares a walk of
// the table.
std::vector<Finding> findInObjectFile(const NR2003::SceneGraph& graph, bool inSharedFolder, const std::filesystem::path& base,
    const FileFinder& finder = FileFinder::plain(), const NR2003::NotedEntries* noted = nullptr);

// The findings on a track file, in node-table order.
std::vector<Finding> findInTrackFile(const NR2003::SceneGraph& graph, const std::filesystem::path& base,
    const FileFinder& finder = FileFinder::plain(), const NR2003::NotedEntries* noted = nullptr);

// Loads the 3DO file of a track object, `path` as the track report probed it
// (relative to `base`), and reports on it; a format error becomes its error.
TrackObjectResult inspectTrackObject(const std::string& path, bool inSharedFolder, const std::filesystem::path& base,
    const FileFinder& finder = FileFinder::plain());

// The findings on a loaded file, by its root alone: the track report for a
// track, the object report for anything else (never by the file's name).
std::vector<Finding> findInFile(const NR2003::SceneGraph& graph, const std::filesystem::path& base,
    const FileFinder& finder = FileFinder::plain(), const NR2003::NotedEntries* noted = nullptr);

// A whole file, inspected as meshprobe inspects it.
struct FileReport {
    enum class Status {
        Ok, // "No problems found."
        Findings,
        FormatError, // the load raised a format error
        Failed, // any other failure that ends the load (out of memory)
    };
    Status status = Status::Ok;
    std::optional<std::string> root; // the root's descriptor name; none for a null root or a failed load
    std::string text; // exactly what meshprobe prints (on Windows, for check's finders)
    std::vector<Finding> findings;
    std::optional<LoadError> error; // FormatError and Failed
};

// A graph loaded for its report, with what its load noted.
struct LoadedFile {
    NR2003::SceneGraph graph;
    NR2003::NotedEntries noted;
};

// Loads `path` and reports on it, its referenced names resolved against
// `base`. Never throws for a failed load: the failure is part of the result.
// With `validate`, each inconsistent node is a finding too (check's alone).
// With `kept`, a graph kept there is reported on instead of loading `path`,
// and the graph loaded is kept there after the report: a caller that reports
// on the same file again, once the files that it names are at hand, loads it
// once.
FileReport inspectFile(const std::string& path, const std::filesystem::path& base,
    const FileFinder& finder = FileFinder::plain(), bool validate = false, std::optional<LoadedFile>* kept = nullptr);

} // namespace meshprobe
