#include "frontend/probe.h"

#include "platform/platform.h"

namespace meshprobe {

bool probeFile(const std::string& path)
{
    return platform::isPresent(path);
}

} // namespace meshprobe
