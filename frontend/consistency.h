// What validate (and check --validate) report of a graph's inconsistent
// nodes: for each, the first rule it breaks, in text and as JSON.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "model/consistency.h"
#include "model/graph.h"

namespace meshprobe {

struct InconsistentNode {
    std::size_t index = 0; // the node's position in the node table
    std::string descriptor;
    NR2003::Inconsistency found;
};

// Every object whose body breaks a rule, in table order.
std::vector<InconsistentNode> inconsistentNodes(const NR2003::SceneGraph& graph);

// A value as a report shows it: whole numbers as they are, real numbers in
// their shortest form, "nan", "inf" and "-inf", names as they are.
std::string measureText(const NR2003::Measure& measure);

// The rule's catalogue text with its element, value and bound filled in.
std::string inconsistencyText(const NR2003::Inconsistency& found);

// validate's line under a node's "Node N (D) is not consistent.":
// "  at byte 120, field indices: The portal has no indices. [MP4009]".
std::string inconsistencyLine(const NR2003::Inconsistency& found);

// The line of check --validate's finding on a node:
// "Node 3 (AppNodeDescriptor) at byte 104, field appName: The app name is empty.".
std::string inconsistencyFindingText(std::size_t index, const std::string& descriptor,
    const NR2003::Inconsistency& found);

// A value as JSON holds it; NaN and the infinities, which JSON lacks, as the
// strings that text shows.
nlohmann::json measureJson(const NR2003::Measure& measure);

// validate --format json: {"version": 1, "path", "inconsistent": [...]}.
std::string validateJson(const std::string& path, const std::vector<InconsistentNode>& nodes);

} // namespace meshprobe
