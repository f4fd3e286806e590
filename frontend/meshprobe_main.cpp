// The meshprobe executable: runs frontend/driver.cpp on the process's
// command line and standard streams.
#include <iostream>

#include "frontend/driver.h"
#include "platform/platform.h"

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    const int status = meshprobe::runMeshprobe(std::vector<std::string>(argv, argv + argc), std::cout, std::cerr);
    std::cout.flush();
    platform::holdConsoleAtExit();
    return status;
}
