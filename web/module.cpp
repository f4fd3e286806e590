// The checker as a WebAssembly module for the page's worker. The worker lays
// the chosen files out in the in-memory file system and runs meshtool and
// meshprobe commands on them as a terminal would; the streams are kept here
// until the next run, for the worker to copy out.
#include <emscripten/emscripten.h>

#include <cstddef>
#include <exception>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/driver.h"
#include "frontend/meshtool.h"

namespace {

std::string out;
std::string err;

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

EMSCRIPTEN_KEEPALIVE const char* outData() { return out.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t outSize() { return out.size(); }
EMSCRIPTEN_KEEPALIVE const char* errData() { return err.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t errSize() { return err.size(); }
}
