// The checker as a WebAssembly module for the page's workers. A worker lays
// the chosen files out in the in-memory file system; each file is checked
// here as `meshtool check` checks it, and the parts of the files checked on
// several workers are put together here into check's report. The results
// are kept until the next call, for the worker to copy out: the output, the
// error stream, and the page's view of what was done (frontend/page_view.h),
// which is all that the page shows.
#include <emscripten/emscripten.h>

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "frontend/check.h"
#include "frontend/config.h"
#include "frontend/driver.h"
#include "frontend/meshtool.h"
#include "frontend/probe.h"
#include "frontend/page_view.h"

namespace {

std::string out;
std::string err;
std::string view;
std::string entry; // of a file checked: its entry's fields of the view

// The listings of folders, one finder per name rule, kept from one file to
// the next of the set laid out: a folder of many files is listed once, not
// once for each file that names something in it.
std::unique_ptr<meshprobe::FileFinder> finders[2];

// The graph of the file checked last, kept until the worker forgets it: a
// check that opened files the worker did not hold yet is made again once
// they are there, on the same graph (checkOne's `again`).
std::optional<meshprobe::LoadedFile> kept;

// The meshtool.toml in force for the set laid out, as check applies it: its
// keys win over the page's choices, which stand in for the command line's
// defaults here (the page has no command line).
struct Configured {
    std::optional<std::string> names;
    std::optional<bool> validate;
    meshprobe::CodeFilter filter;
    meshprobe::FailOn failOn = meshprobe::FailOn::Error;
};
Configured configured;

const char* const fromPage = "this page";

std::string listed(const std::vector<std::string>& values)
{
    std::string text;
    for (const std::string& value : values)
        text += (text.empty() ? "" : ", ") + value;
    return text.empty() ? "(none)" : text;
}

// The paths of `size` bytes of paths, each ended by a NUL.
std::vector<std::string> pathsIn(const char* paths, std::size_t size)
{
    std::vector<std::string> list;
    for (std::size_t start = 0; start < size;) {
        const std::size_t end = std::string_view(paths + start, size - start).find('\0');
        list.emplace_back(paths + start, end == std::string_view::npos ? size - start : end);
        start += list.back().size() + 1;
    }
    return list;
}

// `size` bytes of paths, each ended by a NUL, in the order of check's report.
std::vector<std::string> ordered(const char* paths, std::size_t size)
{
    std::vector<std::string> list = pathsIn(paths, size);
    std::sort(list.begin(), list.end(), meshprobe::checkOrder);
    return list;
}

// Bits of the status that checkOne returns beside the file's own (0-1):
// whether it fails the run (2), whether a filter was in force (3), and from
// bit 4 on how many lines with a code the filter took out.
int packed(const meshprobe::CheckedFile& file)
{
    return static_cast<int>(file.status) | (file.fails ? 4 : 0) | (file.filtered ? 8 : 0)
        | static_cast<int>(std::min<std::size_t>(file.ignored, 0x7ffffff) << 4);
}

// Keeps the parts of the file just checked for the worker to copy out: its
// view and its entry's fields, its JSON member and its text; returns its
// status as checkOne does.
int keep(meshprobe::CheckedFile& file)
{
    meshprobe::PageFileView shown = meshprobe::pageFileView(file);
    view = std::move(shown.view);
    entry = std::move(shown.entry);
    out = std::move(file.json);
    err = std::move(file.text);
    return packed(file);
}

} // namespace

extern "C" {

// `args`: the command line as `size` bytes, each argument ended by a NUL;
// the first names the program, "meshtool" or "meshprobe". Returns the exit
// status, as the program's main would (255 for meshprobe's -1).
EMSCRIPTEN_KEEPALIVE int run(const char* args, std::size_t size)
{
    std::vector<std::string> argv;
    for (std::size_t start = 0; start < size;) {
        const std::string arg(args + start);
        start += arg.size() + 1;
        argv.push_back(arg);
    }
    std::ostringstream outStream;
    std::ostringstream errStream;
    int status = 2;
    try {
        if (!argv.empty() && argv[0] == "meshprobe")
            status = meshprobe::runMeshprobe(argv, outStream, errStream) & 0xff;
        else
            status = meshprobe::runMeshtool(argv, outStream, errStream);
    } catch (const std::exception& error) {
        // The drivers catch what a load throws; anything else still ends as
        // a message rather than an aborted module.
        errStream << error.what() << '\n';
        status = 255;
    }
    out = std::move(outStream).str();
    err = std::move(errStream).str();
    return status;
}

// Finds the meshtool.toml of the set laid out as check finds it for the
// scene-graph files at `paths` (`size` bytes, each ended by a NUL): from each
// file's folder upwards, the first file in check's order that has one
// deciding. Its settings then apply to every checkOne until the next call or
// the next set; `exact` and `validate` are the page's own choices, shown
// where the file sets neither. The output is a JSON object: "file" (empty
// for none), and either "error", the one line that says what is wrong with
// it, or "settings", the settings in force as check --show-config prints
// them. Returns 0, or 2 for a file that cannot be used (nothing is to be
// checked then).
EMSCRIPTEN_KEEPALIVE int configure(const char* paths, std::size_t size, int exact, int validate)
{
    const std::vector<std::string> list = ordered(paths, size);
    // Each folder once: a folder of thousands of files is looked up from once.
    std::vector<std::string> folders;
    std::set<std::string> seen;
    for (const std::string& path : list) {
        const std::size_t slash = path.rfind('/');
        std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
        if (seen.insert(folder).second)
            folders.push_back(std::move(folder));
    }
    configured = Configured();
    meshprobe::CheckConfig config;
    const std::string file = meshprobe::findConfig(folders, {});
    nlohmann::json result { { "file", meshprobe::asGiven(file) } };
    int status = 0;
    if (!file.empty()) {
        if (const std::optional<std::string> problem = meshprobe::readConfig(file, {}, config)) {
            result["error"] = meshprobe::asGiven("meshtool check: " + *problem);
            status = 2;
        }
    }
    if (status == 0) {
        configured.names = config.names;
        configured.validate = config.validate;
        configured.filter.ignore = config.ignore.value_or(std::vector<std::string>());
        configured.filter.select = config.select.value_or(std::vector<std::string>());
        configured.filter.perPath = config.perPathIgnore;
        configured.failOn = meshprobe::parseFailOn(config.failOn.value_or("error")).value_or(meshprobe::FailOn::Error);
        const auto from = [&](bool given, const char* otherwise) { return given ? config.file : std::string(otherwise); };
        std::vector<meshprobe::Setting> settings {
            { "names", config.names.value_or(exact ? "exact" : "windows"), from(config.names.has_value(), fromPage) },
            { "validate", config.validate.value_or(validate != 0) ? "true" : "false", from(config.validate.has_value(), fromPage) },
            { "fail-on", config.failOn.value_or("error"), from(config.failOn.has_value(), "default") },
            { "ignore", listed(configured.filter.ignore), from(config.ignore.has_value(), "default") },
            { "select", listed(configured.filter.select), from(config.select.has_value(), "default") },
        };
        // What only the command line uses: set, but of no effect here.
        const std::string unused = config.file + "; not used on this page";
        if (config.jobs)
            settings.push_back({ "jobs", std::to_string(*config.jobs), unused });
        if (config.format)
            settings.push_back({ "format", *config.format, unused });
        if (config.output)
            settings.push_back({ "output", listed(*config.output), unused });
        if (config.baseline)
            settings.push_back({ "baseline", *config.baseline, unused });
        if (!file.empty())
            result["settings"] = meshprobe::asGiven(meshprobe::showConfig(config, settings, list));
    }
    out = result.dump();
    err.clear();
    return status;
}

// Checks the file at `path` (`size` bytes, relative to the current folder)
// as `meshtool check` does, its referenced names found as Windows finds them
// (`exact` 0) or byte for byte (1), and with `validate` 1 as check
// --validate, unless the meshtool.toml in force says otherwise; its filter
// and fail-on apply. Its member of the JSON report goes to the output, its
// part of the text report to the error stream; returns its status (0 ok, 1
// findings, 2 format error, 3 failed) with the bits that `packed` adds.
// With `again` 1 the file is the one checked last, and the graph kept then
// is checked again; the graph checked is kept until the next checkOne with
// `again` 0, or forgetKept.
EMSCRIPTEN_KEEPALIVE int checkOne(const char* path, std::size_t size, int exact, int validate, int again)
{
    if (!again)
        kept.reset();
    const std::string name(path, size);
    if (configured.names)
        exact = *configured.names == "exact";
    if (configured.validate)
        validate = *configured.validate;
    std::unique_ptr<meshprobe::FileFinder>& finder = finders[exact ? 1 : 0];
    if (!finder)
        finder = std::make_unique<meshprobe::FileFinder>(exact ? meshprobe::NameRule::Exact : meshprobe::NameRule::Windows);
    meshprobe::CheckedFile file
        = meshprobe::checkOneFile(name, name, *finder, validate != 0, configured.filter, configured.failOn, &kept);
    return keep(file);
}

// Forgets the graph that checkOne kept.
EMSCRIPTEN_KEEPALIVE void forgetKept()
{
    kept.reset();
}

// Forgets the listings of folders and the configuration: the files laid
// out have changed.
EMSCRIPTEN_KEEPALIVE void forgetFolders()
{
    finders[0].reset();
    finders[1].reset();
    configured = Configured();
}

// The same parts for a file whose check stopped the module that held it;
// `message` (`messageSize` bytes) is what the browser said of it.
EMSCRIPTEN_KEEPALIVE int failedOne(const char* path, std::size_t size, const char* message, std::size_t messageSize)
{
    meshprobe::CheckedFile file = meshprobe::failedFile(std::string(path, size),
        meshprobe::stoppedMessage(std::string_view(message, messageSize)), configured.failOn);
    file.filtered = configured.filter.active();
    return keep(file);
}

// The report of a whole check from its files' parts, given in any order as
// `size` bytes: per file its status as checkOne returned it, whether its
// view said it needs fixing (1) or not (0), then the path, the JSON member
// and the text part, each as a 32-bit little-endian value (the status and
// the flag; a length and its bytes). The JSON report goes to the output, the
// text report to the error stream; returns check's exit status.
EMSCRIPTEN_KEEPALIVE int assemble(const unsigned char* data, std::size_t size)
{
    std::vector<meshprobe::CheckedFile> files;
    // For the set's view, which counts the files that need fixing: each file
    // with its path, its text and, as its record, one that says just that.
    // The file's verdict was found when it was checked, and its whole record
    // is not read again.
    std::vector<meshprobe::CheckedFile> verdicts;
    std::size_t at = 0;
    const auto word = [&] {
        std::uint32_t value = 0;
        for (int i = 0; i < 4 && at < size; ++i)
            value |= static_cast<std::uint32_t>(data[at++]) << (8 * i);
        return value;
    };
    const auto part = [&](std::string& into) {
        const auto length = static_cast<std::uint32_t>(std::min<std::size_t>(word(), size - at));
        into.assign(reinterpret_cast<const char*>(data + at), length);
        at += length;
    };
    while (at < size) {
        meshprobe::CheckedFile file;
        const std::uint32_t status = word();
        file.status = static_cast<meshprobe::FileReport::Status>(status & 3);
        file.fails = (status & 4) != 0;
        file.filtered = (status & 8) != 0;
        file.ignored = status >> 4;
        const bool needsFixing = (word() & 1) != 0;
        part(file.path);
        part(file.json);
        part(file.text);
        meshprobe::CheckedFile verdict;
        verdict.path = file.path;
        verdict.text = file.text;
        verdict.json = needsFixing ? R"({"status":"failed"})" : R"({"status":"ok"})";
        verdicts.push_back(std::move(verdict));
        files.push_back(std::move(file));
    }
    meshprobe::AssembledCheck report = meshprobe::assembleCheck(std::move(files));
    view = meshprobe::pageSetView(verdicts, report);
    out = std::move(report.json);
    err = std::move(report.text);
    return report.status;
}

// Of `size` bytes of paths, each ended by a NUL, those that a check of the
// set takes, in the order of check's report, the same way, to the output.
// The view says why nothing is checked when none is taken.
EMSCRIPTEN_KEEPALIVE void order(const char* paths, std::size_t size)
{
    std::vector<std::string> list = ordered(paths, size);
    const bool any = !list.empty();
    std::erase_if(list, [](const std::string& path) { return meshprobe::checkedNameKind(path) == 0; });
    out.clear();
    for (const std::string& path : list)
        (out += path) += '\0';
    view.clear();
    if (list.empty())
        view = any ? "Nothing to check: none of these files ends in .3do or .ptf." : "Nothing to check: the drop held no files.";
}

// Of `size` bytes of paths, each ended by a NUL, what each is to check, a
// byte a path to the output: 1 for a .3do name, 2 for a .ptf name, 0 for a
// file that check does not take. One call for thousands of paths.
EMSCRIPTEN_KEEPALIVE void nameKinds(const char* paths, std::size_t size)
{
    out.clear();
    for (const std::string& path : pathsIn(paths, size))
        out += static_cast<char>(meshprobe::checkedNameKind(path));
}

// The node table and tree of the file at `path` (`size` bytes) as the page
// shows them, as meshtool dump --json lists them, to the view: written in
// the page's form as the graph is listed, not read back from the report's.
// Returns 0, or 255 when the file does not load, as the command would.
EMSCRIPTEN_KEEPALIVE int dumpOne(const char* path, std::size_t size)
{
    out.clear();
    err.clear();
    try {
        NR2003::SceneGraph graph = meshprobe::loadGraph(std::string(path, size));
        std::ostringstream listing;
        meshprobe::dumpGraphJson(graph, listing, meshprobe::DumpForm::Page);
        view = std::move(listing).str();
        return 0;
    } catch (const NR2003::FormatError& error) {
        view = meshprobe::pageDumpView(255, error.what());
    } catch (const std::bad_alloc&) {
        view = meshprobe::pageDumpView(255, "Not enough memory to load the file.");
    } catch (const std::exception& error) {
        // Anything else still ends as a message rather than an aborted module.
        view = meshprobe::pageDumpView(255, error.what());
    }
    return 255;
}

// Fixes the file at `path` (`size` bytes) as meshtool fix does, with both
// fixes and names found as Windows finds them: the fixed file's bytes to the
// output when there is one to write, the page's view of the fix to the view.
// Returns 0 with a fixed file, 1 without, 255 for a format error (the view
// is then {"message"}).
EMSCRIPTEN_KEEPALIVE int fixOne(const char* path, std::size_t size)
{
    const std::string name(path, size);
    out.clear();
    try {
        NR2003::SceneGraph graph = meshprobe::loadGraph(name);
        const meshprobe::FileFinder finder(meshprobe::NameRule::Windows);
        meshprobe::FixResult result = meshprobe::fixGraph(graph, std::filesystem::path(name).parent_path(), finder, {});
        view = meshprobe::pageFixView(result, name);
        if (result.plan.changes.empty() || !result.problems.empty() || !result.lost.empty())
            return 1;
        out = std::move(result.bytes);
        return 0;
    } catch (const NR2003::FormatError& error) {
        view = nlohmann::json { { "message", meshprobe::asGiven(error.what()) } }.dump();
        return 255;
    }
}

// The files of the current folder as meshtool files --format json lists them,
// found as Windows finds them (`exact` 0) or byte for byte (1), as the page
// shows them, to the view.
EMSCRIPTEN_KEEPALIVE int listFiles(int exact)
{
    std::ostringstream outStream;
    std::ostringstream errStream;
    const int status = meshprobe::runMeshtool({ "meshtool", "files", "--format", "json", "--names", exact ? "exact" : "windows", "." },
        outStream, errStream);
    view = meshprobe::pageFilesView(status, outStream.str(), errStream.str());
    return status;
}

EMSCRIPTEN_KEEPALIVE const char* viewData() { return view.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t viewSize() { return view.size(); }
EMSCRIPTEN_KEEPALIVE const char* entryData() { return entry.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t entrySize() { return entry.size(); }
EMSCRIPTEN_KEEPALIVE const char* outData() { return out.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t outSize() { return out.size(); }
EMSCRIPTEN_KEEPALIVE const char* errData() { return err.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t errSize() { return err.size(); }
}
