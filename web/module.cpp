// The checker as a WebAssembly module for the page's workers. A worker lays
// the chosen files out in the in-memory file system; each file is checked
// here as `meshtool check` checks it, and the parts of the files checked on
// several workers are put together here into check's report. The results
// are kept until the next call, for the worker to copy out.
#include <emscripten/emscripten.h>

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/check.h"
#include "frontend/driver.h"
#include "frontend/meshtool.h"

namespace {

std::string out;
std::string err;

// The listings of folders, one finder per name rule, kept from one file to
// the next of the set laid out: a folder of many files is listed once, not
// once for each file that names something in it.
std::unique_ptr<meshprobe::FileFinder> finders[2];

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

// Checks the file at `path` (`size` bytes, relative to the current folder)
// as `meshtool check` does, its referenced names found as Windows finds them
// (`exact` 0) or byte for byte (1), and with `validate` 1 as check --validate. Its member of the JSON report goes to the
// output, its part of the text report to the error stream; returns its
// status (0 ok, 1 findings, 2 format error, 3 failed).
EMSCRIPTEN_KEEPALIVE int checkOne(const char* path, std::size_t size, int exact, int validate)
{
    const std::string name(path, size);
    std::unique_ptr<meshprobe::FileFinder>& finder = finders[exact ? 1 : 0];
    if (!finder)
        finder = std::make_unique<meshprobe::FileFinder>(exact ? meshprobe::NameRule::Exact : meshprobe::NameRule::Windows);
    meshprobe::CheckedFile file = meshprobe::checkOneFile(name, name, *finder, validate != 0);
    out = std::move(file.json);
    err = std::move(file.text);
    return static_cast<int>(file.status);
}

// Forgets the listings of folders: the files laid out have changed.
EMSCRIPTEN_KEEPALIVE void forgetFolders()
{
    finders[0].reset();
    finders[1].reset();
}

// The same parts for a file whose check stopped the module that held it,
// with `message` (`messageSize` bytes) as its error.
EMSCRIPTEN_KEEPALIVE int failedOne(const char* path, std::size_t size, const char* message, std::size_t messageSize)
{
    meshprobe::CheckedFile file = meshprobe::failedFile(std::string(path, size), std::string(message, messageSize));
    out = std::move(file.json);
    err = std::move(file.text);
    return static_cast<int>(file.status);
}

// The report of a whole check from its files' parts, given in any order as
// `size` bytes: per file its status byte, then the path, the JSON member and
// the text part, each as a 32-bit little-endian length and its bytes. The
// JSON report goes to the output, the text report to the error stream;
// returns check's exit status.
EMSCRIPTEN_KEEPALIVE int assemble(const unsigned char* data, std::size_t size)
{
    std::vector<meshprobe::CheckedFile> files;
    std::size_t at = 0;
    const auto part = [&](std::string& into) {
        std::uint32_t length = 0;
        for (int i = 0; i < 4 && at < size; ++i)
            length |= static_cast<std::uint32_t>(data[at++]) << (8 * i);
        length = static_cast<std::uint32_t>(std::min<std::size_t>(length, size - at));
        into.assign(reinterpret_cast<const char*>(data + at), length);
        at += length;
    };
    while (at < size) {
        meshprobe::CheckedFile file;
        file.status = static_cast<meshprobe::FileReport::Status>(data[at++] & 3);
        part(file.path);
        part(file.json);
        part(file.text);
        files.push_back(std::move(file));
    }
    meshprobe::AssembledCheck report = meshprobe::assembleCheck(std::move(files));
    out = std::move(report.json);
    err = std::move(report.text);
    return report.status;
}

// `size` bytes of paths, each ended by a NUL, put in the order of check's
// report, the same way, to the output.
EMSCRIPTEN_KEEPALIVE void order(const char* paths, std::size_t size)
{
    std::vector<std::string> list;
    for (std::size_t start = 0; start < size;) {
        const std::size_t end = std::string_view(paths + start, size - start).find('\0');
        list.emplace_back(paths + start, end == std::string_view::npos ? size - start : end);
        start += list.back().size() + 1;
    }
    std::sort(list.begin(), list.end(), meshprobe::checkOrder);
    out.clear();
    for (const std::string& path : list)
        (out += path) += '\0';
}

EMSCRIPTEN_KEEPALIVE const char* outData() { return out.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t outSize() { return out.size(); }
EMSCRIPTEN_KEEPALIVE const char* errData() { return err.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t errSize() { return err.size(); }
}
