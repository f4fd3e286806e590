// What the reports find, as data. Each finding carries what a tool needs to
// act on it; the report text is rendered from the list, so that the text and
// the data can never tell different stories.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/consistency.h"
#include "model/graph.h"

namespace meshprobe {

enum class FindingKind {
    InvalidRoot, // a root that cannot stand at the root of an object file
    NoVisualGeometry, // a root that shows nothing
    MissingMip,
    Missing3do,
    TrackObject, // a track object whose 3DO file has something to say
    MissingPath,
    MissingAudio,
    NameCase, // a referenced file found only in other letter case, as Windows finds it
    Inconsistent, // check --validate: a node that breaks a consistency rule
};

// The name of a kind in the JSON report, e.g. "missing-mip".
const char* kindName(FindingKind kind);

// The kind of that name; none for a name no kind has.
std::optional<FindingKind> kindNamed(std::string_view name);

// The type of file a missing kind is about: "mip", "3do", "pth" or "wav".
const char* fileTypeName(FindingKind missing);

// A load that ended in an error: its message and, for a format error in a
// file that opened, where it happened.
struct LoadError {
    explicit LoadError(std::string text)
        : message(std::move(text))
    {
    }
    LoadError(std::string text, const NR2003::LoadFailure& where)
        : message(std::move(text))
        , located(where.opened)
        , offset(where.offset)
        , nodes(where.objects)
    {
    }

    std::string message;
    bool located = false;
    std::uint64_t offset = 0; // of the failing field; the file size when the file ended early
    std::vector<NR2003::LoadFailure::Frame> nodes; // the objects being read, from the root down
    bool baseline = false; // meshtool check --baseline holds it already
};

struct TrackObjectResult;

// The node a finding comes from: its position in the node table, its
// descriptor name and the byte offset where its object starts in the file.
struct FindingNode {
    std::size_t index = 0;
    std::string descriptor;
    std::uint64_t offset = 0;
};

struct Finding {
    FindingKind kind = FindingKind::MissingMip;
    std::string descriptor; // InvalidRoot, NoVisualGeometry: the root's descriptor name
    std::string name; // the other kinds: the file name as stored
    bool shared = false; // MissingMip, Missing3do, TrackObject: the node's own shared byte
    std::string probed; // MissingMip, Missing3do: the path looked for; TrackObject: the path that opened it
    std::shared_ptr<const TrackObjectResult> object; // TrackObject
    std::optional<FindingNode> node; // the root, or the node that names the file
    bool baseline = false; // meshtool check --baseline holds it already
    // NameCase: the finding it would be if the file were missing, and the name
    // in its stored form as the disk spells it ("KERB.MIP" for "kerb.mip").
    FindingKind reference = FindingKind::MissingMip;
    std::string onDisk;
    // The missing kinds: where the file is instead (for a texture or a track
    // object, in the other of its own folder and the shared folder), and the
    // names that match in other letter case when more than one does.
    std::string elsewhere;
    std::vector<std::string> candidates;
    // Inconsistent: the first rule the node breaks.
    std::optional<NR2003::Inconsistency> inconsistency;

    static Finding aboutRoot(FindingKind kind, std::string descriptor);
    static Finding aboutFile(FindingKind kind, std::string name, bool shared, std::string probed);
    static Finding aboutUse(FindingKind kind, std::string name);
    static Finding aboutCase(FindingKind reference, std::string name, bool shared, std::string onDisk);
};

// What a track object's 3DO file gave: its findings, or the error that ended
// its load. Several track objects naming one unchanged file share one result.
struct TrackObjectResult {
    std::vector<Finding> findings;
    std::optional<LoadError> error;

    bool problemFound() const { return error || !findings.empty(); }
};

struct MessageEntry;

// The catalogue's code of a finding ("MP3001"), and its entry, whose text is
// the finding's line.
const char* findingCode(const Finding& finding);
const MessageEntry& findingEntry(const Finding& finding);

// The node at `index` of `graph`'s table, for a finding about it.
FindingNode findingNode(const NR2003::SceneGraph& graph, std::size_t index);

// The lines of one finding. `indent` puts a tab before a root line, as in the
// report on a track object's file.
std::string findingText(const Finding& finding, bool indent);
std::string findingsText(const std::vector<Finding>& findings, bool indent);

// The report on a track object's file as it appears under its header: the
// error line, or its findings with indented root lines.
std::string trackObjectText(const TrackObjectResult& result);

// Whether meshprobe prints the finding: a letter-case warning is check's
// alone (meshprobe on Windows finds the file), and so is a track object
// whose file has nothing else to say.
bool printedByMeshprobe(const Finding& finding);

// The lines meshprobe prints for `findings` (see printedByMeshprobe).
std::string meshprobeText(const std::vector<Finding>& findings, bool indent);

// A node as a location names it: "node 3 ShapeDescriptor".
std::string nodeName(std::size_t index, std::string_view descriptor);

// Where a load failed, as meshtool prints it:
// "FILE:OFFSET: in node 1 GroupDescriptor > node 3 ShapeDescriptor: MESSAGE".
std::string locationLine(const std::string& path, const LoadError& error);

} // namespace meshprobe
