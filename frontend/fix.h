// meshtool fix: the two mistakes that can be mended without a hex editor, a
// referenced name whose letter case differs from the file on disk and a
// shared flag that points at the wrong folder, written back through the
// writer. Nothing here touches the disk but the lookups: meshtool and the
// page's module write the bytes themselves.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "frontend/findings.h"
#include "frontend/names.h"
#include "model/graph.h"

namespace meshprobe {

struct FixOptions {
    bool names = true; // a name found only in other letter case takes the spelling on disk
    bool shared = true; // a texture's or track object's shared flag follows the folder its file is in
};

// One field that fix changes.
struct FixChange {
    FindingNode node;
    std::string field; // "file name", "path file name", "audio file name" or "shared"
    std::string before; // as stored
    std::string after;
};

// A reference that fix could be asked to mend but leaves as it is, and why.
struct FixLeft {
    FindingNode node;
    std::string field;
    std::string name; // as stored
    std::string reason;
};

struct FixPlan {
    std::vector<FixChange> changes;
    std::vector<FixLeft> left;
};

// What fix does to `graph`, loaded from a file in `base`, given its findings
// (findInFile's, through `finder`). No change guesses: a name that matches
// several files in other letter case, or a file found in neither folder, is
// left and listed.
FixPlan planFixes(const NR2003::SceneGraph& graph, const std::vector<Finding>& findings,
    const std::filesystem::path& base, const FileFinder& finder, const FixOptions& options);

// Makes the plan's changes in `graph`.
void applyFixes(NR2003::SceneGraph& graph, const FixPlan& plan);

// A whole fix of a loaded graph: planned, made, written in the container
// format and loaded again from those bytes, whose findings are compared with
// the graph's before. `problems` names each finding that a change should
// have taken away and did not, and each that is new. `lost` says what a
// fixed file would leave out of the graph's file (unreadBytesLine); the
// graph is then not changed, and there are no bytes. The bytes are to be
// written only when there are changes, no problems and nothing lost.
struct FixResult {
    FixPlan plan;
    std::string bytes;
    std::vector<std::string> problems;
    std::string lost;
    // Track objects whose 3DO file opens only now that their shared flag
    // is right: their own findings are the file's, not the fix's.
    std::vector<std::string> revealed;
};
FixResult fixGraph(NR2003::SceneGraph& graph, const std::filesystem::path& base, const FileFinder& finder,
    const FixOptions& options);

// What writing `graph` back would lose, said for the user: the bytes of its
// file after the root, which the load did not read, and the first object of
// a type no registry row names, whose body (if it has one) was taken for
// what follows it. Empty when the graph's file ends with its root.
std::string unreadBytesLine(const NR2003::SceneGraph& graph);

// Whether a finding is one that fix mends in the file it was found in: of
// `kind`, with its file `foundElsewhere` (in the other folder).
bool mendedByFix(FindingKind kind, bool foundElsewhere);
bool mendedByFix(const Finding& finding);

// The lines fix prints: `node 12 TextureDescriptor: file name "kerb.mip" -> "KERB.MIP"`.
std::string changeLine(const FixChange& change);
std::string leftLine(const FixLeft& left);

// The lines of a fix: its changes, the references it leaves and the track
// objects found only now.
std::string fixText(const FixResult& result);
// Its last line: what was written to `written`, or with none what a dry run
// would change (or a fix with problems would have), or that there is nothing
// to fix.
std::string fixSummary(const FixResult& result, const std::string* written);

} // namespace meshprobe
