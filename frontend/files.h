// meshtool files: what a release needs and what nothing uses. The scene
// graphs that check finds, every file they refer to (through the track
// objects down to their textures) with whether the game finds it, and the
// files beside them that nothing refers to.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "frontend/findings.h"
#include "frontend/names.h"

namespace meshprobe {

// A node that refers to a file: the file it is in, as printed, its index in
// the node table and its descriptor name.
struct FileUse {
    std::string file;
    std::size_t node = 0;
    std::string descriptor;
};

struct ObjectReferences;

// One file that a scene graph refers to, however many of its nodes do.
struct ReferencedFile {
    enum class Status {
        Found, // as stored
        OtherCase, // found with other letter case, as the game finds it on Windows
        Elsewhere, // not where the game looks, but in the other of its two folders
        Missing, // not there, or a folder or a device rather than a file
    };
    FindingKind kind = FindingKind::MissingMip; // MissingMip, Missing3do, MissingPath or MissingAudio
    std::string name; // as stored
    std::string probed; // the path looked for
    Status status = Status::Missing;
    std::string path; // Found, OtherCase: the path that opens it; Elsewhere: where it is
    std::uint64_t size = 0; // Found, OtherCase, Elsewhere
    std::vector<std::string> candidates; // Missing: names that match in other letter case
    std::vector<FileUse> uses;
    // A 3DO file the game finds: what it refers to in turn. Shared by every
    // reference to one file with one shared flag, as check shares it.
    std::shared_ptr<const ObjectReferences> object;
};

struct ObjectReferences {
    std::vector<ReferencedFile> references;
    std::optional<std::string> error; // the load's error message
};

// A scene-graph file that was checked, and what it refers to.
struct ListedGraph {
    std::string path; // as printed
    std::uint64_t size = 0;
    ObjectReferences contents;
};

// A file that nothing refers to.
struct UnreferencedFile {
    std::string path; // as printed
    std::uint64_t size = 0;
};

struct FilesReport {
    std::vector<ListedGraph> graphs;
    std::vector<UnreferencedFile> unreferenced;
    std::size_t unreadable = 0; // folders and entries that could not be read
};

// Lists the files of `paths` (seen from `folder`, printed as given).
// Problems with the PATHs are named on `err`; false when a PATH does not exist.
bool listFiles(const std::vector<std::string>& paths, const std::filesystem::path& folder, NameRule rule,
    std::ostream& err, FilesReport& report);

// The forms of the report.
std::string filesText(const FilesReport& report);
std::string filesJson(const FilesReport& report);
// Every file a release needs, one a line, relative to `folder`: the checked
// scene graphs and every file the game finds through them.
std::string filesNeeded(const FilesReport& report, const std::filesystem::path& folder);

// 0, or 1 when a reference is missing (or found only elsewhere), a checked
// file did not load, or something could not be read.
int filesStatus(const FilesReport& report);

// "mip", "3do", "pth" or "wav"; "found", "other-case", "elsewhere" or "missing".
const char* statusName(ReferencedFile::Status status);

} // namespace meshprobe
