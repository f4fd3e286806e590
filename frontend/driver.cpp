// meshprobe's command line: the usage text, the report-name guard, the
// inspection of one file, and the copy of the report in a file.
#include "frontend/driver.h"

#include <fstream>

#include "frontend/probe.h"
#include "frontend/reports.h"
#include "platform/platform.h"

namespace meshprobe {

namespace {

constexpr const char* kUsage = "meshprobe Usage:\n"
                               "\tfilename.3do\tInspect an NR2003 3DO File.\n"
                               "\tfilename.ptf\tInspect an NR2003 PTF File.\n"
                               "meshprob filename [report_file_name]\n"
                               "See readme.txt for detailed instructions.\n";

bool writeReport(const std::string& path, const std::string& text)
{
    // A text file: its line ends follow the system's, as standard output's do.
    std::ofstream file(path, std::ios::out | std::ios::trunc);
    if (!file)
        return false;
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    return !file.fail();
}

} // namespace

int runMeshprobe(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
    const std::filesystem::path& folder)
{
    if (args.size() <= 1) {
        out << kUsage;
        return 0;
    }
    const std::string& inspected = args[1];
    // The same spelling, or two names of one existing file (another spelling,
    // a link): writing the report would replace the file being inspected.
    if (args.size() > 2 && (inspected == args[2] || platform::sameFile(resolve(folder, inspected), resolve(folder, args[2])))) {
        out << "Error:  Report file name cannot be the same as the name of the file being inspected.\n";
        return 0;
    }

    // A finder of this run's own: a file added since an earlier run in the
    // same process (the page's) is seen.
    const FileFinder finder(NameRule::Plain, true);
    const FileReport report = inspectFile(resolve(folder, inspected), folder, finder);
    const std::string& text = report.text;
    if (report.status == FileReport::Status::FormatError || report.status == FileReport::Status::Failed) {
        out << text;
        return -1;
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    if (args.size() > 2 && !writeReport(resolve(folder, args[2]), text)) {
        err << "Error:  Could not write report file " << args[2] << ".\n";
        return 1;
    }
    return 0;
}

} // namespace meshprobe
