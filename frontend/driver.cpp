#include "frontend/driver.h"

#include <fstream>

#include "frontend/reports.h"
#include "platform/platform.h"

namespace meshprobe {

namespace {

constexpr const char* kUsage = "meshprobe Usage:\n"
                               "\tfilename.3do\tInspect an NR2003 3DO File.\n"
                               "\tfilename.ptf\tInspect an NR2003 PTF File.\n"
                               "meshprob filename [report_file_name]\n"
                               "See readme.txt for detailed instructions.\n";

// The same name, or two names of one existing file (another spelling, a
// link): writing the report would replace the file being inspected.
bool sameFile(const std::string& inspected, const std::string& report)
{
    if (inspected == report)
        return true;
    return platform::sameFile(inspected, report);
}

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

int runMeshprobe(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.size() <= 1) {
        out << kUsage;
        return 0;
    }
    const std::string& inspected = args[1];
    if (args.size() > 2 && sameFile(inspected, args[2])) {
        out << "Error:  Report file name cannot be the same as the name of the file being inspected.\n";
        return 0;
    }

    // Referenced names resolve against the working folder, as given.
    const FileReport report = inspectFile(inspected, {});
    const std::string& text = report.text;
    if (report.status == FileReport::Status::FormatError || report.status == FileReport::Status::Failed) {
        out << text;
        return -1;
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    if (args.size() > 2 && !writeReport(args[2], text)) {
        err << "Error:  Could not write report file " << args[2] << ".\n";
        return 1;
    }
    return 0;
}

} // namespace meshprobe
