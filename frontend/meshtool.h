// The meshtool program as a function, and the listing of meshtool dump.
#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "model/graph.h"

namespace meshprobe {

// The whole meshtool run: `args` as the program received them, its name
// first. Returns the exit status. `progress`: standard error is a terminal,
// where a long check may show how far it has come. `folder` is the folder the
// run happens in, as for runMeshprobe. `bytesOnOut` is called, before
// anything is written, when `out` is to carry a report for other programs
// (JSON, SARIF, JUnit, GitHub's commands): the executable then has standard
// output write bytes as they are, with the same line ends on every system.
int runMeshtool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool progress = false,
    const std::filesystem::path& folder = {}, const std::function<void()>& bytesOnOut = {});

// The heading of dump's node table: "Node table (5 entries)".
std::string nodeTableHeading(std::size_t entries);

// The listing of `meshtool dump`: every node-table entry, then the tree,
// written to `out` as it is made.
void dumpGraph(NR2003::SceneGraph& graph, std::ostream& out);

// How dumpGraphJson writes the listing. Report: as `meshtool dump --json`
// prints it, laid out, each string the file's bytes read as Latin-1. Page:
// as the page shows it (pageDumpView of that report), {"dump": the same
// listing with the node table's heading after the tree} in one line, each
// string as given (asGiven).
enum class DumpForm { Report, Page };

// The same as JSON (`meshtool dump --json`): the node table and the tree as
// data.
void dumpGraphJson(NR2003::SceneGraph& graph, std::ostream& out, DumpForm form = DumpForm::Report);

// One line about an object's body: its version and what it holds.
std::string summarize(const NR2003::Object& object);

} // namespace meshprobe
