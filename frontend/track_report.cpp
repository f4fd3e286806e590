#include "frontend/probe.h"
#include "frontend/reports.h"

namespace meshprobe {

using namespace NR2003;

std::string reportTrackFile(const SceneGraph&)
{
    // Track bodies do not load yet, so no track reaches this report.
    return "No problems found.\n";
}

std::string reportTsoObjectFile(const std::string& path, bool inSharedFolder, bool& problemFound)
{
    try {
        SceneGraph graph(path);
        return reportObjectFile(graph, true, inSharedFolder, problemFound);
    } catch (const FormatError& error) {
        problemFound = true;
        return std::string(error.what()) + "\n";
    }
}

} // namespace meshprobe
