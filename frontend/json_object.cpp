#include "frontend/json_object.h"

#include <algorithm>

namespace meshprobe {

namespace {

// `json` laid out as laidOutAt lays it out, onto the end of `into`.
void appendLaidOut(std::string& into, const nlohmann::ordered_json& json, int depth)
{
    const std::string layout = json.dump(2);
    const std::string indent(static_cast<std::size_t>(2 * depth), ' ');
    if (into.empty())
        into.reserve(layout.size() + layout.size() / 8);
    // A laid-out document has line breaks only between its tokens: strings
    // hold theirs as escapes. Copied a line at a time.
    for (std::size_t start = 0; start < layout.size();) {
        const std::size_t end = std::min(layout.find('\n', start), layout.size());
        into.append(layout, start, end - start);
        if (end == layout.size())
            break;
        into.append(1, '\n').append(indent);
        start = end + 1;
    }
}

} // namespace

std::string laidOutAt(const nlohmann::ordered_json& json, int depth)
{
    std::string shifted;
    appendLaidOut(shifted, json, depth);
    return shifted;
}

void LaidOutList::add(const nlohmann::ordered_json& item)
{
    if (depth_ == kInOneLine) {
        if (any_)
            text_ += ',';
        text_ += item.dump();
    } else {
        text_.append(any_ ? ",\n" : "\n").append(static_cast<std::size_t>(2 * (depth_ + 1)), ' ');
        appendLaidOut(text_, item, depth_ + 1);
    }
    any_ = true;
}

void LaidOutList::finish()
{
    if (any_ && depth_ != kInOneLine)
        text_.append(1, '\n').append(static_cast<std::size_t>(2 * depth_), ' ');
    text_ += ']';
}

} // namespace meshprobe
