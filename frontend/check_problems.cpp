/*
 * Flattens a file's report into a list of problems that writers can print without knowing the
 * kinds of findings. Each finding becomes one problem, and a load error, if there is one, comes
 * last. Codes are looked up in the message catalogue and the entry is used untested, so every code
 * needs an entry there.
 */
#include "frontend/check_problems.h"

#include <algorithm>

namespace meshprobe {

std::vector<Problem> problemsOf(const FileReport& report)
{
    std::vector<Problem> problems;
    for (const Finding& finding : report.findings) {
        std::string text = findingText(finding, false);
        text.pop_back();
        Problem problem;
        problem.entry = messageByCode(findingCode(finding));
        problem.level = problem.entry->severity;
        // An object that failed to load keeps the entry's severity. Otherwise std::max picks the
        // level, which relies on Severity being ordered from mildest to gravest.
        if (finding.kind == FindingKind::TrackObject && !finding.object->error) {
            // The gravest of its lines; a note when it has none.
            problem.level = Severity::Note;
            for (const Finding& inner : finding.object->findings)
                problem.level = std::max(problem.level, messageByCode(findingCode(inner))->severity);
        }
        problem.message = std::move(text);
        if (finding.node) {
            problem.located = true;
            problem.offset = finding.node->offset;
            // A finding names just its own node, whereas a load error below lists its whole chain
            // of nodes.
            problem.nodes.push_back(nodeName(finding.node->index, finding.node->descriptor));
            problem.descriptors.push_back(finding.node->descriptor);
        }
        problem.baseline = finding.baseline;
        problems.push_back(std::move(problem));
    }
    if (report.error) {
        const LoadError& error = *report.error;
        Problem problem;
        problem.entry = messageByCode(codeOfError(error.message));
        problem.level = problem.entry->severity;
        problem.message = error.message;
        problem.located = error.located;
        problem.offset = error.offset;
        for (const NR2003::LoadFailure::Frame& frame : error.nodes) {
            problem.nodes.push_back(nodeName(frame.index, frame.descriptorName));
            problem.descriptors.push_back(frame.descriptorName);
        }
        problem.baseline = error.baseline;
        problems.push_back(std::move(problem));
    }
    return problems;
}

} // namespace meshprobe
