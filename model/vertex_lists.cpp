#include "model/vertex_lists.h"

#include <algorithm>
#include <bit>
#include <new>


namespace NR2003 {

namespace {

// The fewest bytes a region can take: empty name, marker, word, a vertex block
// of empty arrays, separator, empty index list.
constexpr std::uint64_t kSmallestRegion = 4 + 4 + 4 + 32 + 4 + 4;

// The values of a filled position, normal or channel array whose byte size
// `size` was just read: exactly 8 bytes per vertex.
Values<double> readFilledVertexArray(ByteReader& in, std::uint32_t size, std::uint32_t vertexCount)
{
    check(size == std::uint64_t { vertexCount } * 8, "Vertex array size 8 times the number of vertices.");
    in.need(size);
    return readValues<double>(in, vertexCount);
}

// `count` position, normal or channel arrays in a row, `at(k)` the k-th: each
// a byte size of 0 (an empty array) or of exactly 8 bytes per vertex, then
// the values. Most arrays of a list are empty, and their sizes are skipped in
// runs; only a filled array costs a call.
template <class At>
void readVertexArraysInto(ByteReader& in, std::uint32_t vertexCount, std::size_t count, At at)
{
    for (std::size_t k = in.skipZeroWords(count); k < count; k += 1 + in.skipZeroWords(count - k - 1)) {
        const std::uint32_t size = in.u32();
        if (size != 0)
            at(k) = readFilledVertexArray(in, size, vertexCount);
    }
}

void writeVertexArray(ByteWriter& out, const Values<double>& values)
{
    out.u32(static_cast<std::uint32_t>(values.size() * 8));
    // Most arrays of a list are empty: their size word is all there is.
    if (!values.empty())
        values.writeTo(out);
}

VertexArrays readVertexArrays(ByteReader& in)
{
    VertexArrays block;
    block.vertexCount = in.u32();
    check(block.vertexCount <= 0x1FFFFFFF, "Too many vertices.");
    readVertexArraysInto(in, block.vertexCount, block.positions.size(), [&](std::size_t k) -> auto& { return block.positions[k]; });
    check(in.u32() == 0, "Expected 0 between position and normal arrays.");
    readVertexArraysInto(in, block.vertexCount, block.normals.size(), [&](std::size_t k) -> auto& { return block.normals[k]; });
    return block;
}

void writeVertexArrays(ByteWriter& out, const VertexArrays& block)
{
    out.u32(block.vertexCount);
    for (const auto& array : block.positions)
        writeVertexArray(out, array);
    out.u32(0);
    for (const auto& array : block.normals)
        writeVertexArray(out, array);
}

RegionMorphRegion* readRegion(ByteReader& in)
{
    auto* region = makeIn<RegionMorphRegion>(in.memory());
    region->regionName = in.text(in.u32());
    const std::uint32_t marker = in.u32();
    region->regionWord = in.u32();
    check(marker == 8, "Expected 8 after region name.");
    region->vertices = readVertexArrays(in);
    check(in.u32() == 0, "Expected 0 after normals.");
    const std::uint32_t size = in.u32();
    // The size is in bytes: 12 gives 3 indices and 10 is refused. A size of 0 loads, and
    // firstInconsistency reports it later.
    check((size & 3) == 0, "Size of index array in bytes is not a multiple of 4.");
    in.need(size);
    region->vertexIndices = readValues<std::uint32_t>(in, size / 4);
    return region;
}

void writeRegion(ByteWriter& out, const RegionMorphRegion& region)
{
    out.text(region.regionName);
    out.u32(8);
    out.u32(region.regionWord);
    writeVertexArrays(out, region.vertices);
    out.u32(0);
    out.u32(static_cast<std::uint32_t>(region.vertexIndices.size() * 4));
    region.vertexIndices.writeTo(out);
}

} // namespace

BaseVertexList::BaseVertexList(ByteReader& in)
    : ObjectData(in)
{
    check(version == 1, "Vertex list version is not 1.");
    check(in.u32() == 1, "Expected 1 after version.");
    vertices = readVertexArrays(in);
}

void BaseVertexList::write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const
{
    ObjectData::write(graph, out, counter);
    out.u32(1);
    writeVertexArrays(out, vertices);
}

Verdict BaseVertexList::firstInconsistency() const
{
    // A count of 0 passes the load, where it forces every array to be empty, and is reported only
    // here.
    if (vertices.vertexCount == 0)
        return broken("MP4020", "The vertex list has no vertices.", "vertexCount", whole(0), whole(1));
    return {};
}

const ChannelTable::Channel& ChannelTable::operator[](std::size_t i) const
{
    static const Channel none {};
    if (i >= kCount || (present_ >> i & 1) == 0)
        return none;
    const unsigned below = (1u << i) - 1;
    return held_[std::popcount(static_cast<unsigned>(present_) & below)];
}

void ChannelTable::keep(const std::array<Channel, kCount>& all, MemoryResource* memory)
{
    std::size_t count = 0;
    present_ = 0;
    for (std::size_t i = 0; i < kCount; ++i) {
        if (!all[i][0].empty() || !all[i][1].empty()) {
            present_ = static_cast<std::uint16_t>(present_ | 1u << i);
            ++count;
        }
    }
    if (count == 0) {
        held_ = nullptr;
        return;
    }
    auto* held = static_cast<Channel*>(memory->allocate(count * sizeof(Channel), alignof(Channel)));
    for (std::size_t i = 0, at = 0; i < kCount; ++i) {
        if (present_ >> i & 1)
            new (&held[at++]) Channel(all[i]);
    }
    held_ = held;
}

void BaseVertexList::readChannels(ByteReader& in)
{
    std::array<Channel, ChannelTable::kCount> all;
    readVertexArraysInto(in, vertices.vertexCount, 2 * all.size(), [&](std::size_t k) -> auto& { return all[k / 2][k % 2]; });
    for (std::size_t i = 0; i < all.size(); ++i)
        channelPresent[i] = !all[i][0].empty() || !all[i][1].empty();
    channels.keep(all, in.memory());
}

void BaseVertexList::writeChannels(ByteWriter& out) const
{
    for (std::size_t i = 0; i < ChannelTable::kCount; ++i) {
        if (!channels.has(i)) {
            out.u64(0); // two empty arrays: two size words of 0
            continue;
        }
        for (const auto& array : channels[i])
            writeVertexArray(out, array);
    }
}

PlainVertexList::PlainVertexList(ByteReader& in)
    : BaseVertexList(in)
{
    check(in.u32() == 3, "Expected 3 after normals.");
    readChannels(in);
}

void PlainVertexList::write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const
{
    BaseVertexList::write(graph, out, counter);
    out.u32(3);
    writeChannels(out);
}

Verdict PlainVertexList::firstInconsistency() const
{
    return BaseVertexList::firstInconsistency();
}

RegionMorphVertexList::RegionMorphVertexList(ByteReader& in)
    : BaseVertexList(in)
{
    // The 0 ahead of the 3 sets this layout apart from the plain list, which has the 3 alone.
    const std::uint32_t first = in.u32();
    const std::uint32_t second = in.u32();
    check(first == 0 && second == 3, "Expected 0 and 3 in that order after normals.");
    readChannels(in);
    const std::uint32_t count = in.u32();
    check(count != 0, "Expected at least 1 region.");
    // Regions carry checks of their own, so they are read one by one and the
    // list grows no faster than the bytes left could fill it.
    regions = List<RegionMorphRegion*>(in.memory());
    // A region takes at least 52 bytes, so a count of 1000 with 520 bytes left reserves room for
    // 10 pointers.
    regions.reserve(std::min<std::uint64_t>(count, in.remaining() / kSmallestRegion));
    for (std::uint32_t i = 0; i < count; ++i)
        regions.push_back(readRegion(in));
}

void RegionMorphVertexList::write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const
{
    BaseVertexList::write(graph, out, counter);
    out.u32(0);
    out.u32(3);
    writeChannels(out);
    out.u32(static_cast<std::uint32_t>(regions.size()));
    for (const auto& region : regions)
        writeRegion(out, *region);
}

Verdict RegionMorphVertexList::firstInconsistency() const
{
    if (Verdict verdict = BaseVertexList::firstInconsistency())
        return verdict;
    if (regions.empty())
        return broken("MP4021", "The region-morph vertex list has no regions.", "regions", whole(0), whole(1));
    // A region's own vertex count plays no part: its indices point into the list.
    for (std::size_t i = 0; i < regions.size(); ++i) {
        const RegionMorphRegion& region = *regions[i];
        if (region.regionName.empty())
            return broken("MP4022", "The name of region {element} is empty.", "regions.regionName", std::string(), {}, i);
        if (region.vertexIndices.empty())
            return broken("MP4023", "Region {element} has no vertex indices.", "regions.vertexIndices", whole(0), whole(1), i);
        // Indices start at 0: with 100 vertices a largest index of 99 passes and 100 fails. The
        // largest was noted while loading, so this test reads nothing from the file even when the
        // indices were left there.
        if (region.vertexIndices.largest() >= vertices.vertexCount)
            return broken("MP4024",
                "The largest vertex index of region {element} is {value}, not below the vertex count {bound}.",
                "regions.vertexIndices", whole(region.vertexIndices.largest()), whole(vertices.vertexCount), i);
    }
    return {};
}

} // namespace NR2003
