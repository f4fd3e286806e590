/*
 * Turns the --output arguments into open files, each with a report writer, and closes them after
 * the run. openOutputs stops at the first bad argument, leaving the files opened before it in
 * `outputs`; closeOutputs goes through them all. Write errors surface only at closing, so its
 * result has to be checked.
 */
#include "frontend/check_outputs.h"

#include <optional>
#include <string_view>
#include <system_error>

#include "frontend/check_format.h"
#include "frontend/probe.h"

namespace meshprobe {

namespace fs = std::filesystem;

bool openOutputs(const std::vector<std::string>& given, const fs::path& folder, bool baselineGiven, std::ostream& err,
    std::vector<std::unique_ptr<OutputFile>>& outputs)
{
    for (const std::string& each : given) {
        auto output = std::make_unique<OutputFile>();
        // Only the first colon splits, so FORMAT:C:/out.txt names C:/out.txt. Without a colon the
        // name stays empty and the argument is refused below.
        const std::size_t colon = each.find(':');
        const std::optional<ReportFormat> format = parseReportFormat(std::string_view(each).substr(0, colon));
        output->name = colon == std::string::npos ? std::string() : each.substr(colon + 1);
        if (!format || output->name.empty()) {
            err << "meshtool check: --output " << each << ": expected FORMAT:FILE, FORMAT one of " << reportFormatList()
                << '\n';
            return false;
        }
        // The overload with an error code does not throw; a path that cannot be examined counts as
        // no folder, and opening it decides.
        std::error_code error;
        const std::string opened = resolve(folder, output->name);
        if (fs::is_directory(opened, error)) {
            err << "meshtool check: cannot write " << output->name << ": it is a folder\n";
            return false;
        }
        output->stream.open(opened, std::ios::binary | std::ios::trunc);
        if (!output->stream) {
            err << "meshtool check: cannot write " << output->name << '\n';
            return false;
        }
        // The writer gets the stream by reference. Each OutputFile is on the heap, so its stream
        // stays put when `outputs` grows.
        output->writer = makeReportWriter(*format, output->stream, baselineGiven);
        outputs.push_back(std::move(output));
    }
    return true;
}

bool closeOutputs(std::vector<std::unique_ptr<OutputFile>>& outputs, std::ostream& err)
{
    bool written = true;
    for (const auto& output : outputs) {
        output->stream.close();
        if (output->stream.fail()) {
            err << "meshtool check: could not write " << output->name << " to the end\n";
            written = false;
        }
    }
    return written;
}

} // namespace meshprobe
