#include "frontend/probe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace meshprobe {

bool probeFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat info {};
    const bool present = ::fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
    ::close(fd);
    return present;
}

} // namespace meshprobe
