#include "frontend/probe.h"

#include "platform/platform.h"

namespace meshprobe {

std::string resolve(const std::filesystem::path& base, const std::string& name)
{
    if (base.empty())
        return name;
    return (base / std::filesystem::path(name)).generic_string();
}

bool probeFile(const std::string& path)
{
    return platform::isPresent(path);
}

NR2003::SceneGraph loadGraph(const std::string& path, NR2003::LoadFailure* failure)
{
    return NR2003::SceneGraph(path, failure);
}

} // namespace meshprobe
