/*
 * Loads, saves and checks two switch nodes, each a bounding box followed by a table of doubles and
 * a list of child references. The constructors read the child count first and hold the byte sizes
 * of both tables against it, then let the SceneGraph read the children, which come last. write
 * derives the count and the size words from the children list, so the table of doubles must be
 * kept in step with it. firstInconsistency applies rules to the values in memory, some of which
 * loading does not enforce.
 */
#include "model/switches.h"

#include <algorithm>

#include "model/grouping.h"

namespace NR2003 {

namespace {

// The first value not above the one before it; a pair with a NaN on either
// side compares unordered and passes.
std::optional<std::size_t> firstNotRising(const List<double>& values)
{
    // Starting at 1 leaves empty and one-element lists without a finding. For 0, 50, 50 the result
    // is 2, since an equal value does not count as rising.
    for (std::size_t i = 1; i < values.size(); ++i) {
        if (values[i - 1] >= values[i])
            return i;
    }
    return {};
}

// Shared first test of both switches; a verdict that converts to true holds a finding and ends the
// caller's checks.
Verdict noChildren(const List<NodeRef>& children)
{
    if (children.empty())
        return broken("MP4040", "The switch has no children.", "children", whole(0), whole(1));
    return {};
}

} // namespace

LodSwitch::LodSwitch(SceneGraph& graph, ByteReader& in)
    : BoundingBox(in)
{
    check(version == 1, "Lod Switch version must be 1.");
    check(trailingWord == 2, "Expected 2 after bounding box.");
    const std::uint32_t count = in.u32();
    check(count != 0, "Lod switch requires at least one child.");
    // Keeps the byte size of the distances within 32 bits: 0x1FFFFFFF times 8 is 0xFFFFFFF8.
    check(count <= 0x1FFFFFFF, "Too many children.");
    lodBlock = in.block<24>();
    lodByte = in.u8();
    const std::uint32_t distanceSize = in.u32();
    check((distanceSize & 7) == 0, "Size of distance array in bytes must be a multiple of 8.");
    // The size is already a multiple of 8, so this division is exact: three children need 24 bytes
    // of distances and, further on, 12 bytes of references.
    check(distanceSize / 8 == count, "Size of distance array in bytes must be 8 times the number of children.");
    // Each distance is tested as it arrives, so a wrong one is reported
    // before a file that ends later in the list.
    distances = List<double>(in.memory());
    // Reserves no more than the bytes left can fill: a count of 1000 with 80 bytes remaining
    // reserves 10 places, and the list does not grow past what is really read.
    distances.reserve(std::min<std::uint64_t>(count, in.remaining() / 8));
    // The count is at least 1 here, so the first distance can be read outside the loop, which then
    // has a predecessor to compare with.
    distances.push_back(in.f64());
    check(distances.front() == 0.0, "The distance at index 0 must be 0.0.");
    for (std::uint32_t i = 1; i < count; ++i) {
        const double distance = in.f64();
        // A NaN on either side compares unordered and passes.
        check(!(distances.back() >= distance), "Distances at each successive LoD must be greater than the previous distance.");
        distances.push_back(distance);
    }
    const std::uint32_t childSize = in.u32();
    check((childSize & 3) == 0, "Size of child array in bytes must be a multiple of 4.");
    check(childSize / 4 == count, "Size of child array in bytes must be 4 times the number of children.");
    children = graph.readNodeRefs(count, isContainerChild, "Child node is not a valid container child.");
}

void LodSwitch::collectNodes(SceneGraph& graph) const
{
    for (const NodeRef& child : children)
        collectNodeRef(child, graph);
}

// For three children the count is 3 and the size words are 24 and 12. distances must hold one
// entry per child, or the words written before it do not describe it.
void LodSwitch::write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const
{
    BoundingBox::write(graph, out, counter);
    out.u32(static_cast<std::uint32_t>(children.size()));
    out.bytes(lodBlock);
    out.u8(lodByte);
    out.u32(static_cast<std::uint32_t>(children.size() * 8));
    out.array(std::span<const double>(distances));
    out.u32(static_cast<std::uint32_t>(children.size() * 4));
    for (const NodeRef& child : children)
        graph.writeNodeRef(child, counter);
}

Verdict LodSwitch::firstInconsistency() const
{
    if (Verdict verdict = noChildren(children))
        return verdict;
    if (distances.empty())
        return broken("MP4041", "The LOD switch has no distances.", "distances", whole(0), whole(1));
    // Written as a negated equality so that a NaN in first place is reported, although the rising
    // test below lets a NaN pass.
    if (!(distances.front() == 0.0))
        return broken("MP4042", "The first distance is {value}, not {bound}.", "distances", distances.front(), 0.0,
            0);
    // For 0, 50, 40 the index is 2, and the verdict gives 40 as the value and 50 as the bound.
    if (const auto i = firstNotRising(distances))
        return broken("MP4043", "Distance {element} is {value}, not above the distance {bound} before it.", "distances",
            distances[*i], distances[*i - 1], *i);
    return {};
}

StateSwitch::StateSwitch(SceneGraph& graph, ByteReader& in)
    : BoundingBox(in)
{
    check(version == 1, "State switch version must be 1.");
    check(trailingWord == 2, "Expected 2 after bounding box.");
    // No minimum length is set here; an empty name is left to firstInconsistency.
    variableName = in.text(in.u32());
    check(in.u8() == 0, "Expected 0 after variable name.");
    const std::uint32_t count = in.u32();
    check(count != 0, "State switch requires at least one child.");
    check(count <= 0x1FFFFFFF, "Too many children.");
    // Neither the sign of this parameter nor the order of the state values is tested on loading,
    // unlike the LOD distances; firstInconsistency reports both.
    stateParameter = in.f64();
    // The table has one value more than there are children: three children need 32 bytes, and 32 /
    // 8 is 3 + 1.
    const std::uint32_t valueSize = in.u32();
    check((valueSize & 7) == 0, "Size of value array in bytes must be a multiple of 8.");
    // At the count limit no size word can hold the table: the largest count
    // that loads is one less.
    check(valueSize / 8 == std::uint64_t { count } + 1, "Size of value array in bytes must by 8 times the child count plus 1.");
    // Makes sure the bytes are there before the vector is read, so a large size word in a short
    // file fails first.
    in.need(valueSize);
    stateValues = in.readVector<double>(valueSize / 8);
    const std::uint32_t childSize = in.u32();
    check((childSize & 3) == 0, "Size of child array in bytes must be a multiple of 4.");
    check(childSize / 4 == count, "Size of child array in bytes must be 4 times the child count.");
    children = graph.readNodeRefs(count, isContainerChild, "Child node is not a valid container child.");
}

void StateSwitch::collectNodes(SceneGraph& graph) const
{
    for (const NodeRef& child : children)
        collectNodeRef(child, graph);
}

// The value table's size is 8 bytes per child plus 8, so stateValues must hold one entry more than
// children for the size word to match it.
void StateSwitch::write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const
{
    BoundingBox::write(graph, out, counter);
    out.text(variableName);
    // The constructor demands this 0 after the name.
    out.u8(0);
    out.u32(static_cast<std::uint32_t>(children.size()));
    out.f64(stateParameter);
    out.u32(static_cast<std::uint32_t>(children.size() * 8 + 8));
    out.array(std::span<const double>(stateValues));
    out.u32(static_cast<std::uint32_t>(children.size() * 4));
    for (const NodeRef& child : children)
        graph.writeNodeRef(child, counter);
}

Verdict StateSwitch::firstInconsistency() const
{
    // The order of the tests decides which finding is returned when several apply: children, name,
    // parameter, then values.
    if (Verdict verdict = noChildren(children))
        return verdict;
    if (variableName.empty())
        return broken("MP4044", "The state variable's name is empty.", "variableName", std::string());
    // A NaN parameter is not less than 0.0 and passes.
    if (stateParameter < 0.0)
        return broken("MP4045", "The state parameter is {value}, below {bound}.", "stateParameter", stateParameter,
            0.0);
    if (const auto i = firstNotRising(stateValues))
        return broken("MP4046", "State value {element} is {value}, not above the value {bound} before it.",
            "stateValues", stateValues[*i], stateValues[*i - 1], *i);
    return {};
}

} // namespace NR2003
