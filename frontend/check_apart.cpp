/*
 * Turns single files into self-contained results, then joins such results into one report. The
 * shorter checkOneFile overloads fill in defaults and forward to the longest, which inspects the
 * file, applies the filter and renders both JSON and text. assembleCheck works from those rendered
 * parts and stored flags alone, so it opens no file again.
 */
#include "frontend/check_apart.h"

#include <algorithm>
#include <filesystem>
#include <new>

#include <nlohmann/json.hpp>

#include "frontend/check_discovery.h"
#include "frontend/check_json.h"
#include "frontend/check_summary.h"
#include "frontend/check_text.h"

namespace meshprobe {

namespace {

CheckedFile checked(const std::string& path, const FileReport& report, FailOn failOn)
{
    auto record = std::make_shared<const nlohmann::ordered_json>(checkJsonRecord(path, report));
    // Braces evaluate their values left to right, so *record is read before std::move empties the
    // pointer. Keep the moved record after the member built from it.
    return { path, report.status, checkJsonMember(*record), std::move(record), checkTextFile(path, report), failsRun(report, failOn) };
}

} // namespace

FileReport checkFile(const std::string& opened, const FileFinder& finder, bool validate, std::optional<LoadedFile>* kept)
{
    return inspectFile(opened, std::filesystem::path(opened).parent_path(), finder, validate, kept);
}

CheckedFile checkOneFile(const std::string& path, const std::string& opened, NameRule names, bool validate)
{
    return checkOneFile(path, opened, FileFinder(names), validate);
}

CheckedFile checkOneFile(const std::string& path, const std::string& opened, const FileFinder& finder, bool validate)
{
    return checkOneFile(path, opened, finder, validate, CodeFilter(), FailOn::Error);
}

CheckedFile checkOneFile(const std::string& path, const std::string& opened, const FileFinder& finder, bool validate,
    const CodeFilter& filter, FailOn failOn, std::optional<LoadedFile>* kept)
{
    try {
        FileReport report = checkFile(opened, finder, validate, kept);
        // Must come before checked(), which renders the report and decides whether it fails:
        // silenced findings would otherwise reach the output and the exit status.
        const std::size_t ignored = silence(filter, path, report);
        CheckedFile file = checked(path, report, failOn);
        file.filtered = filter.active();
        file.ignored = ignored;
        return file;
    } catch (const std::bad_alloc&) {
        // The load's own shortage is in the report already; this is the
        // report's, which ends the same way.
        CheckedFile file = failedFile(path, "Not enough memory to load the file.", failOn);
        file.filtered = filter.active();
        return file;
    }
}

CheckedFile failedFile(const std::string& path, const std::string& message, FailOn failOn)
{
    FileReport report;
    report.status = FileReport::Status::Failed;
    report.text = message + "\n";
    report.error = LoadError(message);
    return checked(path, report, failOn);
}

AssembledCheck assembleCheck(std::vector<CheckedFile> files, std::size_t unreadable)
{
    // Sorting makes the report independent of the order in which the results arrive.
    std::sort(files.begin(), files.end(), [](const CheckedFile& a, const CheckedFile& b) { return checkOrder(a.path, b.path); });
    CheckSummary summary;
    summary.files = files.size();
    summary.unreadable = unreadable;
    AssembledCheck report;
    CheckJsonDocument json;
    // The parts are many megabytes for thousands of files: the report is
    // laid out once, at its size, rather than copied as it grows.
    std::size_t jsonSize = 0;
    std::size_t textSize = 0;
    for (const CheckedFile& file : files) {
        // The 6 per file and the 512 below are only spare room: two files of 100 and 50 bytes
        // reserve 162 + 512 beyond the opening. Too small a figure costs a reallocation, not a
        // wrong report.
        jsonSize += file.json.size() + 6;
        textSize += file.text.size();
    }
    report.json = json.start();
    report.json.reserve(report.json.size() + jsonSize + 512);
    report.text.reserve(textSize + 512);
    for (const CheckedFile& file : files) {
        summary.count(file.status);
        // The threshold was applied when the file was checked, so results made with different
        // failOn values can be mixed.
        if (file.fails)
            ++summary.failing;
        // One filtered file marks the whole run as filtered.
        summary.filtered = summary.filtered || file.filtered;
        summary.ignored += file.ignored;
        report.json.append(json.separator()).append(file.json);
        report.text += file.text;
    }
    report.json += json.end(summary);
    report.text += checkTextSummary(summary);
    report.status = exitStatus(summary);
    return report;
}

} // namespace meshprobe
