// Vertex lists: the per-vertex data of a mesh, plain or with morph regions.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "model/node_data.h"
#include "model/values.h"

namespace NR2003 {

// A vertex count and its three position and three normal arrays. Each array is
// empty or holds one 8-byte value per vertex, kept bit for bit.
struct VertexArrays {
    std::uint32_t vertexCount = 0;
    std::array<Values<double>, 3> positions;
    std::array<Values<double>, 3> normals;
};

// The twelve channels of a vertex list, each a pair of arrays. Most lists fill
// a few: only those take memory, in channel order, and every other channel
// reads as a pair of empty arrays.
class ChannelTable {
public:
    using Channel = std::array<Values<double>, 2>;
    static constexpr std::size_t kCount = 12;

    const Channel& operator[](std::size_t i) const;
    // Whether channel `i` has a non-empty array: the others read as a pair
    // of empty arrays.
    bool has(std::size_t i) const { return i < kCount && (present_ >> i & 1) != 0; }
    static constexpr std::size_t size() { return kCount; }

    class Iterator {
    public:
        using value_type = Channel;
        using difference_type = std::ptrdiff_t;

        Iterator() = default;
        Iterator(const ChannelTable* table, std::size_t at)
            : table_(table)
            , at_(at)
        {
        }
        const Channel& operator*() const { return (*table_)[at_]; }
        Iterator& operator++()
        {
            ++at_;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++at_;
            return before;
        }
        friend bool operator==(const Iterator&, const Iterator&) = default;

    private:
        const ChannelTable* table_ = nullptr;
        std::size_t at_ = 0;
    };
    Iterator begin() const { return { this, 0 }; }
    Iterator end() const { return { this, kCount }; }

    // Keeps the channels of `all` that hold an array, in `memory`.
    void keep(const std::array<Channel, kCount>& all, MemoryResource* memory);

private:
    // The channels kept, one for each bit of `present_`, in channel order.
    const Channel* held_ = nullptr;
    std::uint16_t present_ = 0;
};

// The part every vertex list body begins with: version, marker, vertices.
// The derived readers go on with the channels, which the base keeps and
// writes but does not read.
class BaseVertexList : public ObjectData {
public:
    explicit BaseVertexList(ByteReader& in);
    void write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const override;
    Verdict firstInconsistency() const override;

    std::uint32_t vertexCount() const { return vertices.vertexCount; }

    using Channel = ChannelTable::Channel;

    // Set by the derived readers for each channel with a non-empty array.
    std::array<bool, 12> channelPresent {};
    VertexArrays vertices;
    ChannelTable channels;

protected:
    // The 24 channel arrays, each empty or one value per vertex of the list.
    void readChannels(ByteReader& in);
    void writeChannels(ByteWriter& out) const;
};

class PlainVertexList : public BaseVertexList {
public:
    explicit PlainVertexList(ByteReader& in);
    void write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const override;
    Verdict firstInconsistency() const override;
};

// A named morph region: vertices of its own and the list's vertices it moves.
struct RegionMorphRegion {
    Text regionName;
    std::uint32_t regionWord = 0;
    // Its vertex count is independent of the list's.
    VertexArrays vertices;
    // Indices into the owning list's vertices.
    Values<std::uint32_t> vertexIndices;
};

class RegionMorphVertexList : public BaseVertexList {
public:
    explicit RegionMorphVertexList(ByteReader& in);
    void write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const override;
    Verdict firstInconsistency() const override;

    List<RegionMorphRegion*> regions;
};

} // namespace NR2003
