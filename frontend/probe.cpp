// Names resolved against the inspected file's folder, probes for referenced
// files, and the loading of a scene graph through the platform layer.
#include "frontend/probe.h"

#include "platform/platform.h"

namespace meshprobe {

std::string resolve(const std::filesystem::path& base, const std::string& name)
{
    if (base.empty() || std::filesystem::path(name).is_absolute())
        return name;
    // The name is joined as the bytes it was stored as: a path object would
    // recode it on Windows, where a path holds UTF-16 and these bytes are in
    // the system's code page.
    std::string joined = platform::genericName(base);
    if (!joined.ends_with('/'))
        joined += '/';
    return joined + name;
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
