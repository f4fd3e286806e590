// What the platform layer makes of its own calls, the same on every system.
#include "platform/platform.h"

namespace platform {

bool sameFile(const std::string& a, const std::string& b)
{
    const auto first = identify(a);
    const auto second = identify(b);
    return first && second && first->device == second->device && first->index == second->index;
}

} // namespace platform
