// JSON built a piece at a time: objects a member at a time, each value moved
// in, in the order given, and long lists laid out an item at a time as the
// library would lay out the whole. The library's braced lists copy every
// value that they hold (a file's whole list of findings, for one), and its
// operator[] looks each name up before it adds it: built that way, the JSON
// report of a file with many findings took a quarter longer. A document held
// whole as objects takes several times its text in memory.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace meshprobe {

// An empty object with room for `count` members.
inline nlohmann::ordered_json objectWithRoom(std::size_t count)
{
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object.get_ref<nlohmann::ordered_json::object_t&>().reserve(count);
    return object;
}

// Adds the member `name` after those of `object`, which has none of that name.
inline void put(nlohmann::ordered_json& object, const char* name, nlohmann::ordered_json value)
{
    object.get_ref<nlohmann::ordered_json::object_t&>().emplace_back(name, std::move(value));
}

// `json` laid out with an indent of 2 as a value nested `depth` levels deep
// in a document laid out so: every line after its first indented by `depth`
// levels more.
std::string laidOutAt(const nlohmann::ordered_json& json, int depth);

// A list laid out as the library lays out a list that opens on a line
// `depth` levels deep, an item at a time, onto the end of `text`: no item is
// held as an object, and the owner of `text` may write out and empty it
// between items. At the depth kInOneLine, the list is written as dump()
// without an indent writes it.
class LaidOutList {
public:
    static constexpr int kInOneLine = -1;

    LaidOutList(std::string& text, int depth)
        : text_(text)
        , depth_(depth)
    {
        text_ += '[';
    }
    LaidOutList(const LaidOutList&) = delete;
    LaidOutList& operator=(const LaidOutList&) = delete;
    void add(const nlohmann::ordered_json& item);
    // Ends the list with "]", after the last item or just after "[".
    void finish();

private:
    std::string& text_;
    int depth_;
    bool any_ = false;
};

} // namespace meshprobe
