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

// The part every vertex list body begins with: version, marker, vertices.
// The derived readers go on with the channels, which the base keeps and
// writes but does not read.
class BaseVertexList : public ObjectData {
public:
    explicit BaseVertexList(ByteReader& in);
    void write(SceneGraph& graph, ByteWriter& out, std::int32_t& counter) const override;
    Verdict firstInconsistency() const override;

    std::uint32_t vertexCount() const { return vertices.vertexCount; }

    using Channel = std::array<Values<double>, 2>;

    // Set by the derived readers for each channel with a non-empty array.
    std::array<bool, 12> channelPresent {};
    VertexArrays vertices;
    std::array<Channel, 12> channels;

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
