// The meshtool executable: runs frontend/meshtool.cpp on the process's
// command line and standard streams.
#include <iostream>

#include "frontend/meshtool.h"
#include "platform/platform.h"

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv, argv + argc);
    // Reports for other programs go out byte for byte, as their --output
    // files are written; text keeps the system's line ends.
    const int status = meshprobe::runMeshtool(args, std::cout, std::cerr, platform::isTerminal(stderr), {},
        [] { platform::setBinary(stdout); });
    std::cout.flush();
    platform::holdConsoleAtExit();
    return status;
}
