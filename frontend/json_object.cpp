#include "frontend/json_object.h"

#include <algorithm>

namespace meshprobe {

std::string laidOutAt(const nlohmann::ordered_json& json, int depth)
{
    const std::string layout = json.dump(2);
    const std::string indent(static_cast<std::size_t>(2 * depth), ' ');
    std::string shifted;
    shifted.reserve(layout.size() + layout.size() / 8);
    // A laid-out document has line breaks only between its tokens: strings
    // hold theirs as escapes. Copied a line at a time.
    for (std::size_t start = 0; start < layout.size();) {
        const std::size_t end = std::min(layout.find('\n', start), layout.size());
        shifted.append(layout, start, end - start);
        if (end == layout.size())
            break;
        shifted.append(1, '\n').append(indent);
        start = end + 1;
    }
    return shifted;
}

} // namespace meshprobe
