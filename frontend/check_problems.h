// A file's findings and errors as the forms for other programs see them:
// one problem a line with a code, with its catalogue entry, level and the
// nodes it is about.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/messages.h"
#include "frontend/reports.h"

namespace meshprobe {

// One finding or error of a file, as SARIF and the workflow commands see it.
struct Problem {
    const MessageEntry* entry = nullptr;
    Severity level = Severity::Error; // the entry's; for a track object, the gravest of its lines
    std::string message; // the lines as the report prints them, without the last line end
    bool located = false;
    std::uint64_t offset = 0;
    std::vector<std::string> nodes; // "node 3 ShapeDescriptor", from the root down
    std::vector<std::string> descriptors; // the same nodes' descriptor names alone
    bool baseline = false;
};

// The findings in report order, then the load's error.
std::vector<Problem> problemsOf(const FileReport& report);

} // namespace meshprobe
