// The meshtool executable: runs frontend/meshtool.cpp on the process's
// command line and standard streams.
#include <algorithm>
#include <iostream>

#include "frontend/meshtool.h"
#include "platform/platform.h"

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv, argv + argc);
    // JSON goes out byte for byte, with the same line ends on every system.
    if (std::find(args.begin(), args.end(), "--json") != args.end())
        platform::setBinary(stdout);
    const int status = meshprobe::runMeshtool(args, std::cout, std::cerr, platform::isTerminal(stderr));
    std::cout.flush();
    platform::holdConsoleAtExit();
    return status;
}
